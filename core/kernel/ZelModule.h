#pragma once

#include "core/foundation/VxObject.h"
#include "core/kernel/ComputerId.h"
#include "core/kernel/ModuleDescriptor.h"

#include <atomic>
#include <cstdint>
#include <string>

class CVxBuffer;

// What the kernels tell each other about a module: which module (id and name) runs in which
// process on which computer, whether it runs on the application's thread, and whether it is
// active (from its start until its stop).
//
// Threads: id, process, computer, name and the without-thread flag are set before the module's
// container starts and only read afterwards; the active flag is written by the container's
// thread and may be read by any thread.
class CZelModule : public CVxObject {
public:
    static constexpr const char* kUnknownName = "Unknown";

    CZelModule(uint16_t moduleId, uint32_t processId, ComputerId computerId);
    ~CZelModule() override;
    CZelModule(const CZelModule&) = delete;
    CZelModule& operator=(const CZelModule&) = delete;

    // The parameter form carries nothing.
    void Exchange(CParameters& params, bool load, int version = -1) override;
    // Writing: module id, name, without-thread flag, active flag. Reading takes the name and the
    // two flags; whoever reads a process description reads the id first to find the descriptor.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // Takes the messages queued for the module and handles them: with wait, one message (waiting
    // for it); without, every message queued (how the application's thread serves a module that
    // has no thread of its own).
    virtual void ProcessMessages(bool wait) = 0;

    // The descriptor the kernels exchange about the module.
    ModuleDescriptor GetDescriptor() const;
    // Takes name and flags of a descriptor; the id stays the module's own.
    void SetDescriptor(const ModuleDescriptor& descriptor);

    uint16_t GetModuleId() const { return m_moduleId; }
    uint32_t GetProcessId() const { return m_processId; }
    ComputerId GetComputerId() const { return m_computerId; }
    const std::string& GetModuleName() const { return m_moduleName; }
    bool IsWithoutThread() const { return m_withoutThread; }
    bool IsActive() const { return m_active.load(std::memory_order_acquire); }
    // The kernel marks the modules of a process that went away as stopped.
    void SetActive(bool active) { m_active.store(active, std::memory_order_release); }

protected:
    uint16_t m_moduleId;
    uint32_t m_processId;
    ComputerId m_computerId;
    std::string m_moduleName = kUnknownName;
    bool m_withoutThread = false;
    std::atomic<bool> m_active{false};
};
