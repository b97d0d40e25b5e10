// Settings chosen by measurement on the clip itself, as one call: the logo
// (its α, L and mask, from a hand-made set or from the extraction) pasted
// beside itself on runs of frames sampled over the clip, candidate settings
// run there through the plug-in, and the lines that propose the best.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/sampled_clip.h"
#include "plugin/plugin_host.h"
#include "settings/settings.h"
#include "tune/frame_range.h"
#include "tune/motion_trial.h"
#include "tune/tune.h"

namespace vanisk::cli {

struct ClipTuning {
    // The user's settings; --logo names the set as the proposal's lines
    // will name it.
    SettingsOptions settings;
    // The set the measurement loads: the same one, or a copy written
    // elsewhere before the final one exists.
    std::string measuredSet;
    tune::LogoModel logo;
    int runs = tune::kDefaultRuns;            // sampled runs of consecutive frames
    int runLength = tune::kDefaultRunLength;  // frames per run, the first of which leads in
    int places = tune::kDefaultPlaces;
    // The frames where the logo shows, in order; the runs are sampled inside
    // them only (a segment may run past the clip's end: it is cut there).
    // Empty: the whole clip.
    std::vector<tune::FrameRange> segments;
    // The budget, the runaway cap, the seed and the rule-based proposal
    // among them.
    tune::TuneOptions options;
    // Asked before every pasted sequence is filtered: once it says yes, the
    // rest of the search runs through without filtering, so that an
    // interrupt ends it at once (the caller then stops).
    std::function<bool()> stopRequested;
    // The progress line on stderr while frames are read and settings
    // measured; off with --quiet.
    bool quiet = false;
    // Whether the motion fill is measured on the pastes once the settings
    // are chosen (its reaches count against the budget, which the settings'
    // search then leaves them).
    bool measureMotion = true;
};

struct TunedProposal {
    tune::TuneResult result;
    std::string settings;  // for `settings:`: the user's other settings, then the chosen ones
    std::string config;    // for `config:`: the Config line with them
    std::string tuned;     // for `tuned:`; empty when nothing was measured
    tune::MotionChoice motion;
    std::string motionText;  // for `motion:`; empty when it was not measured
    std::vector<std::string> notes;
};

TunedProposal tuneOnClip(PluginModule& plugin, const ClipTuning& request, const SampledClip& clip);

// The options of one run of several logos' instances (each logo's choice,
// in any order): the motion fill where some logo's pastes gained by it and
// none lost, at the longest reach chosen; --motion-reach N only for a reach
// other than the default. Empty when it stays off.
std::string motionRunOptions(const std::vector<tune::MotionChoice>& motions);

struct NamedMotionChoice {
    std::string name;  // as the user tells the logo by (its set's stem)
    tune::MotionChoice motion;
};

// The motion fill is one option of the whole run: when a logo that gains by
// it is run without it because another loses, the first is removed worse
// than it would be alone, which the user should know. The note saying so,
// or empty when every logo gets what it chose.
std::string motionLeftOffNote(const std::vector<NamedMotionChoice>& motions);

}  // namespace vanisk::cli
