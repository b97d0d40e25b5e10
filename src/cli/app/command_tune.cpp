// `vanisk tune`: settings chosen by measurement for a hand-made bitmap set
// on this clip. The set's logo is pasted beside itself where the picture is
// known, the filter runs there with candidate settings, and the best are
// proposed with what they measure against the built-in defaults.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "app/clip_tuning.h"
#include "app/command_arguments.h"
#include "app/commands.h"
#include "app/run_chain.h"
#include "app/sampled_clip.h"
#include "app/set_logo_model.h"
#include "filter/settings_table.h"
#include "settings/config_line.h"
#include "tune/rule_proposal.h"

namespace vanisk::cli {

namespace {

// What the command line asked for, filled by parseTuneOptions. The width and height are set only
// together with raw, so they stay 0 for a video file.
struct TuneCommandOptions {
    SettingsOptions settings;
    bool raw = false;
    int32_t width = 0;
    int32_t height = 0;
    double seconds = tune::kDefaultCapSeconds;
    // A total over all runs, not a run length: runTuneCommand divides it by the run length to get
    // the number of runs.
    int frames = tune::kDefaultRuns * tune::kDefaultRunLength;
    uint64_t seed = 1;
    bool quiet = false;
    std::string input;
};

TuneCommandOptions parseTuneOptions(ArgumentList& arguments) {
    TuneCommandOptions options;
    // The lambda handles the options that belong to tune alone and writes straight into options.
    // What is left over comes back as file names.
    const std::vector<std::string> files = takeCommandArguments(
        "tune", arguments, options.settings, [&](const std::string& option, ArgumentList& words) {
            if (option == "--raw") {
                options.raw = true;
                parseFrameSize(option, words.takeValue(option), options.width, options.height);
            } else if (option == "--tune-seconds") {
                options.seconds = static_cast<double>(parseIntegerOption(option, words.takeValue(option), 1, 86400));
            } else if (option == "--frames") {
                options.frames = static_cast<int>(parseIntegerOption(option, words.takeValue(option), 16, 100000));
            } else if (option == "--quiet") {
                options.quiet = true;
            } else if (option == "--seed") {
                options.seed = static_cast<uint64_t>(parseIntegerOption(option, words.takeValue(option), 0, UINT32_MAX));
            } else {
                // Reached with no value taken from words, so an option that is not tune's own
                // leaves the argument list as it was.
                return false;
            }
            return true;
        });
    // Has to come before files[0], which is indexed without a test of its own.
    checkFileNames("tune", files, {"INPUT"});
    options.input = files[0];
    return options;
}

// The set the settings name: the last --logo, or the --config line's path.
std::string namedSet(const SettingsOptions& settings) {
    // Walked backwards so that the last path wins: --logo a --logo b gives b. A path found here
    // also hides the one in the --config line, which is looked at only when the loop finds none.
    for (auto setting = settings.settings.rbegin(); setting != settings.settings.rend(); ++setting) {
        if (setting->first == pathOption()) return setting->second;
    }
    if (!settings.configLine.empty()) {
        ConfigArguments arguments{};
        parseConfigLine(settings.configLine, arguments);
        return arguments.path;
    }
    // Empty stands for no set named. runTuneCommand turns that into a usage error for the first
    // logo.
    return "";
}

// A word as a POSIX shell reads it back unchanged.
std::string shellWord(const std::string& word) {
    // Words made only of these characters need no quotes. An empty word does, since unquoted it
    // would vanish from the command line and shift the words after it; it becomes ''.
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "_-+=./,:@%") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // is added and a new quote is opened: it's becomes 'it'\''s'.
            quoted.append("'\\''");
        } else {
            quoted.push_back(c);
        }
    }
    quoted.push_back('\'');
    return quoted;
}

// INPUT's name with "-clean" before its extension.
std::string cleanName(const std::string& input) {
    const std::size_t slash = input.find_last_of("/\\");
    const std::size_t dot = input.find_last_of('.');
    // A dot starts an extension only inside the last path component and not as its first
    // character. So dir/clip.mkv gives dir/clip-clean.mkv, while a.b/clip gives a.b/clip-clean and
    // .hidden gives .hidden-clean.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
        (slash != std::string::npos && dot == slash + 1)) {
        return input + "-clean";
    }
    std::string name = input.substr(0, dot);
    name.append("-clean");
    name.append(input, dot, std::string::npos);
    return name;
}

}  // namespace

// Tunes each logo in turn on one shared clip, then prints a proposal per logo and, where a single
// run can serve them all, the command line for it. Results go to standard output as lines of a
// keyword and a value; failures leave as exceptions, so the status returned is 0.
int runTuneCommand(PluginModule& plugin, ArgumentList& arguments) {
    const TuneCommandOptions options = parseTuneOptions(arguments);
    // Several --logo: each set tuned on its own, as each is its own instance in the run.
    const std::vector<SettingsOptions> logos = settingsPerLogo(options.settings);
    const std::string first = namedSet(logos.front());
    if (first.empty()) throw CliError("tune: --logo SET is missing: the set to tune the settings for", kUsageStatus);

    const SampledClip clip = options.raw ? openRawClip(options.input, options.width, options.height)
                                         : openVideoClip(options.input);
    std::vector<std::string> sets;
    std::vector<TunedProposal> proposals;
    for (const SettingsOptions& logo : logos) {
        ClipTuning request;
        request.settings = logo;
        request.measuredSet = namedSet(logo);
        request.logo = logoModelOfSettings(plugin, logo, clip.width, clip.height);
        // Whole runs only, the remainder is dropped: with a run length of 12, 100 frames would
        // make 8 runs.
        request.runs = options.frames / request.runLength;
        request.options.seconds = options.seconds;
        request.options.seed = options.seed;
        request.quiet = options.quiet;
        // Built from request.logo, so it must follow the assignment of the logo model above.
        request.options.proposal = tune::ruleBasedProposal(request.logo);
        // sets and proposals grow together, so the same index names a logo and its result when
        // printing.
        sets.push_back(request.measuredSet);
        proposals.push_back(tuneOnClip(plugin, request, clip));
    }

    // One run gives every --logo the same settings: it can carry the choice
    // only when the logos agree on it.
    const bool agree = std::all_of(proposals.begin(), proposals.end(), [&](const TunedProposal& proposal) {
        return proposal.settings == proposals.front().settings;
    });
    // Collected as parts and joined with single spaces below. Paths go through shellWord; the
    // proposed settings go in as they are, because quoting would turn a text of several options
    // into one word.
    std::vector<std::string> run = {"vanisk run"};
    for (const std::string& set : sets) run.push_back("--logo " + shellWord(set));
    // The first logo's settings stand for all of them. When they differ the line is still built,
    // but not printed.
    run.push_back(proposals.front().settings);
    if (options.raw) run.push_back("--raw " + std::to_string(options.width) + "x" + std::to_string(options.height));
    std::vector<LogoMotion> motions;
    for (const TunedProposal& proposal : proposals) motions.push_back(LogoMotion{proposal.motion, 1});
    // With no motion options nothing is pushed, which keeps a doubled space out of the joined
    // line.
    if (const std::string motion = motionRunOptions(motions); !motion.empty()) run.push_back(motion);
    run.push_back(shellWord(options.input));
    run.push_back(shellWord(cleanName(options.input)));
    std::string runLine;
    for (const std::string& part : run) {
        if (!runLine.empty()) runLine.push_back(' ');
        runLine.append(part);
    }
    for (std::size_t i = 0; i < proposals.size(); ++i) {
        const TunedProposal& proposal = proposals[i];
        if (proposals.size() > 1) std::printf("logo: %s\n", sets[i].c_str());
        std::printf("settings: %s\n", proposal.settings.c_str());
        std::printf("config: %s\n", proposal.config.c_str());
        // A single logo gets its run line here, right after its config line. With several logos it
        // is held back until all are listed, as it covers all of them at once.
        if (proposals.size() == 1) std::printf("run: %s\n", runLine.c_str());
        if (!proposal.tuned.empty()) std::printf("tuned: %s\n", proposal.tuned.c_str());
        if (!proposal.motionText.empty()) std::printf("motion: %s\n", proposal.motionText.c_str());
        for (const std::string& note : proposal.notes) std::printf("note: %s\n", note.c_str());
    }
    if (proposals.size() == 1) return 0;
    if (agree) {
        std::printf("run: %s\n", runLine.c_str());
    } else {
        // Differing settings are a result and not an error, so the command still ends with 0 after
        // this note.
        std::printf("note: the logos' settings differ, and one run gives every --logo the same ones: run the "
                    "config: lines above as the instances of one processing-settings script (vanisk run "
                    "--script), or each logo's settings: in a run of its own\n");
    }
    return 0;
}

}  // namespace vanisk::cli
