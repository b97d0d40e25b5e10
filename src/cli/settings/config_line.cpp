/*
 * Turns the text of a Config call into a ConfigArguments record, and replaces the path inside such
 * a line. The parser moves one cursor from left to right through the object prefix, the quoted
 * path, the integers and the closing parenthesis. Its reading helpers return an empty string on
 * success or a message, and the first message ends the parse.
 */
#include "settings/config_line.h"

#include <cctype>
#include <cstdint>
#include <iterator>

namespace vanisk::cli {

namespace {

// Keeps a reference, so the text must outlive the reader. At the end, peek and take return a zero
// character without moving; a zero byte in the text looks the same, so atEnd has to tell them
// apart.
class LineReader {
public:
    explicit LineReader(const std::string& text) : text_(text) {}

    void skipBlanks() {
        while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) ++position_;
    }
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    char take() { return atEnd() ? '\0' : text_[position_++]; }
    // Blanks stay skipped even when the character does not match, so describeFound then reports
    // the next visible character.
    bool consume(char expected) {
        skipBlanks();
        if (peek() != expected) return false;
        ++position_;
        return true;
    }
    std::size_t position() const { return position_; }
    void seek(std::size_t position) { position_ = position; }

private:
    const std::string& text_;
    std::size_t position_ = 0;
};

// A character as a message can show it: control characters and bytes above
// 127 would break the one-line message or the terminal.
std::string describeCharacter(char c) {
    // Plain char may be signed; without the cast, a byte above 127 could give a negative index
    // into kHex.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
    static const char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string describeFound(LineReader& reader) {
    if (reader.atEnd()) return "the line ends";
    return "found " + describeCharacter(reader.peek());
}

// Appends to value, which must come in empty.
std::string readString(LineReader& reader, std::string& value) {
    reader.skipBlanks();
    if (reader.take() != '"') return "argument 1 (the path) must be a double-quoted string";
    for (;;) {
        if (reader.atEnd()) return "argument 1 (the path) has no closing double quote";
        const char c = reader.take();
        if (c == '"') break;
        if (c == '\\') {
            if (reader.atEnd()) return "argument 1 (the path) ends in a lone backslash";
            const char escaped = reader.take();
            // The text C:\\tmp yields C:\tmp, while C:\tmp is refused for the t after its
            // backslash.
            if (escaped != '\\' && escaped != '"') {
                return "argument 1 (the path) has a backslash before " + describeCharacter(escaped) +
                       "; only \\\\ (a backslash) and \\\" are allowed";
            }
            value += escaped;
        } else {
            value += c;
        }
    }
    // The plug-in writes a path as it is, doubling only backslashes, and hands
    // it on as a C string: a quote would end the written string early and a
    // zero byte would cut the path.
    if (value.find('"') != std::string::npos) {
        return "argument 1 (the path) contains a double quote, which a Config line cannot carry";
    }
    if (value.find('\0') != std::string::npos) return "argument 1 (the path) contains a zero byte";
    // Measured after unescaping, so a doubled backslash counts once.
    if (value.size() > kMaxConfigPathLength) {
        return "argument 1 (the path) is " + std::to_string(value.size()) + " characters long, at most " +
               std::to_string(kMaxConfigPathLength) + " fit";
    }
    return "";
}

std::string readInteger(LineReader& reader, int index, int32_t& value) {
    const std::string name = "argument " + std::to_string(index);
    reader.skipBlanks();
    bool negative = false;
    // The digits must follow the sign directly: "- 5" is refused.
    if (reader.peek() == '-' || reader.peek() == '+') negative = reader.take() == '-';
    if (!std::isdigit(static_cast<unsigned char>(reader.peek()))) return name + " must be an integer, " + describeFound(reader);
    int64_t magnitude = 0;
    while (std::isdigit(static_cast<unsigned char>(reader.peek()))) {
        magnitude = magnitude * 10 + (reader.take() - '0');
        // Checked at every digit, so a long run of digits cannot overflow the 64-bit magnitude.
        if (magnitude > 4294967296LL) return name + " is out of the 32-bit range";
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // Tested with the sign applied, because -2147483648 fits and 2147483648 does not.
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return name + " is out of the 32-bit range";
    value = static_cast<int32_t>(signedValue);
    return "";
}

}  // namespace

int32_t& configInteger(ConfigArguments& arguments, int argument) { return arguments.integers[argument - 1]; }

std::string parseConfigLine(const std::string& line, ConfigArguments& arguments) {
    ConfigArguments parsed{};
    LineReader reader(line);
    reader.skipBlanks();
    // The editor's own script writes the call on an object path.
    const std::size_t call = line.find("Config", reader.position());
    if (call == std::string::npos) return "it is not a Config(...) call";
    const std::string prefix = line.substr(reader.position(), call - reader.position());
    // The name must start the call or follow a dot, so MyConfig(...) is refused.
    if (!prefix.empty() && prefix.back() != '.') return "it is not a Config(...) call";
    for (char c : prefix) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '[' && c != ']') {
            return "it is not a Config(...) call";
        }
    }
    reader.seek(call + 6);
    if (!reader.consume('(')) return "expected '(' after Config, " + describeFound(reader);
    if (std::string error = readString(reader, parsed.path); !error.empty()) return error;
    // Messages count the path as argument 1, so integers[0] is reported as argument 2;
    // configInteger calls the same value argument 1.
    for (int i = 0; i < static_cast<int>(std::size(parsed.integers)); ++i) {
        if (!reader.consume(',')) {
            return "argument " + std::to_string(i + 2) + " is missing (Config takes a path and 14 integers), " +
                   describeFound(reader);
        }
        if (std::string error = readInteger(reader, i + 2, parsed.integers[i]); !error.empty()) return error;
    }
    if (reader.consume(',')) return "too many arguments: Config takes a path and 14 integers";
    if (!reader.consume(')')) return "expected ')' after argument 15, " + describeFound(reader);
    // The result is ignored because the semicolon is optional.
    reader.consume(';');
    reader.skipBlanks();
    if (!reader.atEnd()) return "unexpected text after the closing ')'";
    // Assigned only here, so a failed parse leaves the caller's record untouched.
    arguments = parsed;
    return "";
}

std::string configLineWithPath(const std::string& line, const std::string& path) {
    const std::size_t open = line.find('"');
    // A backslash and the character after it are stepped over as a pair, so the scan stops at the
    // same closing quote as readString.
    std::size_t close = open + 1;
    while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
    std::string escaped;
    for (char c : path) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    // Both quotes come from the old line: the first piece ends with the opening one and the last
    // begins with the closing one.
    return line.substr(0, open + 1) + escaped + line.substr(close);
}

}  // namespace vanisk::cli
