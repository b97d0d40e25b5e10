// `vanisk extract`: finds the static logo in a video (or raw frames, or an
// image sequence), estimates its opacity and colour and writes the bitmap
// set the filter loads, with the settings that measure best on the clip: the
// fitted logo pasted beside itself, the filter run there with candidates.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "app/clip_tuning.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/extract_input.h"
#include "app/extract_output.h"
#include "app/set_logo_model.h"
#include "extract/extraction.h"
#include "filter/settings_table.h"
#include "settings/settings.h"
#include "system/folders.h"
#include "system/scratch_folder.h"
#include "system/interrupt.h"
#include "tune/rule_proposal.h"

namespace vanisk::cli {

namespace {

constexpr int64_t kDefaultSamples = 500;

struct ExtractOptions {
    std::optional<extract::PixelRect> rectangle;
    int64_t samples = kDefaultSamples;
    std::string stem;
    bool quiet = false;
    bool tune = true;
    int64_t tuneSeconds = tune::kDefaultCapSeconds;
    bool raw = false;
    int32_t width = 0;
    int32_t height = 0;
    std::string imagePattern;
    std::string input;
    std::string folder;
    ExistingOutput existing = ExistingOutput::Refuse;  // -y replaces files of the set's names
};

extract::PixelRect parseRectangle(const std::string& option, const std::string& text) {
    int64_t values[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = i < 3 ? text.find(',', at) : text.size();
        if (comma == std::string::npos) throw CliError(option + ": expected X,Y,W,H, got " + text, kUsageStatus);
        values[i] = parseIntegerOption(option, text.substr(at, comma - at), i < 2 ? 0 : 1, INT32_MAX);
        at = comma + 1;
    }
    return extract::PixelRect{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                              static_cast<int>(values[3])};
}

ExtractOptions parseExtractOptions(ArgumentList& arguments) {
    ExtractOptions options;
    SettingsOptions settings;
    const std::vector<std::string> files =
        takeCommandArguments("extract", arguments, settings, [&](const std::string& option, ArgumentList& words) {
            if (option == "--rect") {
                options.rectangle = parseRectangle(option, words.takeValue(option));
            } else if (option == "--frames") {
                options.samples = parseIntegerOption(option, words.takeValue(option), 32, 100000);
            } else if (option == "--name") {
                options.stem = words.takeValue(option);
                if (options.stem.empty() || options.stem.find_first_of("/\\") != std::string::npos)
                    throw CliError("--name: expected a file name without a folder", kUsageStatus);
            } else if (option == "--quiet") {
                options.quiet = true;
            } else if (option == "--no-tune") {
                options.tune = false;
            } else if (option == "--tune-seconds") {
                options.tuneSeconds = parseIntegerOption(option, words.takeValue(option), 1, 86400);
            } else if (option == "-y" || option == "-n") {
                options.existing = option == "-y" ? ExistingOutput::Replace : ExistingOutput::Refuse;
            } else if (option == "--raw") {
                options.raw = true;
                parseFrameSize(option, words.takeValue(option), options.width, options.height);
            } else if (option == "--images") {
                options.imagePattern = words.takeValue(option);
                if (options.imagePattern.empty()) throw CliError("--images: the pattern is empty", kUsageStatus);
            } else {
                return false;
            }
            return true;
        });
    if (!settings.settings.empty() || !settings.configLine.empty())
        throw CliError("extract: takes no filter settings; it proposes its own on the settings: line", kUsageStatus);
    if (options.raw && !options.imagePattern.empty())
        throw CliError("extract: --raw and --images exclude each other", kUsageStatus);
    const size_t expected = options.imagePattern.empty() ? 2 : 1;
    checkFileNames("extract", files,
                   expected == 2 ? std::vector<std::string>{"INPUT", "OUTDIR"} : std::vector<std::string>{"OUTDIR"});
    if (expected == 2) options.input = files[0];
    options.folder = files.back();
    if (options.stem.empty()) options.stem = stemOfInput(options.imagePattern.empty() ? options.input : options.imagePattern);
    return options;
}

// Ctrl-C and SIGTERM, where the host catches them: the work stops at the
// next frame or candidate, and every temporary goes.
void stopIfInterrupted() { throwIfInterrupted(); }

bool interruptArrived() { return interruptRequested(); }

ExtractInput openInput(const ExtractOptions& options) {
    if (options.raw)
        return sampledInput(options.input, openRawClip(options.input, options.width, options.height, "extract"),
                            options.samples, stopIfInterrupted);
    if (!options.imagePattern.empty())
        return sampledInput(options.imagePattern, openImageClip(options.imagePattern), options.samples,
                            stopIfInterrupted);
#ifdef _WIN32
    throw CliError("extract: vanisk.exe reads --raw frames or --images sequences, not video files", kUsageStatus);
#else
    return videoFileInput(options.input, options.samples, options.quiet, stopIfInterrupted);
#endif
}

// A word as a shell reads it back.
std::string shellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                                "0123456789_./:=,+-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

using OptionList = std::vector<std::pair<std::string, std::string>>;

// The frame window of a logo that shows in part of the clip only.
OptionList windowOf(const extract::ExtractionResult& result) {
    OptionList window;
    if (result.windowStart > 0)
        window.emplace_back(optionOf(&FilterInstance::startFrame), std::to_string(result.windowStart));
    if (result.windowEnd > 0) window.emplace_back(optionOf(&FilterInstance::endFrame), std::to_string(result.windowEnd));
    return window;
}

// Every setting searched, measured or proposed by rule, then the window.
OptionList settingsOf(const tune::TuneSettings& chosen, const OptionList& window) {
    OptionList settings;
    for (const auto& [option, value] : tune::settingsOptions(chosen)) settings.emplace_back(option, value);
    settings.insert(settings.end(), window.begin(), window.end());
    return settings;
}

struct Choice {
    OptionList settings;
    std::string tuned;  // the `tuned:` line; empty when nothing was measured
    std::vector<std::string> notes;
};

// The settings measured on the clip: the fitted set is written to a scratch
// folder for the filter to load, pasted beside itself and tried there.
Choice tunedChoice(PluginModule& plugin, const ExtractOptions& options, const ExtractInput& input,
                   const extract::ExtractionResult& result) {
    ScratchFolder scratch;
    const WrittenSet measured = writeExtractedSet(result.set, scratch.path(), options.stem, ExistingOutput::Refuse, true);
    ClipTuning request;
    request.settings.settings.emplace_back("--logo", measured.logoPath);
    request.measuredSet = measured.logoPath;
    request.logo = logoModelOfExtractedSet(result.set);
    request.options.seconds = static_cast<double>(options.tuneSeconds);
    request.options.proposal = tune::ruleBasedProposal(request.logo);
    request.stopRequested = interruptArrived;
    request.quiet = options.quiet;
    const TunedProposal proposal = tuneOnClip(plugin, request, input.clip);
    stopIfInterrupted();
    Choice choice;
    choice.settings = settingsOf(proposal.result.chosen, windowOf(result));
    choice.tuned = proposal.tuned;
    choice.notes = proposal.notes;
    return choice;
}

std::string fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

}  // namespace

int runExtractCommand(PluginModule& plugin, ArgumentList& arguments) {
    const ExtractOptions options = parseExtractOptions(arguments);
    InterruptGuard interrupts;
    const ExtractInput input = openInput(options);
    extract::ExtractionOptions extraction;
    extraction.rectangle = options.rectangle;
    const extract::ExtractionResult result = [&] {
        try {
            return extract::extractLogo(input.clip.width, input.clip.height, input.pass, extraction);
        } catch (...) {
            if (input.endProgress) input.endProgress();
            throw;
        }
    }();
    if (input.endProgress) input.endProgress();
    if (result.failure != extract::ExtractionFailure::None) {
        const bool usage = result.failure == extract::ExtractionFailure::BadRectangle;
        throw CliError((usage ? std::string("--rect: ") : input.name + ": ") + result.reason,
                       usage ? kUsageStatus : 1);
    }

    // Refused before the tuning's time is spent, as it would be after.
    for (const std::string& file : extractedSetFiles(result.set, options.folder, options.stem))
        checkExistingOutput(file, options.existing);
    Choice choice;
    if (options.tune) {
        choice = tunedChoice(plugin, options, input, result);
    } else {
        choice.settings = settingsOf(tune::ruleBasedProposal(logoModelOfExtractedSet(result.set)), windowOf(result));
    }
    const OptionList& settings = choice.settings;

    makeFolder(options.folder);
    const WrittenSet written = writeExtractedSet(result.set, options.folder, options.stem, options.existing);
    std::string configLine;
    try {
        HostInstance instance(plugin);
        SettingsOptions line;
        line.settings.emplace_back("--logo", written.logoPath);
        line.settings.insert(line.settings.end(), settings.begin(), settings.end());
        applySettings(instance, line);
        configLine = instance.configLine();
    } catch (...) {
        for (const std::string& file : written.files) std::remove(file.c_str());
        throw;
    }

    const extract::LogoSet& set = result.set;
    const bool full = set.mode == extract::SetMode::Full;
    std::string settingsText;
    for (const auto& [option, value] : settings) settingsText += (settingsText.empty() ? "" : " ") + option + " " + value;
    std::printf("logo: %s\n", written.logoPath.c_str());
    std::printf("rectangle: %d,%d,%d,%d\n", set.rectangle.x, set.rectangle.y, set.rectangle.width, set.rectangle.height);
    if (full) {
        std::printf("opacity: %s..%s (mean %s)\n", fixed(set.opacityMin, 2).c_str(), fixed(set.opacityMax, 2).c_str(),
                    fixed(set.opacityMean, 2).c_str());
    } else {
        std::printf("opacity: not estimated\n");
    }
    std::string frames = std::to_string(result.framesUsed) + " of " + std::to_string(result.framesRead);
    if (result.windowStart > 0 || result.windowEnd > 0)
        frames += "; the logo shows from frame " + std::to_string(result.firstShowing) + " to frame " +
                  std::to_string(result.lastShowing) + " of the samples";
    std::printf("frames: %s\n", frames.c_str());
    std::printf("uncorrected: %d pixels\n", full ? set.uncorrectedPixels : set.logoPixels);
    std::printf("settings: %s\n", settingsText.c_str());
    std::printf("config: %s\n", configLine.c_str());
    std::string run = "vanisk run --logo " + shellWord(written.logoPath) + " " + settingsText + " ";
    if (options.raw) {
        run += "--raw " + std::to_string(input.clip.width) + "x" + std::to_string(input.clip.height) + " " +
               shellWord(input.name) + " OUTPUT.bgra";
    } else if (!options.imagePattern.empty()) {
        run += "VIDEO OUTPUT.mp4";
    } else {
        run += shellWord(input.name) + " OUTPUT.mp4";
    }
    std::printf("run: %s\n", run.c_str());
    if (!choice.tuned.empty()) std::printf("tuned: %s\n", choice.tuned.c_str());
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());
    for (const std::string& note : choice.notes) std::printf("note: %s\n", note.c_str());
    return 0;
}

}  // namespace vanisk::cli
