#include "tests/console/kit/EnglishLanguage.h"

#include "core/foundation/EnglishTexts.h"

EnglishLanguage::EnglishLanguage() {
    // No program folder: no language files are looked for.
    m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(), "/nonexistent");
    CLanguages::SetCurrent(&m_languages);
}

EnglishLanguage::~EnglishLanguage() { CLanguages::SetCurrent(nullptr); }
