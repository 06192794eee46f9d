/*
 * Checks how locale names map to language numbers, first by direct calls and then through the
 * environment variables behind the user default. The environment belongs to the whole process, so
 * the second test clears the variables through a guard object that restores them when it goes out
 * of scope.
 */
#include "core/kernel/LocaleLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets the locale variables for one test and puts the old values back.
class LocaleVariables {
public:
    LocaleVariables() {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kNames[i]);
            if (value != nullptr)
                m_saved[i] = value;
            unsetenv(kNames[i]);
        }
    }
    ~LocaleVariables() {
        for (int i = 0; i < 3; ++i) {
            if (m_saved[i]) {
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }

private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // An empty optional means the variable was not set, which differs from one set to an empty
    // string.
    std::optional<std::string> m_saved[3];
};

}  // namespace

TEST(LocaleLanguageTest, LocaleNamesGiveTheirLanguageNumber) {
    const std::pair<const char*, int> cases[] = {
        {"de_DE.UTF-8", 7}, {"en_GB", 9},    {"fr", 0x0C}, {"nl_BE.UTF-8@euro", 0x13},
        {"pt_BR", 0x16},    {"nb_NO", 0x14}, {"C", 0},     {"POSIX", 0},
        {"C.UTF-8", 0},     {"", 0},         {"xx_YY", 0}, {"deu", 0},
    };
    for (const auto& [locale, number] : cases) {
        EXPECT_EQ(LanguageNumberOfLocale(locale), number) << locale;
    }
}

TEST(LocaleLanguageTest, UserDefaultFollowsTheVariablesInTheirOrder) {
    LocaleVariables variables;
    // With no variable set the default is 9, although an unknown name by itself maps to 0.
    EXPECT_EQ(GetUserDefaultLanguageNumber(), 9);
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLanguageNumber(), 0x0C);
    setenv("LC_MESSAGES", "nl_NL.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultLanguageNumber(), 0x13);
    // An empty LC_ALL counts as not set, so LC_MESSAGES still decides; "C" below does override it.
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(GetUserDefaultLanguageNumber(), 0x13);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(GetUserDefaultLanguageNumber(), 9);
}
