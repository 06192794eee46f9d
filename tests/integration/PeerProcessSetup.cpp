/*
 * Installs the language table and the product package as the process-wide current ones, and
 * withdraws both on destruction.
 */
#include "tests/integration/PeerProcessSetup.h"

#include "core/foundation/EnglishTexts.h"

#include <cstdio>

CPeerProcessSetup::CPeerProcessSetup(int processKind) {
    m_package.SetProcessKind(processKind);
    // The package takes its product's terms from the installed table.
    m_languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                              m_package.GetPath(0));
    CLanguages::SetCurrent(&m_languages);
    if (!m_package.Init() || !m_package.DiscoverNetwork()) {
        std::fprintf(stderr, "the process environment could not be set up\n");
        return;
    }
    // Reached only after success; on failure the languages alone stay current until the
    // destructor.
    CPackage::SetCurrent(&m_package);
    m_ready = true;
}

CPeerProcessSetup::~CPeerProcessSetup() {
    // Cleared here, before the members they point to are destroyed.
    CLanguages::SetCurrent(nullptr);
    CPackage::SetCurrent(nullptr);
}
