#pragma once

#include "core/foundation/Package.h"

// The product's identity as a program would set it.
class CTestPackage : public CPackage {
public:
    CTestPackage() {
        m_shortName = "Tramox";
        m_versionText = "5.9";
        m_version = 0x05090000;
        m_buildNumber = 0x1234;
    }
};
