#pragma once

#include <string_view>

// Language numbers are the primary language ids of the language files ("Language" in the kernel
// configuration file): 7 German, 9 English, 0x0C French, 0x13 Dutch ...

// The number of the language of a POSIX locale name ("de_DE.UTF-8", "fr", "pt_BR@euro"); 0 for
// "C", "POSIX", an empty name or a language without a number.
int LanguageNumberOfLocale(std::string_view locale);

// The language of the user's default locale (LC_ALL, then LC_MESSAGES, then LANG, the first
// that is set and not empty); 9 (English) when it has no number.
int GetUserDefaultLanguageNumber();
