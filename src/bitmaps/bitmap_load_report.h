// Why a bitmap set did not load. The filter itself stays silent and only
// returns 1; hosts that want to explain a failure ask for this report.
#pragma once

namespace vanisk {

enum class BitmapFailure : int {
    None = 0,
    BadSelector,   // the character before the extension is not 0, 2 or 3
    NoFullStop,    // the path has no '.'
    PathTooLong,   // longer than the loader's 255-character copy
    CannotOpen,    // the named file is missing or unreadable
    NotBmp,        // does not begin with "BM"
    OutOfMemory,
    Unsupported,   // not a 24-bit, uncompressed, bottom-up bitmap
    Truncated,     // shorter than its headers and pixel rows need
    SizesDiffer,   // a sibling's width or height differs from the set's
};

constexpr int kReportFileSize = 1024;
constexpr int kReportDetailSize = 160;

struct BitmapLoadReport {
    BitmapFailure failure;
    char file[kReportFileSize];      // the file concerned, when there is one
    char detail[kReportDetailSize];  // what is wrong with it, in a few words
};

// Fills the report, when there is one, and returns the loader's failure result 1.
int reportBitmapFailure(BitmapLoadReport* report, BitmapFailure failure, const char* path, const char* detail);

}  // namespace vanisk
