// The host's Config(...) parser, and what it feeds: the script function
// Config through the registered definition, and the script-string callback
// writing the line back. A line the parser accepts must come back as a line
// it accepts again, carrying the same values (the packed settings keep their
// 24 bits), and a second round must write the very same line.
#include <algorithm>
#include <cstring>
#include <string>

#include "settings/config_line.h"
#include "fuzz_support.h"

namespace {

using vanisk::cli::ConfigArguments;
using vanisk::cli::HostInstance;
using vanisk::fuzz::fail;

void checkOneLine(const std::string& message) {
    if (message.find('\n') != std::string::npos || message.find('\r') != std::string::npos) {
        fail("a parser message spans lines: " + message);
    }
}

// The callback with a host buffer of `length` bytes: a cut line, always terminated.
void checkCutLine(HostInstance& instance, const std::string& fullLine, int length) {
    std::string buffer(static_cast<std::size_t>(length) + 16, '\x7f');
    if (!instance.writeScriptString(buffer.data(), length)) {
        fail("the script-string callback returned false");
    }
    const std::size_t written = std::strlen(buffer.c_str());
    if (written + 1 > static_cast<std::size_t>(length)) fail("the script-string callback overran its buffer");
    if (fullLine.compare(0, written, buffer, 0, written) != 0) fail("a cut line differs from the full line");
    if (written != std::min(fullLine.size(), static_cast<std::size_t>(length) - 1)) fail("a line was cut short");
    for (std::size_t i = static_cast<std::size_t>(length); i < buffer.size(); ++i) {
        if (buffer[i] != '\x7f') fail("the script-string callback wrote past its buffer");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    ConfigArguments arguments{};
    const std::string error = vanisk::cli::parseConfigLine(line, arguments);
    checkOneLine(error);
    if (!error.empty()) return 0;

    HostInstance instance(vanisk::fuzz::pluginModule());
    instance.applyConfig(arguments);
    const std::string written = instance.configLine();

    ConfigArguments back{};
    const std::string backError = vanisk::cli::parseConfigLine(written, back);
    if (!backError.empty()) fail("the written line does not parse: " + backError + ": " + written);
    if (back.path != arguments.path) fail("the path did not survive: " + written);
    for (int i = 0; i < 14; ++i) {
        const bool packed = i == 9 || i == 10;
        const int32_t expected = packed ? arguments.integers[i] & 0xffffff : arguments.integers[i];
        if (back.integers[i] != expected) fail("argument " + std::to_string(i + 2) + " did not survive: " + written);
    }

    HostInstance second(vanisk::fuzz::pluginModule());
    second.applyConfig(back);
    if (second.configLine() != written) fail("a second round wrote another line: " + written);

    checkCutLine(second, written, 1 + static_cast<int>(data[0]) * 8);
    return 0;
}
