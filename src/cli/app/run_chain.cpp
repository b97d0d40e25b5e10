/*
 * Turns the command's options into the list of filter instances a run drives, one after another. A
 * script gives one link per instance it holds; otherwise two or more --logo options give one link
 * each, and fewer give an empty list. Options that would force one logo or place on every link are
 * refused with a usage error before a link is built. settingsPerLogo reuses the same split for
 * callers that need only the settings.
 */
#include "app/run_chain.h"

#include <algorithm>

#include "app/cli_error.h"
#include "settings/job_script.h"

namespace vanisk::cli {

namespace {

bool isPlaceOption(const std::string& option) { return option == "--x" || option == "--y"; }

std::vector<ChainLink> scriptChain(const std::string& scriptFile, const SettingsOptions& settings,
                                   const std::string& filterName, std::vector<std::string>& notes) {
    // These refusals come before the script is read, so a refused command adds nothing to `notes`.
    if (!settings.configLine.empty()) {
        throw CliError("--config: each instance of --script has its own Config line", kUsageStatus);
    }
    for (const auto& [option, value] : settings.settings) {
        if (option == "--logo" || isPlaceOption(option)) {
            throw CliError(option + ": each instance of --script names its own logo and place", kUsageStatus);
        }
    }
    const JobScript script = readJobScript(scriptFile, filterName);
    notes.insert(notes.end(), script.notes.begin(), script.notes.end());
    std::vector<ChainLink> chain;
    for (const JobInstance& instance : script.instances) {
        ChainLink link;
        link.settings.configLine = instance.call;
        link.settings.settings = settings.settings;
        // The origin has the form file:line, such as "job.txt:12", so later messages can point at
        // the instance's line in the script.
        link.origin = scriptFile + ":" + std::to_string(instance.line);
        chain.push_back(std::move(link));
    }
    return chain;
}

}  // namespace

std::vector<ChainLink> runChain(const std::string& scriptFile, const SettingsOptions& settings,
                                const std::string& filterName, std::vector<std::string>& notes) {
    if (!scriptFile.empty()) return scriptChain(scriptFile, settings, filterName, notes);
    const auto isLogo = [](const std::pair<std::string, std::string>& setting) { return setting.first == "--logo"; };
    const std::size_t logos =
        static_cast<std::size_t>(std::count_if(settings.settings.begin(), settings.settings.end(), isLogo));
    // Empty means a lone instance, not an error; callers have to handle it, as settingsPerLogo
    // does.
    if (logos < 2) return {};
    for (const auto& [option, value] : settings.settings) {
        if (isPlaceOption(option)) {
            throw CliError(option + ": with several --logo each logo takes its place from its file name "
                           "(_x_X_y_Y); a script (--script) gives each instance a place of its own",
                           kUsageStatus);
        }
    }
    std::vector<ChainLink> chain;
    for (std::size_t k = 0; k < logos; ++k) {
        ChainLink link;
        link.settings.configLine = settings.configLine;
        std::size_t logo = 0;
        for (const auto& setting : settings.settings) {
            // The counter advances on --logo entries only, because && skips the second test for
            // the others. With "--logo a, another setting, --logo b" and k = 1, a is dropped as
            // number 0, the other setting is kept, and b is kept as number 1.
            if (isLogo(setting) && logo++ != k) continue;
            if (isLogo(setting)) link.origin = "--logo " + setting.second;
            link.settings.settings.push_back(setting);
        }
        chain.push_back(std::move(link));
    }
    return chain;
}

std::vector<SettingsOptions> settingsPerLogo(const SettingsOptions& settings) {
    std::vector<std::string> notes;
    const std::vector<ChainLink> chain = runChain("", settings, "", notes);
    // An empty chain becomes a list of one, so the result always has at least one entry.
    if (chain.empty()) return {settings};
    std::vector<SettingsOptions> each;
    for (const ChainLink& link : chain) each.push_back(link.settings);
    return each;
}

}  // namespace vanisk::cli
