// vanisk: the command-line host of the Vanisk filter. It plays the video
// editor's part of the plug-in contract over files.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/cli_error.h"
#include "app/commands.h"
#include "system/host_environment.h"
#include "plugin/linked_core.h"
#include "settings/settings.h"
#include "tune/tune.h"

namespace vanisk::cli {

// Prints the whole help text to stdout and leaves the exit status to dispatch(), which calls it
// both for asked help and for a line with no command. The text is a single printf format, so a
// literal percent sign added to it must be written twice, and every placeholder needs its argument
// at the end of the call.
void printUsage() {
    // The arguments follow the placeholders from top to bottom: two for extract (settings tried,
    // seconds), four for tune (frames, run length, settings tried, seconds), then the settings
    // list. Moving a paragraph that holds a placeholder means moving its argument too. The
    // settings list goes in through %s, so percent signs inside it print as they are.
    std::printf(
        "vanisk: removes a static logo from video, with the Vanisk filter.\n"
        "\n"
        "Usage:\n"
        "  vanisk config [settings]                 print the instance's Config line (one per --logo)\n"
        "  vanisk info [settings] [--size WxH]      load the bitmap set and print what it derives;\n"
        "                                           with --size, also start on frames of that size\n"
        "  vanisk run [settings] --raw WxH [--first-frame N] [--trace FILE] [--seed N] [-y|-n] INPUT OUTPUT\n"
        "                                           filter raw BGRA frames (- is stdin or stdout)\n"
        "  vanisk run [settings] --images PATTERN [--first-frame N] [--seed N] [-y|-n] OUTDIR\n"
        "                                           filter an image sequence (numbered BMPs or PNGs) into\n"
        "                                           24-bit BMPs of the same names in OUTDIR\n"
        "  vanisk run [settings] [video options] [-y|-n] INPUT OUTPUT\n"
        "                                           filter a video file into another, through ffmpeg;\n"
        "                                           audio, subtitles and attachments are copied\n"
        "      --logo A --logo B  one instance per logo, in a chain, each with the other settings\n"
        "      --script FILE  the chain of a processing-settings script (.vcf, as the editor's File >\n"
        "                     Load processing settings reads it); settings beside it apply to every\n"
        "                     instance (also with --raw)\n"
        "      -y             replace an existing OUTPUT (-n, the default: refuse it)\n"
        "      --allow-moved  a logo rectangle that reaches past the frame is filtered where the\n"
        "                     filter moves it (by default such a run, often a set made for another\n"
        "                     frame size, is refused)\n"
        "      --motion-fill  where the camera moves, the picture the logo hides is taken from the\n"
        "                     frames around (up to 24 before and after; --motion-reach N: N), the\n"
        "                     filter's output kept wherever nothing can be borrowed (also with\n"
        "                     --raw and --images, and in preview); --motion-fill-instances 0,2:\n"
        "                     only those instances of the chain borrow (the script's instance[N])\n"
        "      --codec NAME   video encoder (default libx264; ffv1 for lossless)\n"
        "      --crf N        constant quality: x264, x265, vpx and av1's CRF (default 18); for\n"
        "                     mpeg2video and mpeg4 their quantiser -q:v, 1 (best) .. 31 (by default\n"
        "                     these write at the source's bit rate)\n"
        "      --bitrate R    average bit rate instead (8M, 2500k)\n"
        "      --preset NAME  encoder preset (x264: ultrafast .. veryslow)\n"
        "      --pix-fmt NAME pixel format of the output (default: the source's where the codec\n"
        "                     writes it, else chosen for the codec)\n"
        "      --audio WHAT   copy (default), aac (for a container that cannot hold the source's\n"
        "                     audio) or none\n"
        "      --ignore-damage  a damaged input is a note, not exit status 3\n"
        "      --quiet        no progress line and no summary\n"
        "  vanisk extract [--rect X,Y,W,H] [--frames N] [--name STEM] [--no-tune | --tune-seconds N]\n"
        "                 [--quiet] [-y|-n] INPUT OUTDIR\n"
        "  vanisk extract ... --raw WxH INPUT OUTDIR\n"
        "  vanisk extract ... --images PATTERN OUTDIR\n"
        "                                           find the static logo (in N sampled frames, default\n"
        "                                           500) and write its bitmap set STEM_x_X_y_Y_0/1/2.bmp,\n"
        "                                           STEM-logo.png and the settings to use, measured on the\n"
        "                                           clip (at most %d settings; --tune-seconds N stops a\n"
        "                                           search still running after N s, default %d; --no-tune:\n"
        "                                           by rule); PATTERN names numbered 24-bit BMPs or PNGs\n"
        "                                           such as 'frames/shot*.bmp'\n"
        "  vanisk preview [settings] [--script FILE] INPUT --frame N [--fast] [--motion-fill]\n"
        "                 [-y|-n] OUT.png|OUT.jpg\n"
        "                                           frame N, original (logo rectangle outlined) beside\n"
        "                                           processed; --fast seeks instead of filtering the\n"
        "                                           frames before N\n"
        "  vanisk tune [settings] --logo SET [--logo SET ...] [--raw WxH] [--tune-seconds N]\n"
        "              [--frames N] [--seed N] [--quiet] INPUT\n"
        "                                           propose settings for the set on this clip, measured\n"
        "                                           by pasting its logo beside itself (default: %d frames\n"
        "                                           in runs of %d, at most %d settings, stopped if still\n"
        "                                           running after %d s; --quiet: no progress line)\n"
        "  vanisk demo [settings] [-y|-n] [OUTDIR]  the built-in sample: a test clip with a logo burnt\n"
        "                                           in, removed, and measured (default OUTDIR vanisk-demo;\n"
        "                                           -y replaces the files of an earlier demo)\n"
        "  --plugin PATH (vanisk.exe)               load this Vanisk05.vdf instead of the one beside it\n"
        "\n"
        "Settings, applied after --config in the order given:\n"
        "%s"
        "\n"
        "Examples:\n"
        "  vanisk info --logo logos/news_x_620_y_30_0.bmp --size 720x576\n"
        "  vanisk config --logo logos/news0.bmp --alpha 200 --t1 12\n"
        "  vanisk demo\n"
        "  vanisk extract news.mp4 logos/\n"
        "  vanisk preview --logo logos/news_x_620_y_30_0.bmp in.mp4 --frame 500 check.png\n"
        "  vanisk tune --logo logos/news_x_620_y_30_0.bmp in.mp4\n"
        "  vanisk run --logo logos/news_x_620_y_30_0.bmp --alpha 180 in.mp4 out.mp4\n"
        "  vanisk run --logo logos/news0.bmp --x 620 --y 30 --raw 720x576 in.bgra out.bgra\n"
        "  ffmpeg -i in.mp4 -f rawvideo -pix_fmt bgra - | vanisk run --logo news0.bmp --raw 1280x720 - - | \\\n"
        "    ffmpeg -f rawvideo -pix_fmt bgra -s 1280x720 -i - out.mp4\n",
        tune::kCandidateBudget, tune::kDefaultCapSeconds, tune::kDefaultRuns * tune::kDefaultRunLength,
        tune::kDefaultRunLength, tune::kCandidateBudget, tune::kDefaultCapSeconds, settingsHelp().c_str());
}

namespace {

using CommandFunction = int (*)(PluginModule&, ArgumentList&);

// One row of the command table: dispatch() compares the name with the first word left on the line,
// whole and case-sensitive, and calls the function with the module and the words after the name.
struct NamedCommand {
    const char* name;
    // What it returns becomes the exit status of the process, passed on unchanged by dispatch()
    // and main().
    CommandFunction function;
};

// vanisk.exe filters raw frames only: video files need the Linux host's ffmpeg pipeline.
constexpr NamedCommand kCommands[] = {
    {"config", runConfigCommand},
    {"info", runInfoCommand},
    {"run", runRunCommand},
    {"extract", runExtractCommand},
    {"tune", runTuneCommand},
#ifndef _WIN32
    {"preview", runPreviewCommand},
    {"demo", runDemoCommand},
#endif
};

// Turns the command line, without the program name, into an exit status. Help is answered first,
// then --plugin is taken out, the command looked up, and only then the module made and the command
// run. The words are taken by value because the --plugin pair is erased from them. Usage errors
// leave as CliError, which main() reports.
int dispatch(std::vector<std::string> words) {
    // The empty test must stay first, since the others read words[0]. The bare word help counts
    // only here, in first place: in "run help" it is an ordinary argument of run.
    if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        printUsage();
        // The same text is a failure when nothing was asked for and a success when help was.
        return words.empty() ? kUsageStatus : 0;
    }
    // Done before anything is interpreted, so help comes even with an unknown command or a
    // --plugin that lacks its file. The words are not parsed yet, so --help standing where an
    // option's value belongs also prints the usage.
    for (const std::string& word : words) {
        if (word == "--help" || word == "-h") {
            printUsage();
            return 0;
        }
    }
    // The module file to load: --plugin anywhere on the line; vanisk.exe
    // loads Vanisk05.vdf from beside itself when not told.
    std::string pluginPath;
    // Takes out each --plugin with its file name, so the command need not be the first word:
    // "--plugin a.vdf run in out" becomes "run in out". When the option is repeated, the last file
    // name wins.
    for (auto word = words.begin(); word != words.end();) {
        if (*word != "--plugin") {
            ++word;
            continue;
        }
        // The end is tested before the next word is read. An empty name is refused because an
        // empty pluginPath means below that none was given.
        if (word + 1 == words.end() || (word + 1)->empty()) throw CliError("--plugin: needs a file name", kUsageStatus);
        pluginPath = *(word + 1);
        // Erasing invalidates the iterator, so the loop goes on from the one returned, which
        // points at the word after the pair. The path has to be copied before this.
        word = words.erase(word, word + 2);
    }
#ifdef _WIN32
    // An explicit --plugin takes precedence. On other systems the path stays empty, which selects
    // the linked entry points below.
    if (pluginPath.empty()) pluginPath = defaultPluginLibraryPath();
#endif
    // Tested again because a line holding nothing but "--plugin a.vdf" is empty by now, and
    // words[0] is read next.
    if (words.empty()) {
        printUsage();
        return kUsageStatus;
    }
    const std::string command = words[0];
    CommandFunction commandFunction = nullptr;
    // On Windows the table has no preview or demo, so those names end as unknown commands there.
    for (const NamedCommand& candidate : kCommands) {
        if (command == candidate.name) commandFunction = candidate.function;
    }
    // Checked before the module is made, so a mistyped command is reported without loading a
    // plug-in.
    if (commandFunction == nullptr) throw CliError("unknown command " + command + " (try vanisk --help)", kUsageStatus);
    // The command's own name is left out; a command given alone gets an empty list.
    ArgumentList arguments(std::vector<std::string>(words.begin() + 1, words.end()));
    // The module is a local of this function, so it outlives the command that uses it and is
    // destroyed once the status is known.
    PluginModule plugin = pluginPath.empty() ? PluginModule(linkedPluginEntryPoints()) : PluginModule(pluginPath);
    return commandFunction(plugin, arguments);
}

}  // namespace

}  // namespace vanisk::cli

// Sets up the process, hands the words to dispatch() and turns exceptions into a message on stderr
// and an exit status.
int main(int argc, char** argv) {
    try {
        // Both set-up calls come before dispatch(), so they are done before a command moves raw
        // frames through stdin or stdout.
        vanisk::cli::useBinaryStandardStreams();
        vanisk::cli::returnLargeBlocksWhenFreed();
        return vanisk::cli::dispatch(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const vanisk::cli::CliError& error) {
        // What was already printed is pushed out first, so the message follows it when both
        // streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "vanisk: %s\n", error.what());
        // The status travels with the error: an unknown command, for one, ends with kUsageStatus.
        return error.exitStatus;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "vanisk: %s\n", error.what());
        // Other standard exceptions, such as a failed allocation, carry no status of their own and
        // end with 1.
        return 1;
    }
}
