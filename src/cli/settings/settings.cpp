/*
 * Collects the settings options of a command line, applies them to a filter instance, and builds
 * their help text from the same table, kSettingRows. takeSettingsOption checks each option as it
 * is read but stores it as text; applySettings later parses that text again and carries it out. It
 * applies the whole Config line first, then reads the instance's line back and changes single
 * settings in the order given. The second pass counts on the first: it ignores a parse error of
 * the stored line and expects each option name to be in the table.
 */
#include "settings/settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "app/cli_error.h"
#include "settings/config_line.h"
#include "filter/filter_instance.h"
#include "filter/settings_table.h"
#include "plugin/linked_core.h"

namespace vanisk::cli {

namespace {

// The setting a command-line option names, or null.
const SettingRow* findSettingOption(const std::string& name) {
    for (const SettingRow& row : kSettingRows) {
        // Rows without a flag are settings that have no command-line option.
        if (row.flag != nullptr && name == row.flag) return &row;
    }
    return nullptr;
}

// Puts a setting's value into its Config argument; settings packed beside it keep theirs.
void storeInLine(ConfigArguments& arguments, const SettingRow& row, uint32_t value) {
    // A reference into arguments, so the assignment below changes the line in place. The row must
    // have a place in the line; applySettings sends kNotInLine rows elsewhere.
    int32_t& argument = configInteger(arguments, row.line.argument);
    argument = argumentWithValue(argument, row.line, value);
}

// The modes and name position the dialog would derive after a file choice,
// from the host's own load of the set.
void deriveFromBitmapName(ConfigArguments& arguments) {
    const BitmapSetFacts facts = readBitmapSetFacts(arguments.path);
    storeInLine(arguments, settingRow(&FilterInstance::correctionMode), static_cast<uint32_t>(facts.correctionMode));
    storeInLine(arguments, settingRow(&FilterInstance::interpMaskKind), static_cast<uint32_t>(facts.interpMaskKind));
    // With no position in the name, the argument keeps what it had, including an earlier option's
    // value. A negative one is stored as 0.
    if (facts.nameX) {
        storeInLine(arguments, settingRow(&FilterInstance::logoX), static_cast<uint32_t>(*facts.nameX < 0 ? 0 : *facts.nameX));
    }
    if (facts.nameY) {
        storeInLine(arguments, settingRow(&FilterInstance::logoY), static_cast<uint32_t>(*facts.nameY < 0 ? 0 : *facts.nameY));
    }
}

std::string composeSettingsHelp() {
    // Options stand in a column of 16 characters, or 26 when a line lists
    // several long ones; a help text continues under itself.
    constexpr std::size_t kNarrow = 18;
    constexpr std::size_t kWide = 28;
    std::string help = "  --config LINE     a Config(...) line as the editor's script saves it\n";
    const std::size_t count = std::size(kSettingRows);
    for (std::size_t i = 0; i < count; ++i) {
        const SettingRow& first = kSettingRows[i];
        if (first.flag == nullptr) continue;
        std::string options = std::string(first.flag) + " " + first.valueName;
        // Rows that have a flag but no help text join the line before them. Such a row must
        // directly follow one with a flag, or it would start a line itself and its null help would
        // be dereferenced below.
        while (i + 1 < count && kSettingRows[i + 1].flag != nullptr && kSettingRows[i + 1].help == nullptr) {
            ++i;
            options += std::string(", ") + kSettingRows[i].flag + " " + kSettingRows[i].valueName;
        }
        // The width includes a gap of two: 16 characters of options fit the narrow column, 17 move
        // to the wide one, and 30 make a column of 32.
        const std::size_t column = options.size() + 2 <= kNarrow ? kNarrow : std::max(kWide, options.size() + 2);
        help += "  " + options + std::string(column - options.size(), ' ');
        for (const char* text = first.help; *text != '\0'; ++text) {
            help += *text;
            // Indents the continued line by the two leading blanks plus the column, which puts it
            // under the start of the help text.
            if (*text == '\n') help += std::string(2 + column, ' ');
        }
        help += '\n';
    }
    return help;
}

}  // namespace

const std::string& settingsHelp() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::string help = composeSettingsHelp();
    return help;
}
bool takeSettingsOption(ArgumentList& arguments, SettingsOptions& options) {
    if (arguments.done()) return false;
    const std::string name = arguments.peek();
    if (name == "--config") {
        arguments.take();
        options.configLine = arguments.takeValue(name);
        // Parsed for its error alone. A second --config replaces the first, and the line is
        // applied before the single settings even when it is given after them.
        ConfigArguments parsed{};
        if (std::string error = parseConfigLine(options.configLine, parsed); !error.empty()) {
            throw CliError("--config: " + error, kUsageStatus);
        }
        return true;
    }
    const SettingRow* option = findSettingOption(name);
    if (option == nullptr) return false;
    arguments.take();
    std::string value = arguments.takeValue(name);
    if (option->isPath) {
        if (value.empty()) throw CliError("--logo: the path is empty", kUsageStatus);
        if (value.size() > kMaxConfigPathLength) {
            throw CliError("--logo: the path is longer than 1023 characters", kUsageStatus);
        }
        // The Config line carries the path in double quotes, unescaped.
        if (value.find('"') != std::string::npos) {
            throw CliError("--logo: the path contains a double quote, which a Config line cannot carry",
                           kUsageStatus);
        }
    } else {
        // The number is discarded; the call rejects a bad or out-of-range value while the options
        // are still being read.
        parseIntegerOption(name, value, option->minimum, option->maximum);
    }
    // Repeated options are all kept and applied in turn.
    options.settings.emplace_back(name, std::move(value));
    return true;
}

void applySettings(HostInstance& instance, const SettingsOptions& options) {
    if (!options.configLine.empty()) {
        ConfigArguments parsed{};
        parseConfigLine(options.configLine, parsed);
        instance.applyConfig(parsed);
    }
    // Without single settings the line is not read back and no second Config call is made.
    if (options.settings.empty()) return;

    ConfigArguments arguments{};
    // Starting from the instance's own line leaves settings that no option names at their present
    // values.
    if (std::string error = parseConfigLine(instance.configLine(), arguments); !error.empty()) {
        throw CliError("the plug-in wrote a Config line the host cannot read: " + error);
    }
    bool lineChanged = false;
    for (const auto& [name, value] : options.settings) {
        const SettingRow& option = *findSettingOption(name);
        if (option.isPath) {
            // The path must be stored first, as deriveFromBitmapName reads the set from it.
            // Options after this one then override the modes and position it derives.
            arguments.path = value;
            deriveFromBitmapName(arguments);
            lineChanged = true;
            continue;
        }
        const uint32_t number =
            static_cast<uint32_t>(parseIntegerOption(name, value, option.minimum, option.maximum));
        if (option.line.argument == kNotInLine) {
            // As the dialog writes it: the line has no place for it.
            writeUnscriptedSetting(instance, option, number);
        } else {
            storeInLine(arguments, option, number);
            lineChanged = true;
        }
    }
    // One Config call covers all changes to the line, and none is made when the options touched
    // just settings outside it.
    if (lineChanged) {
        // Config keeps feather and noise, so they survive this last call.
        instance.applyConfig(arguments);
    }
}

std::string configLineFor(PluginModule& plugin, const SettingsOptions& options) {
    // A temporary instance that lives for this call; its line is returned as a string of its own.
    HostInstance instance(plugin);
    applySettings(instance, options);
    return instance.configLine();
}

}  // namespace vanisk::cli
