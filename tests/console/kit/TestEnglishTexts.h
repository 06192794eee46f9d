#pragma once

#include "core/foundation/Languages.h"

// The built-in English table installed as the process's texts while it lives, so controls show
// their real captions and messages. Test thread.
class TestEnglishTexts {
public:
    TestEnglishTexts();
    ~TestEnglishTexts();
    TestEnglishTexts(const TestEnglishTexts&) = delete;
    TestEnglishTexts& operator=(const TestEnglishTexts&) = delete;

private:
    CLanguages m_languages;
};
