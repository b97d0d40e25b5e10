// `vanisk extract`: finds the static logo in a video (or raw frames, or an
// image sequence), estimates its opacity and colour and writes the bitmap
// set the filter loads, with the settings that measure best on the clip: the
// fitted logo pasted beside itself, the filter run there with candidates.
#include <cstdint>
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
#include "settings/job_script.h"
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
    bool tuneSecondsGiven = false;  // a cap for a tuning --no-tune turns off is a mistake to say
    bool raw = false;
    int32_t width = 0;
    int32_t height = 0;
    std::string imagePattern;
    std::string input;
    std::string folder;
    ExistingOutput existing = ExistingOutput::Refuse;  // -y replaces files of the set's names
};

// Cuts the text at its commas: "10,20,300,40" gives x 10, y 20, width 300 and height 40. X and Y
// may be 0, while the sizes start at 1. The frame size is not known yet, so a rectangle the
// extraction cannot use is reported later, as BadRectangle.
extract::PixelRect parseRectangle(const std::string& option, const std::string& text) {
    int64_t values[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The last number takes all the remaining text, so with "1,2,3,4,5" it is "4,5" that goes
        // to parseIntegerOption.
        const size_t comma = i < 3 ? text.find(',', at) : text.size();
        if (comma == std::string::npos) throw CliError(option + ": expected X,Y,W,H, got " + text, kUsageStatus);
        values[i] = parseIntegerOption(option, text.substr(at, comma - at), i < 2 ? 0 : 1, INT32_MAX);
        // After the fourth number this points past the end of the text, but the loop is over and
        // it is not used again.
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
                options.tuneSecondsGiven = true;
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
    if (!options.tune && options.tuneSecondsGiven)
        throw CliError("extract: --no-tune and --tune-seconds exclude each other", kUsageStatus);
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

// Only answers the question, where stopIfInterrupted throws. The tuning asks it and winds down by
// itself, and tunedChoice throws afterwards.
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
    // Two passes, the search and the fit; with a given rectangle the search
    // looks inside it only, for the frames that show the logo.
    const int passes = 2;
    return videoFileInput(options.input, options.samples, passes, options.quiet, stopIfInterrupted);
#endif
}

// A word as a shell reads it back.
std::string shellWord(const std::string& word) {
    // An empty word does not count as plain: without quotes it would vanish from the command line,
    // so it comes out as ''.
    const bool plain = !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                                "0123456789_./:=,+-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

using OptionList = std::vector<std::pair<std::string, std::string>>;

// The frame window of one segment, as settings; none for the whole clip.
OptionList windowOf(const extract::SegmentWindow& window) {
    OptionList options;
    if (window.start > 0) options.emplace_back(optionOf(&FilterInstance::startFrame), std::to_string(window.start));
    if (window.end > 0) options.emplace_back(optionOf(&FilterInstance::endFrame), std::to_string(window.end));
    if (window.fadeIn > 0) options.emplace_back(optionOf(&FilterInstance::fadeIn), std::to_string(window.fadeIn));
    if (window.fadeOut > 0) options.emplace_back(optionOf(&FilterInstance::fadeOut), std::to_string(window.fadeOut));
    return options;
}

// The `segments:` line: each window's frames and fades.
std::string segmentsText(const std::vector<extract::SegmentWindow>& windows) {
    std::string text;
    for (const extract::SegmentWindow& window : windows) {
        if (!text.empty()) text += ", ";
        text += std::to_string(window.start) + ".." + (window.end > 0 ? std::to_string(window.end) : "end");
        std::string fades;
        if (window.fadeIn > 0) fades += "fade-in " + std::to_string(window.fadeIn);
        if (window.fadeOut > 0) fades += (fades.empty() ? "" : ", ") + std::string("fade-out ") + std::to_string(window.fadeOut);
        if (!fades.empty()) text += " (" + fades + ")";
    }
    return text;
}

// The frames where the logo shows, for the tuning to measure on; empty for
// the whole clip.
std::vector<tune::FrameRange> showingRanges(const extract::ExtractionResult& result, int64_t clipFrames) {
    const int64_t lastFrame = clipFrames > 0 ? clipFrames - 1 : INT64_MAX;
    std::vector<tune::FrameRange> ranges;
    for (const extract::LogoSegment& segment : result.segments)
        ranges.push_back(tune::FrameRange{segment.lastAbsentBefore < 0 ? 0 : segment.firstShowing,
                                          segment.firstAbsentAfter < 0 ? lastFrame : segment.lastShowing});
    if (ranges.size() == 1 && ranges.front() == tune::FrameRange{0, lastFrame}) ranges.clear();
    return ranges;
}

// Every setting searched, measured or proposed by rule.
OptionList settingsOf(const tune::TuneSettings& chosen) {
    OptionList settings;
    for (const auto& [option, value] : tune::settingsOptions(chosen)) settings.emplace_back(option, value);
    return settings;
}

struct Choice {
    OptionList settings;
    std::string tuned;  // the `tuned:` line; empty when nothing was measured
    tune::MotionChoice motion;
    std::string motionText;  // the `motion:` line; empty when it was not measured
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
    request.segments = showingRanges(result, input.clip.frames);
    request.options.seconds = static_cast<double>(options.tuneSeconds);
    request.options.proposal = tune::ruleBasedProposal(request.logo);
    request.stopRequested = interruptArrived;
    request.quiet = options.quiet;
    const TunedProposal proposal = tuneOnClip(plugin, request, input.clip);
    stopIfInterrupted();
    Choice choice;
    choice.settings = settingsOf(proposal.result.chosen);
    choice.tuned = proposal.tuned;
    choice.motion = proposal.motion;
    choice.motionText = proposal.motionText;
    choice.notes = proposal.notes;
    return choice;
}

std::string fixed(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// A logo as it is written: its result, the name of its files and the
// settings chosen for it.
struct WrittenLogo {
    const extract::ExtractionResult* result = nullptr;
    std::string stem;
    Choice choice;
    WrittenSet set;
    std::vector<std::string> configLines;  // one per window
};

std::string joinedSettings(const OptionList& settings) {
    std::string text;
    for (const auto& [option, value] : settings) text += (text.empty() ? "" : " ") + option + " " + value;
    return text;
}

// The instances of one logo: one per window, each its settings and window.
std::vector<std::string> configLinesOf(PluginModule& plugin, const WrittenLogo& logo) {
    std::vector<std::string> lines;
    // The editor resolves a relative path from the folder it was started
    // in, which is seldom the script's.
    const std::string set = absolutePath(logo.set.logoPath);
    for (const extract::SegmentWindow& window : logo.result->windows) {
        SettingsOptions line;
        line.settings.emplace_back("--logo", set);
        line.settings.insert(line.settings.end(), logo.choice.settings.begin(), logo.choice.settings.end());
        const OptionList frames = windowOf(window);
        line.settings.insert(line.settings.end(), frames.begin(), frames.end());
        lines.push_back(configLineFor(plugin, line));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

void printLogo(const WrittenLogo& logo) {
    const extract::ExtractionResult& result = *logo.result;
    const extract::LogoSet& set = result.set;
    const bool full = set.mode == extract::SetMode::Full;
    std::printf("logo: %s\n", logo.set.logoPath.c_str());
    std::printf("rectangle: %d,%d,%d,%d\n", set.rectangle.x, set.rectangle.y, set.rectangle.width, set.rectangle.height);
    if (full) {
        std::printf("opacity: %s..%s (mean %s)\n", fixed(set.opacityMin, 2).c_str(), fixed(set.opacityMax, 2).c_str(),
                    fixed(set.opacityMean, 2).c_str());
    } else {
        std::printf("opacity: not estimated\n");
    }
    std::string frames = std::to_string(result.framesUsed) + " of " + std::to_string(result.framesRead);
    if (result.windows.size() != 1 || !(result.windows.front() == extract::SegmentWindow{})) {
        const std::string first = std::to_string(result.firstShowing);
        const std::string last = std::to_string(result.lastShowing);
        // Across an ad break "from A to B" would claim the frames between too.
        if (result.windows.size() > 1) {
            frames += "; the logo shows in " + std::to_string(result.windows.size()) + " segments between frame " +
                      first + " and frame " + last + " of the samples";
        } else {
            frames += "; the logo shows from frame " + first + " to frame " + last + " of the samples";
        }
    }
    std::printf("frames: %s\n", frames.c_str());
    std::printf("segments: %s\n", segmentsText(result.windows).c_str());
    std::printf("uncorrected: %d pixels\n", full ? set.uncorrectedPixels : set.logoPixels);
    // One window is said as settings; several only by the instances.
    OptionList settings = logo.choice.settings;
    if (result.windows.size() == 1) {
        const OptionList window = windowOf(result.windows.front());
        settings.insert(settings.end(), window.begin(), window.end());
    }
    std::printf("settings: %s\n", joinedSettings(settings).c_str());
    for (const std::string& line : logo.configLines) std::printf("config: %s\n", line.c_str());
    if (!logo.choice.tuned.empty()) std::printf("tuned: %s\n", logo.choice.tuned.c_str());
    if (!logo.choice.motionText.empty()) std::printf("motion: %s\n", logo.choice.motionText.c_str());
    for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());
    for (const std::string& note : logo.choice.notes) std::printf("note: %s\n", note.c_str());
}

// The motion fill's options for the run of every logo's instances.
std::string motionOfRun(const std::vector<WrittenLogo>& logos) {
    std::vector<LogoMotion> motions;
    for (const WrittenLogo& logo : logos) motions.push_back(LogoMotion{logo.choice.motion, logo.configLines.size()});
    return motionRunOptions(motions);
}

}  // namespace

int runExtractCommand(PluginModule& plugin, ArgumentList& arguments) {
    const ExtractOptions options = parseExtractOptions(arguments);
    InterruptGuard interrupts;
    // Before a frame is read: what the command would find out only after all
    // its work, and lose that work to.
    checkExtractOutput(options.folder, options.stem, options.existing);
    const ExtractInput input = openInput(options);
    extract::ExtractionOptions extraction;
    extraction.rectangle = options.rectangle;
    const extract::Extraction found = [&] {
        try {
            return extract::extractLogos(input.clip.width, input.clip.height, input.pass, extraction, input.run);
        } catch (...) {
            if (input.endProgress) input.endProgress();
            throw;
        }
    }();
    if (input.endProgress) input.endProgress();
    if (found.failure != extract::ExtractionFailure::None) {
        const bool usage = found.failure == extract::ExtractionFailure::BadRectangle;
        throw CliError((usage ? std::string("--rect: ") : input.name + ": ") + found.reason, usage ? kUsageStatus : 1);
    }

    std::vector<WrittenLogo> logos(found.logos.size());
    for (size_t i = 0; i < logos.size(); ++i) {
        WrittenLogo& logo = logos[i];
        logo.result = &found.logos[i];
        logo.stem = logoStem(options.stem, i, logos.size());
        if (options.tune) {
            logo.choice = tunedChoice(plugin, options, input, *logo.result);
        } else {
            logo.choice.settings = settingsOf(tune::ruleBasedProposal(logoModelOfExtractedSet(logo.result->set)));
        }
    }

    makeFolder(options.folder);
    const std::string scriptPath = pathInFolder(options.folder, options.stem + ".vcf");
    std::vector<std::string> written;
    try {
        std::vector<std::string> instances;
        for (WrittenLogo& logo : logos) {
            logo.set = writeExtractedSet(logo.result->set, options.folder, logo.stem, options.existing);
            written.insert(written.end(), logo.set.files.begin(), logo.set.files.end());
            logo.configLines = configLinesOf(plugin, logo);
            instances.insert(instances.end(), logo.configLines.begin(), logo.configLines.end());
        }
        writeTextFile(scriptPath, writeJobScript(plugin.definition().name, instances), options.existing);
    } catch (...) {
        for (const std::string& file : written) std::remove(file.c_str());
        throw;
    }
    // Only now that the new job is whole: what an earlier run wrote and this
    // one did not (a logo it no longer finds, a set at another place) goes,
    // so that neither a user nor a script picks it up beside the new sets.
    std::vector<std::string> stale, kept;
    if (options.existing == ExistingOutput::Replace) {
        written.push_back(scriptPath);
        stale = removeStaleOutputs(options.folder, options.stem, written, kept);
    }

    for (const WrittenLogo& logo : logos) printLogo(logo);
    std::printf("script: %s\n", scriptPath.c_str());
    std::string run = "vanisk run --script " + shellWord(scriptPath) + " ";
    if (const std::string motion = motionOfRun(logos); !motion.empty()) run += motion + " ";
    if (options.raw) {
        run += "--raw " + std::to_string(input.clip.width) + "x" + std::to_string(input.clip.height) + " " +
               shellWord(input.name) + " OUTPUT.bgra";
    } else if (!options.imagePattern.empty()) {
        run += "VIDEO OUTPUT.mp4";
    } else {
        run += shellWord(input.name) + " OUTPUT.mp4";
    }
    std::printf("run: %s\n", run.c_str());
    for (const std::string& note : found.notes) std::printf("note: %s\n", note.c_str());
    if (!stale.empty()) std::printf("note: removed what an earlier run wrote and this one did not: %s\n", joined(stale).c_str());
    for (const std::string& file : kept) std::printf("note: an earlier run's file stays: %s\n", file.c_str());
    return 0;
}

}  // namespace vanisk::cli
