/*
 * Turns the command-line words of the motion fill into what a run uses. takeMotionFillOption()
 * collects them one by one, so their order does not matter, and motionFillSettings() checks
 * afterwards that they go together. checkMotionFillInstances() waits until the chain's length is
 * known. An empty instance list stands for the whole chain.
 */
#include "app/motion_fill_options.h"

#include <algorithm>

#include "app/cli_error.h"

namespace vanisk::cli {

bool takeMotionFillOption(const std::string& option, ArgumentList& words, MotionFillOptions& options) {
    if (option == "--motion-fill") {
        options.on = true;
    } else if (option == "--motion-fill-instances") {
        // A list such as 0,2: the job script's instance numbers.
        const std::string list = words.takeValue(option);
        // A repeated option replaces the earlier list instead of adding to it.
        options.instances.clear();
        std::size_t start = 0;
        for (;;) {
            // For "0,2" the comma at 1 gives the piece "0" and moves start to 2; then no comma is
            // found, so the length npos takes the rest, "2", and the loop ends.
            const std::size_t comma = list.find(',', start);
            const std::size_t length = comma == std::string::npos ? std::string::npos : comma - start;
            const std::string number = list.substr(start, length);
            options.instances.push_back(static_cast<std::size_t>(parseIntegerOption(option, number, 0, 999)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    } else if (option == "--motion-reach") {
        options.reach = static_cast<int>(parseIntegerOption(option, words.takeValue(option), 1,
                                                                 motion_fill::kMaxMotionReach));
    } else {
        return false;
    }
    return true;
}

bool MotionFillRun::borrowsFor(std::size_t instance) const {
    // Only membership counts, so a number listed twice changes nothing.
    return instances.empty() || std::find(instances.begin(), instances.end(), instance) != instances.end();
}

std::optional<MotionFillRun> motionFillSettings(const MotionFillOptions& options) {
    if (!options.on) {
        // Reach 0 can stand for "not given" because the option is parsed with a lower bound of 1.
        if (options.reach > 0) throw CliError("--motion-reach: needs --motion-fill", kUsageStatus);
        if (!options.instances.empty()) throw CliError("--motion-fill-instances: needs --motion-fill", kUsageStatus);
        return std::nullopt;
    }
    MotionFillRun fill;
    if (options.reach > 0) fill.settings.reach = options.reach;
    fill.instances = options.instances;
    return fill;
}

void checkMotionFillInstances(const MotionFillRun& fill, std::size_t count) {
    for (const std::size_t instance : fill.instances) {
        // Numbers start at 0, so a chain of 2 accepts 0 and 1 and refuses 2.
        if (instance >= count) {
            const std::string chain = std::to_string(count) + (count == 1 ? " instance, numbered 0" : " instances, numbered from 0");
            throw CliError("--motion-fill-instances: there is no instance " + std::to_string(instance) + ": the chain has " +
                               chain,
                           kUsageStatus);
        }
    }
}

}  // namespace vanisk::cli
