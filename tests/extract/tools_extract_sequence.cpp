// Writes a generated clip with a logo burnt in as a numbered BMP sequence
// (shot0.bmp, shot1.bmp, ...), for running `vanisk extract --images` on
// another build (tests/windows/extract-under-wine.sh).
//   vanisk_extract_sequence FOLDER [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmaps/bmp_writer.h"
#include "extract/support/synthetic_clip.h"

// Holds one frame at a time. Returns 2 for a missing folder argument and 1 at the first file that
// can't be written, leaving the earlier ones in place.
int main(int argc, char** argv) {
    using namespace vanisk::extract::test;
    if (argc < 2) {
        std::fprintf(stderr, "usage: vanisk_extract_sequence FOLDER [FRAMES]\n");
        return 2;
    }
    ClipSpec clip;
    clip.seed = 51;
    // Text that isn't a number reads as 0, which writes no files and still returns 0.
    clip.frames = argc > 2 ? std::atoi(argv[2]) : 120;
    LogoPlacement placement;
    placement.logo = makeLogo(LogoKind::PureRed);
    // The layer is 48 x 30, so it ends at column 607 and row 59, well inside the default 640 x
    // 360.
    placement.x = 560;
    placement.y = 30;
    clip.logos.push_back(placement);
    std::vector<uint8_t> frame;
    for (int i = 0; i < clip.frames; ++i) {
        renderFrame(clip, i, frame);
        const std::vector<uint8_t> bmp = vanisk::encodeBmp(clip.width, clip.height, [&](int column, int row) {
            // Frames are stored top down, so row 0 of the callback reads the bottom row of the
            // frame.
            const uint8_t* pixel = frame.data() + (static_cast<size_t>(clip.height - 1 - row) * clip.width + column) * 4;
            return (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[0];
        });
        const std::string path = std::string(argv[1]) + "/shot" + std::to_string(i) + ".bmp";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(bmp.data(), 1, bmp.size(), out) != bmp.size()) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
