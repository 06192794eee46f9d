/*
 * Applies competitor changes as operations: each collects what it added, modified and took out in
 * three lists, and Notify then tells the clients and empties them. HandleMessage reads a message
 * to its end before it applies any entry, while AddCompetitor and ModifyCompetitor run the same
 * steps for the server's own changes. Where transponders are unique, TakeTransponders may change
 * or remove further competitors, which join the same operation. Competitors taken out stay alive
 * in m_taken until they are told. Load and Insert bypass all this and tell nobody.
 */
#include "server/data/DMCompetitorContainer.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMRecordClients.h"
#include "server/data/DataManager.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// A new competitor with this start position gets one from Add.
constexpr uint16_t kNoStartPosition = 0xFFFF;

// The format must hold exactly one conversion for an unsigned number. The buffer cuts longer
// results; the longest format in use here needs 54 characters with an eight-digit id.
std::string OwnerText(const char* format, uint32_t ownerId) {
    char text[64];
    std::snprintf(text, sizeof text, format, ownerId);
    return text;
}

// The competitor's fields as the log lines show them, tab-separated, nothing after the last.
std::string Summary(const CBaseCompetitor& competitor) {
    std::string line = competitor.GetExportLine();
    // The tab is taken off only when there are no additional texts; with texts the line stays as
    // it came.
    if (competitor.GetTexts().empty() && !line.empty() && line.back() == '\t') {
        line.pop_back();
    }
    return line;
}

// The held competitor's entry for the transponder number (kind bits and all); 0 when none.
uint32_t EntryOf(const CBaseCompetitor& competitor, uint32_t number) {
    for (const uint32_t code : competitor.GetTransponders()) {
        if ((code & CBaseCompetitor::kNumberMask) == number) {
            return code;
        }
    }
    return 0;
}

}  // namespace

CDMCompetitorContainer::CDMCompetitorContainer(uint32_t ownerId, CDataManager& manager,
                                               CDMRecordClients& clients, bool uniqueTransponders)
    : m_ownerId(ownerId),
      m_manager(manager),
      m_clients(clients),
      m_uniqueTransponders(uniqueTransponders) {}

// Competitors in m_taken have left the map, so they are deleted here if an operation was not
// finished.
CDMCompetitorContainer::~CDMCompetitorContainer() {
    for (CBaseCompetitor* c = m_taken.GetFirst(); c != nullptr; c = m_taken.GetNext()) {
        delete c;
    }
}

// m_added and m_modified merely point at competitors the map holds, so they are emptied without
// deleting; those in m_taken belong to this list.
void CDMCompetitorContainer::ClearOperation() {
    m_added.RemoveAll();
    m_modified.RemoveAll();
    for (CBaseCompetitor* c = m_taken.GetFirst(); c != nullptr; c = m_taken.GetNext()) {
        delete c;
    }
    m_taken.RemoveAll();
}

// Only a modification can clear whole, by naming an id that is not held; its other entries are
// still applied and told, and the result is false.
bool CDMCompetitorContainer::HandleMessage(CMessage& message) {
    ClearOperation();
    bool whole = true;
    bool read = true;
    switch (message.GetId()) {
        case DM_AddCompetitor:
            read = ApplyAdditions(message);
            break;
        case DM_ModifyCompetitor:
            read = ApplyModifications(message, whole);
            break;
        case DM_DeleteCompetitor:
            read = ApplyRemovals(message);
            break;
        default:
            return true;
    }
    if (!read) {
        m_manager.RefuseMessage(message, "competitor");
        return false;
    }
    Notify(message.GetRequestTag());
    return whole;
}

bool CDMCompetitorContainer::ApplyAdditions(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    // An entry takes more than one byte, so a count above the bytes left cannot be true. With 10
    // bytes left a count of 11 is refused at once; a count of 10 passes and fails in the loop when
    // the data runs out.
    if (message.Failed() || count > message.GetLength() - message.GetPosition()) {
        return false;
    }
    std::vector<std::unique_ptr<CDMCompetitor>> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        auto competitor = std::make_unique<CDMCompetitor>();
        // The id has to be read to reach the record, but its value is dropped: Add gives the
        // competitor its id.
        message.GetUInt32(id);
        competitor->Serialize(message, true);
        if (message.Failed()) {
            return false;
        }
        read.push_back(std::move(competitor));
    }
    for (auto& competitor : read) {
        CDMCompetitor* added = competitor.get();
        Add(std::move(competitor));
        Log("Competitor added [0x%X]:", *added);
    }
    return true;
}

// Two entries for one id are both read over the competitor as it was before the message, and the
// later one is applied last.
bool CDMCompetitorContainer::ApplyModifications(CMessage& message, bool& whole) {
    uint32_t count = 0;
    message.GetUInt32(count);
    if (message.Failed() || count > message.GetLength() - message.GetPosition()) {
        return false;
    }
    // Each entry is read over a copy of the competitor it names, so that a message ending early
    // changes nothing; an unknown id's record is read and skipped.
    std::vector<std::pair<CBaseCompetitor*, CDMCompetitor>> read;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        message.GetUInt32(id);
        CBaseCompetitor* held = message.Failed() ? nullptr : Lookup(id);
        CDMCompetitor copy;
        if (held != nullptr) {
            static_cast<CBaseCompetitor&>(copy) = *held;
        }
        // The record of an unknown id is read too, since the next entry starts where it ends.
        copy.Serialize(message, true);
        if (message.Failed()) {
            return false;
        }
        if (held == nullptr) {
            whole = false;
            m_manager.WriteLog("datamanager",
                               OwnerText("Competitor modification [0x%X]: ", m_ownerId) +
                                   "competitor " + std::to_string(id) +
                                   " is not held; that entry is skipped.",
                               CDataManager::kLevelInfo, m_ownerId);
            continue;
        }
        // The id the entry named is put back, so the record stays under the key it is held by
        // whatever reading did to the copy.
        copy.SetId(id);
        read.emplace_back(held, std::move(copy));
    }
    // The held pointers stay valid through this loop: a competitor taken out on the way waits in
    // m_taken and is deleted only after Notify.
    for (auto& [held, copy] : read) {
        // An earlier entry of this message may have taken the competitor out.
        if (Lookup(copy.GetId()) != held) {
            continue;
        }
        // Taken out of the indexes while the old values are still in place, and put back with the
        // new ones. Assigning first would leave entries under values the competitor no longer has.
        Unindex(held);
        *held = static_cast<const CBaseCompetitor&>(copy);
        Index(held);
        MarkModified(held);
        if (m_uniqueTransponders) {
            TakeTransponders(*held, true);
        }
        Log("Competitor modified [0x%X]:", *held);
    }
    return true;
}

bool CDMCompetitorContainer::ApplyRemovals(CMessage& message) {
    uint32_t count = 0;
    message.GetUInt32(count);
    // Each id takes four bytes, so with 10 bytes left at most two fit and a count of three is
    // refused. The check also bounds the vector allocated next.
    if (message.Failed() || count > (message.GetLength() - message.GetPosition()) / 4) {
        return false;
    }
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids) {
        message.GetUInt32(id);
    }
    if (message.Failed()) {
        return false;
    }
    for (const uint32_t id : ids) {
        // Ids not held are passed over, and so is an id listed twice, as the first removal took it
        // out of the container.
        if (CBaseCompetitor* competitor = Lookup(id)) {
            Log("Competitor removed [0x%X]:", *competitor);
            TakeOut(competitor);
        }
    }
    return true;
}

// Returns a pointer the container goes on owning. The request number 0 tells clients that no
// message of theirs caused the change.
CDMCompetitor* CDMCompetitorContainer::AddCompetitor(std::unique_ptr<CDMCompetitor> competitor,
                                                     const char* logFormat) {
    ClearOperation();
    CDMCompetitor* added = competitor.get();
    Add(std::move(competitor));
    Log(logFormat, *added);
    Notify(0);
    return added;
}

// The lookup comes before ClearOperation, so a call for an id not held does nothing at all.
CBaseCompetitor* CDMCompetitorContainer::ModifyCompetitor(const CBaseCompetitor& changed) {
    CBaseCompetitor* held = Lookup(changed.GetId());
    if (held == nullptr) {
        return nullptr;
    }
    ClearOperation();
    Unindex(held);
    *held = changed;
    Index(held);
    MarkModified(held);
    if (m_uniqueTransponders) {
        TakeTransponders(*held, true);
    }
    Log("Competitor modified [0x%X]:", *held);
    Notify(0);
    return held;
}

// The id is set first because the log lines of TakeTransponders name it. A missing start position
// becomes the count plus one, so with four held it is 5; the count is taken before any holder
// leaves.
void CDMCompetitorContainer::Add(std::unique_ptr<CDMCompetitor> competitor) {
    competitor->SetId(m_nextId);
    if (competitor->GetStartPosition() == kNoStartPosition) {
        competitor->SetStartPosition(static_cast<uint16_t>(m_competitors.GetCount() + 1));
    }
    if (m_uniqueTransponders) {
        TakeTransponders(*competitor, false);
    }
    CDMCompetitor* added = competitor.get();
    Insert(std::move(competitor));
    m_added.Add(added);
}

// Repeats the lookup for each number until no holder is left. Example: competitor 9 gets 1234,
// which 3 (registered) and 7 (no registration) hold. 3 loses the entry and is marked modified, 7
// goes to m_taken, and the next lookup finds none.
void CDMCompetitorContainer::TakeTransponders(CBaseCompetitor& competitor, bool held) {
    // Out of the index meanwhile, so that every other holder of a number is found.
    if (held) {
        UnindexTransponders(&competitor);
    }
    for (size_t i = 0; i < competitor.GetTransponders().size(); ++i) {
        const uint32_t number = competitor.GetTransponderAt(i);
        for (CBaseCompetitor* holder = FindByTransponder(number); holder != nullptr;
             holder = FindByTransponder(number)) {
            if (holder->GetRegistration().empty()) {
                // A competitor without registration was only added for its transponder; the
                // new holder replaces it.
                m_manager.WriteLog(
                    "datamanager",
                    OwnerText("Competitor without registration removed [0x%X]: ", m_ownerId) +
                        "its transponder " + std::to_string(number) +
                        " now belongs to competitor " + std::to_string(competitor.GetId()) + ": " +
                        Summary(*holder),
                    CDataManager::kLevelInfo, m_ownerId);
                TakeOut(holder);
                continue;
            }
            const uint32_t entry = EntryOf(*holder, number);
            // The index named this holder but its list has no such entry. Without the break the
            // same holder would be found again and again.
            if (entry == 0) {
                break;
            }
            // The holder's numbers leave the index before its list changes and return after it, so
            // the removed number is no longer found there.
            UnindexTransponders(holder);
            holder->RemoveTransponder(entry);
            IndexTransponders(holder);
            MarkModified(holder);
        }
    }
    if (held) {
        IndexTransponders(&competitor);
    }
}

// A competitor added in this operation is not listed again: Notify writes its record as it then
// stands, with later changes in it.
void CDMCompetitorContainer::MarkModified(CBaseCompetitor* competitor) {
    if (m_modified.Find(competitor) < 0 && m_added.Find(competitor) < 0) {
        m_modified.Add(competitor);
    }
}

// Moves ownership from the map to m_taken. Leaving m_added and m_modified as well keeps Notify
// from sending the record of a competitor that is gone.
void CDMCompetitorContainer::TakeOut(CBaseCompetitor* competitor) {
    Unindex(competitor);
    m_competitors.RemoveKey(competitor->GetId());
    m_added.Remove(competitor);
    m_modified.Remove(competitor);
    m_taken.Add(competitor);
}

void CDMCompetitorContainer::Insert(std::unique_ptr<CBaseCompetitor> competitor) {
    CBaseCompetitor* held = competitor.release();
    if (CBaseCompetitor* former = Lookup(held->GetId())) {
        // An id read twice keeps the later record.
        Unindex(former);
        m_competitors.RemoveKey(former->GetId());
        delete former;
    }
    CBaseCompetitorContainer::AddCompetitor(held);
    // Ids that come with the record push the next id on: loading 3, 7 and 5 leaves m_nextId at 8.
    if (held->GetId() >= m_nextId) {
        m_nextId = held->GetId() + 1;
    }
}

void CDMCompetitorContainer::Notify(int64_t requestNumber) {
    auto send = [&](uint16_t id, CObjectVector<CBaseCompetitor>& competitors, bool idsOnly) {
        if (competitors.GetCount() == 0) {
            return;
        }
        CMessage message(id, 0, 0, 0);
        message.SetRequestTag(requestNumber);
        message.PutUInt32(m_ownerId);
        message.PutUInt32(static_cast<uint32_t>(competitors.GetCount()));
        for (size_t i = 0; i < competitors.GetCount(); ++i) {
            CBaseCompetitor* competitor = competitors.GetAt(i);
            if (idsOnly) {
                message.PutUInt32(competitor->GetId());
            } else {
                competitor->Serialize(message, false);
            }
        }
        m_clients.Send(message);
    };
    // Removals and modifications go out before additions, so clients hear that former holders lost
    // a transponder before the new competitor arrives with it. An empty list sends no message.
    send(DM_DeleteCompetitor, m_taken, true);
    send(DM_ModifyCompetitor, m_modified, false);
    send(DM_AddCompetitor, m_added, false);
    // Must follow the sending, as it deletes the competitors whose ids the first message carries.
    ClearOperation();
    m_dirty = true;
}

void CDMCompetitorContainer::Log(const char* what, const CBaseCompetitor& competitor) {
    m_manager.WriteLog("datamanager", OwnerText(what, m_ownerId) + Summary(competitor),
                       CDataManager::kLevelInfo, m_ownerId);
}

// The walk's position is kept in m_competitors itself, so the loop body must not start another
// walk over it. The change is not marked here; the caller has to do that.
void CDMCompetitorContainer::AddFieldValue(const std::string& text) {
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        std::vector<std::string> texts = c->GetTexts();
        texts.push_back(text);
        c->SetTexts(texts);
    }
}

void CDMCompetitorContainer::RemoveFieldValue(uint32_t index) {
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        std::vector<std::string> texts = c->GetTexts();
        // Competitors with too few texts stay as they are. Index 2 of four texts removes the third
        // and moves the fourth up.
        if (index < texts.size()) {
            texts.erase(texts.begin() + index);
            c->SetTexts(texts);
        }
    }
}

// Expects the buffer behind the version word, which the caller has read into the reading.
bool CDMCompetitorContainer::Load(CVxBuffer& buffer, StoredReading& reading) {
    uint32_t count = 0;
    buffer.GetUInt32(count);
    if (buffer.Failed() || count > buffer.GetLength() - buffer.GetPosition()) {
        reading.refusal = "The competitor count is larger than the data";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto competitor = std::make_unique<CDMCompetitor>();
        if (!ReadStored(buffer, reading, *competitor)) {
            return false;
        }
        // Insert instead of Add: the stored ids and start positions stay, no transponder is taken
        // from anyone and the container is not marked changed.
        Insert(std::move(competitor));
    }
    return true;
}

void CDMCompetitorContainer::Write(CVxBuffer& buffer) {
    buffer.PutUInt32(static_cast<uint32_t>(m_competitors.GetCount()));
    for (CBaseCompetitor* c = m_competitors.GetFirst(); c != nullptr; c = m_competitors.GetNext()) {
        WriteStored(buffer, *c);
    }
}

void CDMCompetitorContainer::WriteMessage(CVxBuffer& buffer) {
    WriteCompetitors(buffer);
}
