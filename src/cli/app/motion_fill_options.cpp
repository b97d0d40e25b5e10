#include "app/motion_fill_options.h"

#include "app/cli_error.h"

namespace vanisk::cli {

bool takeMotionFillOption(const std::string& option, ArgumentList& words, MotionFillOptions& options) {
    if (option == "--motion-fill") {
        options.on = true;
    } else if (option == "--motion-reach") {
        options.reach = static_cast<int>(parseIntegerOption(option, words.takeValue(option), 1, 60));
    } else {
        return false;
    }
    return true;
}

std::optional<motion_fill::MotionFillSettings> motionFillSettings(const MotionFillOptions& options) {
    if (!options.on) {
        if (options.reach > 0) throw CliError("--motion-reach: needs --motion-fill", kUsageStatus);
        return std::nullopt;
    }
    motion_fill::MotionFillSettings settings;
    if (options.reach > 0) settings.reach = options.reach;
    return settings;
}

}  // namespace vanisk::cli
