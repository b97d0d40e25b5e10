/*
 * Notes a failure and cuts the path and detail to the report's fixed buffers; the constant result
 * lets a caller report and fail in one return statement.
 */
#include "bitmaps/bitmap_load_report.h"

#include <cstdio>

namespace vanisk {

int reportBitmapFailure(BitmapLoadReport* report, BitmapFailure failure, const char* path, const char* detail) {
    if (report != nullptr) {
        report->failure = failure;
        std::snprintf(report->file, sizeof report->file, "%s", path);
        std::snprintf(report->detail, sizeof report->detail, "%s", detail);
    }
    return 1;
}

}  // namespace vanisk
