// `--motion-fill` and `--motion-reach N`, as every path of `run` and
// `preview` take them.
#pragma once

#include <optional>
#include <string>

#include "app/argument_list.h"
#include "motion_fill/motion_fill.h"

namespace vanisk::cli {

struct MotionFillOptions {
    bool on = false;
    int reach = 0;  // 0: the borrower's own
};

// Takes `option` when it is one of the two; false for any other.
bool takeMotionFillOption(const std::string& option, ArgumentList& words, MotionFillOptions& options);

// The borrower's settings the options ask for, none without --motion-fill.
// Throws CliError for a reach given without the fill.
std::optional<motion_fill::MotionFillSettings> motionFillSettings(const MotionFillOptions& options);

}  // namespace vanisk::cli
