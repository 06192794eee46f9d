#pragma once

#include "core/kernel/ZelMessageThread.h"

#include <atomic>
#include <cstdint>

class CKernelObserver;
class CModuleContainer;
struct ModuleDefinition;

// The kernel of a process as the application sees it: a message thread that routes every
// message of the process, with operations to register and find the process's modules.
//
// Threads: the module operations may be called from any thread; they are carried out on the
// kernel's thread, which alone owns the registry of modules.
class CKernel : public CZelMessageThread {
public:
    explicit CKernel(CKernelObserver& observer) : m_observer(observer) {}
    ~CKernel() override = default;

    // Creates the container of a module in the own process; a module id that exists already is
    // refused with a debug line. The container, or null when it was refused.
    virtual CModuleContainer* AddModule(const ModuleDefinition& definition) = 0;
    // The containers of the own process in ascending module id; `position` is kept by the caller
    // between the calls. Null at the end.
    virtual CModuleContainer* GetFirstModule(uint32_t& position) = 0;
    virtual CModuleContainer* GetNextModule(uint32_t& position) = 0;
    // The container of the module in the own process, or null.
    virtual CModuleContainer* FindModule(uint16_t moduleId) = 0;

    // When set, the description of every routed message goes to the debug output.
    void SetTrace(bool trace) { m_trace.store(trace, std::memory_order_relaxed); }
    // Connected processes of the own product on this computer and on others.
    int32_t GetLocalConnections() const { return m_localConnections.load(); }
    int32_t GetRemoteConnections() const { return m_remoteConnections.load(); }

protected:
    CKernelObserver& m_observer;
    std::atomic<bool> m_trace{false};
    // Written by the kernel's thread only.
    std::atomic<int32_t> m_localConnections{0};
    std::atomic<int32_t> m_remoteConnections{0};
};
