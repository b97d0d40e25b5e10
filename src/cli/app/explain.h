// One-line explanations of why a bitmap set or a start failed. The plug-in
// is silent by design; the host repeats the plug-in's work on a copy of the
// record to say what went wrong.
#pragma once

#include <string>

#include "filter/start_report.h"
#include "plugin/plugin_host.h"

namespace vanisk::cli {

std::string explainBitmapFailure(const BitmapLoadReport& report);

// Why the start of this (unstarted) instance on frames of this size fails,
// or an empty string when it would succeed. Runs the start's own steps on a
// byte copy of the record, which owns no block and so can be copied.
std::string explainStartFailure(HostInstance& instance, int32_t width, int32_t height);

}  // namespace vanisk::cli
