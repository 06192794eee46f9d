/*
 * Mirrors the displays and screen sets of the display manager module and tells observers when they
 * change. Once the binding reports a new peer, a connect message goes out; its answer marks the
 * client connected and triggers requests for both lists. The lists fill two maps keyed by id, and
 * later messages add, change or remove single displays. The maps own the records and update them
 * in place, so a pointer handed out stays valid until its entry is removed.
 */
#include "core/comm/DisplayComm.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DisplayMessageIds.h"
#include "core/foundation/PayloadFields.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/RecordMessages.h"

#include <utility>

using namespace DisplayMessageIds;

namespace {

constexpr uint16_t kDisplayManagerModule = 261;
// The kinds of change passed to Notify. This one comes with a null display, the other three with
// the display concerned.
constexpr int32_t kAllReplaced = 0;
constexpr int32_t kAdded = 1;
constexpr int32_t kModified = 2;
constexpr int32_t kRemoved = 3;
// Id and the record's fixed part, texts empty.
constexpr uint32_t kDisplayMinSize = 4 + 1 + 4 + 7 + 2 + 1 + 5 * 4 + 4 + 4 + 8 + 2 + 2 + 16;
// 22 bytes. Like the display's 75 bytes above, it is given to ReadCappedCount as the least that
// one entry takes up.
constexpr uint32_t kScreenSetMinSize = 2 + 4 + 4 + 2 + 2 + 4 + 4;

}  // namespace

CDisplayComm::CDisplayComm(CBaseModule* owner)
    : m_owner(owner), m_binding(kDisplayManagerModule) {}

CDisplayComm::~CDisplayComm() = default;

bool CDisplayComm::Send(std::unique_ptr<CMessage> message) {
    if (!message || m_owner == nullptr) {
        return false;
    }
    return m_owner->KernelSendMessage(std::move(message)) != 0;
}

void CDisplayComm::OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                      bool connected) {
    const CServerBinding::Change change =
        m_binding.OnServerConnection(moduleId, processId, computerId, connected);
    // The old peer is told first, from the addresses kept in the change, and only then is the new
    // one asked to connect. The client stays unconnected until DISP_Connect is answered.
    if (change.dropOld) {
        Send(m_binding.NewMessageTo(DISP_Disconnect, change.oldProcess, change.oldComputer));
        m_connected = false;
    }
    if (change.bound) {
        Send(m_binding.NewMessage(DISP_Connect));
    }
    if (change.lost) {
        m_connected = false;
    }
}

int CDisplayComm::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DISP_Connect: {
            std::string name;
            int32_t selected = 0;
            // Both values are read into locals, so a message that ends early changes nothing and
            // is logged after the switch.
            message.GetString(name).GetInt32(selected);
            if (message.Failed()) {
                break;
            }
            m_peerName = std::move(name);
            m_selectedScreenSet = selected;
            m_connected = true;
            // The answers come back under these same two ids and are handled by the cases below.
            Send(m_binding.NewMessage(DISP_GetDisplays));
            Send(m_binding.NewMessage(DISP_GetScreenSets));
            NotifyRefresh();
            break;
        }
        case DISP_Disconnect:
            m_binding.Reset();
            m_connected = false;
            return 0;
        case DISP_GetDisplays:
            ReadDisplays(message);
            break;
        case DISP_DisplayAdded:
            if (CDisplay* display = ReadDisplay(message)) {
                Notify(kAdded, display);
            }
            break;
        case DISP_DisplayChanged: {
            uint32_t id = 0;
            message.GetUInt32(id);
            // A failed read must not look up the initial id 0. A display that is not held is
            // passed over without a log entry, since the message itself did not fail.
            CDisplay* held = message.Failed() ? nullptr : FindDisplay(id);
            if (held != nullptr) {
                held->Serialize(message, true);
                if (!message.Failed()) {
                    Notify(kModified, held);
                }
            }
            break;
        }
        case DISP_DisplayRemoved: {
            uint32_t id = 0;
            message.GetUInt32(id);
            auto found = message.Failed() ? m_displays.end() : m_displays.find(id);
            if (found != m_displays.end()) {
                // The display is taken out of the map before observers are told, so FindDisplay no
                // longer returns it, while the local pointer keeps it alive until Notify has
                // returned.
                std::unique_ptr<CDisplay> removed = std::move(found->second);
                m_displays.erase(found);
                Notify(kRemoved, removed.get());
            }
            break;
        }
        case DISP_GetScreenSets:
            ReadScreenSets(message);
            break;
        case DISP_DisplayData: {
            uint32_t id = 0;
            message.GetUInt32(id);
            CDisplay* held = message.Failed() ? nullptr : FindDisplay(id);
            if (held != nullptr && held->ReadData(message)) {
                NotifyRecordUpdated(held);
            }
            break;
        }
        case DISP_SelectScreenSet: {
            int32_t selected = 0;
            message.GetInt32(selected);
            if (!message.Failed()) {
                m_selectedScreenSet = selected;
                NotifyRefresh();
            }
            break;
        }
        default:
            ReportUnhandledMessage(message);
            return 0;
    }
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "display manager");
    }
    return 0;
}

// Returns a display owned by the map, or null when the message fails. A new display is stored only
// once it has been read in full.
CDisplay* CDisplayComm::ReadDisplay(CMessage& message) {
    uint32_t id = 0;
    message.GetUInt32(id);
    if (message.Failed()) {
        return nullptr;
    }
    // A display reported again is read in place, so that windows holding it keep a valid one.
    if (CDisplay* held = FindDisplay(id)) {
        held->Serialize(message, true);
        return message.Failed() ? nullptr : held;
    }
    auto display = std::make_unique<CDisplay>(id);
    display->Serialize(message, true);
    if (message.Failed()) {
        return nullptr;
    }
    // Taken before the move, which leaves the unique_ptr empty.
    CDisplay* stored = display.get();
    m_displays[id] = std::move(display);
    return stored;
}

void CDisplayComm::ReadDisplays(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kDisplayMinSize)) {
        return;
    }
    // Each entry is a display record followed by its data. Reading stops at the first failure,
    // because the start of the next entry is then unknown; observers still get one notice for the
    // displays read so far.
    for (uint32_t i = 0; i < count; ++i) {
        CDisplay* display = ReadDisplay(message);
        if (display == nullptr || !display->ReadData(message)) {
            break;
        }
    }
    Notify(kAllReplaced, nullptr);
}

void CDisplayComm::ReadScreenSets(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCappedCount(message, count, kScreenSetMinSize)) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Read into a local first, so a failed read adds no empty slot to the map.
        CScreenSet read;
        if (!read.Read(message)) {
            break;
        }
        // Indexing creates a null slot for a new id. A set already held is assigned over instead
        // of replaced, so pointers from FindScreenSet stay valid.
        std::unique_ptr<CScreenSet>& slot = m_screenSets[read.id];
        if (slot) {
            *slot = std::move(read);
        } else {
            slot = std::make_unique<CScreenSet>(std::move(read));
        }
    }
}

// The choice is kept even when it cannot be sent; the result tells only whether the message went
// out.
bool CDisplayComm::SelectScreenSet(int32_t id) {
    m_selectedScreenSet = id;
    std::unique_ptr<CMessage> message = m_binding.NewMessage(DISP_SelectScreenSet);
    if (!message) {
        return false;
    }
    message->PutInt32(id);
    return Send(std::move(message));
}

// Uses find, not indexing, so asking for an unknown id returns null and adds no entry.
CDisplay* CDisplayComm::FindDisplay(uint32_t id) const {
    const auto found = m_displays.find(id);
    return found == m_displays.end() ? nullptr : found->second.get();
}

// The position is held in m_displayWalk, which GetNextDisplay shares, so two walks over the
// displays cannot be nested.
CDisplay* CDisplayComm::GetFirstDisplay() {
    return m_displayWalk.First(m_displays);
}

CDisplay* CDisplayComm::GetNextDisplay() {
    return m_displayWalk.Next(m_displays);
}

CScreenSet* CDisplayComm::FindScreenSet(uint16_t id) const {
    const auto found = m_screenSets.find(id);
    return found == m_screenSets.end() ? nullptr : found->second.get();
}

// Screen sets have a walk of their own, so they can be walked inside a walk over the displays.
CScreenSet* CDisplayComm::GetFirstScreenSet() {
    return m_screenSetWalk.First(m_screenSets);
}

CScreenSet* CDisplayComm::GetNextScreenSet() {
    return m_screenSetWalk.Next(m_screenSets);
}
