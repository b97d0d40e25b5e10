/*
 * Takes option values from the argument list and turns them into checked numbers; bad input ends
 * in a CliError with the usage status. A frame size is split at its first 'x' and each half goes
 * through the integer parser, so both follow the same syntax and range rules.
 */
#include "app/argument_list.h"

#include <cctype>

#include "app/cli_error.h"

namespace vanisk::cli {

std::string ArgumentList::takeValue(const std::string& option) {
    if (done()) throw CliError(option + ": a value is missing", kUsageStatus);
    return take();
}

int64_t parseIntegerOption(const std::string& option, const std::string& text, int64_t minimum, int64_t maximum) {
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position++] == '-';
    }
    // Catches an empty text and a lone sign, for which the digit loop would not run and the result
    // would be 0.
    if (position == text.size()) throw CliError(option + ": '" + text + "' is not a number", kUsageStatus);
    int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        // The cast is needed because isdigit is undefined for negative char values, which bytes
        // above 127 can be.
        if (!std::isdigit(static_cast<unsigned char>(text[position]))) {
            throw CliError(option + ": '" + text + "' is not a number", kUsageStatus);
        }
        // Growth stops at 2^40, so a long row of digits cannot overflow, yet the remaining
        // characters are still checked. A stopped value is at least 2^40 and so fails the range
        // check for limits below that.
        if (magnitude < (int64_t{1} << 40)) magnitude = magnitude * 10 + (text[position] - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < minimum || value > maximum) {
        throw CliError(option + ": " + text + " is out of range " + std::to_string(minimum) + ".." +
                           std::to_string(maximum),
                       kUsageStatus);
    }
    return value;
}

void parseFrameSize(const std::string& option, const std::string& text, int32_t& width, int32_t& height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        throw CliError(option + ": '" + text + "' is not a frame size like 1920x1080", kUsageStatus);
    }
    // 16384 on a side keeps every frame byte offset inside 32 bits.
    width = static_cast<int32_t>(parseIntegerOption(option + " width", text.substr(0, cross), 1, 16384));
    // A second 'x' ends up in this half and is refused as a non-digit: 10x20x30 leaves "20x30".
    // The width has been written by then.
    height = static_cast<int32_t>(parseIntegerOption(option + " height", text.substr(cross + 1), 1, 16384));
}

}  // namespace vanisk::cli
