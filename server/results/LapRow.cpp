/*
 * Builds the rows of the result table from passings and carries them to and from buffers. A row
 * borrows its links and slot space from its maker or owns them, and m_owns tells the destructor
 * which. An InitFrom method fills the row; for a competitor's passing it settles flags, rule word,
 * elapsed time and lap number in that order, since later steps read what earlier ones set.
 * Passings at timelines and section results share one slot array. A record stands between the row
 * and the buffer in both directions.
 */
#include "server/results/LapRow.h"

#include "core/comm/ResultManagerPayloads.h"
#include "core/comm/TransponderUsage.h"
#include "core/foundation/PayloadFields.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/results/ResultTableInterface.h"
#include "server/results/ResultTimes.h"
#include "server/views/TheMatrix.h"

#include <algorithm>
#include <bit>
#include <cstring>

using ResultTimes::Difference;
using ResultTimes::Sum;

namespace {

// Run flag: the staggered start finishes each competitor on the distance only while this is
// clear.
constexpr uint32_t kRunNoAutomaticFinish = 0x80;

constexpr double kMicrosecondsPerHour = 3600000000.0;

// A lap record laid out whole before it goes into the buffer: one write instead of twenty
// checked ones, for lists of many thousand laps.
struct RecordBytes {
    // Called with the fields in the order in which the record visits them. Copying bytes packs
    // them without padding and asks no alignment of the target.
    template <typename T>
    void operator()(const T& value) {
        // The record's fields fill it exactly; the lap record tests see any change of layout.
        if (size + sizeof value <= sizeof bytes) {
            std::memcpy(bytes + size, &value, sizeof value);
            size += sizeof value;
        }
    }
    // Not initialised: the first size bytes hold data, and Pack hands on just those.
    uint8_t bytes[CLapRow::kPackedSize];
    uint32_t size = 0;
};

// Only the low byte of the calculated bits belongs in the lap flags: the data manager keeps its
// signal quality bits above it, and shifted they would land on the flag, finish and driver bits.
constexpr uint32_t kCalculatedLapBits = 0xFF;
// A flag record's calculated bits carry the flag kind (bits 0-2) and the finish kind (3-5).
constexpr uint32_t kCalculatedFlagBits = 0x3F;

}  // namespace

// A run holds up to a million lap rows: what grows here grows a hundred megabytes.
static_assert(sizeof(CLapRow) <= 104);

CLapRow::CLapRow() = default;

// The track length is compared by its bits, so a NaN equals itself; with == links holding one
// would not even match their own copy.
bool CLapRow::Links::Same(const Links& other) const {
    return table == other.table && rules == other.rules && resultRow == other.resultRow &&
           std::bit_cast<uint64_t>(trackLength) == std::bit_cast<uint64_t>(other.trackLength) &&
           competitorId == other.competitorId && timelineSlots == other.timelineSlots &&
           sectionSlots == other.sectionSlots;
}

// Takes the track length and slot counts once, so a row keeps the values of the moment its links
// were made even if the table changes later. Without a table they are 0.
CLapRow::Links CLapRow::MakeLinks(CResultRow* row, int32_t competitorId,
                                  const CResultTableInterface* table, const CTheMatrix* rules) {
    Links links;
    links.table = table;
    links.rules = rules;
    links.resultRow = row;
    links.trackLength = table != nullptr ? table->GetTrackLength() : 0.0;
    links.competitorId = competitorId;
    SlotCounts(table, links.timelineSlots, links.sectionSlots);
    return links;
}

// Makes a row that stands alone and owns its links, unlike the constructor below, which borrows
// them. When all arguments are empty (no row, -1, no table, no rules) nothing is allocated.
CLapRow::CLapRow(CResultRow* row, int32_t competitorId, const CResultTableInterface* table,
                 const CTheMatrix* rules)
    : CLapRow(nullptr, nullptr, 0) {
    // Made whole first, so that the destructor frees the links whatever fails after.
    if (row != nullptr || competitorId != -1 || table != nullptr || rules != nullptr) {
        m_links = new Links(MakeLinks(row, competitorId, table, rules));
        // Marked before TakeSlots, whose allocation may throw: without the mark the destructor
        // would not free the links.
        m_owns |= kOwnsLinks;
        TakeSlots(nullptr, 0);
    }
}

// Borrows the links, and the slot space if it is large enough. Both have to outlive the row.
CLapRow::CLapRow(const Links* links, const void** slotSpace, size_t slotSpaceSize)
    : m_links(links) {
    TakeSlots(slotSpace, slotSpaceSize);
}

CLapRow::~CLapRow() {
    if ((m_owns & kOwnsSlots) != 0) {
        delete[] m_slots;
    }
    if ((m_owns & kOwnsLinks) != 0) {
        delete m_links;
    }
}

// A track with 5 timelines and 3 sections needs 8 slots: a lent space of 8 is used, one of 7 makes
// the row allocate its own. All slots start as null, which the getters pass on as "nothing there".
void CLapRow::TakeSlots(const void** slotSpace, size_t slotSpaceSize) {
    const size_t slots = SlotCount();
    if (slots == 0) {
        return;
    }
    if (slots <= slotSpaceSize) {
        m_slots = slotSpace;
    } else {
        // A block made before the track gained timelines or sections has too few a row.
        m_slots = new const void*[slots];
        m_owns |= kOwnsSlots;
    }
    std::fill_n(m_slots, slots, nullptr);
}

// The space one row needs when its maker lends the slots. It uses the same limited counts as
// MakeLinks, so the two agree for an unchanged table.
size_t CLapRow::SlotsFor(const CResultTableInterface* table) {
    uint16_t timelineSlots = 0;
    uint16_t sectionSlots = 0;
    SlotCounts(table, timelineSlots, sectionSlots);
    return size_t{timelineSlots} + sectionSlots;
}

void CLapRow::SlotCounts(const CResultTableInterface* table, uint16_t& timelineSlots,
                         uint16_t& sectionSlots) {
    const size_t timelines = table != nullptr ? table->GetTimelineCount() : 0;
    const size_t sections = table != nullptr ? table->GetLapSectionCount() : 0;
    // Limited before the cast, which would otherwise wrap: 65536 timelines would become 0 slots
    // instead of 65535.
    timelineSlots = static_cast<uint16_t>(std::min<size_t>(timelines, 0xFFFF));
    sectionSlots = static_cast<uint16_t>(std::min<size_t>(sections, 0xFFFF));
}

// Without a table the flags read as all clear.
uint32_t CLapRow::RunFlags() const {
    const CResultTableInterface* table = Table();
    return table != nullptr ? table->GetRunFlags() : 0;
}

// The seldom used fields live in a block of their own, made on first use, so a row without them
// pays for a pointer and no more.
CLapRow::Rare& CLapRow::MakeRare() {
    if (!m_rare) {
        m_rare = std::make_unique<Rare>();
    }
    return *m_rare;
}

void CLapRow::SetPhotocellTime(int64_t time) {
    // Storing kNoTime in a row without the block would change nothing, so none is made. If there
    // is a block the value has to be written, to clear an earlier time.
    if (m_rare || time != kNoTime) {
        MakeRare().photocellTime = time;
    }
}

void CLapRow::RestoreSecondTransponder(uint32_t transponder, int64_t time) {
    // The same rule over both values, so that FromRecord can call this for any row without giving
    // it a block it does not need.
    if (m_rare || transponder != 0 || time != kNoTime) {
        Rare& rare = MakeRare();
        rare.secondTransponder = transponder;
        rare.secondPassingTime = time;
    }
}

void CLapRow::SetFinishKind(uint32_t kind) {
    // The old kind is cleared first, since OR alone would mix the two. The mask after the shift
    // keeps a kind that is too large out of the neighbouring bits.
    m_flags = (m_flags & ~kFinishKindMask) | ((kind << kFinishKindShift) & kFinishKindMask);
}

void CLapRow::SetFlagKind(uint32_t kind) {
    m_flags = (m_flags & ~kFlagKindMask) | ((kind << kFlagKindShift) & kFlagKindMask);
}

bool CLapRow::IsPhotocell() const {
    const uint32_t kind = GetPassingKind();
    return kind == kKindPhotocell1 || kind == kKindPhotocell2 || kind == kKindCamera;
}

// previous is the row before this one, null for the first; start is the row from which elapsed
// time is counted on, and may be null as well. Both are read here and not kept.
void CLapRow::InitFromPassing(const CBasePassing& passing, const CLapRow* previous, uint32_t flags,
                              const CLapRow* start) {
    m_passingId = static_cast<int32_t>(passing.GetId());
    m_passingTime = passing.GetTimeOfDay();
    m_timeCorrection = passing.GetReserved();
    m_rtcTime = passing.GetRtcTime();
    m_utcTime = passing.GetUtcTime();
    m_transponder = passing.GetTransponder();
    m_driver = passing.GetDriver();
    m_timelineId = passing.GetTimelineId();
    m_hits = passing.GetHits();
    m_strength = passing.GetStrength();
    m_noise = passing.GetNoise();
    // Merged with OR, so a bit set by any of the three sources is set in the row.
    m_flags = flags | ((passing.GetCalculatedBits() & kCalculatedLapBits) << kCalculatedShift) |
              passing.GetBits();

    const CResultTableInterface* table = Table();
    const uint32_t runFlags = RunFlags();
    const uint8_t finishMethod = table != nullptr ? table->GetFinishMethod() : 0;
    const bool accepted = (passing.GetBits() & kFlagAccepted) != 0;
    // A first row skips all of these checks and keeps its flags as merged above.
    if (previous != nullptr) {
        if (m_driver != previous->m_driver) {
            m_flags |= kFlagDriverChanged;
        }
        const uint32_t previousFinish = previous->GetFinishKind();
        const bool previousFinished = previousFinish == kFinished || previousFinish == kFinishExtra;
        // Of several crossings under the finish flag the first stays kFinished and the second
        // becomes kFinishExtra. The third does too, because an extra lap before it also counts as
        // finished.
        if (GetFinishKind() == kFinished && previousFinished) {
            SetFinishKind(kFinishExtra);
        }
        // A competitor who finished on its own (individual finish, or a staggered start ending
        // on the distance) has no finish flag behind it to mark what it crosses afterwards:
        // those crossings are extra laps, else a lap driven after the finish would count.
        const bool finishesOnItsOwn = finishMethod == CBaseRun::kFinishIndividualOnLaps ||
                                      finishMethod == CBaseRun::kFinishIndividualOnTime ||
                                      ((runFlags & CBaseRun::kFlagStartStaggered) != 0 &&
                                       (runFlags & kRunNoAutomaticFinish) == 0);
        if (finishesOnItsOwn && previousFinished) {
            SetFinishKind(kFinishExtra);
        }
        const int64_t minimumLapTime = table != nullptr ? table->GetMinimumLapTime() : kNoTime;
        if (previous->m_passingTime != kNoTime && minimumLapTime != kNoTime) {
            const int64_t lapTime = Difference(m_passingTime, previous->m_passingTime);
            // A lap that is too short is marked and its row stays. With a minimum of 20 seconds,
            // 19.9 is marked and exactly 20 is not.
            if (lapTime != kNoTime && lapTime < minimumLapTime) {
                m_flags |= kFlagInvalid;
            }
        }
        if (GetFlagKind() == kRed) {
            // Where the run deletes passings under red, even an accepted one is removed. Otherwise
            // the accepted bit keeps the passing valid.
            if ((runFlags & CBaseRun::kFlagDeletePassingsDuringRed) != 0) {
                m_flags |= kFlagRemoved;
            } else if (!accepted) {
                m_flags |= kFlagInvalid;
            }
        }
        // Modes compare as their low 32 bits: an absent setting reads as -1 there.
        const int64_t usage = table != nullptr ? table->GetTransponderUsageMode() : 0;
        if (static_cast<int32_t>(usage) == TransponderUsage::kManual &&
            m_transponder != previous->m_transponder && !accepted) {
            m_flags |= kFlagInvalid;
        }
    }

    // The table is asked with the flags of this row and of the one before, so the flag changes
    // above have to be made first. A finish kind set further down no longer affects this row's
    // rule word, but the next row's lookup sees it. A row without a competitor is not looked up.
    if (const CTheMatrix* rules = Rules(); GetCompetitorId() != -1 && rules != nullptr) {
        m_ruleWord = rules->Lookup(
            m_flags, previous != nullptr ? previous->m_flags : CTheMatrix::kNoPreviousLap);
    }
    if (GetFlagKind() == kRed && (passing.GetBits() & CBasePassing::kDeleted) == 0 &&
        (runFlags & CBaseRun::kFlagLapsCountDuringRed) != 0) {
        // Replaces the word from the table rather than adding to it: the lap counts, but is no
        // candidate for best lap and does not run the elapsed time.
        m_ruleWord = kRuleCounts;
    }

    if (start != nullptr) {
        if (HasRule(kRuleElapsed)) {
            // The start row's elapsed time already contains its own correction, so just the
            // difference between the two is added. From a start with 60 s elapsed and a correction
            // of 2 s, a crossing 30 s later with a correction of 5 s gets 60 + 30 + 3 = 93 s.
            const int64_t correction =
                static_cast<int64_t>(m_timeCorrection) - start->m_timeCorrection;
            m_elapsedTime =
                Sum(Sum(start->m_elapsedTime, Difference(m_passingTime, start->m_passingTime)),
                    correction);
        } else if (previous != nullptr) {
            // Time stands still for a row whose rule does not run it.
            m_elapsedTime = previous->m_elapsedTime;
        }
    }

    // The comparison is strict: a crossing at exactly the race time does not finish, the next one
    // does. Without the test for kFinishExtra the crossings after the finish would be turned back
    // into finishes.
    if (finishMethod == CBaseRun::kFinishIndividualOnTime && m_elapsedTime != kNoTime &&
        table != nullptr && m_elapsedTime > table->GetRaceTime() &&
        GetFinishKind() != kFinishExtra) {
        SetFinishKind(kFinished);
    }

    // Has to come before the test on the race distance, which reads the new lap number.
    ComputeLapNumber(previous);

    // In a race over 10 laps the crossing that gets number 10 becomes kFinished. The one after it
    // was made kFinishExtra by finishesOnItsOwn above and is left so.
    if (finishMethod == CBaseRun::kFinishIndividualOnLaps && table != nullptr &&
        m_lapNumber >= table->GetRaceDistance() && GetFinishKind() != kFinishExtra) {
        SetFinishKind(kFinished);
    }
}

// Carries the number on from the previous row and adds one if this row counts; a row that does not
// count repeats the number. Outside the warm-up, three counting crossings get 1, 2, 3 when the
// first passing is a lap, and otherwise 0, 1, 2.
void CLapRow::ComputeLapNumber(const CLapRow* previous) {
    const uint32_t runFlags = RunFlags();
    const bool countsFirstPassing = (runFlags & CBaseRun::kFlagFirstPassingIsLap) != 0 &&
                                    (runFlags & CBaseRun::kFlagFirstLapFromGreen) == 0;
    if (previous == nullptr) {
        m_lapNumber = countsFirstPassing && GetFlagKind() != kWarmUp ? 1 : 0;
    } else {
        m_lapNumber = previous->m_lapNumber;
        // After a warm-up row the crossing merely starts the first lap, unless the first passing
        // is a lap itself.
        if (HasRule(kRuleCounts) && (previous->GetFlagKind() != kWarmUp || countsFirstPassing)) {
            ++m_lapNumber;
            const CResultTableInterface* table = Table();
            // Tested right after the increment, so the crossing that reaches the distance is
            // marked, while a later row that repeats the number is not marked by this step.
            if ((runFlags & CBaseRun::kFlagStartStaggered) != 0 &&
                (runFlags & kRunNoAutomaticFinish) == 0 && table != nullptr &&
                m_lapNumber == table->GetRaceDistance()) {
                SetFinishKind(kFinished);
            }
        }
        // The lap time comes from the plain passing times, without time corrections, and is set
        // for rows that do not count as well.
        if (previous->m_passingTime != kNoTime) {
            m_lapTime = Difference(m_passingTime, previous->m_passingTime);
        }
    }
}

// Worked out when asked rather than kept: a run holds hundreds of thousands of lap rows, and the
// speed follows from the lap time and the track length the row took when it was made.
double CLapRow::GetSpeed() const {
    // Neither value gives a speed: kNoTime is no duration, and 0 would be a division by zero.
    if (m_lapTime == kNoTime || m_lapTime == 0) {
        return 0.0;
    }
    // The result is in units of track length per hour: a length of 5 and a lap of 90 s, which is
    // 0.025 h, give 200.
    return GetTrackLength() / (static_cast<double>(m_lapTime) / kMicrosecondsPerHour);
}

// current is the flag in force and start the row from which elapsed time goes on; either may be
// null. The rule word is set here directly, without the rule table.
void CLapRow::InitFromFlagPassing(const CBasePassing& passing, const CLapRow* current,
                                  const CLapRow* start) {
    m_passingId = static_cast<int32_t>(passing.GetId());
    m_passingTime = passing.GetTimeOfDay();
    m_rtcTime = passing.GetRtcTime();
    m_utcTime = passing.GetUtcTime();
    // One shift moves both kinds to their places, because the finish bits follow the flag bits in
    // the row just as they do in the passing.
    m_flags =
        ((passing.GetCalculatedBits() & kCalculatedFlagBits) << kFlagKindShift) | passing.GetBits();
    // A white or finish flag keeps the colour of the flag in force.
    const uint32_t finish = GetFinishKind();
    if (finish != kFinishNormal && finish != kFinishExtra && current != nullptr) {
        SetFlagKind(current->GetFlagKind());
    }
    // A deleted flag is given no rule word. For the others the word tells whether the clock runs
    // from this flag on: green and both yellows run it, red does if the run says so.
    if ((passing.GetBits() & CBasePassing::kDeleted) == 0) {
        const uint32_t kind = GetFlagKind();
        if (kind == kGreen || kind == kYellow || kind == kNotCountingYellow) {
            m_ruleWord = kRuleElapsed;
        } else if (kind == kRed) {
            m_ruleWord = (RunFlags() & CBaseRun::kFlagClockRunsDuringRed) != 0 ? kRuleElapsed : 0;
        }
    }
    if (start != nullptr) {
        // The start's correction is taken out first. From a start with 60 s elapsed and a
        // correction of 2 s the flag gets 58 s if the start's rule stopped the clock; if it ran
        // and 30 s have passed, it gets 88 s plus the row's own correction. The start's rule
        // decides, since it governed the time up to this flag.
        m_elapsedTime = Sum(start->m_elapsedTime, -static_cast<int64_t>(start->m_timeCorrection));
        if (start->HasRule(kRuleElapsed)) {
            m_elapsedTime = Sum(Sum(m_elapsedTime, Difference(m_passingTime, start->m_passingTime)),
                                m_timeCorrection);
        }
    }
}

// The time is stored as the photocell time, and m_passingTime is left alone, as are transponder,
// driver and rule word. Earlier flags are replaced, not merged.
void CLapRow::InitFromPhotocellPassing(const CBasePassing& passing, uint32_t flags) {
    m_passingId = static_cast<int32_t>(passing.GetId());
    SetPhotocellTime(passing.GetTimeOfDay());
    m_timelineId = passing.GetTimelineId();
    m_noise = passing.GetNoise();
    m_rtcTime = passing.GetRtcTime();
    m_utcTime = passing.GetUtcTime();
    m_flags = flags | passing.GetBits();
}

// Unlike RestoreSecondTransponder this makes the block without looking at the values.
void CLapRow::SetSecondTransponder(const CBasePassing& passing) {
    Rare& rare = MakeRare();
    rare.secondPassingTime = passing.GetTimeOfDay();
    rare.secondTransponder = passing.GetTransponder();
}

// Copies the pointers and not what they point to, so the passings and section results have to live
// until the slots are restored.
std::vector<const void*> CLapRow::SaveSlots() const {
    const size_t count = SlotCount();
    return count > 0 ? std::vector<const void*>(m_slots, m_slots + count)
                     : std::vector<const void*>();
}

void CLapRow::RestoreSlots(const std::vector<const void*>& slots) {
    // The smaller count is used, so a list of another length cannot overrun either side; slots
    // beyond it keep what they hold.
    const size_t count = std::min(slots.size(), SlotCount());
    std::copy(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(count), m_slots);
}

// The record's general names have a fixed use here: value is the timeline, value2 the time
// correction, time3 the second passing time, time4 and time5 the RTC and UTC times. FromRecord
// reads them by the same mapping, so the two have to change together.
void CLapRow::ToRecord(RMLapRow& record) const {
    record.rowId = static_cast<uint32_t>(m_passingId);
    record.competitorId = GetCompetitorId();
    record.transponder = m_transponder;
    record.driver = m_driver;
    record.secondTransponder = GetSecondTransponder();
    record.value = m_timelineId;
    record.flags = m_flags;
    // The record has 16 bits for each lap number, so lap 65537 would go out as 1.
    record.lap = static_cast<uint16_t>(m_lapNumber);
    record.leadLaps = static_cast<uint16_t>(m_leaderLaps);
    record.lapTime = m_lapTime;
    record.passingTime = m_passingTime;
    record.time3 = GetSecondPassingTime();
    record.elapsedTime = m_elapsedTime;
    record.photocellTime = GetPhotocellTime();
    record.time4 = m_rtcTime;
    record.time5 = m_utcTime;
    record.value2 = m_timeCorrection;
    record.hits = m_hits;
    record.strength = m_strength;
    record.noise = m_noise;
}

// The row id and competitor in the record are not taken over: the row keeps its own id and links.
// The rule word and slots are left as they are, too.
void CLapRow::FromRecord(const RMLapRow& record) {
    m_transponder = record.transponder;
    m_driver = record.driver;
    RestoreSecondTransponder(record.secondTransponder, record.time3);
    m_timelineId = record.value;
    m_flags = record.flags;
    m_lapNumber = record.lap;
    m_leaderLaps = record.leadLaps;
    m_lapTime = record.lapTime;
    m_passingTime = record.passingTime;
    m_elapsedTime = record.elapsedTime;
    SetPhotocellTime(record.photocellTime);
    m_rtcTime = record.time4;
    m_utcTime = record.time5;
    m_timeCorrection = record.value2;
    m_hits = record.hits;
    m_strength = record.strength;
    m_noise = record.noise;
}

void CLapRow::Pack(CVxBuffer& buffer) const {
    RMLapRow record;
    ToRecord(record);
    RecordBytes writer;
    // The row id goes first, written apart from the fields that the record visits.
    writer(record.rowId);
    record.Fields(writer, LapRowForm::kToClient);
    buffer.PutBytes(writer.bytes, writer.size);
}

// Reads the form meant for the server, whereas Pack writes the one for clients, so the two are not
// a pair. The row is changed only after the whole record was read, so input that is too short
// leaves it untouched.
bool CLapRow::Unpack(CVxBuffer& buffer) {
    RMLapRow record;
    CPayloadReader reader(buffer);
    record.Fields(reader, LapRowForm::kToServer);
    if (buffer.Failed()) {
        return false;
    }
    FromRecord(record);
    return true;
}

// The packing methods skip null entries, so a count sent ahead of the rows has to leave them out
// as well.
uint32_t CLapRow::CountRows(std::span<const CLapRow* const> rows) {
    uint32_t count = 0;
    for (const CLapRow* row : rows) {
        count += row != nullptr ? 1 : 0;
    }
    return count;
}

// Packs up to head.count rows from next on and leaves next behind the last entry it looked at,
// where the following piece goes on. With the rows A, null, B, C and a count of 2, A and B are
// packed and next moves from 0 to 3. The head is written first, so its count must not exceed the
// rows that are left.
void CLapRow::PackPiece(CVxBuffer& buffer, const RMLapRowPiece& head,
                        std::span<const CLapRow* const> rows, size_t& next) {
    // Multiplied in 64 bits, so that the size cannot wrap before it is held against the 32-bit
    // limit.
    const uint64_t size = uint64_t{head.count} * kPackedSize + RMLapRowPiece::kHeadSize;
    if (size > std::numeric_limits<uint32_t>::max() ||
        !buffer.EnsureCapacity(static_cast<uint32_t>(size))) {
        CPayloadReader::FailRead(buffer);
        return;
    }
    head.WriteTo(buffer);
    for (uint32_t packed = 0; packed < head.count && next < rows.size(); ++next) {
        if (rows[next] != nullptr) {
            rows[next]->Pack(buffer);
            ++packed;
        }
    }
}

// The number of rows stands before them, hence the separate counting pass. Both passes skip the
// same null entries, so the number matches what follows.
void CLapRow::PackList(CVxBuffer& buffer, uint32_t runId, std::span<const CLapRow* const> rows) {
    const uint32_t count = CountRows(rows);
    const uint64_t size = uint64_t{count} * kPackedSize + kListOverhead;
    if (size > std::numeric_limits<uint32_t>::max() ||
        !buffer.EnsureSpace(static_cast<uint32_t>(size))) {
        // Far beyond any run; the buffer refuses the writes and says so.
        CPayloadReader::FailRead(buffer);
        return;
    }
    buffer.PutUInt32(runId);
    buffer.PutUInt32(count);
    for (const CLapRow* row : rows) {
        if (row != nullptr) {
            row->Pack(buffer);
        }
    }
}

// A timeline is stored at its order on the track. The row's slot count is fixed once it is made,
// so an order beyond it is ignored. A null passing empties the slot.
void CLapRow::SetTimelinePassing(const CBaseTimeline& timeline, const CBasePassing* passing) {
    const size_t order = timeline.GetOrder();
    if (order < GetTimelineCount()) {
        m_slots[order] = passing;
    }
}

// The slots carry no type; the position tells it. Below the timeline count lies a passing, from
// there on a section result.
const CBasePassing* CLapRow::GetTimelinePassing(size_t order) const {
    return order < GetTimelineCount() ? static_cast<const CBasePassing*>(m_slots[order]) : nullptr;
}

int64_t CLapRow::GetTimelineTime(size_t order) const {
    const CBasePassing* passing = GetTimelinePassing(order);
    return passing != nullptr ? passing->GetTimeOfDay() : kNoTime;
}

// Sections follow the timelines: with 5 timelines, section 2 lies in slot 7. An index beyond the
// section count is ignored.
void CLapRow::SetSectionResult(size_t index, CSectionResult* result) {
    if (index < GetSectionCount()) {
        m_slots[GetTimelineCount() + index] = result;
    }
}

// Null stands both for an index out of range and for a section without a result.
CSectionResult* CLapRow::GetSectionResult(size_t index) const {
    if (index >= GetSectionCount()) {
        return nullptr;
    }
    // Stored through a pointer to const; the result row owns the result and may change it.
    return const_cast<CSectionResult*>(
        static_cast<const CSectionResult*>(m_slots[GetTimelineCount() + index]));
}
