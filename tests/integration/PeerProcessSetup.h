#pragma once

#include "core/foundation/Languages.h"
#include "core/foundation/ProductPackage.h"

// What every peer program of the integration tests does before its kernel starts: the
// product's package of the given process kind with its terms installed, the network discovered,
// both made current; undone when it goes.
class CPeerProcessSetup {
public:
    explicit CPeerProcessSetup(int processKind);
    ~CPeerProcessSetup();
    CPeerProcessSetup(const CPeerProcessSetup&) = delete;
    CPeerProcessSetup& operator=(const CPeerProcessSetup&) = delete;

    // False when the package or the network could not be set up; the reason is written to stderr.
    bool IsReady() const { return m_ready; }

private:
    CProductPackage m_package;
    CLanguages m_languages;
    bool m_ready = false;
};
