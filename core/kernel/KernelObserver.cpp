/*
 * Connects the application to the kernel with two message streams. Notifications arrive through
 * PostMessage, wait in the inherited queue and are turned into virtual calls by Dispatch. Requests
 * go the other way: each public request method builds a message with NewRequest, adds its payload
 * and hands it to Send, which posts it to the queue that m_kernel points to. That pointer is the
 * state both sides share: StartKernel sets it, DeleteKernel clears it, and while it is null
 * requests are dropped.
 */
#include "core/kernel/KernelObserver.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/KernelInfo.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "core/kernel/OpenConnectionRequest.h"
#include "core/kernel/ProcessAddress.h"
#include "core/kernel/ProcessNotification.h"

CKernelObserver::CKernelObserver() = default;

// The derived part is already gone here and OnMessagePosted has no body in this class, which is
// why a derived class calls DeleteKernel itself, earlier.
CKernelObserver::~CKernelObserver() {
    DeleteKernel();
}

// A repeated call creates nothing and returns the kernel that is already there.
CKernel* CKernelObserver::StartKernel() {
    if (!m_ownedKernel) {
        m_ownedKernel = std::make_unique<CKernelThread>(*this);
        // Set only after the constructor has returned, so requests don't reach the new kernel
        // while it is still being built.
        m_kernel.store(m_ownedKernel.get());
    }
    return m_ownedKernel.get();
}

void CKernelObserver::DeleteKernel() {
    // Cleared before the kernel is destroyed, so that a request made while its destructor runs
    // finds null and is dropped in Send.
    m_kernel.store(nullptr);
    m_ownedKernel.reset();
}

void CKernelObserver::PostMessage(std::unique_ptr<CMessage> message) {
    if (!message)
        return;
    // Queued before the wake-up call: in the opposite order the application's thread could wake,
    // find an empty queue and go back to sleep with the message still to come.
    CZelMessageQueue::PostMessage(std::move(message));
    OnMessagePosted();
}

void CKernelObserver::OnProcessConnected(uint8_t, uint32_t, const std::string&, ComputerId,
                                         uint32_t, uint32_t) {}

void CKernelObserver::OnProcessDisconnected(uint8_t, uint32_t, const std::string&, ComputerId,
                                            uint32_t, uint32_t) {}

void CKernelObserver::OnConnectionReady(ComputerId, uint32_t) {}

void CKernelObserver::OnVersionMismatch(uint32_t, uint32_t, uint8_t) {}

int CKernelObserver::Dispatch(CMessage& message) {
    // Stays true for notifications without a payload. Cases with a payload assign it inside their
    // condition, so the operation runs only after a complete read and the debug line below covers
    // all failures.
    bool read = true;
    switch (static_cast<KernelNotification>(message.GetId())) {
        case KernelNotification::kKernelReady:
            OnKernelReady();
            break;
        case KernelNotification::kKernelInfo: {
            // The key 0 and the own host data set by the constructor are only starting values;
            // Serialize reads the received description over them.
            CKernelInfo info(0);
            info.Serialize(message, true);
            if ((read = !message.Failed()))
                OnKernelInfo(info);
            break;
        }
        case KernelNotification::kModuleMessages:
        case KernelNotification::kModuleStartFinished: {
            // Both notifications carry a single 16-bit module id, so they share the read and
            // differ only in the operation: id 2 leads to OnModuleMessages, id 7 to OnModuleReady.
            uint16_t module = 0;
            if ((read = !message.GetUInt16(module).Failed())) {
                if (message.GetId() == NotificationId(KernelNotification::kModuleMessages)) {
                    OnModuleMessages(module);
                } else {
                    OnModuleReady(module);
                }
            }
            break;
        }
        case KernelNotification::kProcessConnected:
        case KernelNotification::kProcessDisconnected: {
            // Connect and disconnect have the same payload, the identity of the peer process; the
            // message id is looked at again to choose the operation.
            ProcessNotification notification;
            if ((read = notification.ReadFrom(message))) {
                const PeerIdentity& p = notification.process;
                const auto kind = static_cast<uint32_t>(p.processKind);
                if (message.GetId() == NotificationId(KernelNotification::kProcessConnected)) {
                    OnProcessConnected(p.productNumber, kind, p.hostName, p.computerId, p.address,
                                       p.processId);
                } else {
                    OnProcessDisconnected(p.productNumber, kind, p.hostName, p.computerId,
                                          p.address, p.processId);
                }
            }
            break;
        }
        case KernelNotification::kConnectionAttemptFailed: {
            ConnectionFailure failure;
            if ((read = failure.ReadFrom(message)))
                OnConnectionFailed(failure);
            break;
        }
        case KernelNotification::kTimeSynchronised: {
            uint32_t seconds = 0;
            if ((read = !message.GetUInt32(seconds).Failed()))
                OnTimeSynchronised(seconds);
            break;
        }
        case KernelNotification::kAllModulesStopped:
            OnAllModulesStopped();
            break;
        case KernelNotification::kConnectionReady: {
            ProcessAddress ready;
            if ((read = ready.ReadFrom(message)))
                OnConnectionReady(ready.computerId, ready.processId);
            break;
        }
        case KernelNotification::kVersionMismatch: {
            uint32_t address = 0;
            uint32_t packageWord = 0;
            uint8_t product = 0;
            // The three values are read in one chain and checked once at the end, so a payload
            // that stops after the address does not call the operation with a zero product.
            message.GetUInt32(address).GetUInt32(packageWord).GetUInt8(product);
            if ((read = !message.Failed()))
                OnVersionMismatch(address, packageWord, product);
            break;
        }
        case KernelNotification::kLanguageSelected: {
            uint32_t language = 0;
            if ((read = !message.GetUInt32(language).Failed()))
                OnLanguageSelected(language);
            break;
        }
        // The enum has a fixed underlying type, so casting an id without an enumerator, such as
        // 12, is well defined and ends up here. It returns directly, because the payload was never
        // read.
        default:
            DebugPrint("Message 0x%08X not implemented (0x%04X -> 0x%04X)!\r\n",
                       static_cast<unsigned>(message.GetId()),
                       static_cast<unsigned>(message.GetSourceModule()),
                       static_cast<unsigned>(message.GetDestinationModule()));
            return 0;
    }
    if (!read) {
        DebugPrint("Notification 0x%04X too short\r\n", static_cast<unsigned>(message.GetId()));
    }
    return 0;
}

// The module is 0, the kernel itself, unless the caller names another, as StartStopModule does.
std::unique_ptr<CMessage> CKernelObserver::NewRequest(uint16_t id, uint16_t module) const {
    return std::make_unique<CMessage>(id, module, 0, 0);
}

void CKernelObserver::Send(std::unique_ptr<CMessage> message) {
    // The pointer is loaded once, so the test and the call use the same value even if another
    // thread clears it in between. When it is null, the message is destroyed on return.
    if (CZelMessageQueue* kernel = m_kernel.load())
        kernel->PostMessage(std::move(message));
}

void CKernelObserver::OpenConnection(uint32_t address, uint16_t port) {
    auto message = NewRequest(KernelMessageId::kOpenConnection);
    OpenConnectionRequest{address, port}.WriteTo(*message);
    Send(std::move(message));
}

void CKernelObserver::CloseAllConnections() {
    Send(NewRequest(KernelMessageId::kCloseAll));
}

void CKernelObserver::StopListening() {
    Send(NewRequest(KernelMessageId::kStopListening));
}

void CKernelObserver::RequestShutdown(bool forced) {
    auto message = NewRequest(KernelMessageId::kShutdown);
    // The flag travels as a 32-bit 1 or 0, as in SetKtxConnection; a reader has to take the same
    // width.
    message->PutInt32(forced ? 1 : 0);
    Send(std::move(message));
}

// The digits in this name and its siblings are the hexadecimal message id: 1012 here is kStartAll,
// 0x1012.
void CKernelObserver::SendRequest1012() {
    Send(NewRequest(KernelMessageId::kStartAll));
}

void CKernelObserver::StartStopModule(uint16_t module, bool start) {
    // The module concerned is given in the message's module argument and not in the payload, which
    // stays empty.
    Send(NewRequest(start ? KernelMessageId::kStartModule : KernelMessageId::kStopModule, module));
}

void CKernelObserver::SelectLanguage(uint32_t language) {
    auto message = NewRequest(KernelMessageId::kSelectLanguage);
    message->PutUInt32(language);
    Send(std::move(message));
}

void CKernelObserver::SendRequest101C(const std::string& password, const std::string& oldPassword) {
    auto message = NewRequest(KernelMessageId::kRemotePassword);
    // The new password comes first and the old one second; a reader has to keep that order.
    message->PutString(password).PutString(oldPassword);
    Send(std::move(message));
}

void CKernelObserver::SendRequest1020(int32_t value) {
    auto message = NewRequest(KernelMessageId::kShutdownServers);
    message->PutInt32(value);
    Send(std::move(message));
}

void CKernelObserver::SetKtxConnection(bool enabled) {
    auto message = NewRequest(KernelMessageId::kKtxConnection);
    message->PutInt32(enabled ? 1 : 0);
    Send(std::move(message));
}

void CKernelObserver::SendRequest102A() {
    Send(NewRequest(KernelMessageId::kStopAll));
}

void CKernelObserver::SendRequest36() {
    // The same value as KernelMessageId::kSearch.
    Send(NewRequest(0x36));
}
