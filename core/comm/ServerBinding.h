#pragma once

#include <cstdint>
#include <memory>

class CMessage;

// The one server module that a comm client talks to, and the rule by which it picks it: a
// client keeps at most one server; a server on the client's own computer takes over from a
// remote one, a remote one never takes over, and while bound, links of other remote computers
// are ignored. Used on the thread of the client's module.
class CServerBinding {
public:
    static constexpr uint32_t kNoProcess = 0xFFFFFFFF;
    static constexpr uint64_t kNoComputer = 0x7FFFFFFFFFFFFFFF;

    // What the client has to do about a change of a kernel link.
    struct Change {
        // Tell the old server goodbye (at oldProcess/oldComputer) and reset, without asking the
        // kernel for its computers.
        bool dropOld = false;
        uint32_t oldProcess = kNoProcess;
        uint64_t oldComputer = kNoComputer;
        // Bound to a new server: greet it.
        bool bound = false;
        // The bound server's link went: reset and ask the kernel for its computers.
        bool lost = false;
    };

    // The own computer is the process environment's when there is one, else none.
    explicit CServerBinding(uint16_t moduleId);

    // Applies a change of a kernel link to the binding and says what follows from it.
    Change OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                              bool connected);
    void Reset();

    bool IsBound() const { return m_process != kNoProcess; }
    uint16_t GetModule() const { return m_moduleId; }
    uint32_t GetProcess() const { return m_process; }
    uint64_t GetComputer() const { return m_computer; }
    uint64_t GetLocalComputer() const { return m_localComputer; }
    void SetLocalComputer(uint64_t computerId) { m_localComputer = computerId; }

    // A message with the id addressed to the bound server module; null while unbound, so that
    // nothing goes to a made-up address.
    std::unique_ptr<CMessage> NewMessage(uint16_t id) const;
    // The same, addressed to a given server process (a goodbye to a server that was dropped).
    std::unique_ptr<CMessage> NewMessageTo(uint16_t id, uint32_t processId,
                                           uint64_t computerId) const;
    // The kernel's request for the list of computers it knows.
    static std::unique_ptr<CMessage> NewComputerListRequest();

private:
    uint16_t m_moduleId;
    uint32_t m_process = kNoProcess;
    uint64_t m_computer = kNoComputer;
    uint64_t m_localComputer;
};
