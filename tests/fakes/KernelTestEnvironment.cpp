/*
 * Sets the data folder variable before the package is created, and uninstalls clock and package
 * while both still exist.
 */
#include "tests/fakes/KernelTestEnvironment.h"

#include <cstdlib>

CKernelTestEnvironment::CKernelTestEnvironment() {
    setenv("TRAMOX_DATA", m_data.Path().c_str(), 1);
    m_package = std::make_unique<CTestPackage>();
    CPackage::SetCurrent(m_package.get());
    CClock::SetCurrent(&m_clock);
}

CKernelTestEnvironment::~CKernelTestEnvironment() {
    CClock::SetCurrent(nullptr);
    CPackage::SetCurrent(nullptr);
    unsetenv("TRAMOX_DATA");
}
