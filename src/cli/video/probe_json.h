// The JSON that ffprobe writes (`-of json`), read into a tree: objects,
// arrays, strings, numbers, true, false and null. Bounded: no deeper than
// kMaxJsonDepth, and a malformed text gives nothing rather than a guess.
// POSIX only, as the video commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vanisk::cli {

constexpr int kMaxJsonDepth = 16;

// An object's member: a record of its own rather than a std::pair, whose
// instantiation inside JsonValue would need JsonValue complete (clang
// refuses that with libstdc++).
struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    // A string's characters, or a number, true or false as written.
    std::string text;
    std::vector<JsonValue> items;                             // an array's
    std::vector<JsonMember> members;  // an object's, in order

    // The member of that name of an object, or null when there is none.
    const JsonValue* member(const std::string& name) const;
    // A string, number or boolean as text ("1", "true", "25/1"); "" for the rest.
    std::string scalar() const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

std::optional<JsonValue> parseJson(const std::string& text);

}  // namespace vanisk::cli
