// The settings table against the two documents that list the settings for
// users: a key or option missing there is a setting nobody can find.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "filter/settings_table.h"

namespace vanisk {
namespace {

std::string readSourceFile(const std::string& relativePath) {
    std::ifstream stream(std::string(VANISK_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The table rows of README.md's "Settings" section.
std::string readmeSettingsTable() {
    const std::string readme = readSourceFile("README.md");
    const std::size_t section = readme.find("\n### Settings\n");
    if (section == std::string::npos) return "";
    const std::size_t end = readme.find("\n#", section + 1);
    std::istringstream lines(readme.substr(section, end == std::string::npos ? std::string::npos : end - section));
    std::string rows;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '|') rows += line + "\n";
    }
    return rows;
}

// `word` stands in `text` as a whole word: --t1 is not found in --t10, nor
// DEFAULT_ALPHA in DEFAULT_ALPHA_M.
bool containsWord(const std::string& text, const std::string& word) {
    auto partOfWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !partOfWord(text[at - 1]);
        const std::size_t after = at + word.size();
        if (startsWord && (after == text.size() || !partOfWord(text[after]))) return true;
    }
    return false;
}

TEST(SettingsTable, EveryKeyAndOptionIsInTheReadmeAndTheHelpPage) {
    const std::string readme = readmeSettingsTable();
    const std::string helpPage = readSourceFile("plugins/vanisk/Vanisk.html");
    ASSERT_NE(readme, "");
    ASSERT_NE(helpPage, "");
    int checked = 0;
    for (const SettingRow& row : kSettingRows) {
        for (const char* word : {row.defaultsKey, row.flag}) {
            if (word == nullptr) continue;
            ++checked;
            EXPECT_TRUE(containsWord(readme, word)) << word << " is missing from README.md's settings table";
            EXPECT_TRUE(containsWord(helpPage, word)) << word << " is missing from plugins/vanisk/Vanisk.html";
        }
    }
    EXPECT_EQ(checked, 20 + 19);  // 20 keys, 19 options
}

}  // namespace
}  // namespace vanisk
