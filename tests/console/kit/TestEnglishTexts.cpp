/*
 * Makes the English texts current for this object's lifetime, clearing the pointer before
 * m_languages is destroyed.
 */
#include "tests/console/kit/TestEnglishTexts.h"

#include "core/foundation/EnglishTexts.h"

TestEnglishTexts::TestEnglishTexts() {
    const auto texts = GetEnglishTexts();
    m_languages.LoadLanguages(texts.data(), texts.size(), "/nonexistent");
    CLanguages::SetCurrent(&m_languages);
}

TestEnglishTexts::~TestEnglishTexts() {
    CLanguages::SetCurrent(nullptr);
}
