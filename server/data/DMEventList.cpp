/*
 * Holds the events in a map by id, together with the event field definitions, and takes them
 * between the event file, the clients and the stored competitors. A load starts from Clear, which
 * puts the default fields and the built-in competitor database in place; ReadContent then adds the
 * file's events, and CompleteLoad brings in an older competitor file and settles which event is
 * active. Client messages come in through HandleMessage, which changes the event itself or passes
 * the message on to it; the answer goes to the sender and a broadcast to the others. Deleted
 * events stay in the map with a flag and are left out when the file is written. Insert and
 * ReserveId keep m_nextId above the ids they are given, and new events take their id from it.
 */
#include "server/data/DMEventList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "server/data/DMEvent.h"
#include "server/data/DataFolder.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/OlderForms.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

const CDMList::FileForm CDMEventList::kFileForm = {
    "Events.data", "Events", "Error loading event data. ", true, false, nullptr, "EventSetup.dat",
};

namespace {

// LoadCompetitorDatabase looks for these two in this order; the second is tried just when the
// first is absent.
constexpr const char* kCompetitorSetupFile = "CompetitorSetup.dat";
constexpr const char* kCompetitorsFile = "Competitors.data";

// The language keys of the default event fields' names; the fourth is the sport.
constexpr const char* kDefaultFieldNames[] = {
    "lgHeader_Chief", "lgHeader_Race_Director", "lgHeader_Other", "lgHeader_Sport",
    "lgHeader_Sponsor",
};

// The text in format is appended as it is and not used as a printf format, so a percent sign in it
// is harmless. For an event named Race with id 26 and the text "is deleted" the line reads: The
// event 'Race' [0x0000001A] is deleted.
std::string EventLine(const char* format, const CDMEvent& event) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", event.GetId());
    return std::string("The event '") + event.GetEventName() + "' [" + id + "] " + format;
}

}  // namespace

// Clear needs m_fields, so it runs in the body, after the members are built. It is named with its
// class because a call made during construction cannot reach an override in a derived class.
CDMEventList::CDMEventList(CDataManager& manager, CDMFieldList& competitorFields)
    : CDMList(kFileForm),
      m_manager(manager),
      m_competitorFields(competitorFields),
      m_nextId(CBaseEvent::kFirstEventId),
      m_fields(CDMFieldList::kEvents, manager) {
    CDMEventList::Clear();
}

// Defined here, where CDMEvent is a complete type, because destroying the events the map owns
// needs its destructor.
CDMEventList::~CDMEventList() = default;

void CDMEventList::CreateDefaultFields() {
    m_fields.Clear();
    // The bound must match the number of entries in kDefaultFieldNames. The name is the text of
    // the language current at this moment, while the second argument is a key numbered from
    // lgHeader_EventAdditional0 to lgHeader_EventAdditional4.
    for (int i = 0; i < 5; ++i) {
        m_fields.AddField(CLanguages::CurrentText(kDefaultFieldNames[i]),
                          "lgHeader_EventAdditional" + std::to_string(i), 80, 30, 0, 0);
    }
}

// Empties the map first, so every event pointer handed out before is dangling afterwards, and
// numbering starts again from the first id.
void CDMEventList::CreateCompetitorDatabase() {
    m_events.clear();
    m_nextId = CBaseEvent::kFirstEventId;
    // The built-in database is the one event here created with uniqueTransponders false; all
    // others in this list get true.
    auto database = std::make_unique<CDMEvent>(m_manager, m_competitorFields, false);
    database->SetId(CBaseEvent::kCompetitorDatabaseId);
    database->SetEventName(CBaseEvent::kCompetitorDatabaseName);
    database->FitFieldValues(m_fields);
    // Placed in the map directly and not through Insert, so m_nextId stays at the first event id.
    m_events[CBaseEvent::kCompetitorDatabaseId] = std::move(database);
}

void CDMEventList::Clear() {
    // The event field definitions live only in memory; every load starts from the defaults.
    CreateDefaultFields();
    // Must follow the default fields, because the built-in event's field values are fitted to
    // m_fields.
    CreateCompetitorDatabase();
    m_stored.Clear();
}

CDMEvent* CDMEventList::Find(uint32_t id) const {
    return FindRecord(m_events, id);
}

// Takes ownership; the returned pointer is valid as long as the event stays in the map. An id at
// or above m_nextId pushes the counter past it: with m_nextId 5, inserting id 7 makes the next new
// event 8, while inserting id 3 changes nothing. kNoId does not move the counter.
CDMEvent* CDMEventList::Insert(std::unique_ptr<CDMEvent> event) {
    const uint32_t id = event->GetId();
    if (id >= m_nextId && id != kNoId) {
        m_nextId = id + 1;
    }
    // operator[] makes an empty slot for an unknown id, so a filled slot means that the id is
    // already taken.
    auto& slot = m_events[id];
    if (slot) {
        m_manager.WriteLog("datamanager",
                           "Two events hold the id " + std::to_string(id) + "; the event '" +
                               slot->GetEventName() + "' is replaced by '" +
                               event->GetEventName() + "'.",
                           CDataManager::kLevelError, id);
    }
    // An event that held the id until now is destroyed here, together with its loaded competitors
    // and clients.
    slot = std::move(event);
    return slot.get();
}

// ---------------------------------------------------------------------------------------------
// File

bool CDMEventList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    uint32_t count = 0;
    block.GetUInt32(count);
    // An event record takes at least one byte, so a count above the bytes that remain cannot be
    // true. With 200 bytes left, a count of 4,000,000,000 is refused here instead of driving the
    // loop below.
    if (block.Failed() || count > block.GetLength() - block.GetPosition()) {
        reason = "File is damaged";
        return false;
    }
    StoredReading reading;
    reading.version = version;
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_fields.GetCount());
    // The events are gathered here and inserted after the last one was read, so a file refused
    // halfway leaves the map as it was.
    std::vector<std::unique_ptr<CDMEvent>> read;
    for (uint32_t i = 0; i < count; ++i) {
        auto event = std::make_unique<CDMEvent>(m_manager, m_competitorFields, true);
        if (!event->ReadFromFile(block, reading)) {
            reason = reading.refusal;
            return false;
        }
        // The built-in event is never taken from the file.
        if (event->GetId() != CBaseEvent::kCompetitorDatabaseId) {
            // The built-in event's record still has to be read before it is dropped, since that
            // moves the block on to the next record.
            read.push_back(std::move(event));
        }
    }
    for (auto& event : read) {
        if (version < DataVersion::kUtf8Texts) {
            m_manager.LogConversionToUnicode("Event", version, event->GetId());
        }
        Insert(std::move(event));
    }
    m_manager.WriteLog("datamanager", std::to_string(count) + " events loaded",
                       CDataManager::kLevelInfo, 0);
    return true;
}

void CDMEventList::OlderFileRead(uint32_t version) {
    m_manager.WriteLog("datamanager",
                       "Old event data has been converted (version: " +
                           FormatVersion(version, std::numeric_limits<uint64_t>::max()) + ")",
                       CDataManager::kLevelInfo, 0);
}

void CDMEventList::CompleteLoad(bool /*read*/) {
    // LoadCompetitorDatabase uses the built-in event without a null check, so it has to exist
    // before that call.
    if (Find(CBaseEvent::kCompetitorDatabaseId) == nullptr) {
        CreateCompetitorDatabase();
    }
    LoadCompetitorDatabase();
    // A file written with several active events keeps the first one active.
    CDMEvent* active = nullptr;
    // If two events carry the active flag, the one the map yields first keeps it and the other
    // loses it. Clients are not told from here.
    for (auto& [id, event] : m_events) {
        if ((event->GetFlags() & kFlagActive) == 0) {
            continue;
        }
        if (active == nullptr) {
            active = event.get();
        } else {
            event->SetFlags(event->GetFlags() & ~kFlagActive);
        }
    }
    // After each load the list counts as changed, whether or not the steps above altered anything.
    SetModified(true);
}

// Moves an older competitor file into the key-value store in the order convert, store, move. Each
// failure returns before the move, so the file is found again at the next load. With neither file
// present there is nothing to do.
void CDMEventList::LoadCompetitorDatabase() {
    CDataFolder& folder = m_manager.GetDataFolder();
    std::string name = kCompetitorSetupFile;
    if (!folder.Exists(folder.PathOf(name))) {
        name = kCompetitorsFile;
        if (!folder.Exists(folder.PathOf(name))) {
            return;
        }
    }
    const std::string key = Find(CBaseEvent::kCompetitorDatabaseId)->GetObjectKey();
    CVxBuffer held(64);
    // Every result other than None counts as a stored database, so the older file cannot overwrite
    // one.
    if (m_manager.LoadStoredObject(key, held) != CDataManager::StoredObject::None) {
        // The stored database holds the competitors; the older file is kept unread.
        folder.MoveOlderFile(name, false);
        return;
    }
    std::string stored;
    uint32_t version = 0;
    std::string reason;
    if (!ConvertCompetitorFile(folder.PathOf(name), stored, version, reason)) {
        // The file stays where it is for another try.
        m_manager.WriteLog("datamanager", "Error loading event data. " + reason,
                           CDataManager::kLevelInfo, 0);
        return;
    }
    CVxBuffer value(static_cast<uint32_t>(stored.size() + 1));
    value.PutBytes(stored.data(), stored.size());
    if (!m_manager.StoreObject(key, value)) {
        m_manager.WriteLog("datamanager",
                           "Error loading event data. The competitor database could not be "
                           "stored; " + name + " stays where it is.",
                           CDataManager::kLevelError, 0);
        return;
    }
    // Moved after StoreObject has succeeded; moved any earlier, a failed store would leave the
    // competitors neither in the store nor where the next load looks for them.
    folder.MoveOlderFile(name, true);
    if (name == kCompetitorSetupFile) {
        m_manager.WriteLog("competitorsconvert",
                           std::string(kCompetitorSetupFile) + " file converted from version: " +
                               FormatVersion(version, std::numeric_limits<uint64_t>::max()),
                           CDataManager::kLevelInfo, 0);
    }
}

// On true, stored holds the present stored form, whichever layout the file had. On false, reason
// is filled and stored is left untouched, though version may already hold the number read from the
// file.
bool CDMEventList::ConvertCompetitorFile(const std::string& path, std::string& stored,
                                         uint32_t& version, std::string& reason) {
    CDataFolder& folder = m_manager.GetDataFolder();
    folder.RemoveReadOnlyAttribute(path);
    CVxBuffer block(4096);
    if (const int error = folder.ReadWhole(path, block); error != 0) {
        folder.ReportDataFileError(path, "Competitors", false, error);
        reason = CDataFolder::kPermissions;
        return false;
    }
    // Tested before the version is read, so that an empty file is reported as empty and not as
    // damaged.
    if (block.GetLength() == 0) {
        reason = CDataFolder::kEmpty;
        return false;
    }
    if (block.GetUInt32(version).Failed()) {
        reason = CDataFolder::kDamaged;
        return false;
    }
    if (version > kDataVersion) {
        reason = CDataFolder::kNewer;
        return false;
    }
    StoredReading reading;
    reading.version = version;
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_competitorFields.GetCount());
    if (version < OlderLayout::kDatabaseAsEvent) {
        std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
        if (!ReadOlderCompetitorDatabase(block, reading, competitors)) {
            reason = reading.refusal;
            return false;
        }
        CVxBuffer value(4096);
        // The stored form starts with the version and the number of competitors, followed by the
        // records. The version is the current one and not the file's, because the competitors are
        // written anew in today's form.
        value.PutUInt32(kDataVersion);
        value.PutUInt32(static_cast<uint32_t>(competitors.size()));
        for (const auto& competitor : competitors) {
            WriteStored(value, *competitor);
        }
        // Assigned with an explicit length because the bytes are binary and may contain zeros.
        stored.assign(reinterpret_cast<const char*>(value.GetData()), value.GetLength());
        return true;
    }
    // Later files hold the database as an event record; only its competitors are taken.
    reading.fieldCount = static_cast<int>(m_fields.GetCount());
    // A temporary event used just to parse the record; it does not enter m_events. Its competitors
    // leave it through TakeMovedCompetitors before it is destroyed.
    CDMEvent record(m_manager, m_competitorFields, true);
    if (!record.ReadFromFile(block, reading)) {
        reason = reading.refusal;
        return false;
    }
    std::optional<std::string> moved = record.TakeMovedCompetitors();
    // A record without competitors to move still yields a valid stored form: the version and a
    // count of zero, two 32-bit numbers or 8 bytes.
    if (!moved) {
        CVxBuffer empty(8);
        empty.PutUInt32(kDataVersion).PutUInt32(0);
        moved.emplace(reinterpret_cast<const char*>(empty.GetData()), empty.GetLength());
    }
    stored = std::move(*moved);
    return true;
}

// The built-in event is not filtered out here; ReadContent skips its record when the file is
// loaded.
void CDMEventList::WriteContent(CVxBuffer& block) {
    const uint32_t count = WriteLiveRecords(
        block, m_events, [](const CDMEvent& event) { return event.IsDeleted(); },
        [](CVxBuffer& out, CDMEvent& event) { event.WriteToFile(out); });
    m_manager.WriteLog("datamanager", std::to_string(count) + " events saved",
                       CDataManager::kLevelInfo, 0);
}

// StoreCompetitors takes the opposite flag, onlyChanged: with all true, open events store their
// competitors even when these did not change.
void CDMEventList::SaveStoredObjects(bool all) {
    m_stored.Save(m_events, [all](CDMEvent& event) { return event.StoreCompetitors(!all); });
}

// For a save that the store did not keep: the events concerned are marked changed again, so that
// the next save writes their competitors once more.
void CDMEventList::ForgetStoredObjects() {
    m_stored.Forget(m_events, [](CDMEvent& event) { event.MarkCompetitorsChanged(); });
}

// ---------------------------------------------------------------------------------------------
// Clients

void CDMEventList::WriteFullData(CVxBuffer& buffer) {
    // Deleted events are counted and sent too, flag included; the count has to match the loop
    // below, which skips nothing.
    buffer.PutUInt32(static_cast<uint32_t>(m_events.size()));
    for (const auto& [id, event] : m_events) {
        WriteVxObject(buffer, *event);
    }
}

bool CDMEventList::WriteFieldList(CVxBuffer& buffer) {
    m_fields.WriteAll(buffer);
    return true;
}

void CDMEventList::Announce(CDMEvent& event) {
    event.SendModified();
}

// Null means that there is nothing to send back, which covers both unknown ids and messages that
// were refused or need no answer. The list is marked changed before the message is read, so a
// refused message marks it as well.
std::unique_ptr<CMessage> CDMEventList::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddEvent:
            SetModified(true);
            return OnAddEvent(message);
        case DM_ModifyEvent:
            SetModified(true);
            return OnModifyEvent(message);
        case DM_OpenEvent:
        case DM_CloseEvent:
        case DM_AddCompetitor:
        case DM_ModifyCompetitor:
        case DM_DeleteCompetitor:
            SetModified(true);
            return ToEvent(message);
        default:
            return nullptr;
    }
}

std::unique_ptr<CMessage> CDMEventList::OnAddEvent(CMessage& message) {
    // Read to get past it to the event that follows; the id the client sent is not used.
    DMRecordId sent;
    sent.ReadFrom(message);
    auto read = std::make_unique<CDMEvent>(m_manager, m_competitorFields, true);
    ReadVxObject(message, *read);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "event");
        return nullptr;
    }
    // The id is set before Insert, which files the event under it and moves the counter on: with
    // m_nextId 12 the event becomes 12 and the next one 13.
    read->SetId(m_nextId);
    read->FitFieldValues(m_fields);
    CDMEvent* event = Insert(std::move(read));
    if ((event->GetFlags() & kFlagActive) != 0) {
        SetEventActive(*event);
    }
    // Competitors stored under a reused id belong to nobody any more.
    event->DeleteStoredCompetitors();
    // Carries the event with the id given here. The sender gets it as the returned answer and the
    // others through the broadcast, so nobody receives it twice.
    auto reply = std::make_unique<CMessage>(DM_AddEvent, message);
    WriteVxObject(*reply, *event);
    m_manager.BroadcastExceptSender(*reply, message);
    return reply;
}

std::unique_ptr<CMessage> CDMEventList::OnModifyEvent(CMessage& message) {
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "event");
        return nullptr;
    }
    CDMEvent* event = Find(key.id);
    if (event == nullptr) {
        return nullptr;
    }
    // Flags and sport are noted first because ReadVxObject overwrites the event in place; the
    // steps below act on the difference between old and new.
    const uint8_t flags = event->GetFlags();
    const int32_t sport = CDataManager::GetSportType(*event);
    // The event's reader changes nothing of a record cut short.
    ReadVxObject(message, *event);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "event");
        return nullptr;
    }
    event->FitFieldValues(m_fields);
    // Acts on the change from live to deleted and not on an event that was deleted before. The
    // flag is already set by the reading above, so DeleteEvent with notify true would return at
    // once and leave the events below it alive.
    if (event->IsDeleted() && (flags & CBaseEvent::kFlagDeleted) == 0) {
        // The answer below tells the clients of its own deletion; what lies below it is told
        // record by record.
        DeleteEvent(event->GetId(), false);
        m_manager.WriteLog("eventdelete", EventLine("is deleted", *event),
                           CDataManager::kLevelInfo, event->GetId());
    }
    // An event that was active before needs nothing, since the others were cleared when it became
    // active.
    if ((event->GetFlags() & kFlagActive) != 0 && (flags & kFlagActive) == 0) {
        SetEventActive(*event);
    }
    const bool wasDeleted = (flags & CBaseEvent::kFlagDeleted) != 0;
    // A new sport is passed on unless this very message deleted the event.
    if ((wasDeleted || !event->IsDeleted()) && CDataManager::GetSportType(*event) != sport) {
        // The decoders time the active run's sport.
        m_manager.SendEventSportIfActive(*event);
    }
    auto reply = std::make_unique<CMessage>(DM_ModifyEvent, message);
    WriteVxObject(*reply, *event);
    m_manager.BroadcastExceptSender(*reply, message);
    return reply;
}

// Reading the id leaves the message just behind it, where CDMEvent::HandleMessage starts. An
// unknown event gives no answer.
std::unique_ptr<CMessage> CDMEventList::ToEvent(CMessage& message) {
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "event");
        return nullptr;
    }
    CDMEvent* event = Find(key.id);
    return event != nullptr ? event->HandleMessage(message) : nullptr;
}

// Goes through all events because a client may have several open; Close returns false for those it
// did not have open, and that result is not needed here.
void CDMEventList::ReleaseClient(uint16_t module, uint32_t process, uint64_t computer) {
    for (auto& [id, event] : m_events) {
        event->Close(module, process, computer);
    }
}

// ---------------------------------------------------------------------------------------------
// Deletion and the active event

void CDMEventList::DeleteEvent(uint32_t id, bool notify) {
    CDMEvent* event = Find(id);
    if (event == nullptr) {
        return;
    }
    if (notify && event->IsDeleted()) {
        // Deleted already, with everything below it: nobody is told twice.
        return;
    }
    // Set before the events below are visited, which also ends a loop of parents: if 5 and 6 name
    // each other as parent, deleting 5 deletes 6, and 6 then finds 5 already deleted.
    event->SetFlags(event->GetFlags() | CBaseEvent::kFlagDeleted);
    // What it held goes with it: nothing reaches its competitors any more.
    event->DeleteStoredCompetitors();
    // Left out of Events.data at the next save, so that it does not come back.
    SetModified(true);
    if (notify) {
        Announce(*event);
    }
    // The ids are collected first, so the map is not being walked while the nested calls work on
    // it. Events already deleted are passed over.
    std::vector<uint32_t> children;
    for (const auto& [childId, child] : m_events) {
        if (child->GetParentId() == id && id != kNoId && !child->IsDeleted()) {
            children.push_back(childId);
        }
    }
    for (uint32_t child : children) {
        DeleteEvent(child, true);
    }
    // Comes after the nested calls, so the deepest records go first: for 10 above 11 above 12 the
    // order is 12, 11, 10.
    m_manager.DeleteRecordsOfEvent(id);
}

void CDMEventList::DeleteRecordsOfTrack(uint32_t trackId) {
    // Collected before deleting, as DeleteEvent also takes the events below each one. An id in
    // this list that went with its parent is met again and returns early, because notify is true.
    std::vector<uint32_t> ids;
    for (const auto& [id, event] : m_events) {
        if (event->GetTrackId() == trackId && !event->IsDeleted()) {
            ids.push_back(id);
        }
    }
    for (uint32_t id : ids) {
        DeleteEvent(id, true);
    }
}

// Appends the parents' ids and not the events' own. Duplicates are kept: two live events under
// parent 4 add 4 twice. Top-level events add nothing, and what ids already held stays.
void CDMEventList::ListEventIds(std::vector<uint32_t>& ids) const {
    for (const auto& [id, event] : m_events) {
        if (!event->IsDeleted() && event->GetParentId() != kNoId) {
            ids.push_back(event->GetParentId());
        }
    }
}

// Keeps new events from being given an id that is in use elsewhere without creating an event for
// it. With m_nextId 20, reserving 35 makes the next id 36, and reserving 8 changes nothing.
void CDMEventList::ReserveId(uint32_t id) {
    if (id >= m_nextId && id != kNoId && id >= CBaseEvent::kFirstEventId) {
        m_nextId = id + 1;
    }
}

// Clears the flag on all other events and announces each one changed. It does not set the flag on
// the given event: callers pass one that already carries it, and their own answer tells the
// clients about it.
void CDMEventList::SetEventActive(CDMEvent& event) {
    m_manager.WriteLog("eventactive", EventLine("is set active", event), CDataManager::kLevelInfo,
                       event.GetId());
    for (auto& [id, other] : m_events) {
        if (other.get() != &event && (other->GetFlags() & kFlagActive) != 0) {
            other->SetFlags(other->GetFlags() & ~kFlagActive);
            Announce(*other);
        }
    }
}

// True when the event and every parent up to the top exist and are not deleted. Without a loop, a
// chain passes each event at most once, so one step more than the number of events is enough. With
// two events that name each other as parent, the loop runs three times and gives false.
bool CDMEventList::IsEventValid(uint32_t id) const {
    // A parent chain that loops never reaches the top: it is not valid.
    for (size_t depth = 0; depth <= m_events.size(); ++depth) {
        const CDMEvent* event = Find(id);
        if (event == nullptr || event->IsDeleted()) {
            return false;
        }
        id = event->GetParentId();
        if (id == kNoId) {
            return true;
        }
    }
    return false;
}

// The data manager's own way to add an event. There is no sending client to answer or leave out,
// so the message goes to the clients directly. The list keeps ownership of the event returned.
CDMEvent* CDMEventList::CreateEvent(uint32_t parentId, const std::string& name) {
    auto created = std::make_unique<CDMEvent>(m_manager, m_competitorFields, true);
    created->SetId(m_nextId);
    created->SetParentId(parentId);
    created->SetEventName(name);
    created->FitFieldValues(m_fields);
    CDMEvent* event = Insert(std::move(created));
    // As in OnAddEvent, competitors left in the store under this id must not turn up in the new
    // event.
    event->DeleteStoredCompetitors();
    CMessage message(DM_AddEvent, 0, 0, 0);
    WriteVxObject(message, *event);
    m_manager.SendToClients(message);
    return event;
}

// Looks at the direct children of parentId and compares names exactly, including case. Null when
// none matches; among equal names the first one met is returned.
CDMEvent* CDMEventList::FindEventByName(uint32_t parentId, const std::string& name) const {
    for (const auto& [id, event] : m_events) {
        if (!event->IsDeleted() && event->GetParentId() == parentId &&
            event->GetEventName() == name) {
            return event.get();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fields

bool CDMEventList::HandleFieldMessage(CMessage& message) {
    // The event map goes along so that the events' values can follow a change in the definitions.
    // On false the list is not marked as changed.
    if (!m_fields.ApplyToRecords(message, m_events)) {
        return false;
    }
    SetModified(true);
    return true;
}

// Reaches every event, deleted ones and the built-in database included, so that the competitors'
// values stay in step with the shared definitions. The new value starts as empty text.
void CDMEventList::AddCompetitorFieldValue() {
    for (auto& [id, event] : m_events) {
        event->AddCompetitorFieldValue(std::string());
    }
}

// The same index applies to all events because they share one list of competitor field
// definitions.
void CDMEventList::RemoveCompetitorFieldValue(uint32_t index) {
    for (auto& [id, event] : m_events) {
        event->RemoveCompetitorFieldValue(index);
    }
}
