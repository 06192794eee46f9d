/*
 * Holds the record sets of a data store, answers look-ups in them and controls when removed
 * records die. Removal takes a record out of its map and puts it in m_retired, where it stays
 * alive until EndOfMessage empties the change lists and destroys it. Code that handles a message
 * can therefore still use a removed record, but must not keep a pointer to it past EndOfMessage.
 * The destructor runs the same two steps.
 */
#include "core/comm/BaseDataComm.h"

#include "core/foundation/VxObject.h"
#include "core/kernel/VxLogWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

// A broken tree of events is corrupt data: an error.
constexpr uint8_t kEventLoopLevel = 10;

}  // namespace

CBaseDataComm::CBaseDataComm(CVxLogWriter* log) : m_settings(std::string()), m_log(log) {}

// Done here and not left to the members' own destruction, so that the records die in
// EndOfMessage's order while the maps they may reach into still exist.
CBaseDataComm::~CBaseDataComm() {
    ClearAllRecords();
    EndOfMessage();
}

// Climbs by parent id until an event with parent 0xFFFFFFFF, the mark of a top event, which may be
// the event passed in. A null event or a parent that is not in the store gives null.
CBaseEvent* CBaseDataComm::GetTopEvent(CBaseEvent* event) {
    // A chain of parents longer than the events held must run round a loop; by then the walk
    // stands on the loop itself.
    size_t steps = m_events.GetCount() + 1;
    while (event != nullptr) {
        if (event->GetParentId() == 0xFFFFFFFF) {
            return event;
        }
        if (steps-- == 0) {
            ReportEventLoop(event);
            return nullptr;
        }
        event = m_events.Lookup(event->GetParentId());
    }
    return nullptr;
}

// The event must lie on the loop itself, not on a branch leading into it, because the walk ends
// when it meets this event again.
void CBaseDataComm::ReportEventLoop(CBaseEvent* event) {
    std::vector<uint32_t> loop;
    for (CBaseEvent* e = event; e != nullptr;) {
        loop.push_back(e->GetId());
        e = m_events.Lookup(e->GetParentId());
        if (e == event) {
            break;
        }
    }
    const auto lowest = std::min_element(loop.begin(), loop.end());
    // The lowest id names the loop whichever event the walk came in by, so the insert fails for a
    // loop already seen. It is remembered even when there is no log writer.
    if (!m_reportedEventLoops.insert(*lowest).second || m_log == nullptr) {
        return;
    }
    // Loop 7, 3, 5 is turned to 3, 5, 7 and closed with 3, so the text always starts and ends with
    // the lowest id.
    std::rotate(loop.begin(), lowest, loop.end());
    loop.push_back(loop.front());
    std::string text = "The parents of events form a loop, taken as a missing parent:";
    char id[24];
    for (size_t i = 0; i < loop.size(); ++i) {
        std::snprintf(id, sizeof id, "%s0x%08X", i == 0 ? " " : " -> ", loop[i]);
        text += id;
    }
    m_log->WriteLog("data", text, kEventLoopLevel, 0);
}

size_t CBaseDataComm::GetFieldCount(uint32_t kind) {
    return kind < kFieldListCount ? m_fields[kind].size() : 0;
}

CBaseField* CBaseDataComm::GetField(uint32_t kind, size_t index) {
    if (kind >= kFieldListCount || index >= m_fields[kind].size()) {
        return nullptr;
    }
    return m_fields[kind][index].get();
}

int64_t CBaseDataComm::GetSettingInt64(const std::string& key) {
    std::string text;
    if (!m_settings.GetString(key, text) || text.empty()) {
        return kNoSetting;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12" and "-12" count, while "12 ", "+12" and a number too
    // large for 64 bits give kNoSetting.
    return error == std::errc() && last == end ? value : kNoSetting;
}

// Moves the map's only cursor, so it must not be called in the middle of a GetFirstTxTranslation /
// GetNextTxTranslation walk.
CBaseTxTranslation* CBaseDataComm::FindTxTranslationByText(const std::string& text) {
    for (CBaseTxTranslation* t = m_txTranslations.GetFirst(); t != nullptr;
         t = m_txTranslations.GetNext()) {
        if (t->GetText() == text) {
            return t;
        }
    }
    return nullptr;
}

void CBaseDataComm::GetSettings(CParameters& parameters) const {
    parameters.AddValues(m_settings);
}

bool CBaseDataComm::GetSetting(const std::string& key, std::string& value) const {
    return m_settings.GetString(key, value);
}

void CBaseDataComm::Retire(std::unique_ptr<CVxObject> record) {
    if (record) {
        m_retired.push_back(std::move(record));
    }
}

template <typename T>
void CBaseDataComm::Retire(CObjectMap<uint32_t, T>& map, uint32_t id) {
    T* record = map.Lookup(id);
    if (record == nullptr) {
        return;
    }
    // The record is used after this and then handed to m_retired, so RemoveKey must only forget
    // it, not delete it.
    map.RemoveKey(id);
    // Compared as plain addresses because the template serves all record types. Clearing these
    // pointers now keeps them from outliving the record at EndOfMessage.
    if (static_cast<void*>(record) == m_currentRun) {
        m_currentRun = nullptr;
    }
    if (static_cast<void*>(record) == m_defaultRun) {
        m_defaultRun = nullptr;
    }
    if (static_cast<void*>(record) == m_defaultTrack) {
        m_defaultTrack = nullptr;
    }
    Retire(std::unique_ptr<CVxObject>(record));
}

// The template's body is in this source file, so a record type used from another one needs its
// instantiation here.
template void CBaseDataComm::Retire(CObjectMap<uint32_t, CTrack>&, uint32_t);
template void CBaseDataComm::Retire(CObjectMap<uint32_t, Cevent>&, uint32_t);
template void CBaseDataComm::Retire(CObjectMap<uint32_t, CRun>&, uint32_t);
template void CBaseDataComm::Retire(CObjectMap<uint32_t, CMerge>&, uint32_t);
template void CBaseDataComm::Retire(CObjectMap<uint32_t, CBaseTxTranslation>&, uint32_t);
template void CBaseDataComm::Retire(CObjectMap<uint32_t, CBaseChampionship>&, uint32_t);

// Does not look at the current and default pointers; ClearTracks and ClearRuns reset those
// themselves.
template <typename T>
void CBaseDataComm::RetireAll(CObjectMap<uint32_t, T>& map) {
    for (T* record = map.GetFirst(); record != nullptr; record = map.GetNext()) {
        Retire(std::unique_ptr<CVxObject>(record));
    }
    map.RemoveAll();
}

// The order matters: EndOfMessage destroys in reverse, so merges go before the runs they observe,
// and runs before events and tracks.
void CBaseDataComm::ClearAllRecords() {
    ClearTracks();
    ClearEvents();
    ClearRuns();
    ClearMerges();
    ClearTxTranslations();
    ClearChampionships();
    ClearFieldLists();
}

void CBaseDataComm::ClearTracks() {
    m_defaultTrack = nullptr;
    RetireAll(m_tracks);
}

void CBaseDataComm::ClearEvents() {
    RetireAll(m_events);
}

void CBaseDataComm::ClearRuns() {
    m_currentRun = nullptr;
    m_defaultRun = nullptr;
    RetireAll(m_runs);
}

void CBaseDataComm::ClearMerges() {
    RetireAll(m_merges);
}

void CBaseDataComm::ClearTxTranslations() {
    RetireAll(m_txTranslations);
}

void CBaseDataComm::ClearChampionships() {
    RetireAll(m_championships);
}

void CBaseDataComm::ClearFieldLists() {
    for (auto& list : m_fields) {
        for (auto& field : list) {
            // Leaves null pointers in the list, which the clear below removes before GetField can
            // return one.
            Retire(std::move(field));
        }
        list.clear();
    }
}

void CBaseDataComm::EndOfMessage() {
    m_changedTracks.RemoveAll();
    m_changedEvents.RemoveAll();
    m_changedRuns.RemoveAll();
    m_changedMerges.RemoveAll();
    m_changedTxTranslations.RemoveAll();
    m_removedTxTranslations.RemoveAll();
    m_changedChampionships.RemoveAll();
    // A record's destructor may reach back into the store (a run drops its passings); the list
    // is taken first so that it sees a consistent store.
    std::vector<std::unique_ptr<CVxObject>> retired = std::move(m_retired);
    m_retired.clear();
    // Newest first: records are retired tracks, events, runs, then merges, and each leaves what
    // it observes in its destructor (a merge the runs it is calculated over), so what it
    // observes must still exist.
    while (!retired.empty()) {
        // A record that a destructor retires meanwhile lands in the emptied m_retired and waits
        // for the next EndOfMessage.
        retired.pop_back();
    }
}
