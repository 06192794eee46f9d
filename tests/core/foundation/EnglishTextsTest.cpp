// Every language key the product's code names has a built-in English text, so an operator never
// reads a raw key: the test walks the sources and looks each quoted key up in the table.
#include "core/foundation/EnglishTexts.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool HasEnglishText(std::string_view key) {
    const auto texts = GetEnglishTexts();
    const auto found = std::lower_bound(
        texts.begin(), texts.end(), key,
        [](const LanguagePair& pair, std::string_view wanted) { return pair.key < wanted; });
    return found != texts.end() && found->key == key;
}

bool IsKeyCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ':' || c == '%';
}

struct QuotedKey {
    std::string key;
    // Followed by '+': the first part of a numbered family ("lgHeader_CarAdditional" + n).
    bool joined = false;
};

// The quoted literals of one source text that are a language key as a whole: "lg", a kind in
// letters, an underscore, and key characters up to the closing quote.
std::vector<QuotedKey> QuotedKeys(const std::string& text) {
    std::vector<QuotedKey> keys;
    for (size_t at = text.find("\"lg"); at != std::string::npos; at = text.find("\"lg", at + 1)) {
        size_t end = at + 3;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])) != 0) {
            ++end;
        }
        if (end >= text.size() || text[end] != '_') {
            continue;
        }
        while (end < text.size() && IsKeyCharacter(text[end])) {
            ++end;
        }
        if (end >= text.size() || text[end] != '"') {
            continue;
        }
        QuotedKey found{text.substr(at + 1, end - at - 1)};
        size_t next = end + 1;
        while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])) != 0) {
            ++next;
        }
        found.joined = next < text.size() && text[next] == '+';
        keys.push_back(std::move(found));
    }
    return keys;
}

// A key that is looked up as it stands; prefixes ("lgHeader_" + name), the first parts of
// numbered families and printf patterns of numbered columns ("lgHeader_Section%dBestTLA", whose
// columns carry titles of their own) are not.
bool IsLookedUpAsItStands(const QuotedKey& quoted) {
    return !quoted.joined && quoted.key.back() != '_' &&
           quoted.key.find('%') == std::string::npos;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EnglishTextsTest, QuotedKeysAreTakenAsTheyAreLookedUp) {
    const std::string source =
        "Text(\"lgLabel_ToGo\"); Text(\"lgHeader_\" + name); Key(\"lgLabel_TimelineIntermediate\"\n"
        "    + std::to_string(n)); Format(\"lgHeader_Section%dBestTLA\", n); \"lgLabel_Password:\";"
        " \"lg not a key\"; \"lgLabel\"; \"lgMenu_A b\"; \"<a>lgLink_X</a>\"";
    std::vector<std::string> asTheyStand;
    std::vector<std::string> all;
    for (const QuotedKey& quoted : QuotedKeys(source)) {
        all.push_back(quoted.key);
        if (IsLookedUpAsItStands(quoted)) {
            asTheyStand.push_back(quoted.key);
        }
    }
    EXPECT_EQ(all, (std::vector<std::string>{"lgLabel_ToGo", "lgHeader_",
                                             "lgLabel_TimelineIntermediate",
                                             "lgHeader_Section%dBestTLA", "lgLabel_Password:"}));
    EXPECT_EQ(asTheyStand, (std::vector<std::string>{"lgLabel_ToGo", "lgLabel_Password:"}));
}

TEST(EnglishTextsTest, EveryKeyTheProductNamesHasAText) {
    const fs::path root(TestLocation("TRAMOX_SOURCE_ROOT"));
    std::set<std::string> missing;
    size_t checked = 0;
    for (const char* folder : {"core", "console", "server", "feeds", "distribution", "platform"}) {
        ASSERT_TRUE(fs::is_directory(root / folder)) << folder;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) {
                continue;
            }
            for (const QuotedKey& quoted : QuotedKeys(ReadWhole(entry.path()))) {
                if (!IsLookedUpAsItStands(quoted)) {
                    continue;
                }
                ++checked;
                if (!HasEnglishText(quoted.key)) {
                    missing.insert(quoted.key + " (" +
                                   fs::relative(entry.path(), root).string() + ")");
                }
            }
        }
    }
    EXPECT_GT(checked, 1000u);
    for (const std::string& key : missing) {
        ADD_FAILURE() << "no English text: " << key;
    }
}

}  // namespace
