// The few file-system questions the host asks before it reads or writes.
#pragma once

#include <cstdint>
#include <string>

namespace vanisk::cli {

struct FileFacts {
    bool exists = false;
    bool regular = false;  // a plain file, whose size is known in advance
    bool folder = false;
    uint64_t size = 0;
    std::string error;  // why it could not be examined, when it does not exist
};

FileFacts examineFile(const std::string& path);

// True when both paths name the same existing file (also through links).
bool sameFile(const std::string& first, const std::string& second);

}  // namespace vanisk::cli
