/*
 * Plays the data manager for one replayed run: it builds the track, event, run record and
 * competitors from a race case, keeps the passings by id and exchanges messages with the connected
 * result table. A passing goes from its stored form through CPassingPlacement, then the case's own
 * values are laid over the result, and Held keeps what came out. Requests from the table enter at
 * HandleRequest, which updates the records, notes commits stamped with m_now and answers at once.
 * Connect has to come before anything can be sent; until then passings are stored and placed
 * without a message.
 */
#include "server/replay/RaceReplayStore.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/TransponderUsage.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseSection.h"
#include "core/model/Timeline.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifyRun.h"
#include "server/results/ResultTable.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

constexpr uint32_t kTimelineLapCounter = 0x02;
constexpr uint32_t kTimelinePitLane = 0x04;
constexpr uint8_t kCompetitorDeleted = 0x01;
constexpr uint8_t kPassingDeleted = 0x01;
constexpr uint8_t kPassingInvalid = 0x02;
constexpr uint8_t kPassingAccepted = 0x40;
// The kind takes bits 2 to 4 of the passing's bits, the three that ApplyPassing clears before
// writing a new one, so it has to stay within 0 to 7. Kind 4 becomes 0x10, clear of the deleted,
// invalid and accepted bits.
constexpr uint8_t kKindShift = 2;
constexpr uint8_t kKindFlag = 4;
// Passings the engine adds (flags, corrections) beyond the case's own, before the records of
// the store grow.
constexpr size_t kRoomForEngine = 64;

// A null key list means a whole record is being applied, so every field counts as named; the
// constructor fills its new records that way. A change passes its own list, and a field missing
// from it stays as it was.
bool Has(const std::vector<std::string>* keys, const char* key) {
    return keys == nullptr || std::find(keys->begin(), keys->end(), key) != keys->end();
}

}  // namespace

// Copies the track, event, run, competitors and settings into the store's own records but only
// refers to the passings. None of those is stored yet: each waits for StorePassing, so a
// DM_GetPassings request right after construction gets an empty list.
CRaceReplayStore::CRaceReplayStore(const RaceCase& raceCase) : m_casePassings(raceCase.passings) {
    const RaceCaseTrack& track = raceCase.track;
    m_track = std::make_unique<CTrack>(nullptr, this);
    CBaseTrack record;
    record.SetId(track.id);
    record.SetName(raceCase.name);
    record.SetLength(track.length);
    record.SetFlags(track.miles ? CBaseTrack::kMiles : 0);
    record.SetPhotocellSeparation(track.photocellSeparationMs);
    record.SetPhotocellTimeout(track.photocellTimeoutMs);
    // The track takes its data from a message, so the record is written into one and read back.
    // The written record starts with the id, which has to be taken off before ReadNewTrack reads
    // the rest.
    CMessage trackMessage(DM_TrackList, 0, 0, ComputerId{});
    record.Serialize(trackMessage, false);
    trackMessage.Rewind();
    uint32_t trackId = 0;
    trackMessage.GetUInt32(trackId);
    m_track->SetId(trackId);
    m_track->ReadNewTrack(trackMessage);
    // Timelines and sections reach the track as the data manager's own messages.
    const auto addToTrack = [this](uint16_t id, CVxObject& record) {
        CMessage message(id, 0, 0, ComputerId{});
        record.Serialize(message, false);
        // Writing leaves the position at the end of the message; without the rewind the track
        // would find nothing to read.
        message.Rewind();
        m_track->HandleMessage(message);
    };
    for (const RaceCaseTimeline& given : track.timelines) {
        CBaseTimeline timeline;
        timeline.SetId(given.id);
        timeline.SetName(given.name);
        timeline.SetShortName(given.shortName);
        timeline.SetFlags(given.flags);
        timeline.SetOrder(given.order);
        timeline.SetDistanceFromSf(given.distance);
        addToTrack(DM_AddTimeline, timeline);
        // The track lists its lap timelines, each once, as the data manager's track does.
        if ((given.flags & kTimelineLapCounter) != 0) {
            // Flags 0x02 put a timeline in the start/finish list and 0x06 in the pit list, while
            // 0x04 without the lap counter bit puts it in neither. The order of the case is kept,
            // and FirstUsableTimeline depends on it.
            auto& list = (given.flags & kTimelinePitLane) != 0 ? m_pitStartFinish : m_startFinish;
            if (std::find(list.begin(), list.end(), given.id) == list.end()) {
                list.push_back(given.id);
            }
        }
    }
    for (const RaceCaseSection& given : track.sections) {
        CBaseSection section;
        section.SetId(given.id);
        section.SetName(given.name);
        section.SetEntryTimelineId(given.entry);
        section.SetExitTimelineId(given.exit);
        section.SetFlags(given.flags);
        section.SetLength(given.length);
        // Without a timeout in the case the section keeps the value it was constructed with.
        if (given.stopTimeout) {
            section.SetStopTimeout(*given.stopTimeout);
        }
        section.SetOrder(given.order);
        addToTrack(DM_AddSection, section);
    }

    m_event.SetId(kEventId);
    m_event.SetEventName(raceCase.name);
    m_event.SetTrackId(track.id);
    m_event.SetParentId(CBaseRun::kNoId);

    m_run.SetId(raceCase.run.id);
    m_run.SetEventId(kEventId);
    // The null key list applies every field of the case's run, including the absent ones, which
    // become the run's "no value" constants.
    ApplyRun(m_run, raceCase.run, nullptr);

    for (size_t i = 0; i < raceCase.competitors.size(); ++i) {
        const RaceCaseCompetitor& given = raceCase.competitors[i];
        auto competitor = std::make_unique<CBaseCompetitor>();
        competitor->SetId(given.id);
        ApplyCompetitor(*competitor, given, nullptr);
        // A competitor without a start position takes its place in the case's list, counted from
        // one: the third entry (i = 2) starts third. This comes after ApplyCompetitor, which
        // leaves the position alone when the case gives none.
        competitor->SetStartPosition(given.startPosition.value_or(static_cast<uint16_t>(i + 1)));
        // The container gets the raw pointer, and release() keeps the unique_ptr from deleting the
        // competitor at the end of the loop. The fields are filled in beforehand because the
        // container indexes competitors by transponder.
        m_competitors.AddCompetitor(competitor.release());
    }

    // The case numbers its passings itself, the later ones too: the engine's own passings take
    // ids above all of them, so that none is ever given twice.
    for (size_t i = 0; i < m_casePassings.size(); ++i) {
        // With 500 as the highest id in the case the engine's first passing gets 501; a case
        // without passings leaves the counter at 1.
        m_nextId = std::max(m_nextId, m_casePassings.Id(i) + 1);
    }
    // Every passing of the case is stored once it arrives: the records are sized for them up
    // front, with room for the engine's few.
    m_ids.reserve(m_casePassings.size() + kRoomForEngine);
    m_held.reserve(m_casePassings.size() + kRoomForEngine);
    for (const auto& [key, value] : raceCase.settings) {
        m_settings.SetString(key, value);
    }
    if (raceCase.transponderUsage) {
        // The mode is kept as text like the other settings, so a mode of 2 is stored as "2" and
        // GetSettingInt64 reads it back as 2.
        m_settings.SetString(TransponderUsage::TransponderUsageModeKey, std::to_string(*raceCase.transponderUsage));
    }
}

CRaceReplayStore::~CRaceReplayStore() = default;

// The table is not owned and has to stay alive while the store sends to it. It receives the run
// record as a message, with the id taken off the front and set separately; no passings go out
// here, as the table asks for them itself.
void CRaceReplayStore::Connect(CResultTable& table) {
    m_table = &table;
    CMessage record(DM_RunList, 0, 0, 0);
    m_run.Serialize(record, false);
    record.Rewind();
    uint32_t id = 0;
    record.GetUInt32(id);
    table.SetId(id);
    table.ReadRecord(record);
}

// ---------------------------------------------------------------------------------------------
// Records

CBaseTrack* CRaceReplayStore::FindTrack(uint32_t trackId) {
    return trackId == m_track->GetId() ? m_track.get() : nullptr;
}

CBaseEvent* CRaceReplayStore::FindEvent(uint32_t eventId) {
    return eventId == kEventId ? &m_event : nullptr;
}

CBaseEvent* CRaceReplayStore::GetTopEvent(CBaseEvent* event) {
    // The single event has no parent, so it is its own top event; a pointer to any other event
    // gives null.
    return event == &m_event ? &m_event : nullptr;
}

CBaseRun* CRaceReplayStore::FindRun(uint32_t runId) {
    // The live run is the result table itself, not m_run, which is just the stored record. Before
    // Connect there is no such run, so even the right id gives null.
    if (m_table == nullptr || runId != m_run.GetId()) {
        return nullptr;
    }
    return m_table;
}

const CBaseCompetitor* CRaceReplayStore::GetCompetitor(uint32_t id) const {
    return m_competitors.Lookup(id);
}

// Gives kNoSetting for a missing or empty setting, for trailing characters and for a number beyond
// the int64 range: "12" gives 12, "12x" gives kNoSetting. std::from_chars takes no leading space
// or plus sign either.
int64_t CRaceReplayStore::GetSettingInt64(const std::string& key) {
    // As the server's store reads a number setting: the whole text, or no setting at all.
    const std::string text = GetSettingText(key);
    if (text.empty()) {
        return kNoSetting;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end ? value : kNoSetting;
}

std::string CRaceReplayStore::GetSettingText(const std::string& key) const {
    std::string text;
    m_settings.GetString(key, text);
    return text;
}

std::unique_ptr<CMessage> CRaceReplayStore::NewMessage(uint16_t id) {
    return std::make_unique<CMessage>(id, kDataManagerModule, 0, ComputerId{});
}

// ---------------------------------------------------------------------------------------------
// Placement

const CBaseTimeline* CRaceReplayStore::FindTimeline(uint32_t id) const {
    return m_track->FindTimeline(id);
}

// Walks the lap timelines in track order and takes the first one the run does not ignore. With
// timelines 5 and 8 listed and 5 ignored the answer is 8; with both ignored, or an empty list, it
// is kNoId. The ignored set is read from m_run each time, so a run change counts from the next
// placement on.
uint32_t CRaceReplayStore::FirstUsableTimeline(bool pit) const {
    for (uint32_t id : pit ? m_pitStartFinish : m_startFinish) {
        if (!m_run.IsTimelineIgnored(id)) {
            return id;
        }
    }
    return CBaseRun::kNoId;
}

const CBaseCompetitor* CRaceReplayStore::FindCompetitor(uint32_t transponder, bool /*mayAdd*/) {
    // A replay adds nobody: its run holds every competitor the case names.
    return FindHeldCompetitor(transponder);
}

const CBaseCompetitor* CRaceReplayStore::FindHeldCompetitor(uint32_t transponder) const {
    return m_competitors.FindByTransponder(transponder);
}

// Builds the stored form from the case alone, without placement, so the same case passing gives
// the same result each time. Stored relies on this to rebuild a passing instead of keeping a copy.
CDMPassing CRaceReplayStore::MakePassing(const RaceCasePassing& given) {
    CDMPassing passing(given.id);
    passing.SetTime(given.time);
    // A deleted and accepted flag passing, for example, gets 0x10 | 0x01 | 0x40 = 0x51.
    passing.SetBits(static_cast<uint8_t>((given.kind << kKindShift) |
                                         (given.deleted ? kPassingDeleted : 0) |
                                         (given.invalid ? kPassingInvalid : 0) |
                                         (given.accepted ? kPassingAccepted : 0)));
    passing.SetTimelineId(given.timeline.value_or(0));
    passing.SetTransponderCode(given.transponder.value_or(CBasePassing::kNoTransponder));
    passing.SetReserved(given.timeCorrection);
    passing.SetHits(given.hits);
    passing.SetStrength(given.strength);
    passing.SetNoise(given.noise);
    if (given.kind == kKindFlag) {
        // The flag sits in the low three bits and the finish above them: flag 3 with finish 1
        // gives 3 + 8 = 11. For a flag these two fields are used here and the case's
        // calculatedBits are passed over.
        passing.SetCalculatedBits(given.flag + 8u * given.finish);
    } else if (given.calculatedBits) {
        passing.SetCalculatedBits(*given.calculatedBits);
    }
    // The passing file keeps a flag's kinds in its passing bits.
    passing.ApplyCalculatedBits();
    return passing;
}

// Runs placement first and lays the case's values over it afterwards; in the other order placement
// could overwrite them. A passing that is only loaded again skips CPassingPlacement::Place and
// goes straight to Assign.
bool CRaceReplayStore::Place(CDMPassing& passing, const Given& given, bool arriving) {
    if (arriving) {
        CPassingPlacement::Place(passing, *this);
    }
    // A refused passing returns before the case's values are applied, so its fields are not a
    // finished placement and the caller has to look at the result.
    if (!CPassingPlacement::Assign(passing, *this, arriving)) {
        return false;
    }
    if (given.flag) {
        // A flag belongs to no line: it keeps what the case gives it.
        passing.SetTimelineId(given.timeline.value_or(0));
    }
    if (given.competitor) {
        // The outer optional says whether the case speaks of the competitor at all, the inner one
        // whom it names. An empty inner value means explicitly nobody and becomes kNoCompetitor,
        // while an empty outer one leaves the choice to placement.
        passing.SetCompetitorId(given.competitor->value_or(CBasePassing::kNoCompetitor));
    }
    if (given.driver) {
        passing.SetDriver(*given.driver);
    }
    if (given.calculatedBits) {
        passing.SetCalculatedBits(*given.calculatedBits);
    }
    return true;
}

// Starts from the stored form and not from an earlier placement, so a passing stored again under
// its id is placed afresh. The record is kept even when the run refuses the passing: inRun is then
// false, which leaves it out of DM_GetPassings answers and of ReassignPassings.
bool CRaceReplayStore::Arrive(Held& held, const Given& given, CDMPassing& placed) {
    placed = Stored(held);
    held.inRun = Place(placed, given, true);
    SetPlaced(held, placed);
    return held.inRun;
}

void CRaceReplayStore::StorePassing(size_t index, bool deliver) {
    const RaceCasePassing given = m_casePassings[index];
    Held& held = HeldFor(given.id);
    // The top bit of source is kOwn, so an index into the case has to stay below 0x80000000.
    held.source = static_cast<uint32_t>(index);
    CDMPassing placed;
    // Arrive stands first in the condition because it does the placing; with deliver tested first,
    // an undelivered passing would never be placed.
    if (Arrive(held, GivenOf(given), placed) && deliver) {
        SendAdded(placed);
    }
}

void CRaceReplayStore::StorePassing(const RaceCasePassing& given, bool deliver) {
    CDMPassing placed;
    if (HoldOwn(given, placed) && deliver) {
        SendAdded(placed);
    }
}

void CRaceReplayStore::StorePassings(const std::vector<RaceCasePassing>& passings) {
    DMPassings batch;
    CDMPassing placed;
    for (const RaceCasePassing& given : passings) {
        if (HoldOwn(given, placed)) {
            batch.passings.push_back(placed);
        }
    }
    // Nothing is lost when the batch is not sent: the passings are already held, and the table
    // receives them in the answer to its DM_GetPassings.
    if (!batch.passings.empty() && m_table != nullptr && m_table->ArePassingsLoaded()) {
        SendPassings(DM_AddPassings, batch, 0);
    }
}

bool CRaceReplayStore::HoldOwn(const RaceCasePassing& given, CDMPassing& placed) {
    Held& held = HeldFor(given.id);
    // A passing stored again under its id replaces the first (whose copy stays unused).
    held.source = kOwn | static_cast<uint32_t>(m_own.size());
    m_own.push_back({MakePassing(given), GivenOf(given)});
    return Arrive(held, m_own.back().given, placed);
}

void CRaceReplayStore::SendAdded(const CDMPassing& placed) {
    // A table that has not loaded its passings gets this one with the full list later; sending it
    // now as well would hand it over twice.
    if (m_table == nullptr || !m_table->ArePassingsLoaded()) {
        return;
    }
    DMPassings payload;
    payload.passings.push_back(placed);
    SendPassings(DM_AddPassings, payload, 0);
}

// Finds the record by binary search over the sorted ids and adds an empty one when the id is new.
// Ids that arrive in rising order are appended at the end; a lower id moves the later entries of
// both vectors. The reference holds only until the next new id is inserted.
CRaceReplayStore::Held& CRaceReplayStore::HeldFor(uint32_t id) {
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    const auto index = at - m_ids.begin();
    if (at != m_ids.end() && *at == id) {
        return m_held[static_cast<size_t>(index)];
    }
    // The same position is used in both vectors, as m_ids[i] has to name the passing in m_held[i].
    // The index was taken before this insert, because the insert invalidates the iterator.
    m_ids.insert(at, id);
    return *m_held.insert(m_held.begin() + index, Held{});
}

CRaceReplayStore::Held* CRaceReplayStore::FindHeld(uint32_t id) {
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return at != m_ids.end() && *at == id ? &m_held[static_cast<size_t>(at - m_ids.begin())]
                                          : nullptr;
}

CRaceReplayStore::Given CRaceReplayStore::GivenOf(const RaceCasePassing& passing) {
    Given given;
    given.flag = passing.kind == kKindFlag;
    given.timeline = passing.timeline;
    given.competitor = passing.competitor;
    given.driver = passing.driver;
    given.calculatedBits = passing.calculatedBits;
    return given;
}

CRaceReplayStore::Given CRaceReplayStore::GivenOf(const Held& held) const {
    // Source 0x80000003 means m_own[3], while source 3 means passing 3 of the case.
    if ((held.source & kOwn) != 0) {
        return m_own[held.source & ~kOwn].given;
    }
    return GivenOf(m_casePassings[held.source]);
}

CDMPassing CRaceReplayStore::Stored(const Held& held) const {
    if ((held.source & kOwn) != 0) {
        return m_own[held.source & ~kOwn].stored;
    }
    return MakePassing(m_casePassings[held.source]);
}

CDMPassing CRaceReplayStore::PlacedOf(const Held& held) const {
    CDMPassing placed = Stored(held);
    CPassingPlacement::ApplyPlaced(held, placed);
    return placed;
}

void CRaceReplayStore::SetPlaced(Held& held, const CDMPassing& placed) {
    CPassingPlacement::TakePlaced(held, placed);
}

// Turns a reference to the case into a copy the first time a passing is changed, since the case
// itself is const. A passing already owned keeps its record, so a second call adds nothing. A new
// record can move m_own, which ends the references to other Own records.
CRaceReplayStore::Own& CRaceReplayStore::MakeOwn(Held& held) {
    if ((held.source & kOwn) == 0) {
        const RaceCasePassing given = m_casePassings[held.source];
        held.source = kOwn | static_cast<uint32_t>(m_own.size());
        m_own.push_back({MakePassing(given), GivenOf(given)});
    }
    return m_own[held.source & ~kOwn];
}

// Also overwrites the placed values in held. A caller that still needs the old placement has to
// take PlacedOf first, and one that has a new placement has to call SetPlaced afterwards.
void CRaceReplayStore::SetStored(Held& held, const CDMPassing& stored) {
    MakeOwn(held).stored = stored;
    SetPlaced(held, stored);
}

void CRaceReplayStore::ReloadPassings() {
    // The run takes its passings again from the file, placed but not arriving anew.
    for (Held& held : m_held) {
        CDMPassing placed = Stored(held);
        // With arriving false a passing may enter or leave the run here, as Assign decides again
        // under the present run and competitors. The loop finishes before the table asks, so the
        // answer holds the new placement throughout.
        held.inRun = Place(placed, GivenOf(held), false);
        SetPlaced(held, placed);
    }
    if (m_table != nullptr) {
        m_table->RequestPassings();
    }
}

// Goes through the passings of the run after a competitor change and asks placement again whose
// they are. Those that changed go to the table in one message; when none did, nothing is sent.
void CRaceReplayStore::ReassignPassings() {
    DMPassings changed;
    for (Held& held : m_held) {
        // The outer optional counts here, so a passing the case explicitly gives to nobody is left
        // alone too.
        if (!held.inRun || GivenOf(held).competitor) {
            continue;  // not in the run, or the case named the competitor itself
        }
        CDMPassing placed = PlacedOf(held);
        if (CPassingPlacement::Reassign(placed, *this)) {
            SetPlaced(held, placed);
            changed.passings.push_back(placed);
        }
    }
    if (!changed.passings.empty()) {
        SendPassings(DM_ModifyPassings, changed, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Messages to the run

template <typename Write>
void CRaceReplayStore::ToRun(uint16_t id, int64_t requestTag, Write&& write) {
    // Without a table the message is dropped, though the caller's change to the records stays.
    if (m_table == nullptr) {
        return;
    }
    CMessage message(id, 0, 0, ComputerId{});
    message.SetRequestTag(requestTag);
    // The run id has to come first, because Deliver takes four bytes off the front before the
    // table reads on.
    message.PutUInt32(m_run.GetId());
    write(message);
    Deliver(message);
}

// Uses m_table without a test, so callers check it first, as ToRun and SendPassings do. The table
// handles the message before this returns, which is why the message can live on the caller's
// stack.
void CRaceReplayStore::Deliver(CMessage& message) {
    // The run reads its messages from after the run id, as the result manager hands them on.
    message.Rewind();
    uint32_t runId = 0;
    message.GetUInt32(runId);
    m_table->HandleMessage(message);
}

// Answers carry the tag of the request they belong to; passings sent on the store's own account
// carry 0. An empty payload is sent as well, so a caller with nothing to say has to check before
// calling.
void CRaceReplayStore::SendPassings(uint16_t id, DMPassings& payload, int64_t requestTag) {
    if (m_table == nullptr) {
        return;
    }
    payload.runId = m_run.GetId();
    CMessage message(id, 0, 0, ComputerId{});
    message.SetRequestTag(requestTag);
    payload.WriteTo(message);
    Deliver(message);
}

// Works through one request and sends the answer before it returns. The rewind matters because the
// message may still stand at the end of what was written into it.
void CRaceReplayStore::HandleRequest(CMessage& request) {
    request.Rewind();
    switch (request.GetId()) {
        case DM_OpenRun:
            ToRun(DM_OpenRun, request.GetRequestTag(), [&](CMessage& message) {
                m_competitors.WriteCompetitors(message);
                message.PutInt32(0);  // no announcements
            });
            break;
        case DM_GetPassings: {
            // The list is built from m_held and so comes in order of id, not of time or arrival.
            // Each passing is rebuilt as placed, and the answer is sent even when the list is
            // empty.
            DMPassings all;
            for (const Held& held : m_held) {
                if (held.inRun) {
                    all.passings.push_back(PlacedOf(held));
                }
            }
            SendPassings(DM_GetPassings, all, request.GetRequestTag());
            break;
        }
        case DM_AddPassings:
            OnAddPassings(request);
            break;
        case DM_ModifyPassings:
            OnModifyPassings(request);
            break;
        case DM_AddCompetitor:
        case DM_ModifyCompetitor:
            OnCompetitorChanges(request);
            break;
        case DM_ModifyRun:
            OnModifyRun(request);
            break;
        default:
            // Closing, refreshing and range requests change nothing a replay shows.
            break;
    }
}

void CRaceReplayStore::OnAddPassings(CMessage& request) {
    DMPassings read;
    if (!read.ReadFrom(request)) {
        return;
    }
    DMPassings taken;
    for (const CBasePassing& given : read.passings) {
        // Stored in the file under the next free id, then placed as a new passing.
        Held& held = HeldFor(m_nextId);
        CDMPassing stored(given);
        stored.SetId(m_nextId++);
        stored.ApplyCalculatedBits();
        held.source = kOwn | static_cast<uint32_t>(m_own.size());
        // An empty Given means the case says nothing of this passing, so each later placement is
        // free to decide its competitor, driver and timeline.
        m_own.push_back({stored, Given{}});
        CDMPassing placed;
        // A refused passing stays stored but makes no commit and is missing from the answer.
        if (!Arrive(held, Given{}, placed)) {
            continue;
        }
        taken.passings.push_back(placed);
        CommitPassing(placed);
    }
    // The answer carries the passings with their new ids and placement, under the tag of the
    // request, even when none was taken.
    SendPassings(DM_AddPassings, taken, request.GetRequestTag());
}

void CRaceReplayStore::CommitPassing(const CDMPassing& passing) {
    RaceReplayCommit commit;
    commit.at = m_now;
    commit.kind = RaceReplayCommit::Kind::Passing;
    commit.passing = passing;
    m_commits.push_back(commit);
}

void CRaceReplayStore::OnModifyPassings(CMessage& request) {
    DMPassings read;
    if (!read.ReadFrom(request)) {
        return;
    }
    DMPassings kept;
    for (const CBasePassing& changed : read.passings) {
        CDMPassing change(changed);
        Held* found = FindHeld(change.GetId());
        if (found == nullptr) {
            continue;
        }
        Held& held = *found;
        if (change.IsDecoderPassing()) {
            // What the decoder saw stays: only the passing's use may change.
            change.SetTransponderCode(Stored(held).GetTransponderCode());
        }
        if (!held.inRun) {
            // A passing outside the run changes its stored form and nothing else: no placement, no
            // commit, no place in the answer.
            SetStored(held, change);
            continue;
        }
        CDMPassing placed = change;
        // The old placement is read here, before SetStored overwrites it.
        CPassingPlacement::Modify(placed, PlacedOf(held), *this);
        SetStored(held, change);
        // SetStored has just set the placed values to the stored ones, so the real placement has
        // to be written after it.
        SetPlaced(held, placed);
        kept.passings.push_back(placed);
        CommitPassing(placed);
    }
    SendPassings(DM_ModifyPassings, kept, request.GetRequestTag());
}

// Reads the whole list before it touches any competitor, so a message that breaks off halfway
// changes nothing. Additions and modifications take the same path: an unknown id is added, a known
// one replaced.
void CRaceReplayStore::OnCompetitorChanges(CMessage& request) {
    uint32_t runId = 0;
    int32_t count = 0;
    request.GetUInt32(runId).GetInt32(count);
    std::vector<CBaseCompetitor> read;
    // The failure test ends the loop at the first bad read, so a count larger than the message
    // holds does not run on. A count of zero or less leaves the list empty and the request without
    // effect.
    for (int32_t i = 0; i < count && !request.Failed(); ++i) {
        uint32_t id = 0;
        request.GetUInt32(id);
        CBaseCompetitor competitor;
        if (const CBaseCompetitor* held = m_competitors.Lookup(id)) {
            // Reading starts from the held competitor, so whatever the message does not carry
            // keeps its present value.
            competitor = *held;
        }
        competitor.Serialize(request, true);
        competitor.SetId(id);
        read.push_back(competitor);
    }
    if (request.Failed() || read.empty()) {
        return;
    }
    for (const CBaseCompetitor& changed : read) {
        CBaseCompetitor* held = m_competitors.Lookup(changed.GetId());
        if (held == nullptr) {
            held = new CBaseCompetitor(changed);
            m_competitors.AddCompetitor(held);
        } else {
            // The old transponders have to leave the index before the record is overwritten;
            // afterwards they are no longer known and would still lead to this competitor.
            m_competitors.Unindex(held);
            *held = changed;
            m_competitors.Index(held);
        }
        RaceReplayCommit commit;
        commit.at = m_now;
        commit.kind = RaceReplayCommit::Kind::Competitor;
        commit.competitorId = held->GetId();
        commit.status = held->GetStatus();
        commit.points = held->GetPoints();
        m_commits.push_back(commit);
    }
    ToRun(DM_ModifyCompetitor, request.GetRequestTag(), [&](CMessage& message) {
        message.PutInt32(static_cast<int32_t>(read.size()));
        for (const CBaseCompetitor& changed : read) {
            // The record is looked up again so that the answer shows what is held now. An id that
            // came twice in the request is sent twice, both times in its final state.
            CBaseCompetitor copy = *m_competitors.Lookup(changed.GetId());
            copy.Serialize(message, false);
        }
    });
    // Comes after the competitors were sent, so the table knows a new competitor before a passing
    // refers to it.
    ReassignPassings();
}

void CRaceReplayStore::OnModifyRun(CMessage& request) {
    uint32_t runId = 0;
    request.GetUInt32(runId);
    CModifyRun changed;
    // Starts from the present run, so fields the request does not carry are kept. The work is done
    // on a copy, and m_run stays untouched when reading fails.
    changed = m_run;
    changed.Serialize(request, true);
    if (request.Failed()) {
        return;
    }
    m_run = changed;
    RaceReplayCommit commit;
    commit.at = m_now;
    commit.kind = RaceReplayCommit::Kind::Run;
    commit.runFlags = m_run.GetFlags();
    m_commits.push_back(commit);
    ToRun(DM_ModifyRun, request.GetRequestTag(),
          [&](CMessage& message) {
              CModifyRun copy;
              copy = m_run;
              CMessage record(DM_ModifyRun, 0, 0, ComputerId{});
              copy.Serialize(record, false);
              // The record after its id: the id heads the message already.
              message.PutBytes(record.GetData() + 4, record.GetLength() - 4);
          });
}

// ---------------------------------------------------------------------------------------------
// The case's changes

void CRaceReplayStore::ApplyChange(const RaceCaseChange& change) {
    switch (change.kind) {
        case RaceCaseChange::Kind::Passing: {
            // A change to a passing that has not arrived yet is dropped, not kept for later.
            Held* found = FindHeld(change.passing.id);
            if (found == nullptr) {
                return;
            }
            Held& held = *found;
            // This reference stays good through SetStored below: the record is the store's own
            // from here on, so MakeOwn adds nothing to m_own and cannot move it.
            Given& given = MakeOwn(held).given;
            for (const std::string& key : change.keys) {
                if (key == "competitor") {
                    // What the operator sets replaces what the case gave, so it outlasts later
                    // reloads and reassignments. A key named with no value clears the entry and
                    // hands the choice back to placement.
                    given.competitor = change.passing.competitor;
                } else if (key == "driver") {
                    given.driver = change.passing.driver;
                } else if (key == "calculatedBits") {
                    given.calculatedBits = change.passing.calculatedBits;
                } else if (key == "timeline") {
                    given.timeline = change.passing.timeline;
                }
            }
            CDMPassing stored = Stored(held);
            ApplyPassing(stored, change.passing, change.keys);
            if (!held.inRun) {
                SetStored(held, stored);
                return;
            }
            CDMPassing placed = stored;
            // Needs the placement from before the change, so it runs ahead of SetStored.
            CPassingPlacement::Modify(placed, PlacedOf(held), *this);
            SetStored(held, stored);
            // Modify may have chosen a competitor or driver of its own; the case's choice is put
            // back over it.
            if (given.competitor) {
                placed.SetCompetitorId(given.competitor->value_or(CBasePassing::kNoCompetitor));
            }
            if (given.driver) {
                placed.SetDriver(*given.driver);
            }
            SetPlaced(held, placed);
            // These changes come from the case, not from the engine, so they reach the table
            // without a commit. Before the passings are loaded, the table gets the changed one
            // with the full list.
            if (m_table != nullptr && m_table->ArePassingsLoaded()) {
                DMPassings modified;
                modified.passings.push_back(placed);
                SendPassings(DM_ModifyPassings, modified, 0);
            }
            return;
        }
        case RaceCaseChange::Kind::Competitor: {
            CBaseCompetitor* held = m_competitors.Lookup(change.competitor.id);
            // Unlike a request from the engine, a change of the case does not add an unknown
            // competitor.
            if (held == nullptr) {
                return;
            }
            // Index and Unindex enclose the change because it may replace the transponders the
            // competitor is found by.
            m_competitors.Unindex(held);
            ApplyCompetitor(*held, change.competitor, &change.keys);
            m_competitors.Index(held);
            ToRun(DM_ModifyCompetitor, 0, [&](CMessage& message) {
                message.PutInt32(1);
                CBaseCompetitor copy = *held;
                copy.Serialize(message, false);
            });
            ReassignPassings();
            return;
        }
        case RaceCaseChange::Kind::Run:
            ApplyRun(m_run, change.run, &change.keys);
            ToRun(DM_ModifyRun, 0, [&](CMessage& message) {
                CModifyRun copy;
              copy = m_run;
                CMessage record(DM_ModifyRun, 0, 0, ComputerId{});
                copy.Serialize(record, false);
                message.PutBytes(record.GetData() + 4, record.GetLength() - 4);
            });
            return;
        default:
            return;
    }
}

void CRaceReplayStore::ApplyCompetitor(CBaseCompetitor& competitor, const RaceCaseCompetitor& given,
                                       const std::vector<std::string>* keys) {
    if (Has(keys, "number")) competitor.SetNumber(given.number);
    if (Has(keys, "class")) competitor.SetClass(given.className);
    if (Has(keys, "firstName")) competitor.SetFirstName(given.firstName);
    if (Has(keys, "lastName")) competitor.SetLastName(given.lastName);
    if (Has(keys, "registration")) competitor.SetRegistration(given.registration);
    if (Has(keys, "transponders")) competitor.SetTransponders(given.transponders);
    if (Has(keys, "selectedTransponder")) {
        competitor.SetSelectedTransponderIndex(given.selectedTransponder);
    }
    if (Has(keys, "drivers")) competitor.SetDriverNames(given.drivers);
    if (Has(keys, "status")) competitor.SetStatus(given.status);
    // A named key without a value leaves the present start position, so a change cannot clear it.
    if (Has(keys, "startPosition") && given.startPosition) {
        competitor.SetStartPosition(*given.startPosition);
    }
    if (Has(keys, "deleted")) {
        // Only the deleted bit is touched: hidden 0x05 becomes 0x04 when the competitor is
        // restored, and the other bits survive.
        const uint8_t hidden = competitor.GetHidden();
        competitor.SetHidden(static_cast<uint8_t>(given.deleted ? hidden | kCompetitorDeleted
                                                                : hidden & ~kCompetitorDeleted));
    }
    if (Has(keys, "points")) competitor.SetPoints(given.points);
    // Corrections are replaced as one set: a change that names the key and gives just laps resets
    // the total time, best lap, position and points corrections to zero.
    if (Has(keys, "corrections")) {
        const RaceCaseCorrections& c = given.corrections;
        competitor.SetCorrectionTotalTime(c.totalTime.value_or(0));
        competitor.SetCorrectionBestLapTime(c.bestLap.value_or(0));
        competitor.SetCorrectionLaps(static_cast<int16_t>(c.laps));
        competitor.SetCorrectionPosition(static_cast<int16_t>(c.position));
        competitor.SetCorrectionPoints(c.points);
        // The mark follows from the values, so setting every correction to zero also takes it
        // away.
        const bool any = c.totalTime.value_or(0) != 0 || c.bestLap.value_or(0) != 0 ||
                         c.laps != 0 || c.position != 0 || c.points != 0;
        competitor.SetHasCorrections(any ? 1 : 0);
    }
}

void CRaceReplayStore::ApplyRun(CBaseRun& run, const RaceCaseRun& given,
                                const std::vector<std::string>* keys) {
    if (Has(keys, "name")) run.SetRunName(given.name);
    if (Has(keys, "type")) run.SetType(given.type);
    if (Has(keys, "flags")) run.SetFlags(given.flags);
    if (Has(keys, "finishMethod")) run.SetFinishMethod(given.finishMethod);
    if (Has(keys, "raceDistance")) {
        // A change that names the distance but gives none removes the limit by setting
        // kNoDistance; the race time and minimum lap time work alike with kNoTime.
        run.SetRaceDistance(given.raceDistance.value_or(CBaseRun::kNoDistance));
    }
    if (Has(keys, "raceTime")) run.SetRaceTime(given.raceTime.value_or(CBaseRun::kNoTime));
    if (Has(keys, "minimumLapTime")) {
        run.SetMinimumLapTime(given.minimumLapTime.value_or(CBaseRun::kNoTime));
    }
    if (Has(keys, "qualificationType")) run.SetQualificationType(given.qualificationType);
    if (Has(keys, "qualificationValue")) run.SetQualificationValue(given.qualificationValue);
    if (Has(keys, "ignoredTimelines")) run.SetIgnoredTimelines(given.ignoredTimelines);
    if (Has(keys, "pointsSchemes")) {
        // Each scheme given is set under its name; the run's other schemes stay.
        for (const auto& [name, text] : given.pointsSchemes) {
            // The text is stored as its plain bytes, without a terminating zero: "25,20" becomes
            // five bytes.
            run.SetDataBlock(name, std::vector<uint8_t>(text.begin(), text.end()));
        }
    }
}

void CRaceReplayStore::ApplyPassing(CDMPassing& passing, const RaceCasePassing& given,
                                    const std::vector<std::string>& keys) {
    // The bits are gathered here and written back once after the loop, so several keys can each
    // change their part in any order.
    uint8_t bits = passing.GetBits();
    for (const std::string& key : keys) {
        if (key == "time") {
            passing.SetTime(given.time);
        } else if (key == "kind") {
            // Clears the three kind bits before setting the new kind: 0x51 with kind 0 becomes
            // 0x41, keeping deleted and accepted. Without the mask the old and new kinds would
            // mix.
            bits = static_cast<uint8_t>((bits & ~(0x7 << kKindShift)) | (given.kind << kKindShift));
        } else if (key == "timeline") {
            passing.SetTimelineId(given.timeline.value_or(0));
        } else if (key == "transponder") {
            passing.SetTransponderCode(given.transponder.value_or(CBasePassing::kNoTransponder));
        } else if (key == "deleted") {
            bits = static_cast<uint8_t>(given.deleted ? bits | kPassingDeleted
                                                      : bits & ~kPassingDeleted);
        } else if (key == "invalid") {
            bits = static_cast<uint8_t>(given.invalid ? bits | kPassingInvalid
                                                      : bits & ~kPassingInvalid);
        } else if (key == "accepted") {
            bits = static_cast<uint8_t>(given.accepted ? bits | kPassingAccepted
                                                       : bits & ~kPassingAccepted);
        } else if (key == "timeCorrection") {
            passing.SetReserved(given.timeCorrection);
        } else if (key == "hits") {
            passing.SetHits(given.hits);
        } else if (key == "strength") {
            passing.SetStrength(given.strength);
        } else if (key == "noise") {
            passing.SetNoise(given.noise);
        } else if (key == "flag" || key == "finish") {
            // Either key writes both parts, so a change naming just the flag has to carry the
            // right finish too. Flag 2 with finish 1 gives 10.
            passing.SetCalculatedBits(given.flag + 8u * given.finish);
        } else if (key == "calculatedBits" && given.calculatedBits) {
            passing.SetCalculatedBits(*given.calculatedBits);
        }
    }
    passing.SetBits(bits);
    // Runs last, as in MakePassing, so that it sees the final calculated bits whatever the order
    // of the keys.
    passing.ApplyCalculatedBits();
}
