// The temporary files a run is writing, kept where a signal handler can
// remove them: fixed storage, nothing allocated when it runs.
#pragma once

#include <string>

namespace vanisk::cli {

void registerPendingFile(const std::string& path);
void unregisterPendingFile(const std::string& path);

}  // namespace vanisk::cli
