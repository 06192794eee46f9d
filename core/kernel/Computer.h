#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/ComputerId.h"
#include "core/kernel/KernelTopology.h"
#include "core/kernel/LinkSettings.h"
#include "core/kernel/PeerDescription.h"

#include <cstdint>
#include <map>
#include <memory>

class CMessage;
class CModuleContainer;
class CProcess;
class CSocketPair;
class CVxBuffer;
class CZelMessageQueue;
struct ModuleDefinition;

// One computer in the kernel's registry with its processes by process id: the own computer holds
// the own process, every computer the remote processes the kernel is linked to or has heard of.
// Used on the kernel thread only.
class CComputer {
public:
    // kernel: the own kernel thread; observer: the kernel observer's queue on the own computer,
    // null on every other; settings: the own process and the timings of its links.
    CComputer(CZelMessageQueue* kernel, CZelMessageQueue* observer, ComputerId computerId,
              uint32_t address, const LinkSettings& settings);
    // Deletes every process, each closing its link first.
    virtual ~CComputer();
    CComputer(const CComputer&) = delete;
    CComputer& operator=(const CComputer&) = delete;

    // Creates the own process (the own process id and product number, no link).
    void AddOwnProcess();
    // Makes a process with a link around a socket whose handshake the listener exchanged. When a
    // process with that id is registered already, the socket is closed and the result is false.
    bool AcceptConnection(const PeerDescription& peer, CFileHandle socket);
    // Makes a process around an outgoing link whose handshake succeeded. A process registered
    // under the same id is closed (without notification) and replaced.
    bool AddProcessFromLink(std::unique_ptr<CSocketPair> link);
    // A link that starts connecting to the address and port; the kernel keeps it by its link id
    // until the handshake succeeds (0x1009, AddProcessFromLink) or fails (0x100A). Null when it
    // cannot start.
    static std::unique_ptr<CSocketPair> OpenConnection(
        CZelMessageQueue* kernel, uint32_t address, uint16_t port, const LinkSettings& settings,
        std::shared_ptr<CLinkDelivery> delivery = nullptr);
    // Closes the process's link (notification 0x1005 when asked) and deletes the process.
    void RemoveProcess(uint32_t processId, bool notify);
    // Closes every link with notification; the processes stay.
    void CloseAllProcesses();
    // Closes every link without notification and waits for its threads; the processes stay.
    void CloseLinks();
    // The link of that id among the processes, or null.
    CSocketPair* FindLink(uint32_t linkId) const;

    // A copy to the kernel (module 0) of every process but the own one, from the own kernel.
    void SendToProcesses(const CMessage& message);
    // To the own process (destination process 0 or the own id) or the process of that id; the
    // message is deleted when there is none.
    void Deliver(std::unique_ptr<CMessage> message);

    // Process 0: the own process; 0xFFFFFFFF: the first process, by ascending id, that has the
    // module; any other: that process.
    CModuleContainer* FindModule(uint32_t processId, uint16_t moduleId) const;
    // Walk the own process's containers in ascending module id order; null at the end.
    CModuleContainer* GetFirstOwnModule();
    CModuleContainer* GetNextOwnModule();
    CModuleContainer* AddRemoteModule(uint32_t processId, uint16_t moduleId);
    CModuleContainer* AddLocalModule(const ModuleDefinition& definition);

    // Computer id, address and with ownOnly the own process (none without one), otherwise every
    // process.
    KernelTopology::Computer Describe(bool ownOnly);
    // The computer with one process, none when the process is unknown; with `stopped` its
    // modules are marked inactive first.
    KernelTopology::Computer DescribeProcess(uint32_t processId, bool stopped);
    // Takes a peer's description of the computer: its address and processes. Processes not known
    // yet are added without a link; the own process is never changed by a peer's description.
    void Apply(const KernelTopology::Computer& description);

    // Describe written out.
    void WriteDescription(CVxBuffer& buffer, bool ownOnly);
    // A topology of this computer alone: DescribeProcess written out.
    void WriteProcessDescription(CVxBuffer& buffer, uint32_t processId, bool stopped);
    // What WriteDescription (without ownOnly) wrote after the computer id, read whole and then
    // applied. False, with nothing changed, when the buffer ends early or holds more than it has
    // room for.
    bool ReadDescription(CVxBuffer& buffer);

    ComputerId GetComputerId() const { return m_computerId; }
    uint32_t GetAddress() const { return m_address; }
    CProcess* GetProcess(uint32_t processId) const;
    CProcess* GetOwnProcess() const { return m_ownProcess; }

private:
    CZelMessageQueue* const m_kernel;
    CZelMessageQueue* const m_observer;
    const LinkSettings m_settings;
    ComputerId m_computerId;
    uint32_t m_address;
    CProcess* m_ownProcess = nullptr;
    std::map<uint32_t, std::unique_ptr<CProcess>> m_processes;
};
