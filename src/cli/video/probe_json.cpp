/*
 * Parses JSON text by recursive descent into a tree of JsonValue. parseJson() runs a JsonReader
 * over the text, whose methods share one position and each consume what they recognise. A false
 * from any of them travels straight up, and the half-built tree is then discarded, so callers see
 * either a whole document or nothing. The results are looked up with member() and scalar().
 */
#include "video/probe_json.h"

#include <cstdint>
#include <string_view>

namespace vanisk::cli {

namespace {

// The position moves only forward and never past the end of the text, which is what lets hex4()
// subtract and word() compare without a range check of their own. The text is held by reference
// and must outlive the reader.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    bool document(JsonValue& value) {
        if (!read(value, 0)) return false;
        skipSpace();
        // Anything but white space after the top value makes the document malformed, so "{} x" is
        // refused.
        return at_ == text_.size();
    }

private:
    bool read(JsonValue& value, int depth) {
        // The top value has depth 0 and each object or array adds one, so a value inside 16
        // containers is still read and one inside 17 is not. This bounds the recursion, and with
        // it the stack, on hostile nesting.
        if (depth > kMaxJsonDepth) return false;
        skipSpace();
        if (at_ >= text_.size()) return false;
        const char first = text_[at_];
        if (first == '{') return object(value, depth);
        if (first == '[') return array(value, depth);
        if (first == '"') {
            value.kind = JsonValue::Kind::String;
            return string(value.text);
        }
        for (const char* literal : {"true", "false"}) {
            if (word(literal)) {
                value.kind = JsonValue::Kind::Boolean;
                value.text = literal;
                return true;
            }
        }
        if (word("null")) {
            value.kind = JsonValue::Kind::Null;
            return true;
        }
        // Whatever is left must be a number; a stray character such as the ']' after a trailing
        // comma fails there, as it is no digit.
        return number(value);
    }

    bool object(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Object;
        ++at_;
        skipSpace();
        if (take('}')) return true;
        for (;;) {
            skipSpace();
            std::string name;
            if (at_ >= text_.size() || text_[at_] != '"' || !string(name)) return false;
            skipSpace();
            if (!take(':')) return false;
            // The member is stored before its value is read, so that the value is built in place.
            // The reference stays good during the recursion, which adds only to the child's own
            // vectors.
            value.members.push_back(JsonMember{std::move(name), JsonValue{}});
            if (!read(value.members.back().value, depth + 1)) return false;
            skipSpace();
            if (take('}')) return true;
            if (!take(',')) return false;
        }
    }

    bool array(JsonValue& value, int depth) {
        value.kind = JsonValue::Kind::Array;
        ++at_;
        skipSpace();
        if (take(']')) return true;
        for (;;) {
            value.items.emplace_back();
            if (!read(value.items.back(), depth + 1)) return false;
            skipSpace();
            if (take(']')) return true;
            if (!take(',')) return false;
        }
    }

    // A string after its opening quote, escapes decoded (\u as UTF-8).
    bool string(std::string& out) {
        // Steps over the opening quote, which both callers have already seen at this position.
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // JSON allows control characters in a string only as escapes; the cast keeps UTF-8
            // bytes from 0x80 up from counting as negative where char is signed.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"': case '\\': case '/': out += escaped; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t code = 0;
                    if (!hex4(code)) return false;
                    appendUtf8(out, code);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    bool hex4(uint32_t& code) {
        if (text_.size() - at_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0xe9, which
            // appendUtf8() writes as the two bytes 0xc3 0xa9.
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // A lone surrogate half is kept as its own three bytes: the names it
    // could be part of only ever go into messages.
    static void appendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    bool number(JsonValue& value) {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        const std::size_t digits = at_;
        while (at_ < text_.size() && (isDigit(text_[at_]) || text_[at_] == '.' || text_[at_] == 'e' ||
                                      text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-')) {
            ++at_;
        }
        // At least one digit must follow the optional minus, so "-" and ".5" are refused. The text
        // is kept as written, which leaves conversion and its rounding to the user of the value.
        if (at_ == digits || !isDigit(text_[digits])) return false;
        value.kind = JsonValue::Kind::Number;
        value.text = text_.substr(start, at_ - start);
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Moves on only after a full match, so the next literal can be tried from the same place.
    // Letters following the word are not looked at here: in "truex" the caller then meets the x
    // and fails.
    bool word(const char* literal) {
        const std::string expected(literal);
        if (text_.compare(at_, expected.size(), expected) != 0) return false;
        at_ += expected.size();
        return true;
    }

    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (at_ < text_.size() && std::string_view(" \n\r\t").find(text_[at_]) != std::string_view::npos) ++at_;
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::member(const std::string& name) const {
    // With duplicate names the first one in the text wins. The pointer leads into this value's
    // members and is valid only while they stay unchanged.
    for (const auto& [key, value] : members) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::string JsonValue::scalar() const {
    return kind == Kind::String || kind == Kind::Number || kind == Kind::Boolean ? text : "";
}

std::optional<JsonValue> parseJson(const std::string& text) {
    JsonValue value;
    if (!JsonReader(text).document(value)) return std::nullopt;
    return value;
}

}  // namespace vanisk::cli
