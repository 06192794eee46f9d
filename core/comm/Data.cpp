/*
 * Keeps a client-side copy of one server's data set and turns local edits and requests into
 * messages to that server. OnServerConnection picks the server and TakeServer greets it; after
 * that HandleMessage and the list readers parse what arrives, change the held records and tell the
 * callback and the subjects. Edits gather in the pending lists and leave with CommitChanges; they
 * are sent, not applied to the held records. Most readers parse into a temporary object first, and
 * removed or replaced records go to Retire, so that pointers stay usable while observers are told.
 * EndOfMessage closes the handling of a message or connection report.
 */
#include "core/comm/Data.h"

#include "core/comm/DataCallback.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyPassing.h"
#include "core/model/PassingsSubject.h"

#include <cstdio>
#include <type_traits>
#include <utility>

namespace {

// A refused message is worth the operator's attention but is no service failure.
constexpr uint8_t kRefusedLevel = 50;

// The fewest bytes one element of a counted list takes on the wire.
constexpr uint32_t kMinRecordBytes = 4;    // a record's id
constexpr uint32_t kMinSectionBytes = 1;   // a section's 8-bit id
constexpr uint32_t kMinFieldBytes = 4;     // a field's first text count
constexpr uint32_t kMinSettingBytes = 8;   // two text counts

// Packs two 32-bit numbers into one request tag, the second in the high half: first 5 and second 1
// give 0x100000005. The widening has to come before the shift, because shifting a 32-bit value by
// 32 is undefined.
int64_t RequestNumber(uint32_t first, uint32_t second) {
    return static_cast<int64_t>((static_cast<uint64_t>(second) << 32) | first);
}

}  // namespace

// The passing list gets this object twice, as its store and as the subject for its notifications.
// The cast selects that base explicitly; both pointers stay valid as long as this object lives.
CData::CData(CBaseModule* owner, CDataCallback* callback)
    : CBaseDataComm(owner),
      m_owner(owner),
      m_callback(callback),
      m_passings(std::make_unique<CPassingList>(owner, this, static_cast<CPassingsSubject*>(this))) {}

// ClearAll still notifies the subjects and calls the callback, so the callback has to outlive this
// object. It also uses m_passings, which is why the list goes last.
CData::~CData() {
    ClearAll();
    EndOfMessage();
    ClearPendingModifications();
    // ClearPendingModifications has just put a fresh list here. Dropping it in the body destroys
    // it while the store and subject it points to are still whole.
    m_passings.reset();
}

// An explicitly set computer wins; otherwise the package's MAC address is used, or 0 without a
// package. OnServerConnection compares the result with a server's computer to tell the local
// server from remote ones.
uint64_t CData::GetOwnComputer() const {
    if (m_ownComputerSet) {
        return m_ownComputer;
    }
    const CPackage* package = CPackage::Current();
    return package != nullptr ? package->GetMacAddress() : 0;
}

// ---------------------------------------------------------------------------------------------
// Connection

void CData::Connect(uint16_t moduleId, uint32_t protocolWord, int32_t greetingFlag) {
    // The three values are stored before the topology is asked for: connection reports are
    // filtered by the module, and the greeting carries the other two.
    m_moduleId = moduleId;
    m_protocolWord = protocolWord;
    m_greetingFlag = greetingFlag;
    // No greeting goes out yet. TakeServer sends it once OnServerConnection reports a server that
    // may be taken.
    RequestTopology();
}

// The message is built directly and not with NewMessage, which returns null while no server is
// bound, and that is the state Disconnect leaves behind.
void CData::RequestTopology() {
    if (m_owner != nullptr) {
        m_owner->KernelSendMessage(std::make_unique<CMessage>(KernelMessageId::kTopology, 0, 0, 0));
    }
}

// The local server has precedence, and a remote one is taken only while none is held. With own
// computer 5 and server 9 held, a report of 7 is ignored, while a report of 5 makes 9 give way.
// The loss of a computer that is not the held server changes nothing.
void CData::OnServerConnection(uint16_t moduleId, uint32_t process, uint64_t computer,
                               bool connected) {
    // The second test matters before Connect has set a module: a report for kNoModule would
    // otherwise pass as a match.
    if (moduleId != m_moduleId || m_moduleId == kNoModule) {
        return;
    }
    const uint64_t own = GetOwnComputer();
    if (connected) {
        if (computer != own && HasServer()) {
            return;  // a remote server never takes over
        }
        if (computer != m_serverComputer) {
            // With a server held, only the local computer gets this far. The farewell has to be
            // sent before Disconnect, which clears the ids NewMessage needs for the address. The
            // kernel is not asked again, since the next server is already known.
            if (HasServer() && m_serverComputer != own) {
                SendMessage(NewMessage(DM_Disconnect));
                Disconnect(false);
            }
            if (!HasServer()) {
                TakeServer(process, computer);
            }
        }
    } else if (HasServer() && computer == m_serverComputer) {
        // The server is gone, so no farewell is sent. Asking the kernel for its topology gives
        // another server the chance to be reported and taken.
        Disconnect(true);
    }
    EndOfMessage();
}

void CData::TakeServer(uint32_t process, uint64_t computer) {
    // Pending edits belong to the computer they were made for, and m_pendingComputer outlives a
    // disconnect. If server 5 drops out and returns, the edits are kept; if 9 is taken instead,
    // they are cleared and the callback is told.
    if (m_pendingComputer != kNoComputer && m_pendingComputer != computer &&
        HasPendingModifications()) {
        ClearPendingModifications();
        if (m_callback != nullptr) {
            m_callback->OnPendingModificationsCleared();
        }
    }
    m_pendingComputer = computer;
    m_serverProcess = process;
    m_serverComputer = computer;
    // The process and computer must be set by now, because NewMessage addresses the greeting with
    // them. Taking a server does not yet mean being connected: m_connected is set when the answer
    // arrives.
    std::unique_ptr<CMessage> greeting = NewMessage(DM_Connected);
    if (greeting) {
        DMGreeting{m_greetingFlag, m_protocolWord}.WriteTo(*greeting);
        SendMessage(std::move(greeting));
    }
}

// The callback hears of the disconnect first, while the records and the server ids are still in
// place. The m_pending lists are left alone, so that edits can survive until the same server is
// back.
void CData::Disconnect(bool askKernel) {
    if (m_callback != nullptr) {
        m_callback->OnDisconnected();
    }
    // The ids are reset before ClearAll notifies anybody, so an observer that reacts with a
    // request gets no message from NewMessage instead of one addressed to the old server.
    m_serverProcess = 0;
    m_serverComputer = kNoComputer;
    ClearAll();
    m_connected = false;
    if (askKernel) {
        RequestTopology();
    }
}

void CData::ClearAll() {
    // Every record is taken out of the store before anybody hears of it, and destroyed only
    // after they all heard: a window that drops its pointers on kind 0 finds an empty store.
    CRun* current = m_currentRun;
    m_hostName.clear();
    ClearAllRecords();
    m_passings->DeleteAll();
    m_settings.RemoveAll();
    CTracksSubject::Notify(kChangeReloaded, nullptr, 0);
    CEventsSubject::Notify(kChangeReloaded, nullptr, 0);
    CRunsSubject::Notify(kChangeReloaded, nullptr, 0);
    CMergesSubject::Notify(kChangeReloaded, nullptr, 0);
    CTxTranslationsSubject::Notify(kChangeReloaded, nullptr, 0);
    CChampionshipsSubject::Notify(kChangeReloaded, nullptr, 0);
    CPassingsSubject::Notify(kChangeReloaded, nullptr, 0);
    NotifySettingChanged(kChangeReloaded, std::string(), 0);
    // The saved pointer only tells whether there was a current run; it is not followed, as the run
    // has left the store. Without a current run the callback is not bothered.
    if (current != nullptr && m_callback != nullptr) {
        m_callback->OnCurrentRun(nullptr);
    }
}

// Unlike DiscardChanges, this replaces the whole passing list instead of emptying its pending
// part. Call it only when the list holds no passings worth keeping, and don't hold on to a pointer
// to the old list.
void CData::ClearPendingModifications() {
    m_pendingTracks.ClearAll();
    m_pendingEvents.ClearAll();
    m_pendingRuns.ClearAll();
    m_pendingMerges.ClearAll();
    m_pendingTxTranslations.ClearAll();
    m_pendingFields.ClearAll();
    m_pendingChampionships.ClearAll();
    // The list of all passings keeps its pending passings inside; it holds nothing else by now.
    m_passings = std::make_unique<CPassingList>(m_owner, this, static_cast<CPassingsSubject*>(this));
}

// Null means that no server is bound or no module is set, and the requests turn it into false. The
// address is fixed here, so a message must not be kept across a change of server.
std::unique_ptr<CMessage> CData::NewMessage(uint16_t id) {
    if (!HasServer() || m_moduleId == kNoModule) {
        return nullptr;
    }
    return std::make_unique<CMessage>(id, m_moduleId, m_serverProcess, m_serverComputer);
}

// Null is accepted, so the result of NewMessage can be passed straight in. The message is consumed
// in any case: after a false there is nothing left for the caller to send again.
bool CData::SendMessage(std::unique_ptr<CMessage> message) {
    if (!message || m_owner == nullptr) {
        return false;
    }
    return m_owner->KernelSendMessage(std::move(message)) != 0;
}

// Returns false so that a reader can log and fail in one statement. Nested readers each add their
// own entry: a bad timeline count in a full data set is logged for the timeline, the track list
// and the data set.
bool CData::Refuse(const CMessage& message, const char* what) {
    if (m_owner != nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, "Refused a short or corrupt %s message 0x%04X", what,
                      message.GetId());
        m_owner->WriteLog("refusedmessage", text, kRefusedLevel, 0);
    }
    return false;
}

// Checks a count against the bytes left before anybody loops over it. With 40 bytes left and 4
// bytes per element, 10 passes and 11 is refused. The product is taken in 64 bits, since
// 0x40000000 times 4 would wrap to 0 in 32. On failure count keeps the caller's value.
bool CData::ReadCount(CMessage& message, uint32_t minBytes, uint32_t& count) {
    int32_t value = 0;
    message.GetInt32(value);
    if (message.Failed() || value < 0 ||
        static_cast<uint64_t>(value) * minBytes > message.GetLength() - message.GetPosition()) {
        // Callers such as ReadFullDataSet look only at Failed(), so a count that was read
        // completely but is too large must leave the message failed as well.
        message.SetPosition(message.GetLength() + 1);  // sets the error flag
        return false;
    }
    count = static_cast<uint32_t>(value);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Dispatcher

void CData::HandleMessage(CMessage& message) {
    // Ids not listed here are ignored without a log entry. New tracks, events, runs and merges are
    // not among the cases: they enter through ReadTrack and its siblings, which need an object
    // supplied by the caller.
    switch (message.GetId()) {
        case DM_Connected:
            ReadGreetingAnswer(message);
            break;
        case DM_Disconnect:
            // A farewell that arrives when no server is held is ignored; otherwise the callback
            // would hear of a second disconnect.
            if (HasServer()) {
                Disconnect(true);
            }
            break;
        case DM_DataReset:
            if (m_callback != nullptr) {
                m_callback->OnVersionRefused();
            }
            break;
        case DM_CreateBackup: {
            DMAnswerStatus answer;
            if (!answer.ReadFrom(message)) {
                Refuse(message, "backup");
                break;
            }
            if (m_callback != nullptr) {
                // The status is optional in the message, and a missing one counts as done. The
                // answers to run data imports and exports follow the same rule.
                m_callback->OnBackupCreated(answer.status.value_or(DMAnswerStatus::kDone));
            }
            // Runs whatever the status was and also without a callback, so whoever waits for the
            // end of a backup is released after a failed one too.
            NotifyBackupFinished();
            break;
        }
        case DM_Progress: {
            DMProgress progress;
            if (!progress.ReadFrom(message)) {
                Refuse(message, "restore check");
            } else if (m_callback != nullptr) {
                m_callback->OnRestoreResult(progress.result);
            }
            break;
        }
        case DM_AddField:
        case DM_DeleteField:
        case DM_ModifyField:
            ReadFieldMessage(message);
            break;
        case DM_ModifyTrack:
        case DM_AddTimeline:
        case DM_ModifyTimeline:
        case DM_DeleteTimeline:
        case DM_AddSection:
        case DM_ModifySection:
        case DM_DeleteSection:
        case DM_AddTrackRecord:
        case DM_ModifyTrackRecord:
        case DM_DeleteTrackRecord:
            ReadTrackMessage(message);
            break;
        case DM_ModifyEvent:
        case DM_OpenEvent:
        case DM_CloseEvent:
            ReadEventMessage(message);
            break;
        case DM_ModifyRun:
        case DM_AddRange:
        case DM_ModifyRange:
        case DM_DeleteRange:
        case DM_OpenRun:
        case DM_CloseRun:
            ReadRunMessage(message);
            break;
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
        case DM_AddCompetitor:
        case DM_ModifyCompetitor:
        case DM_DeleteCompetitor:
            ReadOwnerMessage(message);
            break;
        case DM_ModifyMerge:
        case DM_AddMergeRow:
        case DM_ModifyMergeRow:
        case DM_DeleteMergeRow:
        case DM_OpenMerge:
        case DM_CloseMerge:
            ReadMergeMessage(message);
            break;
        case DM_GetPassings:
        case DM_AddPassings:
        case DM_ModifyPassings:
            ReadPassingMessage(message);
            break;
        case DM_AddTxTranslation:
        case DM_ModifyTxTranslation:
        case DM_DeleteTxTranslation:
            ReadTxTranslationMessage(message);
            break;
        case DM_AddChampionship:
        case DM_ModifyChampionship:
        case DM_DeleteChampionship:
            ReadChampionshipMessage(message);
            break;
        case DM_SetSetting:
        case DM_SettingValue:
        case DM_DeleteSetting:
            ReadSettingMessage(message);
            break;
        case DM_ImportRunData:
        case DM_ExportRunData:
            ReadRunDataAnswer(message);
            break;
        default:
            break;
    }
    // The cases leave with break and not with return so that this runs after every message, the
    // refused and ignored ones included.
    EndOfMessage();
}

void CData::ReadGreetingAnswer(CMessage& message) {
    DMGreetingAnswer answer;
    if (!answer.ReadFrom(message)) {
        Refuse(message, "greeting");
        return;
    }
    if (!HasServer()) {
        return;  // an answer to a greeting of a server given up since
    }
    m_hostName = answer.hostName;
    if (m_callback != nullptr) {
        m_callback->OnConnected();
    }
    // The acknowledgement follows OnConnected, so a request sent by the callback goes out ahead of
    // it. During the callback m_connected is still false.
    SendMessage(NewMessage(DM_ConnectAck));
    m_connected = true;
}

void CData::ReadFieldMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    DMFieldPosition position;
    // An added field comes without an index because it goes to the end of its list; modifying and
    // deleting name the position.
    if (!position.ReadFrom(message, id != DM_AddField)) {
        Refuse(message, "field");
        return;
    }
    // The field is read into a local object and the list is touched only after the whole message
    // proved readable, so a short message leaves the held field as it was.
    CBaseField read;
    if (id != DM_DeleteField) {
        ReadVxObject(message, read);
    }
    if (message.Failed()) {
        Refuse(message, "field");
        return;
    }
    // The kind is tested first, since it then indexes m_fields. For a change or deletion the index
    // must lie inside the list: with three fields, 2 is accepted and 3 is logged and dropped.
    const bool known = position.IsKnownKind() &&
                       (id == DM_AddField || position.index < m_fields[position.kind].size());
    if (!known) {
        if (m_owner != nullptr) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "Field message 0x%04X for list %u position %u: no such field", id,
                          position.kind, position.index);
            m_owner->WriteLog("refusedmessage", text, kRefusedLevel, 0);
        }
        return;
    }
    auto& list = m_fields[position.kind];
    if (id == DM_AddField) {
        list.push_back(std::make_unique<CBaseField>(read));
        if (m_callback != nullptr) {
            m_callback->OnFieldAdded(position.kind, list.back().get());
        }
    } else if (id == DM_ModifyField) {
        // The content is assigned into the existing object, so pointers handed out by OnFieldAdded
        // or GetField remain valid.
        CBaseField* field = list[position.index].get();
        *field = read;
        if (m_callback != nullptr) {
            m_callback->OnFieldModified(position.kind, field);
        }
    } else {
        // The field leaves the list before the callback runs but lives on through it. The fields
        // behind it move down: after deleting position 1, the former 2 is found at 1.
        std::unique_ptr<CBaseField> field = std::move(list[position.index]);
        list.erase(list.begin() + position.index);
        if (m_callback != nullptr) {
            m_callback->OnFieldDeleted(position.kind, field.get());
        }
        Retire(std::move(field));
    }
}

void CData::ReadTrackMessage(CMessage& message) {
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        Refuse(message, "track");
        return;
    }
    // The owner's id stands first in the message and the track reads what follows. A message for a
    // track that is not held is dropped silently; the event, run and merge readers do the same.
    if (CTrack* track = FindTrack(owner.id)) {
        m_changedTracks.Add(track);
        track->HandleMessage(message);
    }
}

void CData::ReadEventMessage(CMessage& message) {
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        Refuse(message, "event");
        return;
    }
    if (Cevent* event = FindEvent(owner.id)) {
        // Only a change of the event's own record marks it as changed. Opening and closing are
        // passed on without that mark; runs and merges make the same distinction.
        if (message.GetId() == DM_ModifyEvent) {
            m_changedEvents.Add(event);
        }
        event->HandleMessage(message);
    }
}

void CData::ReadRunMessage(CMessage& message) {
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        Refuse(message, "run");
        return;
    }
    if (CRun* run = FindRun(owner.id)) {
        if (message.GetId() == DM_ModifyRun) {
            m_changedRuns.Add(run);
        }
        run->HandleMessage(message);
    }
}

void CData::ReadMergeMessage(CMessage& message) {
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        Refuse(message, "merge");
        return;
    }
    if (CMerge* merge = FindMerge(owner.id)) {
        if (message.GetId() == DM_ModifyMerge) {
            m_changedMerges.Add(merge);
        }
        merge->HandleMessage(message);
    }
}

void CData::ReadOwnerMessage(CMessage& message) {
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        Refuse(message, "detail");
        return;
    }
    const bool announcement = message.GetId() == DM_AddAnnouncement ||
                              message.GetId() == DM_ModifyAnnouncement ||
                              message.GetId() == DM_DeleteAnnouncement;
    // The kind of owner is coded in the top bits of its id: 0x80000005 is looked up as an event,
    // 0x40000005 as a run, 0x20000005 as a merge. Events take only competitors here, merges only
    // announcements, runs both. Any other combination, or an id with none of the bits, is dropped.
    if ((owner.id & 0x80000000) != 0) {
        if (Cevent* event = announcement ? nullptr : FindEvent(owner.id)) {
            m_changedEvents.Add(event);
            event->HandleMessage(message);
        }
    } else if ((owner.id & 0x40000000) != 0) {
        if (CRun* run = FindRun(owner.id)) {
            m_changedRuns.Add(run);
            run->HandleMessage(message);
        }
    } else if ((owner.id & 0x20000000) != 0) {
        if (CMerge* merge = announcement ? FindMerge(owner.id) : nullptr) {
            m_changedMerges.Add(merge);
            merge->HandleMessage(message);
        }
    }
}

void CData::ReadPassingMessage(CMessage& message) {
    DMRecordId owner;
    if (!owner.ReadFrom(message)) {
        Refuse(message, "passing");
        return;
    }
    if (owner.id != kNoRecord) {
        if (CRun* run = FindRun(owner.id)) {
            m_changedRuns.Add(run);
            run->HandleMessage(message);
        }
        // Passings requested for one run concern that run alone. Added and modified ones go on to
        // the list of all passings as well, even when the run is not held.
        if (message.GetId() == DM_GetPassings) {
            return;
        }
    }
    // The list of all passings reads the same passings again, from the start.
    message.Rewind();
    // Reads past the owner id again, so that the list starts at the same place where the run
    // started.
    message.GetUInt32(owner.id);
    if (message.GetId() == DM_ModifyPassings) {
        m_passings->OnPassingsModified(message);
    } else {
        m_passings->OnPassings(message);
    }
}

// Lets a held record read a new-record message as if it were a modification, from the current
// position on, that is after the id. The original message is const and does not advance, so this
// suits a message with a single record but not a record inside a list.
template <typename T>
void CData::ApplyAgainAsModification(T& held, const CMessage& message, uint16_t modifyId) {
    CMessage modification(modifyId, 0, 0, 0);
    modification.CopyFrom(message);
    modification.SetPosition(message.GetPosition());
    held.HandleMessage(modification);
}

void CData::ReadTxTranslationMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        Refuse(message, "transponder translation");
        return;
    }
    CBaseTxTranslation* held = FindTxTranslation(key.id);
    const int64_t tag = message.GetRequestTag();
    // The translation is out of the map before observers hear of it, so a lookup no longer finds
    // it, yet the pointer they get is valid until Retire has it. Deleting an unknown id does
    // nothing.
    if (id == DM_DeleteTxTranslation) {
        if (held != nullptr) {
            m_txTranslations.RemoveKey(key.id);
            m_removedTxTranslations.Add(held);
            CTxTranslationsSubject::Notify(kChangeRemoved, held, tag);
            Retire(std::unique_ptr<CVxObject>(held));
        }
        return;
    }
    // Starts from a copy of the held translation, so whatever the reading leaves untouched keeps
    // its present value. The held object itself is not changed until the message proved complete.
    auto read = std::make_unique<CBaseTxTranslation>(held != nullptr ? *held : CBaseTxTranslation());
    read->SetId(key.id);
    ReadVxObject(message, *read);
    if (message.Failed()) {
        Refuse(message, "transponder translation");
        return;
    }
    // The store decides, not the message id: adding an id that is already held becomes a
    // modification of the same object, and modifying an unknown id is dropped.
    if (held != nullptr) {
        *held = *read;
        m_changedTxTranslations.Add(held);
        CTxTranslationsSubject::Notify(kChangeModified, held, tag);
    } else if (id == DM_AddTxTranslation) {
        CBaseTxTranslation* added = read.release();
        m_txTranslations.SetAt(key.id, added);
        m_changedTxTranslations.Add(added);
        CTxTranslationsSubject::Notify(kChangeAdded, added, tag);
    }
}

void CData::ReadChampionshipMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        Refuse(message, "championship");
        return;
    }
    CBaseChampionship* held = FindChampionship(key.id);
    const int64_t tag = message.GetRequestTag();
    if (id == DM_DeleteChampionship) {
        if (held != nullptr) {
            m_championships.RemoveKey(key.id);
            CChampionshipsSubject::Notify(kChangeRemoved, held, tag);
            Retire(std::unique_ptr<CVxObject>(held));
        }
        return;
    }
    // In contrast to a translation, a championship is read into an empty object, so the message
    // replaces the held content as a whole.
    auto read = std::make_unique<CBaseChampionship>();
    read->SetId(key.id);
    ReadVxObject(message, *read);
    if (message.Failed()) {
        Refuse(message, "championship");
        return;
    }
    if (held != nullptr) {
        *held = *read;
        m_changedChampionships.Add(held);
        CChampionshipsSubject::Notify(kChangeModified, held, tag);
    } else if (id == DM_AddChampionship) {
        CBaseChampionship* added = read.release();
        m_championships.SetAt(key.id, added);
        m_changedChampionships.Add(added);
        CChampionshipsSubject::Notify(kChangeAdded, added, tag);
    }
}

void CData::ReadSettingMessage(CMessage& message) {
    const int64_t tag = message.GetRequestTag();
    if (message.GetId() == DM_DeleteSetting) {
        DMSettingKey key;
        if (!key.ReadFrom(message)) {
            Refuse(message, "setting");
            return;
        }
        m_settings.Remove(key.key);
        // Observers are told even if the key was not held, with the tag of the message that asked
        // for the removal.
        NotifySettingChanged(kChangeRemoved, key.key, tag);
        return;
    }
    DMSetting setting;
    if (!setting.ReadFrom(message)) {
        Refuse(message, "setting");
        return;
    }
    m_settings.SetString(setting.key, setting.value);
    // Both ids store the value in the same way; they differ only in the kind of change reported.
    // DM_SetSetting counts as added even when the key already had a value.
    NotifySettingChanged(message.GetId() == DM_SetSetting ? kChangeAdded : kChangeModified,
                         setting.key, tag);
}

void CData::ReadRunDataAnswer(CMessage& message) {
    if (message.GetId() == DM_ImportRunData) {
        DMImportRunDataAnswer answer;
        if (!answer.ReadFrom(message)) {
            Refuse(message, "run data import");
        } else if (m_callback != nullptr) {
            m_callback->OnRunDataImported(answer.eventId,
                                          answer.status.status.value_or(DMAnswerStatus::kDone));
        }
        return;
    }
    DMExportRunDataAnswer answer;
    if (!answer.ReadFrom(message)) {
        Refuse(message, "run data export");
    } else if (m_callback != nullptr) {
        m_callback->OnRunDataExported(answer.eventId, answer.document,
                                      answer.status.status.value_or(DMAnswerStatus::kDone));
    }
}

// ---------------------------------------------------------------------------------------------
// Records

CTrack* CData::ReadTrack(std::unique_ptr<CTrack> track, CMessage& message) {
    DMRecordId key;
    if (!track || !key.ReadFrom(message)) {
        Refuse(message, "track");
        return nullptr;
    }
    track->SetId(key.id);
    // The callback gets the track when it has its id but none of its content, and also when the
    // object is about to be dropped in favour of a held one.
    if (m_callback != nullptr) {
        m_callback->OnNewTrack(track.get());
    }
    const bool bulk = IsDataManagerBulkForm(message.GetId());
    CTrack* held = FindTrack(key.id);
    // A single record with a known id updates the held object, so pointers to it survive. The new
    // object is destroyed on return, and callers must go on with the returned pointer.
    if (held != nullptr && !bulk) {
        ApplyAgainAsModification(*held, message, DM_ModifyTrack);
        m_changedTracks.Add(held);
        return held;
    }
    // The track is in the map while it reads itself, so FindTrack with its id already gives the
    // new object. Until release() the unique_ptr remains the owner, which makes the failure path
    // below possible.
    CTrack* added = track.get();
    m_tracks.SetAt(key.id, added);
    added->ReadNewTrack(message);
    if (message.Failed()) {
        // Undoes the entry: the previous track returns to its place, or the key disappears. The
        // unreadable new track is then freed by the unique_ptr.
        if (held != nullptr) {
            m_tracks.SetAt(key.id, held);
        } else {
            m_tracks.RemoveKey(key.id);
        }
        return nullptr;  // the refusal is logged by the track
    }
    static_cast<void>(track.release());  // the container owns it from here
    if (held != nullptr) {
        // Retire works on whatever the map holds under the key. The old track is therefore put
        // back for that one call, and the new one takes the place afterwards; without the exchange
        // the new track would be retired.
        m_tracks.SetAt(key.id, held);
        Retire(m_tracks, key.id);
        m_tracks.SetAt(key.id, added);
    }
    m_changedTracks.Add(added);
    if (added->GetName() == kDefaultTrackName) {
        m_defaultTrack = added;
    }
    return added;
}

Cevent* CData::ReadEvent(std::unique_ptr<Cevent> event, CMessage& message) {
    if (!event) {
        return nullptr;
    }
    // Unlike in ReadTrack, the callback runs before the id is read, so it cannot rely on the
    // event's id yet. Runs and merges follow the same order.
    if (m_callback != nullptr) {
        m_callback->OnNewEvent(event.get());
    }
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        Refuse(message, "event");
        return nullptr;
    }
    event->SetId(key.id);
    Cevent* held = FindEvent(key.id);
    if (held != nullptr && !IsDataManagerBulkForm(message.GetId())) {
        ApplyAgainAsModification(*held, message, DM_ModifyEvent);
        m_changedEvents.Add(held);
        return held;
    }
    // From here on the entry, the rollback on failure and the exchange with a held record work as
    // in ReadTrack, and so they do for runs and merges.
    Cevent* added = event.get();
    m_events.SetAt(key.id, added);
    added->ReadRecord(message);
    if (message.Failed()) {
        if (held != nullptr) {
            m_events.SetAt(key.id, held);
        } else {
            m_events.RemoveKey(key.id);
        }
        return nullptr;
    }
    static_cast<void>(event.release());  // the container owns it from here
    if (held != nullptr) {
        m_events.SetAt(key.id, held);
        Retire(m_events, key.id);
        m_events.SetAt(key.id, added);
    }
    m_changedEvents.Add(added);
    return added;
}

CRun* CData::ReadRun(std::unique_ptr<CRun> run, CMessage& message) {
    if (!run) {
        return nullptr;
    }
    if (m_callback != nullptr) {
        m_callback->OnNewRun(run.get());
    }
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        Refuse(message, "run");
        return nullptr;
    }
    run->SetId(key.id);
    const bool bulk = IsDataManagerBulkForm(message.GetId());
    CRun* held = FindRun(key.id);
    if (held != nullptr && !bulk) {
        ApplyAgainAsModification(*held, message, DM_ModifyRun);
        m_changedRuns.Add(held);
        return held;
    }
    CRun* added = run.get();
    m_runs.SetAt(key.id, added);
    added->ReadRecord(message);
    if (message.Failed()) {
        if (held != nullptr) {
            m_runs.SetAt(key.id, held);
        } else {
            m_runs.RemoveKey(key.id);
        }
        return nullptr;
    }
    static_cast<void>(run.release());  // the container owns it from here
    if (held != nullptr) {
        m_runs.SetAt(key.id, held);
        Retire(m_runs, key.id);
        m_runs.SetAt(key.id, added);
    }
    m_changedRuns.Add(added);
    // In the bulk form the current run changes silently, as several runs may pass by; ReadRunList
    // reports the final one once.
    UpdateRunState(*added, !bulk);
    return added;
}

CMerge* CData::ReadMerge(std::unique_ptr<CMerge> merge, CMessage& message) {
    if (!merge) {
        return nullptr;
    }
    if (m_callback != nullptr) {
        m_callback->OnNewMerge(merge.get());
    }
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        Refuse(message, "merge");
        return nullptr;
    }
    merge->SetId(key.id);
    CMerge* held = FindMerge(key.id);
    if (held != nullptr && !IsDataManagerBulkForm(message.GetId())) {
        ApplyAgainAsModification(*held, message, DM_ModifyMerge);
        m_changedMerges.Add(held);
        return held;
    }
    CMerge* added = merge.get();
    m_merges.SetAt(key.id, added);
    added->ReadNewMerge(message);
    if (message.Failed()) {
        if (held != nullptr) {
            m_merges.SetAt(key.id, held);
        } else {
            m_merges.RemoveKey(key.id);
        }
        return nullptr;
    }
    static_cast<void>(merge.release());  // the container owns it from here
    if (held != nullptr) {
        m_merges.SetAt(key.id, held);
        Retire(m_merges, key.id);
        m_merges.SetAt(key.id, added);
    }
    m_changedMerges.Add(added);
    return added;
}

// Keeps at most one current run. A started run takes the place of the previous one; a run that is
// not started clears the place only if it held it. If A is current and B arrives started, B
// becomes current, and a later update of A as not started leaves B alone.
void CData::UpdateRunState(CRun& run, bool tell) {
    if (run.GetRunName() == CBaseRun::kTemplateName) {
        m_defaultRun = &run;
    }
    CRun* before = m_currentRun;
    if (run.HasFlag(CBaseRun::kFlagStarted)) {
        m_currentRun = &run;
    } else if (m_currentRun == &run) {
        m_currentRun = nullptr;
    }
    // Compares with the state before, so repeated updates of the same current run don't reach the
    // callback.
    if (tell && before != m_currentRun && m_callback != nullptr) {
        m_callback->OnCurrentRun(m_currentRun == &run ? &run : nullptr);
    }
}

void CData::SetCurrentRun(CBaseRun* run) {
    CRun* live = run != nullptr ? FindRun(run->GetId()) : nullptr;
    // The argument must be the very object in the store. A copy with the same id, such as one made
    // for a pending change, is ignored; OnRunPassingsCleared applies the same test.
    if (live == nullptr || static_cast<CBaseRun*>(live) != run) {
        return;
    }
    if (live->HasFlag(CBaseRun::kFlagStarted)) {
        m_currentRun = live;
    } else if (m_currentRun == live) {
        m_currentRun = nullptr;
    }
    if (m_callback != nullptr) {
        m_callback->OnCurrentRun(m_currentRun == live ? live : nullptr);
    }
}

void CData::OnRunPassingsCleared(CBaseRun* run) {
    CRun* live = run != nullptr ? FindRun(run->GetId()) : nullptr;
    if (m_callback != nullptr && live != nullptr && static_cast<CBaseRun*>(live) == run) {
        m_callback->OnRunPassingsCleared(live);
    }
}

bool CData::ReadTrackTimelines(CTrack& track, CMessage& message) {
    uint32_t count = 0;
    if (!ReadCount(message, kMinRecordBytes, count)) {
        return Refuse(message, "timeline");
    }
    // The results of the single reads are not looked at; the message's error flag ends the loop
    // after the first element that did not fit. Sections and track records are read in the same
    // way.
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        track.ReadTimeline(message);
    }
    return !message.Failed();
}

bool CData::ReadTrackSections(CTrack& track, CMessage& message) {
    uint32_t count = 0;
    if (!ReadCount(message, kMinSectionBytes, count)) {
        return Refuse(message, "section");
    }
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        track.ReadSection(message);
    }
    return !message.Failed();
}

bool CData::ReadTrackRecords(CTrack& track, CMessage& message) {
    uint32_t count = 0;
    if (!ReadCount(message, kMinRecordBytes, count)) {
        return Refuse(message, "track record");
    }
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        track.ReadTrackRecord(message);
    }
    return !message.Failed();
}

// In a run list the ranges follow directly after each run's record, so this has to run right after
// ReadRun, while the message stands at them.
bool CData::ApplyRunMessage(CRun& run, CMessage& message) {
    return run.ReadRanges(message);
}

bool CData::ReadFieldLists(CMessage& message) {
    // The lists come without a label, in ascending kind order. Each one is replaced only after it
    // was read completely: if the third is corrupt, the first two are already new and the third
    // keeps its old fields.
    for (uint32_t kind = 0; kind < kFieldListCount; ++kind) {
        uint32_t count = 0;
        if (!ReadCount(message, kMinFieldBytes, count)) {
            return Refuse(message, "field list");
        }
        std::vector<std::unique_ptr<CBaseField>> read;
        for (uint32_t i = 0; i < count; ++i) {
            auto field = std::make_unique<CBaseField>();
            ReadVxObject(message, *field);
            if (message.Failed()) {
                return Refuse(message, "field list");
            }
            read.push_back(std::move(field));
        }
        for (auto& field : m_fields[kind]) {
            Retire(std::move(field));
        }
        m_fields[kind] = std::move(read);
    }
    return true;
}

bool CData::ReadTxTranslations(CMessage& message) {
    uint32_t count = 0;
    if (!ReadCount(message, kMinRecordBytes, count)) {
        return Refuse(message, "transponder translation list");
    }
    // The old translations go only after the count was accepted. A fault further on leaves the
    // ones read so far in the map.
    ClearTxTranslations();
    for (uint32_t i = 0; i < count; ++i) {
        DMRecordId key;
        auto translation = std::make_unique<CBaseTxTranslation>();
        // The result need not be tested here: a failed read sets the message's error flag, and the
        // test below covers the id and the content together.
        key.ReadFrom(message);
        translation->SetId(key.id);
        ReadVxObject(message, *translation);
        if (message.Failed()) {
            return Refuse(message, "transponder translation list");
        }
        // An id that appears twice in the list would otherwise overwrite a pointer the map owns.
        // The earlier translation is retired and the last one wins.
        Retire(m_txTranslations, key.id);
        m_txTranslations.SetAt(key.id, translation.release());
    }
    return true;
}

bool CData::ReadChampionships(CMessage& message) {
    uint32_t count = 0;
    bool whole = ReadCount(message, kMinRecordBytes, count);
    if (whole) {
        ClearChampionships();
    }
    for (uint32_t i = 0; whole && i < count; ++i) {
        DMRecordId key;
        auto championship = std::make_unique<CBaseChampionship>();
        key.ReadFrom(message);
        championship->SetId(key.id);
        ReadVxObject(message, *championship);
        whole = !message.Failed();
        if (whole) {
            Retire(m_championships, key.id);
            m_championships.SetAt(key.id, championship.release());
        }
    }
    // Sent for a broken list as well, because the old championships may be gone by then and
    // observers must drop their pointers.
    CChampionshipsSubject::Notify(kChangeReloaded, nullptr, message.GetRequestTag());
    return whole || Refuse(message, "championship list");
}

bool CData::ReadSettings(CMessage& message) {
    int32_t signedCount = 0;
    message.GetInt32(signedCount);
    const uint32_t count = static_cast<uint32_t>(signedCount);
    // A negative count needs no test of its own: -1 becomes 4294967295, which times 8 bytes is far
    // more than any message has left.
    bool whole = !message.Failed() && static_cast<uint64_t>(count) * kMinSettingBytes <=
                                          message.GetLength() - message.GetPosition();
    if (whole) {
        m_settings.RemoveAll();
    }
    for (uint32_t i = 0; whole && i < count; ++i) {
        DMSetting setting;
        whole = setting.ReadFrom(message);
        if (whole) {
            m_settings.SetString(setting.key, setting.value);
        }
    }
    NotifySettingChanged(kChangeReloaded, std::string(), message.GetRequestTag());
    return whole || Refuse(message, "setting list");
}

void CData::ReadTrackList(CMessage& message, const RecordMakers& makers) {
    // The old tracks go before the count is even read, so a corrupt message leaves a partial or
    // empty list. That is why the callback and the observers are told below in either case.
    // Events, runs and merges are loaded by the same rule.
    ClearTracks();
    uint32_t count = 0;
    bool whole = ReadCount(message, kMinRecordBytes, count);
    for (uint32_t i = 0; whole && i < count; ++i) {
        CTrack* track = ReadTrack(makers.track(), message);
        // The operands run in the order of the data: the record, its timelines, its sections, its
        // track records. Reordering them would read each part from the wrong place; the first
        // failure skips the rest.
        whole = track != nullptr && ReadTrackTimelines(*track, message) &&
                ReadTrackSections(*track, message) && ReadTrackRecords(*track, message);
    }
    if (!whole) {
        Refuse(message, "track list");
    }
    if (m_callback != nullptr) {
        m_callback->OnTracksLoaded();
    }
    CTracksSubject::Notify(kChangeReloaded, nullptr, message.GetRequestTag());
}

void CData::ReadEventList(CMessage& message, const RecordMakers& makers) {
    ClearEvents();
    uint32_t count = 0;
    bool whole = ReadCount(message, kMinRecordBytes, count);
    for (uint32_t i = 0; whole && i < count; ++i) {
        whole = ReadEvent(makers.event(), message) != nullptr;
    }
    if (!whole) {
        Refuse(message, "event list");
    }
    if (m_callback != nullptr) {
        m_callback->OnEventsLoaded();
    }
    CEventsSubject::Notify(kChangeReloaded, nullptr, message.GetRequestTag());
}

void CData::ReadRunList(CMessage& message, const RecordMakers& makers) {
    // Kept for the comparison at the end, since clearing and reading the runs can change
    // m_currentRun without a word to the callback.
    CRun* current = m_currentRun;
    ClearRuns();
    uint32_t count = 0;
    bool whole = ReadCount(message, kMinRecordBytes, count);
    for (uint32_t i = 0; whole && i < count; ++i) {
        CRun* run = ReadRun(makers.run(), message);
        whole = run != nullptr && ApplyRunMessage(*run, message);
    }
    if (!whole) {
        Refuse(message, "run list");
    }
    if (m_callback != nullptr) {
        m_callback->OnRunsLoaded();
    }
    CRunsSubject::Notify(kChangeReloaded, nullptr, message.GetRequestTag());
    // Comes after OnRunsLoaded and the notification, so the callback gets the current run when the
    // list is already complete. Null is passed on if no started run is left.
    if (current != m_currentRun && m_callback != nullptr) {
        m_callback->OnCurrentRun(m_currentRun);
    }
}

void CData::ReadMergeList(CMessage& message, const RecordMakers& makers) {
    ClearMerges();
    uint32_t count = 0;
    bool whole = ReadCount(message, kMinRecordBytes, count);
    for (uint32_t i = 0; whole && i < count; ++i) {
        whole = ReadMerge(makers.merge(), message) != nullptr;
    }
    if (!whole) {
        Refuse(message, "merge list");
    }
    if (m_callback != nullptr) {
        m_callback->OnMergesLoaded();
    }
    CMergesSubject::Notify(kChangeReloaded, nullptr, message.GetRequestTag());
}

// Reads the parts in the fixed order of the message: fields, tracks, events, runs, merges,
// translations, championships, settings. Each begins where the one before ended. After a fault the
// parts not reached keep what they held, so old and new data can stand side by side.
bool CData::ReadFullDataSet(CMessage& message, const RecordMakers& makers) {
    // Each part stops at the first fault; the parts after it are not read at all.
    const bool fields = ReadFieldLists(message);
    if (fields) {
        ReadTrackList(message, makers);
    }
    if (!message.Failed()) {
        ReadEventList(message, makers);
    }
    if (!message.Failed()) {
        ReadRunList(message, makers);
    }
    if (!message.Failed()) {
        ReadMergeList(message, makers);
    }
    if (!message.Failed()) {
        ReadTxTranslations(message);
    }
    if (!message.Failed()) {
        ReadChampionships(message);
    }
    if (!message.Failed()) {
        ReadSettings(message);
    }
    // OnDataLoaded is kept for a message without a read error; until then the callback has heard
    // only of the single lists.
    if (message.Failed()) {
        return Refuse(message, "full data set");
    }
    if (m_callback != nullptr) {
        m_callback->OnDataLoaded();
    }
    return true;
}

// Writes the form ReadFieldLists reads: for each kind a count and then the fields. An empty list
// still writes its 0, since the kind is known only by its position.
void CData::WriteFieldLists(CVxBuffer& buffer) {
    for (auto& list : m_fields) {
        buffer.PutInt32(static_cast<int32_t>(list.size()));
        for (auto& field : list) {
            WriteVxObject(buffer, *field);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Requests

bool CData::SendRecordId(uint16_t id, uint32_t recordId) {
    // As for the other requests, true means that the kernel took the message, not that the server
    // did the work. A deletion changes the held records only when the server's own delete message
    // is read.
    std::unique_ptr<CMessage> message = NewMessage(id);
    if (!message) {
        return false;
    }
    DMRecordId{recordId}.WriteTo(*message);
    return SendMessage(std::move(message));
}

// The outcome arrives later as a message with the same id and reaches the callback through
// OnBackupCreated.
bool CData::CreateBackup(const std::string& folder) {
    std::unique_ptr<CMessage> message = NewMessage(DM_CreateBackup);
    if (!message) {
        return false;
    }
    DMCreateBackup{folder}.WriteTo(*message);
    return SendMessage(std::move(message));
}

bool CData::RestoreBackup(const std::string& folder, int32_t moveFlag, int32_t codePage) {
    std::unique_ptr<CMessage> message = NewMessage(DM_RestoreBackup);
    if (!message) {
        return false;
    }
    DMRestoreBackup{folder, moveFlag, codePage}.WriteTo(*message);
    return SendMessage(std::move(message));
}

bool CData::RestoreData(const std::string& folder, int32_t number) {
    std::unique_ptr<CMessage> message = NewMessage(DM_RestoreData);
    if (!message) {
        return false;
    }
    DMRestoreData{folder, number}.WriteTo(*message);
    return SendMessage(std::move(message));
}

bool CData::DeleteField(uint32_t kind, uint32_t index) {
    std::unique_ptr<CMessage> message = NewMessage(DM_DeleteField);
    if (!message) {
        return false;
    }
    // The flag includes the index, without which the position would name just a list.
    // ReadFieldMessage expects the same form for everything but an addition.
    DMFieldPosition{kind, index}.WriteTo(*message, true);
    return SendMessage(std::move(message));
}

bool CData::DeleteTxTranslation(uint32_t id) {
    return SendRecordId(DM_DeleteTxTranslation, id);
}

bool CData::DeleteChampionship(uint32_t id) {
    return SendRecordId(DM_DeleteChampionship, id);
}

bool CData::ImportRunData(uint32_t eventId, const std::string& document) {
    std::unique_ptr<CMessage> message = NewMessage(DM_ImportRunData);
    if (!message) {
        return false;
    }
    DMImportRunData{eventId, document}.WriteTo(*message);
    return SendMessage(std::move(message));
}

bool CData::ExportRunData(uint32_t eventId) {
    return SendRecordId(DM_ExportRunData, eventId);
}

bool CData::SetSetting(const std::string& key, const std::string& value) {
    std::string held;
    // A value that is already held counts as success without any traffic, even when no server is
    // bound. Otherwise only the request goes out; m_settings changes when ReadSettingMessage reads
    // a setting message.
    if (m_settings.GetString(key, held) && held == value) {
        return true;
    }
    std::unique_ptr<CMessage> message = NewMessage(DM_SetSetting);
    if (!message) {
        return false;
    }
    DMSetting{key, value}.WriteTo(*message);
    return SendMessage(std::move(message));
}

bool CData::SetSettingInt64(const std::string& key, int64_t value) {
    // Settings are held as text, and numbers of every width end up here as decimal digits.
    return SetSetting(key, std::to_string(value));
}

bool CData::SetSettingInt(const std::string& key, int32_t value) {
    return SetSettingInt64(key, static_cast<int64_t>(value));
}

bool CData::SetSettingUInt(const std::string& key, uint32_t value) {
    // Widening to 64 bits keeps large values positive: 4294967295 is stored as those digits and
    // not as -1.
    return SetSettingInt64(key, static_cast<int64_t>(value));
}

bool CData::SetSettingUInt16(const std::string& key, uint16_t value) {
    return SetSettingInt64(key, static_cast<int64_t>(value));
}

bool CData::DeleteSetting(const std::string& key) {
    std::unique_ptr<CMessage> message = NewMessage(DM_DeleteSetting);
    if (!message) {
        return false;
    }
    DMSettingKey{key}.WriteTo(*message);
    return SendMessage(std::move(message));
}

bool CData::RequestAllPassings(uint32_t first, uint32_t last) {
    std::unique_ptr<CMessage> message = NewMessage(DM_GetPassings);
    if (!message) {
        return false;
    }
    // The list is emptied only once a message could be made, so without a server it keeps its
    // passings. Observers are told before the request leaves, so they don't hold on to removed
    // passings while waiting.
    m_passings->DeleteAll();
    CPassingsSubject::Notify(kChangeReloaded, nullptr, 0);
    DMPassingRequest{DMPassingRequest::kFileRange, first, last}.WriteTo(*message);
    return SendMessage(std::move(message));
}

// ---------------------------------------------------------------------------------------------
// Pending modifications

template <typename TModify, typename TBase>
void CData::CopyRecord(TModify& target, const TBase& source) {
    // Decided at compile time: a type that can be assigned from the base record does it its own
    // way; for the others only the base part is copied and their additional members stay as they
    // are.
    if constexpr (std::is_assignable_v<TModify&, const TBase&>) {
        target = source;
    } else {
        static_cast<TBase&>(target) = source;
    }
}

CModifyTrack* CData::NewTrack(const CBaseTrack* templateTrack) {
    // The pending list owns the record and the caller just fills it in. The pointer must not be
    // used after CommitChanges or a discard. The other New methods hand out their records on the
    // same terms.
    CModifyTrack* track = m_pendingTracks.New();
    if (templateTrack != nullptr) {
        CopyRecord(*track, *templateTrack);
    } else {
        // Without a template the track explicitly gets the id that stands for no record, as
        // nothing else would give it one here.
        track->SetId(kNoRecord);
    }
    return track;
}

CModifyTrack* CData::ModifyTrack(const CBaseTrack& track) {
    return m_pendingTracks.Modify(track);
}

CModifyEvent* CData::NewEvent(const CBaseEvent* templateEvent) {
    CModifyEvent* event = m_pendingEvents.New();
    if (templateEvent != nullptr) {
        CopyRecord(*event, *templateEvent);
    } else {
        event->SetId(kNoRecord);
    }
    return event;
}

CModifyEvent* CData::ModifyEvent(const CBaseEvent& event) {
    return m_pendingEvents.Modify(event);
}

CModifyRun* CData::NewRun(const CBaseRun* templateRun) {
    CModifyRun* run = m_pendingRuns.New();
    if (templateRun != nullptr) {
        CopyRecord(*run, *templateRun);
    } else {
        run->SetId(kNoRecord);
    }
    return run;
}

CModifyRun* CData::ModifyRun(const CBaseRun& run) {
    return m_pendingRuns.Modify(run);
}

CModifyMerge* CData::NewMerge(const CBaseMerge* templateMerge) {
    CModifyMerge* merge = m_pendingMerges.New();
    if (templateMerge != nullptr) {
        CopyRecord(*merge, *templateMerge);
    } else {
        merge->SetId(kNoRecord);
    }
    return merge;
}

CModifyMerge* CData::ModifyMerge(const CBaseMerge& merge) {
    return m_pendingMerges.Modify(merge);
}

CModifyTxTranslation* CData::NewTxTranslation() {
    return m_pendingTxTranslations.New();
}

CModifyTxTranslation* CData::ModifyTxTranslation(uint32_t id) {
    const CBaseTxTranslation* held = FindTxTranslation(id);
    // Null tells that the id is not held, as there is nothing to start a change from.
    // Championships and fields answer the same way, while tracks, events, runs and merges are
    // given as objects.
    return held != nullptr ? m_pendingTxTranslations.Modify(*held) : nullptr;
}

CModifyChampionship* CData::NewChampionship() {
    CModifyChampionship* championship = m_pendingChampionships.New();
    championship->SetId(kNoRecord);
    return championship;
}

CModifyChampionship* CData::ModifyChampionship(uint32_t id) {
    const CBaseChampionship* held = FindChampionship(id);
    return held != nullptr ? m_pendingChampionships.Modify(*held) : nullptr;
}

CModifyField* CData::NewField(uint32_t kind) {
    CModifyField* field = m_pendingFields.New();
    field->SetListKind(kind);
    return field;
}

CModifyField* CData::ModifyField(uint32_t kind, uint32_t index) {
    const CBaseField* held = GetField(kind, index);
    if (held == nullptr) {
        return nullptr;
    }
    CModifyField* field = m_pendingFields.Modify(*held);
    // The flags are copied explicitly besides the field. Kind and index are added because a held
    // field does not carry its place; CommitChanges writes them ahead of the content. The index is
    // the position at the time of this call.
    field->SetFlags(held->GetFlags());
    field->SetListKind(kind);
    field->SetIndex(static_cast<int32_t>(index));
    return field;
}

CModifyPassing* CData::NewPassing() {
    return m_passings->NewPassing();
}

CModifyPassing* CData::ModifyPassing(const CBasePassing& passing) {
    return m_passings->ModifyPassing(passing.GetId());
}

// Counts what waits in the seven m_pending lists. Changes queued inside m_passings or inside a
// held track, event, run or merge are not included.
bool CData::HasPendingModifications() {
    return m_pendingTracks.GetAdditions().GetCount() + m_pendingTracks.GetModifications().GetCount() +
               m_pendingEvents.GetAdditions().GetCount() +
               m_pendingEvents.GetModifications().GetCount() +
               m_pendingRuns.GetAdditions().GetCount() + m_pendingRuns.GetModifications().GetCount() +
               m_pendingMerges.GetAdditions().GetCount() +
               m_pendingMerges.GetModifications().GetCount() +
               m_pendingTxTranslations.GetAdditions().GetCount() +
               m_pendingTxTranslations.GetModifications().GetCount() +
               m_pendingFields.GetAdditions().GetCount() +
               m_pendingFields.GetModifications().GetCount() +
               m_pendingChampionships.GetAdditions().GetCount() +
               m_pendingChampionships.GetModifications().GetCount() >
           0;
}

namespace {

// Sends the additions, then the modifications of one kind, each record in its serialized form
// after what `head` writes, and discards them all.
template <typename TBase, typename TModify, typename Head>
void CommitKind(CData& store, CModifyVector<TBase, TModify>& pending, uint16_t addId,
                uint16_t modifyId, int64_t tag, Head head) {
    // Additions go out before modifications. The id also tells the head writer which of the two it
    // serves.
    const std::pair<CObjectVector<TModify>*, uint16_t> lists[] = {
        {&pending.GetAdditions(), addId}, {&pending.GetModifications(), modifyId}};
    for (const auto& [list, id] : lists) {
        for (size_t i = 0; i < list->GetCount(); ++i) {
            TModify* record = list->GetAt(i);
            std::unique_ptr<CMessage> message = store.NewMessage(id);
            if (record == nullptr || !message) {
                continue;
            }
            message->SetRequestTag(tag);
            // The head stands before the serialized record because the reader needs it first, as
            // ReadFieldMessage does with the position of a field.
            head(*message, *record, id == modifyId);
            WriteVxObject(*message, *record);
            store.SendMessage(std::move(message));
        }
    }
    // The edits are not kept until an answer comes. Held records change through the messages that
    // are read, so a committed change becomes visible when the server reports it.
    pending.ClearAll();
}

// For the kinds whose serialized record is the whole content of the message. The generic record
// parameter lets one lambda serve all of them.
auto NoHead() {
    return [](CMessage&, auto&, bool) {};
}

}  // namespace

void CData::DiscardPendingModifications(PendingKind kind, uint32_t id) {
    // kNoRecord stands for all edits of the kind. New records that still carry that id can
    // therefore not be dropped one by one, only together with the rest.
    const auto byId = [id](const auto& record) { return id == kNoRecord || record.GetId() == id; };
    switch (kind) {
        case PendingKind::kTrack:
            m_pendingTracks.DiscardIf(byId);
            break;
        case PendingKind::kEvent:
            m_pendingEvents.DiscardIf(byId);
            break;
        case PendingKind::kRun:
            m_pendingRuns.DiscardIf(byId);
            break;
        case PendingKind::kMerge:
            m_pendingMerges.DiscardIf(byId);
            break;
        case PendingKind::kTxTranslation:
            m_pendingTxTranslations.DiscardIf(byId);
            break;
        case PendingKind::kChampionship:
            m_pendingChampionships.DiscardIf(byId);
            break;
        case PendingKind::kField:
            // A pending field is known by its position in the list, so here the number is compared
            // with the index and not with a record id.
            m_pendingFields.DiscardIf([id](const CModifyField& field) {
                return id == kNoRecord || static_cast<uint32_t>(field.GetIndex()) == id;
            });
            break;
    }
}

// Drops the edits on both levels: the pending lists of whole records and the changes queued inside
// the held records, such as timelines or competitors. The held data stays untouched.
void CData::DiscardChanges() {
    m_pendingTracks.ClearAll();
    m_pendingEvents.ClearAll();
    m_pendingRuns.ClearAll();
    m_pendingMerges.ClearAll();
    m_pendingTxTranslations.ClearAll();
    m_pendingFields.ClearAll();
    m_pendingChampionships.ClearAll();
    m_passings->DiscardChanges();
    // GetNext takes no position, so the map itself remembers where the walk stands. Nothing called
    // from the loop may start another walk of the same map.
    for (CTrack* track = m_tracks.GetFirst(); track != nullptr; track = m_tracks.GetNext()) {
        track->DiscardChanges();
    }
    for (Cevent* event = m_events.GetFirst(); event != nullptr; event = m_events.GetNext()) {
        event->DiscardChanges();
    }
    for (CRun* run = m_runs.GetFirst(); run != nullptr; run = m_runs.GetNext()) {
        run->DiscardChanges();
    }
    for (CMerge* merge = m_merges.GetFirst(); merge != nullptr; merge = m_merges.GetNext()) {
        merge->DiscardChanges();
    }
}

bool CData::CommitChanges(uint32_t first, uint32_t second) {
    // Leaves every edit in place, so the commit can be repeated once a server is bound. After this
    // test the result is true, whatever became of the single messages.
    if (!HasServer()) {
        return false;
    }
    const int64_t tag = RequestNumber(first, second);
    CommitKind(*this, m_pendingTracks, DM_AddTrack, DM_ModifyTrack, tag, NoHead());
    // The details are sent by the held tracks, after the track records themselves. A track added
    // just above is not in the map yet, so it can get its timelines and sections only after the
    // server has reported it. Events, runs and merges follow the same pattern.
    for (CTrack* track = m_tracks.GetFirst(); track != nullptr; track = m_tracks.GetNext()) {
        track->CommitTimelines(0);
        track->CommitSections(tag);
        track->CommitTrackRecords(tag);
    }
    CommitKind(*this, m_pendingEvents, DM_AddEvent, DM_ModifyEvent, tag, NoHead());
    for (Cevent* event = m_events.GetFirst(); event != nullptr; event = m_events.GetNext()) {
        event->CommitCompetitors(tag);
    }
    CommitKind(*this, m_pendingRuns, DM_AddRun, DM_ModifyRun, tag, NoHead());
    for (CRun* run = m_runs.GetFirst(); run != nullptr; run = m_runs.GetNext()) {
        run->CommitChanges(tag);
    }
    CommitKind(*this, m_pendingMerges, DM_AddMerge, DM_ModifyMerge, tag, NoHead());
    for (CMerge* merge = m_merges.GetFirst(); merge != nullptr; merge = m_merges.GetNext()) {
        merge->CommitRows(tag);
    }
    CommitKind(*this, m_pendingTxTranslations, DM_AddTxTranslation, DM_ModifyTxTranslation, tag,
               NoHead());
    CommitKind(*this, m_pendingChampionships, DM_AddChampionship, DM_ModifyChampionship, tag,
               NoHead());
    CommitKind(*this, m_pendingFields, DM_AddField, DM_ModifyField, tag,
               [](CMessage& message, CModifyField& field, bool modification) {
                   // A field goes out with its list kind, and with its index only when it is
                   // modified. A new field has no position yet, so the flag leaves the index out,
                   // which is the form ReadFieldMessage knows for an addition.
                   DMFieldPosition position{field.GetListKind(),
                                            static_cast<uint32_t>(field.GetIndex())};
                   position.WriteTo(message, modification);
               });
    m_passings->CommitChanges(0);
    return true;
}
