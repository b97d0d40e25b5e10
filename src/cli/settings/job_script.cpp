/*
 * Writes the editor's script for a chain of filter instances and reads such a script back into
 * configured instances. When reading, the text is cut into lines, readLine strips comments and
 * outer blanks, and readStatement sorts what is left into declarations, passed-over settings,
 * calls on the filter list and calls on one instance. ChainReader carries the state between lines:
 * an Add opens an instance, the lines after it configure it, and the next Add, a Clear or finish
 * closes it. Lines must therefore arrive in order, with finish called last. The syntax helpers
 * throw StatementError, which readLine turns into a CliError carrying file and line.
 */
#include "settings/job_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/cli_error.h"
#include "settings/config_line.h"
#include "system/file_system.h"

namespace vanisk::cli {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kFilterList = "VirtualDub.video.filters";

// The editor's script strings escape a backslash and a double quote.
std::string quoted(const std::string& text) {
    // Works as the inverse of the string branch in readArguments: a"b is written as "a\"b" and
    // read back as a"b.
    std::string result = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result + "\"";
}

// The cast matters because the <cctype> functions are undefined for negative values, which a plain
// char can hold for bytes from 0x80 up.
bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A statement of the script, split as far as the chain needs: the object
// path it calls (instance indexes kept, as in "VirtualDub.video.filters.
// instance[0].Config"), where the called name starts, and the text after it.
struct Call {
    std::string path;
    std::string object;    // the path without the called name
    std::string name;      // the called name
    // An offset into the statement rather than a copy, so that readInstanceCall can cut the Config
    // call out exactly as it was written.
    std::size_t nameStart = 0;
    std::size_t argumentsStart = 0;  // just after '('
};

// One argument of a call the chain reads: a string, or a word (a number,
// true, false, a hexadecimal code).
struct Argument {
    bool isString = false;
    std::string text;  // a string's characters with the escapes undone
};

// Raised by the syntax helpers, which know neither file nor line. It stays a type of its own so
// that readLine catches it alone and lets a CliError from fail, already prefixed with its place,
// pass through unchanged.
class StatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a line without a trailing comment; a "//" inside a string is
// part of the string.
std::string withoutComment(const std::string& line) {
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so the \" in "a\"//b" does not close the
                // string and the slashes after it are not mistaken for a comment.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return line.substr(0, i);
        }
    }
    // A string left open also ends here with the whole line kept, so the missing quote is reported
    // by whichever parser reads the arguments.
    return line;
}

// Text made of blanks alone gives an empty string, because first then meets last; readLine relies
// on this to skip blank and comment-only lines.
std::string trimmed(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// "object.name(", the dotted path made of names with an optional [index].
Call readCall(const std::string& statement) {
    Call call;
    std::size_t i = 0;
    for (;;) {
        // Reached at the start and again after each dot, so an empty statement, a leading digit
        // and a path ending in a dot are all refused here.
        if (i >= statement.size() || !isIdentifierStart(statement[i])) {
            throw StatementError("expected a call such as " + std::string(kFilterList) + ".Add(...);");
        }
        const std::size_t start = i;
        while (i < statement.size() && isIdentifierCharacter(statement[i])) ++i;
        if (i < statement.size() && statement[i] == '[') {
            ++i;
            const std::size_t digits = i;
            while (i < statement.size() && std::isdigit(static_cast<unsigned char>(statement[i]))) ++i;
            // Three cases fail here: no digit after the bracket, the statement ending inside it,
            // and a character other than a digit before the closing bracket.
            if (i == digits || i >= statement.size() || statement[i] != ']') {
                throw StatementError("an index in [ ] must be a whole number");
            }
            ++i;
        }
        if (i < statement.size() && statement[i] == '.') {
            ++i;
            continue;
        }
        // No dot follows, so the segment just read is the called name. In
        // VirtualDub.video.filters.Add( it starts at 25, and the object is the 24 characters
        // before the dot, hence start - 1 below. A name with no dot before it has an empty object.
        call.nameStart = start;
        call.name = statement.substr(start, i - start);
        call.path = statement.substr(0, i);
        call.object = start == 0 ? std::string() : statement.substr(0, start - 1);
        break;
    }
    while (i < statement.size() && isBlank(statement[i])) ++i;
    if (i >= statement.size() || statement[i] != '(') throw StatementError("expected '(' after " + call.path);
    call.argumentsStart = i + 1;
    return call;
}

// The arguments of a call and the end of the statement: "a, b);".
std::vector<Argument> readArguments(const std::string& statement, std::size_t i) {
    std::vector<Argument> arguments;
    auto skipBlanks = [&] {
        while (i < statement.size() && isBlank(statement[i])) ++i;
    };
    skipBlanks();
    // An immediate ')' means an empty list. A statement that stops here also skips the loop and is
    // refused by the check for ')' after it.
    bool expectArgument = i < statement.size() && statement[i] != ')';
    while (expectArgument) {
        skipBlanks();
        Argument argument;
        if (i < statement.size() && statement[i] == '"') {
            argument.isString = true;
            ++i;
            for (;;) {
                if (i >= statement.size()) throw StatementError("a string has no closing double quote");
                const char c = statement[i++];
                if (c == '"') break;
                if (c == '\\') {
                    if (i >= statement.size()) throw StatementError("a string ends in a lone backslash");
                    argument.text += statement[i++];
                } else {
                    argument.text += c;
                }
            }
        } else {
            const std::size_t start = i;
            // The word is gathered by its characters and not checked as a number: -1.5 and 0x1F
            // both pass as they stand, and the caller decides what the text may be.
            while (i < statement.size() &&
                   (isIdentifierCharacter(statement[i]) || statement[i] == '.' || statement[i] == '-' || statement[i] == '+')) {
                ++i;
            }
            // This also catches a trailing comma: in "(1,)" the loop comes round for a second
            // value, finds ')' and reports argument 2.
            if (i == start) throw StatementError("argument " + std::to_string(arguments.size() + 1) + " is not a value");
            argument.text = statement.substr(start, i - start);
        }
        arguments.push_back(argument);
        skipBlanks();
        if (i < statement.size() && statement[i] == ',') {
            ++i;
        } else {
            // Without a comma the list must be over; a second value after a mere blank, as in "(1
            // 2)", fails at the check for ')' below.
            expectArgument = false;
        }
    }
    skipBlanks();
    if (i >= statement.size() || statement[i] != ')') throw StatementError("expected ',' or ')' between the arguments");
    ++i;
    skipBlanks();
    if (i >= statement.size() || statement[i] != ';') throw StatementError("the statement does not end with ';'");
    ++i;
    skipBlanks();
    if (i < statement.size()) throw StatementError("text after the statement's ';' (one statement a line)");
    return arguments;
}

// The instance a path such as "VirtualDub.video.filters.instance[3]" names.
std::optional<std::size_t> instanceIndex(const std::string& object) {
    const std::string prefix = std::string(kFilterList) + ".instance[";
    if (object.compare(0, prefix.size(), prefix) != 0 || object.back() != ']') return std::nullopt;
    std::string digits = object.substr(prefix.size(), object.size() - prefix.size() - 1);
    // Drops leading zeros so that the length test below measures the value: 007 becomes 7. For 000
    // the search finds nothing, and the bound size() - 1 leaves one 0 for stoul to read.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // Six digits at most reach stoul, so it cannot overflow. A longer index returns 256, which
    // matches no instance because the last one a chain can hold is 255.
    if (digits.size() > 6) return kMaxJobInstances;  // past any chain that is read
    return static_cast<std::size_t>(std::stoul(digits));
}

bool isTrue(const Argument& argument) { return argument.text == "true" || argument.text == "1"; }
bool isFalse(const Argument& argument) { return argument.text == "false" || argument.text == "0"; }

// "lines 1-11, 14 and 20" for the note on what was passed over.
std::string lineRanges(const std::vector<int>& lines) {
    // Expects the numbers in ascending order and at least one of them; finish checks for the empty
    // case before it calls.
    std::vector<std::string> ranges;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
        std::string range = std::to_string(lines[i]);
        if (j > i) range.append("-").append(std::to_string(lines[j]));
        ranges.push_back(range);
        i = j + 1;
    }
    std::string text = lines.size() == 1 ? "line " : "lines ";
    constexpr std::size_t kShown = 8;
    for (std::size_t i = 0; i < ranges.size() && i < kShown; ++i) {
        // "and" goes before the final range only. When more than eight ranges exist the final one
        // is not reached in this loop, and the count of the rest ends the text: ten ranges show
        // eight, then "and 2 more".
        if (i > 0) text += i + 1 == ranges.size() ? " and " : ", ";
        text += ranges[i];
    }
    if (ranges.size() > kShown) text += " and " + std::to_string(ranges.size() - kShown) + " more";
    return text;
}

// Reads the script line by line; the chain as it stands after each line.
class ChainReader {
public:
    ChainReader(const std::string& fileName, const std::string& filterName)
        : fileName_(fileName), filterName_(filterName) {}

    void readLine(std::string line, int number) {
        number_ = number;
        // The limit applies to the raw line, comment included, and is tested before any parsing.
        if (line.size() > kMaxJobScriptLineBytes) {
            fail("the line is longer than " + std::to_string(kMaxJobScriptLineBytes) + " bytes");
        }
        for (char c : line) {
            const unsigned char byte = static_cast<unsigned char>(c);
            // Tab is the one control character let through. Bytes from 0x80 up pass, so names
            // outside ASCII can stand in strings, while a NUL is refused as 0x00 and a carriage
            // return in mid-line as 0x0d.
            if (byte < 0x20 && c != '\t') {
                static const char kHex[] = "0123456789abcdef";
                fail(std::string("holds the control byte 0x") + kHex[byte >> 4] + kHex[byte & 15] + "; a script is text");
            }
        }
        const std::string statement = trimmed(withoutComment(line));
        if (statement.empty()) return;
        try {
            readStatement(statement);
        } catch (const StatementError& error) {
            fail(error.what());
        }
    }

    JobScript finish() {
        // No Add follows the last instance, so it is closed here; without this call it would be
        // missing from the chain, and a missing Config would go unreported.
        closeInstance();
        // A chain whose instances are all disabled ends here too, since closeInstance adds none of
        // them.
        if (script_.instances.empty()) {
            throw CliError(fileName_ + ": sets up no " + quoted(filterName_) + " instance; a processing-settings script " +
                           "adds each with " + kFilterList + ".Add(" + quoted(filterName_) + ")");
        }
        if (!skipped_.empty()) {
            // Placed first, ahead of the notes on disabled instances that closeInstance has
            // already added.
            script_.notes.insert(script_.notes.begin(),
                                 fileName_ + ": " + lineRanges(skipped_) +
                                     " passed over: the editor's own settings (audio, subset, codec, mode), not the "
                                     "filter chain's; vanisk filters every frame of its INPUT");
        }
        return script_;
    }

private:
    [[noreturn]] void fail(const std::string& reason) const {
        throw CliError(fileName_ + ":" + std::to_string(number_) + ": " + reason);
    }

    void readStatement(const std::string& statement) {
        // A declaration has no parentheses, so it must be taken before readCall, which would
        // refuse it. The blank belongs to the match, so a call to a name such as declared is not
        // caught.
        if (statement.compare(0, 8, "declare ") == 0 || statement.compare(0, 8, "declare\t") == 0) {
            const std::string name = trimmed(statement.substr(8));
            std::size_t end = 0;
            while (end < name.size() && isIdentifierCharacter(name[end])) ++end;
            if (end == 0 || trimmed(name.substr(end)) != ";") fail("a declaration reads: declare NAME;");
            skipped_.push_back(number_);
            return;
        }
        const Call call = readCall(statement);
        const std::string filters = kFilterList;
        // The dot is part of the comparison, so a longer name such as VirtualDub.video.filters2 is
        // not taken for the filter list and falls to the branch for other settings.
        if (call.path.compare(0, filters.size() + 1, filters + ".") != 0) {
            if (call.path.compare(0, 11, "VirtualDub.") != 0) {
                fail("unknown statement " + call.path + "(...); a processing-settings script calls " +
                     "VirtualDub.video.filters and the editor's other settings");
            }
            // The values are dropped, but reading them still checks the syntax, so a malformed
            // line fails even when its setting would be passed over.
            readArguments(statement, call.argumentsStart);
            skipped_.push_back(number_);
            return;
        }
        // Calls on the list itself, such as Add, have exactly this object; an instance call has a
        // longer one ending in its index.
        if (call.object == filters) {
            readListCall(call, readArguments(statement, call.argumentsStart));
            return;
        }
        const std::optional<std::size_t> index = instanceIndex(call.object);
        if (!index) fail(call.path + " is not something the filter chain has");
        readInstanceCall(statement, call, *index);
    }

    void readListCall(const Call& call, const std::vector<Argument>& arguments) {
        if (call.name == "Clear" && arguments.empty()) {
            // Closing before clearing means an instance that was added but not configured is still
            // reported, even though Clear would discard it. With both counts back at zero, the
            // next Add opens instance[0] again.
            closeInstance();
            script_.instances.clear();
            instances_ = 0;
            closed_ = 0;
            return;
        }
        // The editor brackets a chain's changes with these; they change nothing.
        if ((call.name == "BeginUpdate" || call.name == "EndUpdate") && arguments.empty()) return;
        if (call.name == "Add" && arguments.size() == 1 && arguments[0].isString) {
            // The previous instance is finished first, because the lines below reset the flags
            // that closeInstance reads.
            closeInstance();
            if (arguments[0].text != filterName_) {
                fail("the filter " + quoted(arguments[0].text) + " is not " + quoted(filterName_) +
                     "; vanisk runs chains of its own filter only");
            }
            // Disabled instances count as well, so the limit is on the Adds since the last Clear,
            // not on what ends up in the chain: the 257th Add fails.
            if (instances_ >= kMaxJobInstances) {
                fail("more than " + std::to_string(kMaxJobInstances) + " instances in one chain");
            }
            addedLine_ = number_;
            configured_ = false;
            enabled_ = true;
            // Counting every Add, disabled or not, keeps the numbers equal to the script's own
            // indexes. If instance[0] is disabled, the next one is still instance[1], although it
            // becomes the first in script_.instances.
            ++instances_;
            return;
        }
        if (call.name == "Add") fail("Add takes the filter's name in double quotes: Add(" + quoted(filterName_) + ");");
        fail(call.path + "(...) is not a change of the chain vanisk can make");
    }

    void readInstanceCall(const std::string& statement, const Call& call, std::size_t index) {
        const std::string name = call.object.substr(std::strlen(kFilterList) + 1);  // "instance[N]" as written
        // The test for zero comes first because instances_ - 1 would wrap round to a huge value
        // with no instance added.
        if (instances_ == 0 || index != instances_ - 1) {
            fail(name + " is not the instance just added (" +
                 (instances_ == 0 ? std::string("none is") : "instance[" + std::to_string(instances_ - 1) + "] is") +
                 "); each Add is followed by the lines of its own instance");
        }
        // Handled before readArguments because parseConfigLine reads the call's arguments itself,
        // from the text that starts at the name.
        if (call.name == "Config") {
            if (configured_) fail(name + " is configured a second time");
            JobInstance instance;
            instance.line = number_;
            if (std::string error = parseConfigLine(statement.substr(call.nameStart), instance.config); !error.empty()) {
                fail("Config: " + error);
            }
            if (statement.back() != ';') fail("the statement does not end with ';'");
            // Keeps the call as written, minus the ';'. For
            // VirtualDub.video.filters.instance[0].Config(1); the name starts at 37, so the result
            // is Config(1).
            instance.call = statement.substr(call.nameStart, statement.size() - 1 - call.nameStart);
            pending_ = instance;
            configured_ = true;
            return;
        }
        const std::vector<Argument> arguments = readArguments(statement, call.argumentsStart);
        if (call.name == "SetClipping") {
            // The editor writes no clipping as zeros; any other crops the frame
            // the instance sees, which the chain here does not do.
            for (const Argument& argument : arguments) {
                // The text itself is compared, so 0.0 is refused although its value is zero.
                if (argument.isString || argument.text != "0") {
                    fail(name + ".SetClipping: cropping the frame before a filter is not supported; only " +
                         "SetClipping(0,0,0,0) can be honoured");
                }
            }
            return;
        }
        if (call.name == "SetEnabled" && arguments.size() == 1 && (isTrue(arguments[0]) || isFalse(arguments[0]))) {
            // May come before or after Config, as the flag is read when the instance closes; if it
            // is set twice, the last value counts.
            enabled_ = isTrue(arguments[0]);
            return;
        }
        fail(name + "." + call.name + "(...) is not a setting vanisk can honour; an instance takes Config(...)");
    }

    // The instance added last is complete: into the chain, or left out as
    // the editor leaves out a disabled one.
    void closeInstance() {
        // Lets an Add or Clear with nothing open pass, and keeps an instance from entering the
        // chain twice should this be called again.
        if (instances_ == 0 || closed_ == instances_) return;
        closed_ = instances_;
        if (!configured_) {
            // Names the line of the Add, not the current one: the gap is noticed at a later Add,
            // at Clear or at the end of the script.
            throw CliError(fileName_ + ":" + std::to_string(addedLine_) + ": instance[" + std::to_string(instances_ - 1) +
                           "] is added here but never configured; a Config(...) line must follow its Add");
        }
        if (!enabled_) {
            script_.notes.push_back(fileName_ + ":" + std::to_string(addedLine_) + ": instance[" +
                                    std::to_string(instances_ - 1) + "] is disabled and left out, as the editor does");
            return;
        }
        script_.instances.push_back(pending_);
    }

    // References, not copies: both strings must outlive the reader. In parseJobScript they are its
    // own parameters, which do.
    const std::string& fileName_;
    const std::string& filterName_;
    JobScript script_;
    // Filled in reading order with at most one entry a line, which gives lineRanges its ascending
    // numbers.
    std::vector<int> skipped_;
    int number_ = 0;
    std::size_t instances_ = 0;  // added since the last Clear
    std::size_t closed_ = 0;
    int addedLine_ = 0;
    bool configured_ = false;
    bool enabled_ = true;
    // Holds the previous instance's values between an Add and its Config, so it may be used only
    // once configured_ is true.
    JobInstance pending_;
};

// An absolute path in either system's form: /x, \\server\x, \x, C:\x, C:/x
// (and C:x, which names its drive's own current folder, is left alone too).
bool isAbsolutePath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The folder part of a path with its final separator ("logos/" of
// "logos/news.vcf"); empty for a name alone.
std::string folderPart(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Relative bitmap paths taken from the script's folder.
void resolveFromScriptFolder(JobScript& script, const std::string& scriptPath) {
    const std::string folder = folderPart(scriptPath);
    // With a bare file name the script lies in the current folder, where relative paths already
    // point.
    if (folder.empty()) return;
    for (JobInstance& instance : script.instances) {
        if (instance.config.path.empty() || isAbsolutePath(instance.config.path)) continue;
        const std::string path = folder + instance.config.path;
        if (path.size() > kMaxConfigPathLength) {
            throw CliError(scriptPath + ":" + std::to_string(instance.line) + ": the bitmap path taken from the " +
                           "script's folder, " + path + ", is longer than " + std::to_string(kMaxConfigPathLength) +
                           " characters");
        }
        // Both forms of the path change together, so the stored call and the parsed arguments keep
        // naming the same file: for logos/a.vcf, news.bmp becomes logos/news.bmp in each.
        instance.call = configLineWithPath(instance.call, path);
        instance.config.path = path;
    }
}

}  // namespace

std::string writeJobScript(const std::string& filterName, const std::vector<std::string>& configLines) {
    if (configLines.size() > kMaxJobInstances) {
        throw CliError("a chain of " + std::to_string(configLines.size()) + " instances is longer than the " +
                       std::to_string(kMaxJobInstances) + " a processing-settings script may hold");
    }
    std::string text = std::string(kFilterList) + ".Clear();" + kLineEnd;
    for (std::size_t i = 0; i < configLines.size(); ++i) {
        const std::string& line = configLines[i];
        ConfigArguments arguments{};
        // Each line goes through the parser that the reader uses, and its result is discarded; an
        // error stops the save before any text is returned.
        const std::string error = line.compare(0, 7, "Config(") == 0 ? parseConfigLine(line, arguments)
                                                                    : std::string("it is not a Config(...) call");
        if (!error.empty()) throw CliError("the Config line of instance " + std::to_string(i) + " cannot be saved: " + error);
        text += std::string(kFilterList) + ".Add(" + quoted(filterName) + ");" + kLineEnd;
        // The index follows the Add just written, as readInstanceCall demands that a call address
        // the latest instance.
        text += std::string(kFilterList) + ".instance[" + std::to_string(i) + "]." + line + ";" + kLineEnd;
    }
    return text;
}

JobScript parseJobScript(const std::string& text, const std::string& fileName, const std::string& filterName) {
    if (text.size() > kMaxJobScriptBytes) {
        throw CliError(fileName + ": " + std::to_string(text.size()) + " bytes is more than a processing-settings " +
                       "script holds (at most " + std::to_string(kMaxJobScriptBytes) + ")");
    }
    ChainReader reader(fileName, filterName);
    std::size_t start = 0;
    // A file saved by a Windows editor may start with a UTF-8 byte order mark.
    if (text.compare(0, 3, "\xef\xbb\xbf") == 0) start = 3;
    int number = 1;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // One carriage return before the break is dropped, so CR LF and LF files both read; a
        // second one stays in the line and fails as a control byte.
        std::size_t lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == '\r') --lineEnd;
        reader.readLine(text.substr(start, lineEnd - start), number);
        // At the end of the text this passes size() and stops the loop, so a final line break does
        // not produce an extra empty line.
        start = end + 1;
        ++number;
    }
    return reader.finish();
}

JobScript readJobScript(const std::string& path, const std::string& filterName) {
    const FileFacts facts = examineFile(path);
    if (!facts.exists) throw CliError(path + ": " + facts.error);
    if (facts.folder) throw CliError(path + ": is a folder, not a processing-settings script");
    // The size is relied on for regular files alone; for anything else the bound is kept by the
    // read loop.
    if (facts.regular && facts.size > kMaxJobScriptBytes) {
        throw CliError(path + ": " + std::to_string(facts.size) + " bytes is more than a processing-settings script " +
                       "holds (at most " + std::to_string(kMaxJobScriptBytes) + ")");
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw CliError(path + ": " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        // Appended by count, so NUL bytes are kept and reach the control-byte check instead of
        // cutting the text short.
        text.append(buffer, got);
        // One byte past the bound is enough to refuse a pipe or a growing file.
        if (text.size() > kMaxJobScriptBytes) return parseJobScript(text, path, filterName);
        // A short read means the end or an error. A file of exactly 1048576 bytes fills the buffer
        // 16 times and ends with a read of zero bytes.
        if (got < sizeof buffer) break;
    }
    // Tested before parsing, so a script cut off by a read error is not taken for a shorter chain.
    if (std::ferror(file.get())) throw CliError(path + ": reading failed: " + std::strerror(errno));
    JobScript script = parseJobScript(text, path, filterName);
    // Done here and not in parseJobScript, which returns paths as the script has them.
    resolveFromScriptFolder(script, path);
    return script;
}

}  // namespace vanisk::cli
