#include "server/data/DMRunPassings.h"

#include "core/foundation/VxBuffer.h"
#include "server/data/DMPassingList.h"
#include "server/data/PassingPlacement.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Passings of a piece are read in one go: up to this many held passings, whose ids lie within
// this span (a run's ranges may leave gaps of other runs' passings between them).
constexpr size_t kPiecePassings = 4096;
constexpr uint32_t kPieceSpan = 4 * kPiecePassings;

// Two passings are the same when their bytes are: a passing has no padding to differ in.
static_assert(std::has_unique_object_representations_v<CBasePassing>);

bool SamePassing(const CBasePassing& a, const CBasePassing& b) {
    return std::memcmp(&a, &b, sizeof(CBasePassing)) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

CDMRunPassings::Reader::Reader(const CDMRunPassings& passings, CDMPassingList* file)
    : m_passings(passings), m_file(file) {}

CDMPassing CDMRunPassings::Reader::At(size_t position) {
    if (position < m_from || position >= m_to) {
        ReadPiece(position);
    }
    const Held& held = m_passings.m_held[position];
    if (held.whole != 0) {
        return m_passings.Whole(held, nullptr);
    }
    const uint32_t first = m_passings.m_held[m_from].id;
    const size_t at = held.id - first;
    const CDMPassing* record =
        at < m_records.size() && m_records[at].GetId() == held.id ? &m_records[at] : nullptr;
    if (record == nullptr) {
        m_complete = false;
    }
    return m_passings.Whole(held, record);
}

void CDMRunPassings::Reader::ReadPiece(size_t position) {
    const size_t count = m_passings.GetCount();
    const uint32_t first = m_passings.m_held[position].id;
    size_t to = position;
    bool needed = false;
    while (to < count && to - position < kPiecePassings &&
           m_passings.m_held[to].id - first < kPieceSpan) {
        needed = needed || m_passings.m_held[to].whole == 0;
        ++to;
    }
    m_from = position;
    m_to = to;
    m_records.clear();
    if (needed && m_file != nullptr && first < m_file->GetCount()) {
        // A short read leaves the records it could read; the passings past them (or past the
        // file's end) are told apart by their ids.
        const uint32_t last = std::min(m_passings.m_held[to - 1].id, m_file->GetCount() - 1);
        m_file->ReadPassingRange(first, last, m_records);
    }
}

// ---------------------------------------------------------------------------------------------
// Passings

void CDMRunPassings::Clear() {
    m_held.Clear();
    m_whole.Clear();
}

CDMRunPassings::Held CDMRunPassings::Take(const CDMPassing& passing) {
    Held held;
    held.timeOfDay = passing.GetTimeOfDay();
    held.id = passing.GetId();
    CPassingPlacement::TakePlaced(held, passing);
    return held;
}

void CDMRunPassings::Apply(const Held& held, CDMPassing& passing) {
    passing.SetTimeOfDay(held.timeOfDay);
    CPassingPlacement::ApplyPlaced(held, passing);
}

bool CDMRunPassings::FileGivesBack(const CDMPassing& passing) {
    // The file holds the passing's record as it was stored; since then only the run's values
    // may have changed, which the run keeps.
    CVxBuffer record(CDMPassing::kRecordSize);
    passing.Write(record);
    record.Rewind();
    CDMPassing back(0);
    if (!back.Read(record)) {
        return false;
    }
    Apply(Take(passing), back);
    return SamePassing(back, passing);
}

CDMPassing CDMRunPassings::Whole(const Held& held, const CDMPassing* record) const {
    if (held.whole != 0) {
        return *m_whole.Find(held.id);
    }
    CDMPassing passing = record != nullptr ? *record : CDMPassing(held.id);
    Apply(held, passing);
    return passing;
}

namespace {

// Keeps the passing in the store, in place of the one of its id.
void Put(CPassingStore<CDMPassing>& store, const CDMPassing& passing) {
    if (CDMPassing* known = store.Find(passing.GetId()); known != nullptr) {
        *known = passing;
    } else {
        store.Add(passing);
    }
}

}  // namespace

size_t CDMRunPassings::LowerBound(uint32_t id) const {
    const Held* at =
        std::lower_bound(m_held.begin(), m_held.end(), id,
                         [](const Held& held, uint32_t wanted) { return held.id < wanted; });
    return static_cast<size_t>(at - m_held.begin());
}

const CDMRunPassings::Held* CDMRunPassings::FindHeld(uint32_t id) const {
    const size_t at = LowerBound(id);
    return at < m_held.GetCount() && m_held[at].id == id ? &m_held[at] : nullptr;
}

void CDMRunPassings::PutHeld(const Held& held) {
    const size_t count = m_held.GetCount();
    if (count == 0 || m_held[count - 1].id < held.id) {
        m_held.Add(held);
        return;
    }
    const size_t at = LowerBound(held.id);
    if (m_held[at].id == held.id) {
        m_held[at] = held;
    } else {
        m_held.Insert(at, held);
    }
}

void CDMRunPassings::Fit() {
    // Room for live passings of an hour or so after a long run's load.
    m_held.Fit(std::max<size_t>(1024, m_held.GetCount() / 8));
}

void CDMRunPassings::Keep(const CDMPassing& passing, bool asRead) {
    Held held = Take(passing);
    if (!asRead && !FileGivesBack(passing)) {
        held.whole = 1;
        Put(m_whole, passing);
    }
    PutHeld(held);
}

std::optional<CDMPassing> CDMRunPassings::Find(uint32_t id, CDMPassingList* file) const {
    const Held* held = FindHeld(id);
    if (held == nullptr) {
        return std::nullopt;
    }
    if (held->whole != 0) {
        return Whole(*held, nullptr);
    }
    CDMPassing record(id);
    const bool read = file != nullptr && file->ReadPassing(id, record);
    return Whole(*held, read ? &record : nullptr);
}

std::vector<size_t> CDMRunPassings::Update(const std::function<bool(CDMPassing&)>& change) {
    std::vector<size_t> changed;
    for (size_t i = 0; i < m_held.GetCount(); ++i) {
        Held& held = m_held[i];
        if (held.whole != 0) {
            CDMPassing& passing = *m_whole.Find(held.id);
            if (change(passing)) {
                held = Take(passing);
                held.whole = 1;
                changed.push_back(i);
            }
            continue;
        }
        CDMPassing passing(held.id);
        Apply(held, passing);
        if (change(passing)) {
            held = Take(passing);
            changed.push_back(i);
        }
    }
    return changed;
}
