// `--motion-fill` and `--motion-reach N`, as every path of `run` and
// `preview` take them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/argument_list.h"
#include "motion_fill/motion_fill.h"

namespace vanisk::cli {

struct MotionFillOptions {
    bool on = false;
    int reach = 0;                     // 0: the borrower's own
    std::vector<std::size_t> instances;  // --motion-fill-instances; empty: every instance
};

// The motion fill a run asks for: the borrower's settings, and the
// instances of the chain that borrow (numbered from 0 as the job script's
// instance[N]; every one when empty). One logo may gain by it while another,
// whose pastes it loses on, is better left to the filter alone.
struct MotionFillRun {
    motion_fill::MotionFillSettings settings;
    std::vector<std::size_t> instances;
    bool borrowsFor(std::size_t instance) const;
};

// Takes `option` when it is one of the three; false for any other.
bool takeMotionFillOption(const std::string& option, ArgumentList& words, MotionFillOptions& options);

// The fill the options ask for, none without --motion-fill. Throws CliError
// for a reach or instances given without the fill.
std::optional<MotionFillRun> motionFillSettings(const MotionFillOptions& options);

// Throws CliError when an instance --motion-fill-instances names is not in
// the chain of `count` instances.
void checkMotionFillInstances(const MotionFillRun& fill, std::size_t count);

}  // namespace vanisk::cli
