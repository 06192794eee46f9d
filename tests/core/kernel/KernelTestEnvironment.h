#pragma once

#include "core/foundation/Clock.h"
#include "core/foundation/Package.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A clock that tests move by hand.
class CManualClock : public CClock {
public:
    int64_t GetClockTimeUs() override { return m_now.load(); }
    int64_t GetCounterTimeUs() override { return m_now.load(); }
    int64_t GetTimeZoneBiasUs() override { return 0; }

    void Set(int64_t localTimeUs) { m_now.store(localTimeUs); }

private:
    std::atomic<int64_t> m_now{0};
};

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
