/*
 * Looks up the system's message for an error code, strips its trailing line ends and full stops,
 * and falls back to the bare number.
 */
#include "system/windows_error_win32.h"

namespace vanisk::cli {

std::string windowsErrorText(DWORD code) {
    char text[256] = {};
    // No arguments are passed, so placeholders such as %1 must stay unexpanded.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    // A failed lookup has length 0: code 5 would then read "error 5".
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace vanisk::cli
