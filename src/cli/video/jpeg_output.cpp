/*
 * Pipes one raw picture into an ffmpeg child process that writes the JPEG itself, and judges the
 * result only once the child has ended.
 */
#include "video/jpeg_output.h"

#include <cerrno>
#include <cstring>

#include "app/cli_error.h"
#include "system/child_process.h"
#include "system/interrupt.h"
#include "video/video_probe.h"

namespace vanisk::cli {

void writeJpeg(const FfmpegTools& tools, const std::string& path, const std::string& shownAs, int32_t width,
               int32_t height, const std::vector<uint32_t>& pixels) {
    std::vector<std::string> command = ffmpegCommand(tools);
    for (const char* word : {"-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s"}) command.emplace_back(word);
    command.push_back(std::to_string(width) + "x" + std::to_string(height));
    // Full chroma and a fine quantiser: a preview is looked at closely.
    for (const char* word : {"-i", "pipe:0", "-frames:v", "1", "-c:v", "mjpeg", "-pix_fmt", "yuvj444p", "-q:v", "2",
                             "-f", "mjpeg"}) {
        command.emplace_back(word);
    }
    command.push_back(ffmpegPath(path));
    ChildProcess encoder(command, ChildInput::Pipe, ChildOutput::Null);
    // Four bytes a pixel: a 1920x1080 picture is 8294400 bytes, and `pixels` must hold width times
    // height words.
    const bool written = writeFully(encoder.inputDescriptor(), pixels.data(), pixels.size() * 4);
    // Saved at once, because closing the pipe and waiting may change errno.
    const int error = errno;
    // Ends ffmpeg's input before the wait.
    encoder.closeInput();
    const bool succeeded = encoder.wait();
    throwIfInterrupted();
    // Reported ahead of a failed write, since an ffmpeg that quits early also breaks the pipe and
    // its own reason says more.
    if (!succeeded) throw CliError(shownAs + ": ffmpeg could not write it: " + ffmpegReason(encoder, path, shownAs));
    if (!written) throw CliError(shownAs + ": handing the picture to ffmpeg failed: " + std::strerror(error));
}

}  // namespace vanisk::cli
