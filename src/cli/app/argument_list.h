// Walking the command line's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vanisk::cli {

class ArgumentList {
public:
    explicit ArgumentList(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    bool done() const { return next_ >= arguments_.size(); }
    const std::string& peek() const { return arguments_[next_]; }
    std::string take() { return arguments_[next_++]; }
    // The value after an option; a missing value is a usage error naming the option.
    std::string takeValue(const std::string& option);

private:
    std::vector<std::string> arguments_;
    std::size_t next_ = 0;
};

// Whole-number option values, checked against a range; errors name the option.
int64_t parseIntegerOption(const std::string& option, const std::string& text, int64_t minimum, int64_t maximum);

// A frame size written WxH, each side 1 or more.
void parseFrameSize(const std::string& option, const std::string& text, int32_t& width, int32_t& height);

}  // namespace vanisk::cli
