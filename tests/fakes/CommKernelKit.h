#pragma once

#include "core/kernel/KernelObserver.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "tests/fakes/TestPackage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the tests that run clients and server modules in one in-process kernel share.
namespace commkernel {

// Lines written on module threads and waited for on the test's.
class Journal {
public:
    void Add(const std::string& line);
    bool WaitFor(const std::string& line,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    size_t Count(const std::string& line);
    std::vector<std::string> Lines();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;  // guarded by m_mutex
};

// The application's side of the kernel: notifications drained on the test's thread.
class DrainingObserver : public CKernelObserver {
public:
    void OnMessagePosted() override;
    bool WaitFor(uint16_t id, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    using CKernelObserver::SetKernelQueue;
    std::vector<uint16_t> seen;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_posted = 0;  // guarded by m_mutex
    size_t m_taken = 0;   // guarded by m_mutex
};

// A server kernel on a fresh data folder, its ports chosen by the system; torn down in order.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A message to the module from itself, carried out on its thread.
    void Command(uint16_t moduleId, uint16_t id);

    TempDir m_data;
    // Made in SetUp, once the data folder is named: a package takes its folders when it is made.
    std::unique_ptr<CTestPackage> m_package;
    Journal m_journal;
    DrainingObserver m_observer;
    std::unique_ptr<CKernelThread> m_kernel;
};

}  // namespace commkernel
