/*
 * Decides which server process a client is bound to as kernel links come and go, and builds
 * messages addressed to it. OnServerConnection changes the stored address and returns a Change; it
 * sends nothing itself. The caller acts on the Change, handling dropOld before bound, since one
 * call can set both.
 */
#include "core/comm/ServerBinding.h"

#include "core/foundation/Package.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/Message.h"

namespace {

constexpr uint16_t kKernelModule = 0;

uint64_t OwnComputer() {
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetMacAddress() : CServerBinding::kNoComputer;
}

}  // namespace

CServerBinding::CServerBinding(uint16_t moduleId)
    : m_moduleId(moduleId), m_localComputer(OwnComputer()) {}

CServerBinding::Change CServerBinding::OnServerConnection(uint16_t moduleId, uint32_t processId,
                                                          uint64_t computerId, bool connected) {
    Change change;
    if (moduleId != m_moduleId) {
        return change;
    }
    if (IsBound() && computerId != m_localComputer && computerId != m_computer) {
        return change;
    }
    if (!connected) {
        // The loss of a link to the own computer also gets here while a remote server is bound,
        // and then changes nothing.
        if (IsBound() && computerId == m_computer) {
            Reset();
            change.lost = true;
        }
        return change;
    }
    if (IsBound() && computerId == m_computer) {
        return change;
    }
    if (IsBound() && m_computer != m_localComputer) {
        // Bound here means a remote server is held and the own computer's link came up. With 5
        // bound and 9 as own computer, a link from 9 yields oldComputer 5, then binds 9. The old
        // address is copied before Reset clears it.
        change.dropOld = true;
        change.oldProcess = m_process;
        change.oldComputer = m_computer;
        Reset();
    }
    if (!IsBound()) {
        m_process = processId;
        m_computer = computerId;
        change.bound = true;
    }
    return change;
}

void CServerBinding::Reset() {
    m_process = kNoProcess;
    m_computer = kNoComputer;
}

std::unique_ptr<CMessage> CServerBinding::NewMessage(uint16_t id) const {
    if (!IsBound()) {
        return nullptr;
    }
    return NewMessageTo(id, m_process, m_computer);
}

std::unique_ptr<CMessage> CServerBinding::NewMessageTo(uint16_t id, uint32_t processId,
                                                       uint64_t computerId) const {
    return std::make_unique<CMessage>(id, m_moduleId, processId, computerId);
}

std::unique_ptr<CMessage> CServerBinding::NewComputerListRequest() {
    return std::make_unique<CMessage>(KernelMessageId::kTopology, kKernelModule, 0, 0);
}
