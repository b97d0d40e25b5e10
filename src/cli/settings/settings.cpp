#include "settings/settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/cli_error.h"
#include "settings/config_line.h"
#include "plugin/linked_core.h"

namespace vanisk::cli {

namespace {

// Where a setting travels: an argument of the Config line (index into its
// fourteen integers), a byte of a packed argument, or the record itself.
enum class Target { Integer, PackedByte, Feather, Noise, Logo };

struct SettingOption {
    const char* name;
    Target target;
    int integerIndex;
    int shift;  // for packed bytes
    int64_t minimum;
    int64_t maximum;
};

constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;
constexpr int64_t kUint32Max = UINT32_MAX;

constexpr SettingOption kSettingOptions[] = {
    {"--logo", Target::Logo, 0, 0, 0, 0},
    {"--x", Target::Integer, 2, 0, kInt32Min, kInt32Max},
    {"--y", Target::Integer, 3, 0, kInt32Min, kInt32Max},
    {"--start", Target::Integer, 4, 0, 0, kUint32Max},
    {"--end", Target::Integer, 5, 0, 0, kUint32Max},
    {"--fade-in", Target::Integer, 6, 0, 0, kUint32Max},
    {"--fade-out", Target::Integer, 7, 0, 0, kUint32Max},
    {"--alpha", Target::Integer, 8, 0, 0, 255},
    {"--t1", Target::PackedByte, 9, 16, 0, 255},
    {"--t2", Target::PackedByte, 9, 8, 0, 255},
    {"--t3", Target::PackedByte, 9, 0, 0, 255},
    {"--b2", Target::PackedByte, 10, 16, 0, 255},
    {"--b3", Target::PackedByte, 10, 8, 0, 255},
    {"--bb", Target::PackedByte, 10, 0, 0, 255},
    {"--white", Target::Integer, 11, 0, kInt32Min, kInt32Max},
    {"--side", Target::Integer, 12, 0, 0, 4},
    {"--scene", Target::Integer, 13, 0, kInt32Min, kInt32Max},
    {"--feather", Target::Feather, 0, 0, 0, kInt32Max},
    {"--noise", Target::Noise, 0, 0, 0, (int64_t{1} << 30) - 1},
};

const SettingOption* findSettingOption(const std::string& name) {
    for (const SettingOption& option : kSettingOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

// The modes and name position the dialog would derive after a file choice,
// from the host's own load of the set.
void deriveFromBitmapName(ConfigArguments& arguments) {
    const BitmapSetFacts facts = readBitmapSetFacts(arguments.path);
    arguments.integers[0] = facts.correctionMode;
    arguments.integers[1] = facts.interpMaskKind;
    if (facts.nameX) arguments.integers[2] = *facts.nameX < 0 ? 0 : *facts.nameX;
    if (facts.nameY) arguments.integers[3] = *facts.nameY < 0 ? 0 : *facts.nameY;
}

}  // namespace

const char* const kSettingsHelp =
    "  --config LINE     a Config(...) line as the editor's script saves it\n"
    "  --logo PATH       the bitmap set, named by its black (…0.bmp) or mask (…2.bmp, …3.bmp) file;\n"
    "                    a name with _x_N or _y_N also sets the position\n"
    "  --x N, --y N      the logo rectangle's left column and top row\n"
    "  --alpha N         0 all interpolation .. 255 no interpolation\n"
    "  --start N, --end N          frame window (end 0: no end)\n"
    "  --fade-in N, --fade-out N   frames fully interpolated after start / before end\n"
    "  --t1 N, --t2 N, --t3 N      thresholds of the three passes (0..255)\n"
    "  --b2 N, --b3 N, --bb N      blur budgets: passes 1 and 2, pass 3, whole bitmap (0..255)\n"
    "  --scene N         percentage of edge pixels that must change for a new scene\n"
    "  --white N         white level of the correction from the black bitmap alone\n"
    "  --side N          0 none, 1 N, 2 E, 3 S, 4 W: border line rebuilt as a gradient\n"
    "  --feather N       width of the band where the bitmap blur fades out\n"
    "  --noise N         amplitude of the added noise\n";

bool takeSettingsOption(ArgumentList& arguments, SettingsOptions& options) {
    if (arguments.done()) return false;
    const std::string name = arguments.peek();
    if (name == "--config") {
        arguments.take();
        options.configLine = arguments.takeValue(name);
        ConfigArguments parsed{};
        if (std::string error = parseConfigLine(options.configLine, parsed); !error.empty()) {
            throw CliError("--config: " + error, kUsageStatus);
        }
        return true;
    }
    const SettingOption* option = findSettingOption(name);
    if (option == nullptr) return false;
    arguments.take();
    std::string value = arguments.takeValue(name);
    if (option->target == Target::Logo) {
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
        parseIntegerOption(name, value, option->minimum, option->maximum);
    }
    options.settings.emplace_back(name, std::move(value));
    return true;
}

void applySettings(HostInstance& instance, const SettingsOptions& options) {
    if (!options.configLine.empty()) {
        ConfigArguments parsed{};
        parseConfigLine(options.configLine, parsed);
        instance.applyConfig(parsed);
    }
    if (options.settings.empty()) return;

    ConfigArguments arguments{};
    if (std::string error = parseConfigLine(instance.configLine(), arguments); !error.empty()) {
        throw CliError("the plug-in wrote a Config line the host cannot read: " + error);
    }
    bool lineChanged = false;
    for (const auto& [name, value] : options.settings) {
        const SettingOption& option = *findSettingOption(name);
        if (option.target == Target::Logo) {
            arguments.path = value;
            deriveFromBitmapName(arguments);
            lineChanged = true;
            continue;
        }
        const int64_t number = parseIntegerOption(name, value, option.minimum, option.maximum);
        switch (option.target) {
            case Target::Integer:
                arguments.integers[option.integerIndex] = static_cast<int32_t>(static_cast<uint32_t>(number));
                lineChanged = true;
                break;
            case Target::PackedByte: {
                uint32_t packed = static_cast<uint32_t>(arguments.integers[option.integerIndex]);
                packed = (packed & ~(0xffu << option.shift)) | static_cast<uint32_t>(number) << option.shift;
                arguments.integers[option.integerIndex] = static_cast<int32_t>(packed);
                lineChanged = true;
                break;
            }
            case Target::Feather: setFeather(instance, static_cast<int32_t>(number)); break;
            case Target::Noise: setNoiseLevel(instance, static_cast<int32_t>(number)); break;
            case Target::Logo: break;
        }
    }
    if (lineChanged) {
        // Config keeps feather and noise, so they survive this last call.
        instance.applyConfig(arguments);
    }
}

}  // namespace vanisk::cli
