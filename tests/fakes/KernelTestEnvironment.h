#pragma once

#include "tests/fakes/ManualClock.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

#include <memory>

// A process package on a fresh data folder, and a manual clock, installed for one test.
class CKernelTestEnvironment {
public:
    CKernelTestEnvironment();
    ~CKernelTestEnvironment();

    const TempDir& Data() const { return m_data; }
    CTestPackage& Package() { return *m_package; }
    CManualClock& Clock() { return m_clock; }

private:
    TempDir m_data;
    CManualClock m_clock;
    std::unique_ptr<CTestPackage> m_package;
};
