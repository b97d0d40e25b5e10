/*
 * Turns the video part of a run command into a render job. The settings already parsed are copied
 * over first, then the remaining words are taken one by one as encoder, audio and reporting
 * options, and the finished job goes to renderVideo, whose result is the command's status. An
 * unknown word is a usage error.
 */
#include "app/cli_error.h"
#include "app/run_options.h"
#include "video/video_render.h"

namespace vanisk::cli {

int runVideoFile(PluginModule& plugin, const RunCommandOptions& options, ArgumentList& videoOptions) {
    RenderJob job;
    job.input = options.input;
    job.output = options.output;
    job.filter = options.filter;
    job.existing = options.existing;
    job.allowMoved = options.allowMoved;
    job.motionFill = options.motionFill;
    while (!videoOptions.done()) {
        const std::string option = videoOptions.take();
        if (option == "--codec") {
            job.encoder.codec = videoOptions.takeValue(option);
            // A leading dash is most likely the next option: in "--codec --crf 20" the word
            // "--crf" would otherwise pass for a codec name.
            if (job.encoder.codec.empty() || job.encoder.codec[0] == '-') {
                throw CliError("--codec: '" + job.encoder.codec + "' is not a codec name", kUsageStatus);
            }
        } else if (option == "--crf") {
            // This is the widest range any codec takes here; checkEncoderOptions narrows it to
            // 1..31 for codecs that use a quantiser.
            job.encoder.crf = static_cast<int>(parseIntegerOption(option, videoOptions.takeValue(option), 0, 63));
        } else if (option == "--bitrate") {
            job.encoder.bitRate = parseBitRate(option, videoOptions.takeValue(option));
        } else if (option == "--preset") {
            job.encoder.preset = videoOptions.takeValue(option);
        } else if (option == "--pix-fmt") {
            job.encoder.pixelFormat = videoOptions.takeValue(option);
        } else if (option == "--audio") {
            const std::string choice = videoOptions.takeValue(option);
            if (choice == "copy") {
                job.audio = AudioChoice::Copy;
            } else if (choice == "aac") {
                job.audio = AudioChoice::Aac;
            } else if (choice == "none") {
                job.audio = AudioChoice::None;
            } else {
                throw CliError("--audio: '" + choice + "' is not one of copy, aac, none", kUsageStatus);
            }
        } else if (option == "--ignore-damage") {
            job.ignoreDamage = true;
        } else if (option == "--quiet") {
            job.quiet = true;
        } else {
            throw CliError("run: unknown option " + option, kUsageStatus);
        }
    }
    // Video files need real names, so "-" on either side is refused. The test comes after the
    // loop, so a wrong option is reported before this.
    if (options.input == "-" || options.output == "-") {
        throw CliError("run: standard input and output take raw frames only: add --raw WxH", kUsageStatus);
    }
    return renderVideo(plugin, job);
}

}  // namespace vanisk::cli
