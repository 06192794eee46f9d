/*
 * Answers a record's lookups from maps and logs its calls, so that a test can set up relations
 * beforehand and check the effects afterwards. The maps hold raw pointers that the test must keep
 * alive.
 */
#include "tests/fakes/FakeDataStore.h"

#include "core/kernel/Message.h"

namespace {

// Uses find because operator[] would add an entry for a missing key; such a key gives null.
template <typename Map>
typename Map::mapped_type Lookup(const Map& map, const typename Map::key_type& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

CBaseTrack* FakeDataStore::FindTrack(uint32_t trackId) {
    return Lookup(m_tracks, trackId);
}

CBaseEvent* FakeDataStore::FindEvent(uint32_t eventId) {
    return Lookup(m_events, eventId);
}

CBaseRun* FakeDataStore::FindRun(uint32_t runId) {
    return Lookup(m_runs, runId);
}

CBaseEvent* FakeDataStore::GetTopEvent(CBaseEvent* event) {
    return Lookup(m_rootEvents, event);
}

std::unique_ptr<CMessage> FakeDataStore::NewMessage(uint16_t id) {
    // The id is logged when the message is made, whether or not it is sent later.
    m_newMessageIds.push_back(id);
    return std::make_unique<CMessage>(id, kDataManagerModule, kServerProcess, kServerComputer);
}

void FakeDataStore::SetCurrentRun(CBaseRun* run) {
    m_currentRunCalls.push_back(run);
}

void FakeDataStore::OnRunPassingsCleared(CBaseRun* run) {
    m_passingsClearedCalls.push_back(run);
}
