/*
 * Manages an event's competitors apart from its record: they are loaded when a client opens the
 * event or the server holds them, and stored and dropped when neither needs them. While loaded
 * they live in m_competitors, which refers to m_clients and must go first. Competitors found in
 * older data wait as bytes in m_movedCompetitors until a load or a store takes them. ReadFromFile
 * fills that form, StoreCompetitors writes whichever form is present, and MarkCompetitorsChanged
 * brings back what a failed save had already handed over.
 */
#include "server/data/DMEvent.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMFieldList.h"
#include "server/data/DMRecordClients.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/OlderForms.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr const char* kObjectPrefix = "event";

}  // namespace

CDMEvent::CDMEvent(CDataManager& manager, CDMFieldList& competitorFields, bool uniqueTransponders)
    : m_manager(manager),
      m_competitorFields(competitorFields),
      m_uniqueTransponders(uniqueTransponders) {}

CDMEvent::~CDMEvent() {
    // The container tells the clients nothing more; it goes before the clients it refers to.
    m_competitors.reset();
    m_clients.reset();
}

std::string CDMEvent::GetObjectKey() const {
    return CDataManager::StoredObjectKey(kObjectPrefix, GetId());
}

size_t CDMEvent::GetClientCount() const {
    return m_clients ? m_clients->GetCount() : 0;
}

// m_changed covers what the container does not mark itself, such as field changes and competitors
// moved from older data.
bool CDMEvent::IsChanged() const {
    return m_changed || (m_competitors && m_competitors->IsChanged());
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

std::unique_ptr<CMessage> CDMEvent::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_OpenEvent: {
            // Opening comes before the reply, since the reply carries the competitors that Open
            // loads.
            Open(message);
            auto reply = std::make_unique<CMessage>(DM_OpenEvent, message);
            reply->PutUInt32(GetId());
            m_competitors->WriteMessage(*reply);
            return reply;
        }
        case DM_CloseEvent:
            Close(message.GetSourceModule(), message.GetSourceProcess(),
                  message.GetSourceComputer());
            return nullptr;
        case DM_AddCompetitor:
        case DM_ModifyCompetitor:
        case DM_DeleteCompetitor:
            // Only an open event holds its competitors; changes to a closed one are dropped.
            if (m_competitors) {
                m_competitors->HandleMessage(message);
            }
            return nullptr;
        default:
            return nullptr;
    }
}

void CDMEvent::Open(const CMessage& message) {
    if (!m_clients) {
        m_clients = std::make_unique<CDMRecordClients>(m_manager);
    }
    // If the competitors are already there, for another client or because they are held, the new
    // client shares them and nothing is loaded again.
    if (!m_clients->Open(message) || m_competitors) {
        return;
    }
    m_competitors = std::make_unique<CDMCompetitorContainer>(GetId(), m_manager, *m_clients,
                                                             m_uniqueTransponders);
    LoadCompetitors();
}

bool CDMEvent::Close(uint16_t module, uint32_t process, ComputerId computer) {
    if (!m_clients || !m_clients->Close(module, process, computer)) {
        return false;
    }
    // The last client's close ends the event's open state, unless HoldCompetitors still needs the
    // competitors.
    if (!m_clients->IsOpen() && !m_held) {
        CloseDown();
    }
    return true;
}

// Loads the competitors without a client. The client list is still created, because the container
// needs one to refer to. Holds are not counted: one release ends them all.
void CDMEvent::HoldCompetitors() {
    m_held = true;
    if (m_competitors) {
        return;
    }
    if (!m_clients) {
        m_clients = std::make_unique<CDMRecordClients>(m_manager);
    }
    m_competitors = std::make_unique<CDMCompetitorContainer>(GetId(), m_manager, *m_clients,
                                                             m_uniqueTransponders);
    LoadCompetitors();
}

bool CDMEvent::ReleaseCompetitors() {
    // Cleared first, so that if a client still has the event open, that client's close can shut it
    // down later.
    m_held = false;
    if (!m_competitors || (m_clients && m_clients->IsOpen())) {
        return true;
    }
    StoreCompetitors(true);
    // Still changed after the store means that writing failed. Competitors whose stored object was
    // damaged do not end up here, as StoreCompetitors clears their marks.
    if (IsChanged()) {
        // Still open without a client: the event list's next save stores them, and the next
        // client to close the event drops them.
        return false;
    }
    m_competitors.reset();
    m_clients.reset();
    return true;
}

void CDMEvent::SendModified() {
    CMessage message(DM_ModifyEvent, 0, 0, 0);
    WriteVxObject(message, *this);
    m_manager.SendToClients(message);
}

void CDMEvent::CloseDown() {
    // Stored first, because the store writes from the container that is dropped next.
    StoreCompetitors(true);
    m_competitors.reset();
    m_clients.reset();
}

// ---------------------------------------------------------------------------------------------
// Stored competitors

void CDMEvent::LoadCompetitors() {
    // The mark belongs to one load: it is set again below if this value cannot be read whole.
    m_storedRefused = false;
    CVxBuffer value(4096);
    const std::string key = GetObjectKey();
    if (m_movedCompetitors) {
        // The competitors an older event file held are not in the store yet.
        value.PutBytes(m_movedCompetitors->data(), m_movedCompetitors->size());
        // The bytes were just written, so the buffer goes back to its start to be read like a
        // stored value.
        value.Rewind();
        m_movedCompetitors.reset();
        // These competitors exist only in memory now, so the event counts as changed until a store
        // succeeds.
        m_changed = true;
    } else if (m_manager.LoadStoredObject(key, value) != CDataManager::StoredObject::Read) {
        // Absent: no competitors yet. Unreadable or newer: the data manager logged it and keeps
        // the stored value from being written over; the event opens without competitors.
        return;
    }
    StoredReading reading;
    // The version word comes first in the value and decides how the records after it are read, so
    // it is taken before Load.
    value.GetUInt32(reading.version);
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_competitorFields.GetCount());
    if (!m_competitors->Load(value, reading)) {
        // What was read is shown; the stored value keeps what could not be read.
        m_storedRefused = true;
        m_manager.WriteLog("datamanager",
                           "The stored object " + key + " is damaged (" + reading.refusal +
                               "); the event shows what was read before the fault and its "
                               "competitors are not stored again while the server runs.",
                           CDataManager::kLevelError, GetId());
    }
}

// True only when something was written. Without loaded competitors the moved ones are written, if
// there are any, whatever onlyChanged says.
bool CDMEvent::StoreCompetitors(bool onlyChanged) {
    if (!m_competitors) {
        return StoreMovedCompetitors();
    }
    if (onlyChanged && !IsChanged()) {
        return false;
    }
    if (m_storedRefused) {
        m_manager.WriteLog("datamanager",
                           "The competitors of the event '" + GetEventName() +
                               "' are not stored: the stored object " + GetObjectKey() +
                               " could not be read whole.",
                           CDataManager::kLevelError, GetId());
        // Clearing both marks keeps later saves from trying again, and lets ReleaseCompetitors
        // drop the competitors.
        m_changed = false;
        m_competitors->SetChanged(false);
        return false;
    }
    CVxBuffer value(4096);
    value.PutUInt32(kDataVersion);
    m_competitors->Write(value);
    // The marks are cleared only after a successful store, so a failed one is tried again at the
    // next save.
    if (!m_manager.StoreObject(GetObjectKey(), value)) {
        return false;
    }
    m_changed = false;
    m_competitors->SetChanged(false);
    return true;
}

// Both byte copies go too; otherwise a later save could write the deleted object anew.
void CDMEvent::DeleteStoredCompetitors() {
    m_movedCompetitors.reset();
    m_storedMoved.reset();
    m_manager.DeleteStoredObject(GetObjectKey());
}

void CDMEvent::MarkCompetitorsChanged() {
    m_changed = true;
    // Competitors moved out of an older file whose store was rolled back are stored again.
    if (m_storedMoved && !m_competitors) {
        m_movedCompetitors = std::move(m_storedMoved);
    }
    // Needed after the move as well: a std::optional that was moved from still holds a value, and
    // would count as competitors to store.
    m_storedMoved.reset();
}

// Hands the waiting bytes to the caller, who then has the only copy; an empty result means none
// were waiting.
std::optional<std::string> CDMEvent::TakeMovedCompetitors() {
    std::optional<std::string> moved = std::move(m_movedCompetitors);
    m_movedCompetitors.reset();
    return moved;
}

bool CDMEvent::StoreMovedCompetitors() {
    // Nothing is waiting, so the copy kept from an earlier store is no longer needed.
    if (!m_movedCompetitors) {
        m_storedMoved.reset();
        return false;
    }
    CVxBuffer value(static_cast<uint32_t>(m_movedCompetitors->size() + 1));
    value.PutBytes(m_movedCompetitors->data(), m_movedCompetitors->size());
    if (!m_manager.StoreObject(GetObjectKey(), value)) {
        return false;
    }
    // The bytes are kept after the store in case the save around it is rolled back.
    // MarkCompetitorsChanged then moves them back; otherwise the next save drops them.
    m_storedMoved = std::move(m_movedCompetitors);
    m_movedCompetitors.reset();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Field values

void CDMEvent::AddFieldValue(const std::string& text) {
    std::vector<std::string> values = GetDetailLines();
    values.push_back(text);
    SetDetailLines(values);
}

// An index past the end changes nothing.
void CDMEvent::RemoveFieldValue(size_t index) {
    std::vector<std::string> values = GetDetailLines();
    if (index < values.size()) {
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(index));
        SetDetailLines(values);
    }
}

void CDMEvent::FitFieldValues(const CDMFieldList& fields) {
    std::vector<std::string> values = GetDetailLines();
    fields.ResizeValues(values);
    SetDetailLines(values);
}

// Reaches loaded competitors only. Those in the store are read later with the field count of that
// time, which LoadCompetitors passes along.
void CDMEvent::AddCompetitorFieldValue(const std::string& text) {
    if (m_competitors) {
        m_competitors->AddFieldValue(text);
        // Set here because the container does not mark field changes itself.
        m_changed = true;
    }
}

void CDMEvent::RemoveCompetitorFieldValue(uint32_t index) {
    if (m_competitors) {
        m_competitors->RemoveFieldValue(index);
        m_changed = true;
    }
}

// ---------------------------------------------------------------------------------------------
// File form

bool CDMEvent::ReadFromFile(CVxBuffer& buffer, StoredReading& reading) {
    // Three cases by version: the current layout is read as it is, one from before UTF-8 texts
    // also has its stored competitors converted, and a still older record goes through
    // ReadOlderEvent. All use the event's own id for the object key, so the record is read first.
    if (reading.version >= DataVersion::kEventLayout) {
        if (!ReadStored(buffer, reading, static_cast<CBaseEvent&>(*this))) {
            return false;
        }
        if (reading.version < DataVersion::kUtf8Texts) {
            ResaveCompetitors();
        }
        return true;
    }
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
    if (!ReadOlderEvent(buffer, reading, static_cast<int>(m_competitorFields.GetCount()), *this,
                        competitors)) {
        return false;
    }
    // Older releases kept the competitors in the event record; they move to the event's stored
    // object, written at the next save (or taken from here when the event opens first).
    if (reading.version >= OlderLayout::kEventCompetitors) {
        MoveCompetitors(competitors);
    }
    return true;
}

// Builds the bytes StoreCompetitors would write: version word, count, records. They can therefore
// be stored unchanged or loaded directly. An empty list still gives 8 bytes, so an object without
// competitors is written for it.
void CDMEvent::MoveCompetitors(const std::vector<std::unique_ptr<CBaseCompetitor>>& competitors) {
    CVxBuffer value(4096);
    value.PutUInt32(kDataVersion);
    value.PutUInt32(static_cast<uint32_t>(competitors.size()));
    for (const auto& competitor : competitors) {
        WriteStored(value, *competitor);
    }
    // The length is passed because the bytes may contain zeros; the string serves as a byte
    // container here.
    m_movedCompetitors.emplace(reinterpret_cast<const char*>(value.GetData()), value.GetLength());
}

void CDMEvent::ResaveCompetitors() {
    CVxBuffer value(4096);
    if (m_manager.LoadStoredObject(GetObjectKey(), value) != CDataManager::StoredObject::Read) {
        return;
    }
    StoredReading reading;
    // The object has its own version word, which can be newer than that of the event file; an
    // object already in UTF-8 is left alone below.
    value.GetUInt32(reading.version);
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_competitorFields.GetCount());
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
    // A damaged value is left for the event's own load, which reports it and keeps it.
    if (reading.version >= DataVersion::kUtf8Texts ||
        !ReadStoredList(value, reading, competitors,
                        [] { return std::make_unique<CBaseCompetitor>(); })) {
        return;
    }
    MoveCompetitors(competitors);
}

void CDMEvent::WriteToFile(CVxBuffer& buffer) {
    WriteStored(buffer, static_cast<CBaseEvent&>(*this));
}

std::string CDMEvent::GetDumpLine() const {
    // Pads the id to four places, so 7 becomes three spaces, the 7 and a space. The largest 32-bit
    // id needs ten digits and still fits.
    char text[16];
    std::snprintf(text, sizeof text, "%4u ", GetId());
    return text + GetEventName();
}
