#include "filter/defaults_file.h"

#include <cctype>
#include <cstdint>

namespace vanisk {

namespace {

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space; returns the first other character, or EOF.
int skipBlanks(std::FILE* stream) {
    int c = std::getc(stream);
    while (c != EOF && isBlank(c)) c = std::getc(stream);
    return c;
}

enum class ValueRead { Number, NotANumber, OutOfRange, EndOfFile };

// Reads an optionally signed decimal integer that starts at `c`. Like
// formatted input, a lone sign is consumed and the character after it is
// left for the next read.
ValueRead readValue(std::FILE* stream, int c, int32_t& value) {
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::getc(stream);
    }
    if (c == EOF) return ValueRead::EndOfFile;
    if (!std::isdigit(c)) {
        std::ungetc(c, stream);
        return ValueRead::NotANumber;
    }
    int64_t magnitude = 0;
    bool overflow = false;
    while (c != EOF && std::isdigit(c)) {
        if (!overflow) {
            magnitude = magnitude * 10 + (c - '0');
            overflow = magnitude > 2147483648LL;
        }
        c = std::getc(stream);
    }
    if (c != EOF) std::ungetc(c, stream);
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (overflow || signedValue > INT32_MAX || signedValue < INT32_MIN) return ValueRead::OutOfRange;
    value = static_cast<int32_t>(signedValue);
    return ValueRead::Number;
}

}  // namespace

void readDefaultsStream(std::FILE* stream, ModuleDefaults& table) {
    char key[kMaxDefaultsKeyLength + 1];
    for (;;) {
        int c = skipBlanks(stream);
        if (c == EOF) return;
        std::size_t keyLength = 0;
        bool keyTooLong = false;
        while (c != EOF && !isBlank(c)) {
            if (keyLength < kMaxDefaultsKeyLength) {
                key[keyLength++] = static_cast<char>(c);
            } else {
                keyTooLong = true;
            }
            c = std::getc(stream);
        }
        if (c == EOF) return;  // a key with no value stores nothing
        c = skipBlanks(stream);
        int32_t value = 0;
        const ValueRead read = readValue(stream, c, value);
        if (read == ValueRead::EndOfFile) return;
        if (read != ValueRead::Number || keyTooLong) continue;
        if (int32_t* entry = findDefaultEntry(table, key, keyLength)) *entry = value;
    }
}

void readDefaultsFile(const char* path, ModuleDefaults& table) {
    std::FILE* stream = std::fopen(path, "r");
    if (stream == nullptr) return;
    readDefaultsStream(stream, table);
    std::fclose(stream);
}

}  // namespace vanisk
