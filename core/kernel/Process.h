#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/KernelTopology.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CMessage;
class CModuleContainer;
class CSocketPair;
class CZelMessageQueue;
struct ModuleDefinition;

// One process in the kernel's registry: the own process with the containers that run its
// modules, or a remote process with the kernel link to it and containers that only describe
// its modules. Used on the kernel thread only.
class CProcess {
public:
    // The product number of a process known only from a description, until one says more.
    static constexpr int32_t kUnknownProductNumber = 255;

    CProcess(uint32_t processId, int32_t productNumber, CZelMessageQueue* kernel,
             CZelMessageQueue* observer, std::unique_ptr<CSocketPair> link);
    // Closes the link without notification; deletes the link and every container.
    virtual ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // Closes the link, if there is one.
    void Close(bool notify);
    // A remote process sends the message over its link; the own process posts it to the container
    // of the destination module. Without either, the message is deleted.
    void Deliver(std::unique_ptr<CMessage> message);

    // Creates and registers the container of a module of the own process; a module id that is
    // taken already is refused with a debug line.
    CModuleContainer* AddLocalModule(ComputerId computerId, const ModuleDefinition& definition);
    // A container that describes a module of a remote process, replacing the one held.
    CModuleContainer* AddRemoteModule(ComputerId computerId, uint16_t moduleId);
    CModuleContainer* FindModule(uint16_t moduleId) const;
    // The containers in ascending module id order.
    std::vector<CModuleContainer*> GetModules() const;
    // Walk the containers in ascending module id order; null at the end.
    CModuleContainer* GetFirstModule();
    CModuleContainer* GetNextModule();

    // Process id, product number and the module descriptors; with `stopped` the containers are
    // marked inactive first.
    KernelTopology::Process Describe(bool stopped);
    // Takes a description of the process: its product number, and its modules into
    // remote-module containers.
    void Apply(ComputerId computerId, const KernelTopology::Process& description);

    uint32_t GetProcessId() const { return m_processId; }
    int32_t GetProductNumber() const { return m_productNumber; }
    CSocketPair* GetLink() const { return m_link.get(); }

private:
    using ModuleMap = std::map<uint16_t, std::unique_ptr<CModuleContainer>>;

    CZelMessageQueue* const m_kernel;
    CZelMessageQueue* const m_observer;
    const uint32_t m_processId;
    int32_t m_productNumber;
    std::unique_ptr<CSocketPair> m_link;
    ModuleMap m_modules;
    ModuleMap::iterator m_cursor;
};
