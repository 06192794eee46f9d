#pragma once

#include "core/foundation/Languages.h"

// The built-in English texts as the process's language table while it lives, so that the
// console's texts read as the operator sees them.
class EnglishLanguage {
public:
    EnglishLanguage();
    ~EnglishLanguage();
    EnglishLanguage(const EnglishLanguage&) = delete;
    EnglishLanguage& operator=(const EnglishLanguage&) = delete;

private:
    CLanguages m_languages;
};
