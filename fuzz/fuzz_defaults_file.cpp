// The defaults-file reader over arbitrary bytes. Besides crashes, it checks
// the reader against the formatted input it stands in for ("%s\t%d"), on the
// inputs where that pattern is well defined: no zero byte, no token longer
// than a key can be, no number that could leave the 32-bit range.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "filter/defaults_file.h"
#include "filter/module_defaults.h"

namespace {

using vanisk::ModuleDefaults;

bool patternIsDefined(const uint8_t* data, std::size_t size) {
    std::size_t token = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const int c = data[i];
        if (c == 0) return false;
        token = std::isspace(c) ? 0 : token + 1;
        digits = std::isdigit(c) ? digits + 1 : 0;
        if (token > static_cast<std::size_t>(vanisk::kMaxDefaultsKeyLength) || digits > 9) return false;
    }
    return true;
}

// The loop the reader replaces, with the standard library's own scanner.
void readWithScanf(std::FILE* stream, ModuleDefaults& table) {
    char key[vanisk::kMaxDefaultsKeyLength + 1];
    int value = 0;
    while (!std::feof(stream)) {
        if (std::fscanf(stream, "%255s\t%d", key, &value) != 2) {
            if (std::feof(stream)) break;
            continue;
        }
        if (int32_t* entry = vanisk::findDefaultEntry(table, key, std::strlen(key))) *entry = value;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;  // fmemopen refuses an empty buffer; an empty file changes nothing anyway
    ModuleDefaults table = vanisk::kBuiltInDefaults;
    std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (stream == nullptr) return 0;
    vanisk::readDefaultsStream(stream, table);
    std::fclose(stream);

    if (!patternIsDefined(data, size)) return 0;
    ModuleDefaults expected = vanisk::kBuiltInDefaults;
    stream = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (stream == nullptr) return 0;
    readWithScanf(stream, expected);
    std::fclose(stream);
    if (std::memcmp(&table, &expected, sizeof table) != 0) {
        vanisk::fuzz::fail("the reader and \"%s\\t%d\" disagree");
    }
    return 0;
}
