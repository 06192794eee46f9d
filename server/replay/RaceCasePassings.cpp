/*
 * Packs passings into fixed-size records and unpacks them again on access. push_back decides
 * whether the packed form can hold a passing; if not, the full record goes to m_whole and the
 * packed one carries its index there in the timeline field, under the kWhole mark. operator[] and
 * Arrival therefore test that mark before they use the other fields. The indices stay valid
 * because m_whole is only appended to or cleared together with m_packed.
 */
#include "server/replay/RaceCasePassings.h"

#include <limits>

RaceCasePassing CRaceCasePassings::operator[](size_t at) const {
    const Packed& packed = m_packed[at];
    if ((packed.marks & kWhole) != 0) {
        return m_whole[packed.timeline];
    }
    // Competitor, driver and calculated bits stay absent here: push_back sends a passing that
    // gives one of them to m_whole.
    RaceCasePassing passing;
    passing.id = packed.id;
    passing.kind = packed.kind;
    passing.time = TimeOf(packed);
    passing.arrival = passing.time + packed.arrivalAfterTime;
    if ((packed.marks & kHasTimeline) != 0) {
        passing.timeline = packed.timeline;
    }
    if ((packed.marks & kHasTransponder) != 0) {
        passing.transponder = packed.transponder;
    }
    passing.deleted = (packed.marks & kDeleted) != 0;
    passing.invalid = (packed.marks & kInvalid) != 0;
    passing.accepted = (packed.marks & kAccepted) != 0;
    passing.timeCorrection = packed.timeCorrection;
    passing.hits = packed.hits;
    passing.strength = packed.strength;
    passing.noise = packed.noise;
    passing.flag = packed.flagAndFinish & 0x0F;
    passing.finish = packed.flagAndFinish >> 4;
    return passing;
}

int64_t CRaceCasePassings::Arrival(size_t at) const {
    const Packed& packed = m_packed[at];
    if ((packed.marks & kWhole) != 0) {
        return m_whole[packed.timeline].arrival;
    }
    return TimeOf(packed) + packed.arrivalAfterTime;
}

void CRaceCasePassings::push_back(const RaceCasePassing& passing) {
    Packed packed;
    // Set before the choice below, since Id reads it from the packed record for passings kept
    // whole as well.
    packed.id = passing.id;
    // The cast to unsigned makes the split well defined for a negative time too; TimeOf joins the
    // halves to the same value.
    packed.timeLow = static_cast<uint32_t>(static_cast<uint64_t>(passing.time));
    packed.timeHigh = static_cast<uint32_t>(static_cast<uint64_t>(passing.time) >> 32);
    // The difference in 64 bits without overflow: both are times of day in a read case, but a
    // case built in code may hold anything.
    const uint64_t after =
        static_cast<uint64_t>(passing.arrival) - static_cast<uint64_t>(passing.time);
    const auto afterTime = static_cast<int64_t>(after);
    // 32 bits of microseconds reach about 2147 seconds, or 35.8 minutes, to either side of the
    // time.
    const bool arrivalFits = afterTime >= std::numeric_limits<int32_t>::min() &&
                             afterTime <= std::numeric_limits<int32_t>::max();
    if (passing.competitor || passing.driver || passing.calculatedBits || !arrivalFits ||
        passing.flag > 0x0F || passing.finish > 0x0F) {
        packed.marks = kWhole;
        packed.timeline = static_cast<uint32_t>(m_whole.size());
        m_whole.push_back(passing);
        m_packed.push_back(packed);
        return;
    }
    packed.arrivalAfterTime = static_cast<int32_t>(afterTime);
    packed.kind = passing.kind;
    if (passing.timeline) {
        packed.marks |= kHasTimeline;
        packed.timeline = *passing.timeline;
    }
    if (passing.transponder) {
        packed.marks |= kHasTransponder;
        packed.transponder = *passing.transponder;
    }
    packed.marks |= (passing.deleted ? kDeleted : 0) | (passing.invalid ? kInvalid : 0) |
                    (passing.accepted ? kAccepted : 0);
    packed.timeCorrection = passing.timeCorrection;
    packed.hits = passing.hits;
    packed.strength = passing.strength;
    packed.noise = passing.noise;
    // Flag 4 with finish 2 gives 0x24; larger values than 0x0F have gone to m_whole above.
    packed.flagAndFinish = static_cast<uint8_t>(passing.flag | passing.finish << 4);
    m_packed.push_back(packed);
}

void CRaceCasePassings::clear() {
    m_packed.clear();
    m_whole.clear();
}

std::vector<RaceCasePassing> CRaceCasePassings::ToVector() const {
    std::vector<RaceCasePassing> passings;
    passings.reserve(size());
    for (size_t i = 0; i < size(); ++i) {
        passings.push_back((*this)[i]);
    }
    return passings;
}

void CRaceCasePassings::Assign(const std::vector<RaceCasePassing>& passings) {
    clear();
    m_packed.reserve(passings.size());
    for (const RaceCasePassing& passing : passings) {
        push_back(passing);
    }
}
