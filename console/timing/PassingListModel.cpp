/*
 * Turns a run's lap view into the rows, texts, pictures and styles of a passing list and keeps
 * that list in step with the view. In plain time order it reads the view's sorted rows directly;
 * with a filter or a sort of its own it works from m_order, whose row ids are looked up in the
 * view again. Filter, sort and view notifications bring m_order up to date first and then return a
 * Change telling the caller how far its indexes still hold. The view's events therefore have to
 * arrive here before indexes are used again. Cells are worked out on each call and not stored.
 */
#include "console/timing/PassingListModel.h"

#include "console/controls/FlagColors.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Run.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace {

constexpr int64_t kNoTime = RMLapRow::kNoTime;
constexpr uint32_t kTextStyle = 0x10000000;
constexpr uint32_t kColourRed = 4;
constexpr uint32_t kColourYellowNotCounted = 3;
constexpr uint32_t kColourYellow = 2;
constexpr uint32_t kColourGreen = 1;
constexpr uint32_t kKindStop = 3;
// The decimals settings: passing times, then lap and elapsed times.
constexpr size_t kPassingDecimals = 0;
constexpr size_t kLapDecimals = 1;

uint32_t ColourOf(const CRMLapViewRow& row) {
    return FlagColorOf(row.GetFlags());
}

uint32_t KindOf(const CRMLapViewRow& row) {
    return FlagKindOf(row.GetFlags());
}

// A decoder passing of a competitor's transponder.
bool IsCompetitorPassing(const CRMLapViewRow& row) {
    return row.GetKind() == CRMLapViewRow::kKindTransponder;
}

// An absent time becomes an empty text instead of a formatted sentinel. The full form is used for
// clock times (passing, photocell, backup), the other for lap and elapsed times.
std::string Time(int64_t time, bool full, size_t decimalsIndex) {
    if (time == kNoTime) {
        return {};
    }
    char buffer[40];
    // The setting is clamped so that a value outside 0 to 4 cannot reach the formatter or turn
    // into a huge unsigned count.
    const int decimals = std::clamp(GetDefaultTimeDecimals(decimalsIndex), 0, 4);
    FormatTimeSpan(buffer, sizeof buffer, time, full ? 0 : 1, static_cast<unsigned>(decimals),
                   false);
    return buffer;
}

std::string Number(uint64_t value) {
    return std::to_string(value);
}

// Flag bits 26-28 as a level: 1, 2 and 4 give 1, 2 and 3.
int WarningLevel(uint32_t flags) {
    // The three bits are matched as whole values, so a mix of them gives no level: 0x08000000
    // shifts down to 2 and gives level 2, while 0x0C000000 shifts down to 3 and gives 0.
    switch ((flags >> 26) & 0x7) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        default:
            return 0;
    }
}

// The numeric value of a number text's leading digits.
int64_t LeadingNumber(const std::string& text) {
    // Leading spaces are skipped and reading stops at the first other character: "12A" gives 12
    // and " 7" gives 7. A text without leading digits, such as "A12" or an empty one, gives the
    // largest value and so sorts behind the numbers when ascending.
    int64_t value = 0;
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    bool any = false;
    // The bound is tested before each step: a value below 2^56 times ten plus nine still fits in
    // 64 bits, so a very long number stops growing instead of overflowing.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value < (int64_t{1} << 56);
         ++at) {
        value = value * 10 + (text[at] - '0');
        any = true;
    }
    return any ? value : std::numeric_limits<int64_t>::max();
}

// The sort key of a row in a column of the list.
struct Key {
    // The value is compared first and the text breaks ties. A column fills in what it needs; the
    // part left at its default is equal in both keys and has no effect.
    int64_t value = 0;
    std::string text;
};

// The passing time has no case of its own: it is the default, which also takes in the row number
// and unknown column ids.
Key KeyOf(const CRMLapViewRow& row, int column) {
    const RMLapRow& f = row.GetFields();
    Key key;
    switch (column) {
        case PassingListModel::kNumber: {
            const CBaseCompetitor* competitor = row.GetCompetitor();
            // The text stays in the key so that numbers with the same leading digits still have an
            // order: "12" and "12A" both have the value 12, and the text puts "12" first.
            key.text = competitor != nullptr ? competitor->GetNumber() : std::string();
            key.value = LeadingNumber(key.text);
            break;
        }
        case PassingListModel::kName:
            key.text = row.GetName();
            break;
        case PassingListModel::kClass:
            key.text = row.GetCompetitor() != nullptr ? row.GetCompetitor()->GetClass() : "";
            break;
        case PassingListModel::kLaps:
            key.value = f.lap;
            break;
        case PassingListModel::kLead:
            key.value = f.leadLaps;
            break;
        case PassingListModel::kLapTime:
            key.value = f.lapTime;
            break;
        // The lap time is negated so that a greater key means a faster lap: 60 s gives -60,000,000
        // and 90 s gives -90,000,000. Rows with a lap time of zero or below take the smallest key,
        // so they come first ascending and last descending.
        case PassingListModel::kSpeed:
            // The faster, the shorter the lap.
            key.value = f.lapTime <= 0 ? std::numeric_limits<int64_t>::min() : -f.lapTime;
            break;
        case PassingListModel::kElapsed:
            key.value = f.elapsedTime;
            break;
        case PassingListModel::kHits:
            key.value = f.hits;
            break;
        case PassingListModel::kStrength:
            key.value = f.strength;
            break;
        case PassingListModel::kNoise:
            key.value = f.noise;
            break;
        case PassingListModel::kPhotocellTime:
            key.value = f.photocellTime;
            break;
        case PassingListModel::kTransponder:
            // Sorted by the raw number, not by the translated or formatted text the cell shows.
            // Rows whose transponder cell is empty are still placed by their number.
            key.value = row.GetTransponderNumber();
            break;
        case PassingListModel::kBackupTransponder:
            key.value = row.GetSecondTransponderNumber();
            break;
        case PassingListModel::kBackupPassingTime:
            key.value = f.time3;
            break;
        case PassingListModel::kDeleted:
            // The key is 0 or 1, so the sort makes two groups, each in time order through the
            // tie-break.
            key.value = f.flags & PassingListModel::kDeletedBit;
            break;
        default:
            key.value = f.passingTime;
            break;
    }
    return key;
}

// -1, 0 or 1 for keys of the same column.
int Compare(const Key& a, const Key& b) {
    if (a.value != b.value) {
        return a.value < b.value ? -1 : 1;
    }
    const int text = a.text.compare(b.text);
    return text < 0 ? -1 : (text > 0 ? 1 : 0);
}

// The lap view's own order: passing time, then row id.
bool TimeBefore(const CRMLapViewRow& a, const CRMLapViewRow& b) {
    if (a.GetPassingTime() != b.GetPassingTime()) {
        return a.GetPassingTime() < b.GetPassingTime();
    }
    return a.GetId() < b.GetId();
}

}  // namespace

const std::array<PassingListModel::ColumnDef, 18>& PassingListModel::Columns() {
    // The position in this table is not the column id: kBackupPassingTime has id 15 but stands at
    // index 9. Cell and sort methods take the id.
    static const std::array<ColumnDef, 18> kColumns = {{
        {kRowNumber, "#", 50, false},
        {kNumber, "lgHeader_No", 35, true},
        {kName, "lgHeader_Name", 100, false},
        {kLaps, "lgHeader_Laps", 40, true},
        {kLead, "lgHeader_Lead", 40, true},
        {kLapTime, "lgHeader_Laptime", 70, true},
        {kSpeed, "lgHeader_Spd", 50, true},
        {kElapsed, "lgHeader_ElapsedTm", 80, true},
        {kPassingTime, "lgHeader_Passing_Time", 80, true},
        {kBackupPassingTime, "lgHeader_Backup_PassingTime", 80, true},
        {kHits, "lgHeader_Hits", 50, true},
        {kStrength, "lgHeader_Strength", 50, true},
        {kNoise, "lgHeader_Noise", 50, true},
        {kPhotocellTime, "lgHeader_PhTime", 70, true},
        {kTransponder, "lgHeader_Car_Transponders", 70, true},
        {kBackupTransponder, "lgHeader_Backup_Car_Transponders", 70, true},
        {kClass, "lgHeader_Class", 70, false},
        {kDeleted, "lgHeader_Deleted", 70, false},
    }};
    return kColumns;
}

PassingListModel::PassingListModel() = default;

// The filter and the sort stay in force across a change of run and are applied to the new view at
// once. Track length and lookups are not touched and have to be set separately. No Change is
// returned, so the caller has to refresh the list itself.
void PassingListModel::SetRun(CRun* run, CRMLapView* view) {
    m_run = run;
    m_view = view;
    Rebuild();
}

size_t PassingListModel::GetRowCount() const {
    if (m_view == nullptr) {
        return 0;
    }
    return UsesOrder() ? m_order.size() : m_view->GetSortedRows().size();
}

const CRMLapViewRow* PassingListModel::GetRowAt(size_t index) const {
    if (m_view == nullptr || index >= GetRowCount()) {
        return nullptr;
    }
    // An id in m_order that the view no longer holds may find no row, so callers have to expect
    // null even for an index below the row count.
    return UsesOrder() ? m_view->FindRow(m_order[index]) : m_view->GetSortedRows()[index];
}

uint32_t PassingListModel::GetRowIdAt(size_t index) const {
    if (m_view == nullptr || index >= GetRowCount()) {
        return kNoRow;
    }
    // With an order of its own the id comes straight from m_order, without a lookup in the view.
    return UsesOrder() ? m_order[index] : m_view->GetSortedRows()[index]->GetId();
}

std::vector<int> PassingListModel::IndexesOf(const std::vector<uint32_t>& rowIds) const {
    std::vector<int> indexes;
    if (rowIds.empty()) {
        return indexes;
    }
    // The copy is sorted for the binary search. For ids 7 and 3 in a list of rows 3, 5, 7, 9 the
    // walk collects 0 and 2 and stops there, since both are found. A repeated id matches just one
    // row, so it costs the early stop but does not change the result.
    std::vector<uint32_t> ids = rowIds;
    std::sort(ids.begin(), ids.end());
    const size_t count = GetRowCount();
    for (size_t index = 0; index < count && indexes.size() < ids.size(); ++index) {
        if (std::binary_search(ids.begin(), ids.end(), GetRowIdAt(index))) {
            indexes.push_back(static_cast<int>(index));
        }
    }
    return indexes;
}

bool PassingListModel::Passes(const CRMLapViewRow& row) const {
    // An empty filter means no filter, so setting an empty competitor list has the same effect as
    // clearing it.
    if (m_filter.empty() || row.IsFlag()) {
        return true;
    }
    // Negative ids are turned away before the cast: -1 would become 4294967295 and could match a
    // filter entry of that value.
    return row.GetCompetitorId() >= 0 &&
           std::binary_search(m_filter.begin(), m_filter.end(),
                              static_cast<uint32_t>(row.GetCompetitorId()));
}

PassingListModel::Change PassingListModel::SetCompetitorFilter(
    const std::vector<uint32_t>& competitorIds) {
    m_filter = competitorIds;
    // Passes searches the filter by halves, so it has to be sorted before Rebuild runs; duplicates
    // are dropped on the way.
    std::sort(m_filter.begin(), m_filter.end());
    m_filter.erase(std::unique(m_filter.begin(), m_filter.end()), m_filter.end());
    Rebuild();
    return Change::kMoved;
}

PassingListModel::Change PassingListModel::ClearCompetitorFilter() {
    m_filter.clear();
    Rebuild();
    return Change::kMoved;
}

PassingListModel::Change PassingListModel::SortBy(int column, bool ascending) {
    // Column and direction have to be set before Rebuild, which reads them. Passing time
    // descending counts as an own order, as does the row number descending, which is sorted as
    // passing time.
    m_sortColumn = column;
    m_ascending = ascending;
    // The time order ascending is the lap view's: no list is needed for it.
    m_ownOrder = !((column == kPassingTime || column == kRowNumber) && ascending);
    Rebuild();
    return Change::kMoved;
}

// Has to give the same order as the sort in Rebuild: OnRowsAdded finds insert places and
// IsOrderSorted checks neighbours with it, and both assume m_order was built by the same rule.
bool PassingListModel::Before(const CRMLapViewRow& a, const CRMLapViewRow& b) const {
    if (!m_ownOrder) {
        return TimeBefore(a, b);
    }
    const int column = m_sortColumn == kRowNumber ? kPassingTime : m_sortColumn;
    const int order = Compare(KeyOf(a, column), KeyOf(b, column));
    if (order != 0) {
        return m_ascending ? order < 0 : order > 0;
    }
    // The tie-break turns round with the direction, so a descending list is the exact mirror of
    // the ascending one.
    return m_ascending ? TimeBefore(a, b) : TimeBefore(b, a);
}

void PassingListModel::Rebuild() {
    m_order.clear();
    if (m_view == nullptr || !UsesOrder()) {
        // Without a filter and an order of its own the list is the view's: nothing is kept.
        m_order.shrink_to_fit();
        return;
    }
    const CRMLapView::SortedRows& rows = m_view->GetSortedRows();
    // With just a filter the view's order is kept by walking its rows in turn; no sort is needed.
    if (!m_ownOrder) {
        // How many rows will pass a filter is not known beforehand, so a small start size is
        // reserved instead of the whole view's.
        m_order.reserve(m_filter.empty() ? rows.size() : 64);
        for (const CRMLapViewRow* row : rows) {
            if (Passes(*row)) {
                m_order.push_back(row->GetId());
            }
        }
        return;
    }
    // Keys are made once per row, not once per comparison.
    struct Keyed {
        Key key;
        // The row pointers are used within this call alone; what stays in m_order afterwards are
        // ids, which do not dangle when the view frees a row.
        const CRMLapViewRow* row;
    };
    const int column = m_sortColumn == kRowNumber ? kPassingTime : m_sortColumn;
    std::vector<Keyed> keyed;
    keyed.reserve(m_filter.empty() ? rows.size() : 64);
    for (const CRMLapViewRow* row : rows) {
        if (Passes(*row)) {
            keyed.push_back({KeyOf(*row, column), row});
        }
    }
    const bool ascending = m_ascending;
    // The same rule as Before, but on the prepared keys. The row id as last tie-break keeps the
    // result the same from one rebuild to the next, although std::sort is not stable.
    std::sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
        const int order = Compare(a.key, b.key);
        if (order != 0) {
            return ascending ? order < 0 : order > 0;
        }
        return ascending ? TimeBefore(*a.row, *b.row) : TimeBefore(*b.row, *a.row);
    });
    m_order.reserve(keyed.size());
    for (const Keyed& entry : keyed) {
        m_order.push_back(entry.row->GetId());
    }
}

// Walks the list once and compares each row with the one above it. An id without a row counts as
// unsorted, which makes the caller rebuild. The caller has to make sure there is a view.
bool PassingListModel::IsOrderSorted() const {
    const CRMLapViewRow* previous = nullptr;
    for (uint32_t id : m_order) {
        const CRMLapViewRow* row = m_view->FindRow(id);
        if (row == nullptr) {
            return false;
        }
        if (previous != nullptr && Before(*row, *previous)) {
            return false;
        }
        previous = row;
    }
    return true;
}

PassingListModel::Change PassingListModel::OnRowsRefreshed() {
    Rebuild();
    return Change::kMoved;
}

PassingListModel::Change PassingListModel::OnRowsAdded(const std::vector<CRMLapViewRow*>& rows) {
    if (m_view == nullptr || rows.empty()) {
        return Change::kNothing;
    }
    if (!UsesOrder()) {
        // The view put the rows in their places: at its end, or anywhere for a late passing.
        const CRMLapView::SortedRows& sorted = m_view->GetSortedRows();
        // Also keeps the subtraction below from wrapping round when the view holds fewer rows than
        // were reported.
        if (sorted.size() < rows.size()) {
            return Change::kMoved;
        }
        // The added rows may be reported in another order than they stand in, so the tail is
        // checked against a set. With 10 rows after adding 2, indexes 8 and 9 must both hold added
        // rows; a late passing at index 5 leaves an old row in the tail and gives kMoved.
        const std::unordered_set<const CRMLapViewRow*> added(rows.begin(), rows.end());
        for (size_t index = sorted.size() - rows.size(); index < sorted.size(); ++index) {
            if (added.count(sorted[index]) == 0) {
                return Change::kMoved;
            }
        }
        return Change::kAppended;
    }
    // Without an own order Before means time order ascending. When the view itself is sorted
    // otherwise, places found with Before would not match the view's sequence that Rebuild copied.
    if (!m_ownOrder && (m_view->GetSortColumn() != CRMLapView::kSortPassingTime ||
                        m_view->GetSortDirection() == 0)) {
        // The view is in an order this list cannot follow row by row.
        Rebuild();
        return Change::kMoved;
    }
    bool appended = true;
    bool any = false;
    for (const CRMLapViewRow* row : rows) {
        if (!Passes(*row)) {
            continue;
        }
        any = true;
        // Read again for each row, because a row added just before may be the new last one.
        const CRMLapViewRow* last = m_order.empty() ? nullptr : m_view->FindRow(m_order.back());
        if (last == nullptr || !Before(*row, *last)) {
            if (last == nullptr && !m_order.empty()) {
                // An id the view no longer holds: the list is rebuilt from the view.
                Rebuild();
                return Change::kMoved;
            }
            m_order.push_back(row->GetId());
            continue;
        }
        appended = false;
        // Finds the first listed row that comes after the new one. With passing times 10, 20 and
        // 30 in the list, a row of time 25 goes in at index 2, before 30. An id without a row
        // counts as not after it, so the search moves on to the right.
        const auto place = std::upper_bound(m_order.begin(), m_order.end(), row,
                                            [this](const CRMLapViewRow* added, uint32_t id) {
                                                const CRMLapViewRow* held = m_view->FindRow(id);
                                                return held != nullptr && Before(*added, *held);
                                            });
        m_order.insert(place, row->GetId());
    }
    // All the new rows were held back by the filter: the list is unchanged and needs no redraw.
    if (!any) {
        return Change::kNothing;
    }
    // One row put in between is enough to shift indexes, so kAppended needs every listed row to
    // have gone to the end.
    return appended ? Change::kAppended : Change::kMoved;
}

PassingListModel::Change PassingListModel::OnRowsChanged(const std::vector<CRMLapViewRow*>& rows) {
    if (m_view == nullptr || rows.empty()) {
        return Change::kNothing;
    }
    if (!UsesOrder()) {
        // A changed passing time moved rows in the view's own order.
        return Change::kMoved;
    }
    if (!m_filter.empty()) {
        // A changed row may have come to or gone from a filtered competitor.
        Rebuild();
        return Change::kMoved;
    }
    // Without a filter the set of rows is unchanged, so just their order is in question. If the
    // changed fields left it intact, the indexes hold and new cell contents are enough.
    if (IsOrderSorted()) {
        return Change::kRepaint;
    }
    Rebuild();
    return Change::kMoved;
}

PassingListModel::Change PassingListModel::OnRowsRemoved(const std::vector<CRMLapViewRow*>& rows) {
    if (m_view == nullptr || rows.empty()) {
        return Change::kNothing;
    }
    if (!UsesOrder()) {
        return Change::kMoved;
    }
    // The ids are taken now, while the rows still live. Erasing keeps the remaining ids in their
    // order, so neither a sort nor a rebuild is needed.
    std::vector<uint32_t> removed;
    removed.reserve(rows.size());
    for (const CRMLapViewRow* row : rows) {
        removed.push_back(row->GetId());
    }
    std::sort(removed.begin(), removed.end());
    const size_t before = m_order.size();
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [&removed](uint32_t id) {
                                     return std::binary_search(removed.begin(), removed.end(), id);
                                 }),
                  m_order.end());
    // When the filter had hidden all the removed rows, m_order keeps its size and the list does
    // not change.
    return m_order.size() != before ? Change::kMoved : Change::kNothing;
}

PassingListModel::Change PassingListModel::OnViewCleared() {
    // The view is still there, just empty: pointer, filter and sort stay, so rows added later are
    // placed by the same rules.
    m_order.clear();
    return Change::kMoved;
}

PassingListModel::Change PassingListModel::OnLapViewGone() {
    // The pointer is dropped so that later calls find no view and report an empty list. Filter and
    // sort remain for the next SetRun.
    m_view = nullptr;
    m_order.clear();
    m_order.shrink_to_fit();
    return Change::kMoved;
}

// Cells.

std::string PassingListModel::CellText(size_t index, int column) const {
    const CRMLapViewRow* row = GetRowAt(index);
    return row != nullptr ? CellText(*row, index, column) : std::string();
}

int PassingListModel::CellImage(size_t index, int column) const {
    const CRMLapViewRow* row = GetRowAt(index);
    // -1 means the cell has no picture at all, which is different from kImageNone, the first
    // picture of the strip.
    return row != nullptr ? CellImage(*row, column) : -1;
}

PassingListModel::CellStyle PassingListModel::CellStyleOf(size_t index, int column) const {
    const CRMLapViewRow* row = GetRowAt(index);
    return row != nullptr ? CellStyleOf(*row, column) : CellStyle{0x201, kTextStyle + 0x201};
}

std::string PassingListModel::CellText(const CRMLapViewRow& row, size_t index, int column) const {
    const RMLapRow& f = row.GetFields();
    // The number is the place in the list counted from 1, not a property of the row, so it changes
    // with filter and sort.
    if (column == kRowNumber) {
        return Number(index + 1);
    }
    if (row.IsFlag()) {
        switch (column) {
            case kName:
                return row.GetName();
            case kElapsed:
                return Time(f.elapsedTime, false, kLapDecimals);
            case kPassingTime:
                return Time(f.passingTime, true, kPassingDecimals);
            default:
                return {};
        }
    }
    const CBaseCompetitor* competitor = row.GetCompetitor();
    const bool competitorPassing = IsCompetitorPassing(row);
    switch (column) {
        case kNumber:
            return row.LacksRegistration() ? std::string("??") : row.GetCompetitorNumber();
        case kName:
            return row.GetName();
        case kLaps:
            // A row with the pit bit shows the lap behind a mark: lap 12 becomes "P 12".
            return ((f.flags & kInPitBit) != 0 ? "P " : "") + Number(f.lap);
        case kLead:
            return Number(f.leadLaps);
        case kLapTime:
            return Time(f.lapTime, false, kLapDecimals);
        case kSpeed: {
            // Lap times are in microseconds, so dividing by 3,600,000,000 gives hours. A lap of
            // 90,000,000 is 0.025 hours, and with a track length of 2.5 the cell shows 100.0, in
            // the length's unit per hour. The test also keeps the division away from zero.
            if (m_trackLength <= 0.0 || f.lapTime <= 0) {
                return {};
            }
            // A row without a lap time counts as an endless lap.
            const double hours = static_cast<double>(f.lapTime) / 3'600'000'000.0;
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "%0.1lf", m_trackLength / hours);
            return buffer;
        }
        case kElapsed:
            // Flag rows have returned above, so this concerns passings: one whose own flags are
            // red with kind 0 shows no elapsed time.
            return ColourOf(row) == kColourRed && KindOf(row) == 0
                       ? std::string()
                       : Time(f.elapsedTime, false, kLapDecimals);
        case kPassingTime:
            return Time(f.passingTime, true, kPassingDecimals);
        case kHits:
            return competitorPassing ? Number(f.hits) : std::string();
        case kStrength:
            return competitorPassing ? Number(f.strength) : std::string();
        case kNoise:
            return Number(f.noise);
        case kPhotocellTime:
            return Time(f.photocellTime, true, kPassingDecimals);
        case kTransponder:
        case kBackupTransponder: {
            if (!competitorPassing) {
                return {};
            }
            const uint32_t number = column == kTransponder ? row.GetTransponderNumber()
                                                           : row.GetSecondTransponderNumber();
            if (number == CRMLapViewRow::kNoTransponder) {
                return {};
            }
            // A known name for the number goes first; without a lookup, or when it answers with an
            // empty text, the formatted code is shown.
            if (m_translations) {
                std::string text = m_translations(number);
                if (!text.empty()) {
                    return text;
                }
            }
            char buffer[32];
            FormatTransponderCode(buffer, sizeof buffer, number);
            return buffer;
        }
        case kBackupPassingTime:
            return Time(f.time3, true, kPassingDecimals);
        case kClass:
            return competitor != nullptr ? competitor->GetClass() : std::string();
        case kDeleted:
            return CLanguages::CurrentText((f.flags & kDeletedBit) != 0 ? "lgLabel_Yes"
                                                                        : "lgLabel_No");
        default:
            return {};
    }
}

int PassingListModel::CellImage(const CRMLapViewRow& row, int column) const {
    const RMLapRow& f = row.GetFields();
    if (row.IsFlag()) {
        if (column != kRowNumber) {
            return -1;
        }
        // A green flag whose two clocks differ was given by the decoder: it stays where it is.
        if (ColourOf(row) == kColourGreen && KindOf(row) == 0 && f.time4 != f.time5) {
            // Tested before the deleted bit, so such a flag keeps this picture even when it is
            // deleted.
            return kImageGreenFlag;
        }
        return (f.flags & kDeletedBit) != 0 ? kImageDeleted : kImageNone;
    }
    if (column == kTransponder) {
        if (!IsCompetitorPassing(row)) {
            return -1;
        }
        // Indexed by warning level, which WarningLevel keeps within 0 to 3. The picture numbers
        // run the other way: level 0 is 12 and level 3 is 9.
        static constexpr int kByLevel[] = {kImageSignal0, kImageSignal1, kImageSignal2,
                                           kImageSignal3};
        return kByLevel[WarningLevel(f.flags)];
    }
    if (column != kRowNumber) {
        return -1;
    }
    // Later tests overwrite earlier ones, so the order below is the ranking: corrected beats
    // deleted, then invalid, then low battery, then the kind of row. A deleted manual row with a
    // value2 other than 0 shows as corrected.
    int image = kImageNone;
    if (row.IsManual()) {
        image = kImageManual;
    } else if (row.IsPhotocell()) {
        image = kImagePhotocell;
    } else if (row.LacksRegistration()) {
        image = kImageUnregistered;
    }
    if ((f.flags & kLowBatteryBit) != 0) {
        image = kImageLowBattery;
    }
    // A manual row is left out here, so being invalid does not hide its manual picture.
    if ((f.flags & kInvalidBit) != 0 && !row.IsManual()) {
        image = kImageInvalid;
    }
    if ((f.flags & kDeletedBit) != 0) {
        image = kImageDeleted;
    }
    if (f.value2 != 0) {
        image = kImageCorrected;
    }
    return image;
}

bool PassingListModel::IsShaded(const CRMLapViewRow& row) const {
    return m_run != nullptr && m_run->GetType() == CBaseRun::kTypeRace &&
           row.GetFields().leadLaps % 2 == 0;
}

bool PassingListModel::StartsLapGroup(size_t index) const {
    // The first row has no row above it to differ from, and the test also keeps index - 1 from
    // wrapping round.
    if (index == 0 || m_run == nullptr || m_run->GetType() != CBaseRun::kTypeRace) {
        return false;
    }
    const CRMLapViewRow* row = GetRowAt(index);
    const CRMLapViewRow* above = GetRowAt(index - 1);
    return row != nullptr && above != nullptr &&
           row->GetFields().leadLaps != above->GetFields().leadLaps;
}

PassingListModel::CellStyle PassingListModel::CellStyleOf(const CRMLapViewRow& row,
                                                          int column) const {
    const RMLapRow& f = row.GetFields();
    const bool shaded = IsShaded(row);
    // Picks between the plain and the shaded id and derives the text style from it: style(0x201,
    // 0x205) on a shaded row gives background 0x205 and text 0x10000205. The helper single is for
    // highlights that look the same on shaded rows.
    const auto style = [shaded](uint32_t plain, uint32_t shadedStyle) {
        const uint32_t id = shaded ? shadedStyle : plain;
        return CellStyle{id, kTextStyle + id};
    };
    const auto single = [](uint32_t id) { return CellStyle{id, kTextStyle + id}; };
    // Comes first, so a deleted row looks the same in all columns, and no flag colour or warning
    // shows through.
    if ((f.flags & kDeletedBit) != 0) {
        return style(0x202, 0x206);
    }
    CellStyle base = style(0x201, 0x205);
    const uint32_t colour = ColourOf(row);
    const uint32_t kind = KindOf(row);
    const uint32_t runFlags = m_run != nullptr ? m_run->GetFlags() : 0;
    // These rows get the style for passings that do not count. Yellow is among them unless the run
    // has kRunYellowCounts; without a run the flags are 0, so yellow does not count.
    if (colour == kColourRed || colour == kColourYellowNotCounted || kind == kKindStop ||
        (colour == kColourYellow && (runFlags & kRunYellowCounts) == 0)) {
        base = style(0x203, 0x207);
    }
    if (row.IsFlag() || column == kRowNumber) {
        uint32_t background = 0;
        uint32_t text = 0;
        // The styles are taken as the call fills them in; a colour and kind without flag styles
        // falls back to the row's base style.
        if (GetFlagStyles(colour, kind, background, text)) {
            return {background, text};
        }
        return base;
    }
    switch (column) {
        case kNumber:
            if ((f.flags & kLowBatteryBit) != 0) {
                return single(0x305);
            }
            break;
        case kName:
            // The order ranks the marks: manual before lacking registration before the highlight
            // bit.
            if (row.IsManual()) {
                return style(0x303, 0x30B);
            }
            if (row.LacksRegistration()) {
                return style(0x302, 0x30A);
            }
            if ((f.flags & kNameHighlightBit) != 0) {
                return single(0x20B);
            }
            break;
        case kLaps:
        case kLead:
            if ((f.flags & kInPitBit) != 0) {
                return single(0x107);
            }
            break;
        case kLapTime: {
            if ((f.flags & kInvalidBit) != 0) {
                return style(0x204, 0x208);
            }
            const CBaseCompetitor* competitor = row.GetCompetitor();
            if (f.lapTime == kNoTime || f.lapTime <= 0 || competitor == nullptr) {
                break;
            }
            const int64_t minimum = competitor->GetMinimumLapTime();
            // A minimum of 0 means none is set. With a minimum of 50,000,000 a lap of 48,000,000
            // gets the same style as an invalid one, and this comes before the best-lap mark, so
            // too short a lap is not shown as a best.
            if (minimum != 0 && f.lapTime < minimum) {
                return style(0x204, 0x208);
            }
            Standing standing;
            // The lookup is tested first because calling an empty std::function throws. The mark
            // goes by equal time, so each row that repeats the best lap gets it; the competitor in
            // position 1 has a style of its own.
            if (m_standings && m_standings(competitor->GetId(), standing) &&
                standing.bestLap == f.lapTime) {
                return single(standing.position == 1 ? 0x20A : 0x209);
            }
            break;
        }
        case kHits:
            if (IsCompetitorPassing(row)) {
                if ((f.flags & kHitsWarningHigh) != 0) {
                    // High and low warnings use the same two styles with background and text
                    // swapped. High is tested first and wins when both bits are set.
                    return {0x306, kTextStyle + 0x307};
                }
                if ((f.flags & kHitsWarningLow) != 0) {
                    return {0x307, kTextStyle + 0x306};
                }
            }
            break;
        case kStrength:
            if ((f.flags & kStrengthWarningHigh) != 0) {
                return single(0x309);
            }
            if ((f.flags & kStrengthWarningLow) != 0) {
                return single(0x308);
            }
            break;
        case kTransponder:
            // The same conditions under which CellText shows the translated text, so the style
            // marks the cells where a name stands in place of the code.
            if (IsCompetitorPassing(row) && m_translations &&
                row.GetTransponderNumber() != CRMLapViewRow::kNoTransponder &&
                !m_translations(row.GetTransponderNumber()).empty()) {
                return style(0x304, 0x30C);
            }
            break;
        default:
            break;
    }
    return base;
}
