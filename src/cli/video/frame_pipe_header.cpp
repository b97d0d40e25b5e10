#include "video/frame_pipe_header.h"

#include <utility>

namespace vanisk::cli {

std::optional<std::string> yuv4mpegHeader(const std::string& pixelFormat, int32_t width, int32_t height,
                                          const Rational& frameRate, const Rational& sampleAspect) {
    // ffmpeg reads a header without a colour space as yuv420p with no chroma
    // siting; "C420" would add the siting of JPEG.
    static const std::pair<const char*, const char*> kColourSpaces[] = {
        {"yuv420p", ""},          {"yuv422p", " C422"},         {"yuv444p", " C444"},
        {"yuv420p10le", " C420p10"}, {"yuv422p10le", " C422p10"}, {"yuv444p10le", " C444p10"},
    };
    for (const auto& [format, colourSpace] : kColourSpaces) {
        if (pixelFormat != format) continue;
        std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
                             std::to_string(frameRate.numerator) + ":" + std::to_string(frameRate.denominator);
        // Square or unknown pixels are left unsaid, as they are for raw frames.
        if (sampleAspect.valid() && sampleAspect.numerator != sampleAspect.denominator) {
            header += " A" + std::to_string(sampleAspect.numerator) + ":" + std::to_string(sampleAspect.denominator);
        }
        return header + colourSpace + "\n";
    }
    return std::nullopt;
}

}  // namespace vanisk::cli
