/*
 * Maps a POSIX locale name to a language number by cutting it down to its language code and
 * searching a small table. The user's default takes the name from the environment and falls back
 * to English.
 */
#include "core/kernel/LocaleLanguage.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kEnglish = 9;

// ISO 639-1 code and primary language id.
constexpr std::array<std::pair<std::string_view, int>, 52> kLanguages = {{
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"no", 0x14}, {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22},
    {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29},
    {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36},
    {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E}, {"sw", 0x41},
}};

}  // namespace

int LanguageNumberOfLocale(std::string_view locale) {
    // "pt_BR@euro" becomes "pt"; a name without a separator is kept whole, since find_first_of
    // then returns npos. The comparison is exact, so "DE" finds nothing.
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
    for (const auto& [name, number] : kLanguages) {
        if (name == code)
            return number;
    }
    return 0;
}

int GetUserDefaultLanguageNumber() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            // The first non-empty variable decides even without a number: LC_ALL="C" gives 9
            // although LANG="de_DE" would give 7.
            const int number = LanguageNumberOfLocale(value);
            return number != 0 ? number : kEnglish;
        }
    }
    return kEnglish;
}
