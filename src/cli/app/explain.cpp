/*
 * Turns load and start reports into one-line messages. For a start, the instance's record is
 * copied to the heap and started against a frame that has a size and a pitch but no pixels, then
 * its blocks are released and the reported failure is put into words. The instance itself is only
 * read, so it can still be started afterwards. A bitmap failure met during the start gets the same
 * wording as one reported directly.
 */
#include "app/explain.h"

#include <cstring>
#include <memory>

#include "filter/start_end_callbacks.h"
#include "filter/filter_instance.h"

namespace vanisk::cli {

std::string explainBitmapFailure(const BitmapLoadReport& report) {
    std::string file = report.file;
    if (file.empty()) file = "(no path)";
    return "bitmap set " + file + ": " + report.detail;
}

std::string explainStartFailure(HostInstance& instance, int32_t width, int32_t height) {
    auto copy = std::make_unique<FilterInstance>();
    std::memcpy(copy.get(), instance.record(), sizeof(FilterInstance));
    // Kept before the start runs, because the start can move the rectangle in the copy and the
    // message must quote the position that was asked for.
    const int32_t requestedX = copy->logoX;
    const int32_t requestedY = copy->logoY;

    FrameRecord frame{};
    frame.width = width;
    frame.height = height;
    // Negative because the rows are stored bottom up, at four bytes a pixel: a width of 640 gives
    // -2560.
    frame.pitch = -static_cast<std::ptrdiff_t>(width) * 4;
    FilterActivation activation = instance.activation();
    activation.filterData = copy.get();
    activation.source = &frame;
    activation.destination = &frame;

    StartReport report{};
    startInstance(*copy, activation, &report);
    releaseInstanceBlocks(*copy);

    const std::string size = std::to_string(copy->maskWidth) + "x" + std::to_string(copy->maskHeight);
    switch (report.failure) {
        case StartFailure::None: return "";
        case StartFailure::BitmapSet: return explainBitmapFailure(report.bitmaps);
        case StartFailure::OutOfMemory: return "not enough memory for the " + size + " tables";
        case StartFailure::RectangleOutside:
            // Tested first: when the logo is larger than the frame, no position could help, so the
            // message about x and y would mislead.
            if (copy->maskWidth > width || copy->maskHeight > height) {
                return "the " + size + " logo is larger than the " + std::to_string(width) + "x" +
                       std::to_string(height) + " frame";
            }
            return "the logo rectangle at x " + std::to_string(requestedX) + ", y " + std::to_string(requestedY) +
                   " lies partly outside the " + std::to_string(width) + "x" + std::to_string(height) +
                   " frame (the position must not be negative)";
        case StartFailure::MaskNotEnclosed:
            // The report counts mask rows from the bottom, the message from the top: with a mask
            // height of 50, row 0 is named as row 49.
            return "the mask does not enclose the masked pixel at column " + std::to_string(report.maskColumn) +
                   ", row " + std::to_string(copy->maskHeight - 1 - report.maskRow) +
                   " from the top of the bitmap: no unmasked pixel " +
                   (report.direction == ScanDirection::Down ? std::string("below it")
                    : report.direction == ScanDirection::Up ? std::string("above it")
                                                           : std::string("to its ") + scanDirectionName(report.direction)) +
                   " inside the bitmap";
    }
    return "the start failed";
}

}  // namespace vanisk::cli
