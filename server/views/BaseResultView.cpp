/*
 * Gives result views their common ground: the run's result table, the order its rows are read in,
 * the row filter, the decimals and the shared column families. DefineColumns must succeed first,
 * as it finds the table and attaches to it; derived views call it before they add columns. The
 * order kind is worked out there and again on each OnResultsChanged4, from the parameters and the
 * run's type. Section columns come from the track's lists, which are read through the same table.
 */
#include "server/views/BaseResultView.h"

#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/DefaultTimeDecimals.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/BaseViewRow.h"

#include <string>

namespace {

constexpr uint8_t kSpeedOnly = 0x02;
constexpr uint8_t kTimeAndSpeed = 0x10;
constexpr int kDrivers = 6;
// Preset before a parameter is read; if it is still there afterwards, the parameter was not given.
// It lies outside the accepted ranges, so it cannot pass for a real setting.
constexpr int64_t kAbsent = 0x7FFFFFFFFFFFFFFF;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

std::string Numbered(const char* prefix, unsigned number) {
    return prefix + std::to_string(number);
}

}  // namespace

CBaseResultView::CBaseResultView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CBaseResultView::~CBaseResultView() {
    // Leaves the table before the view's parts go.
    DetachFromAll();
}

bool CBaseResultView::DefineColumns() {
    const CParameters& parameters = GetParameters();
    m_showHidden = parameters.HasValue("ShowHidden");
    const int timeDecimals = GetDefaultTimeDecimals(1);
    m_sectionDecimals = ReadDecimals("SectionDecimals", timeDecimals);
    m_speedDecimals = ReadDecimals("SpeedDecimals", 1);
    m_diffDecimals = ReadDecimals("DiffGapDecimals", timeDecimals);
    int32_t runId = 0;
    parameters.GetInt("UniqueID", runId);
    CBaseRun* run =
        GetData() != nullptr ? GetData()->FindRun(static_cast<uint32_t>(runId)) : nullptr;
    // The cast gives null both for a run that was not found and for one that is not a result
    // table; either way the view fails before it attaches.
    m_table = dynamic_cast<CResultTable*>(run);
    if (m_table == nullptr) {
        return false;
    }
    CResultsObserver::Attach(m_table);
    // Has to follow the assignment of m_table, because the default order depends on the run's
    // type.
    UpdateOrderKind();
    return true;
}

// Having no table counts as loading, so callers that check this first may use GetTable() without a
// null test.
bool CBaseResultView::IsLoading() const {
    return m_table == nullptr || m_table->IsInitializing();
}

bool CBaseResultView::IsRowShown(const CResultRow& row) const {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    if (competitor == nullptr) {
        return false;
    }
    // ShowHidden switches between two separate sets rather than adding to one: with it only hidden
    // competitors pass, without it only the others.
    if (((competitor->GetHidden() & 0x01) != 0) != GetShowHidden()) {
        return false;
    }
    return GetClassFilter().empty() || competitor->GetClass() == GetClassFilter();
}

// A client asking during loading gets nothing, rather than a half-filled set.
void CBaseResultView::SendAllRows(const CClient& client) {
    if (!IsLoading()) {
        CBaseView::SendAllRows(client);
    }
}

void CBaseResultView::OnResultsChanged4(int32_t /*code*/, CResultsSubject* /*subject*/,
                                        int64_t /*requestNumber*/) {
    UpdateOrderKind();
}

int CBaseResultView::ReadDecimals(const std::string& key, int defaultDecimals) const {
    int64_t value = kAbsent;
    GetParameters().GetInt64(key, value);
    if (value == kAbsent) {
        return defaultDecimals;
    }
    // An absent key and a bad value fall back differently: for SpeedDecimals, absent gives 1, a
    // value of 3 gives 3, and 7 gives the default time decimals.
    return value >= 0 && value <= 4 ? static_cast<int>(value) : GetDefaultTimeDecimals(1);
}

int CBaseResultView::GetDecimals(int which) const {
    switch (which) {
        case 0:
            return m_sectionDecimals;
        case 1:
            return m_speedDecimals;
        // Index 2, which CAtTheLineViewRow passes for its gaps, ends up here along with other
        // values.
        default:
            return m_diffDecimals;
    }
}

// A class filter moves an overall order to its by-class counterpart, whether the order was
// requested or derived from the run's type. For example, a race without SortType but with a filter
// gets kRaceOrderByClass. An order already by class stays as it is, with or without a filter.
void CBaseResultView::UpdateOrderKind() {
    int64_t sortType = kAbsent;
    GetParameters().GetInt64("SortType", sortType);
    GetParameters().GetString("ClassFilter", m_classFilter);
    const bool filtered = !m_classFilter.empty();
    // A sort type outside the four orders counts as absent: it names no list of the table.
    if (sortType < kRaceOrder || sortType > kQualifyingOrderByClass) {
        const bool race = m_table != nullptr && m_table->GetType() == CBaseRun::kTypeRace;
        m_orderKind = race ? (filtered ? kRaceOrderByClass : kRaceOrder)
                           : (filtered ? kQualifyingOrderByClass : kQualifyingOrder);
        return;
    }
    m_orderKind = static_cast<int>(sortType);
    if (filtered && m_orderKind == kQualifyingOrder) {
        m_orderKind = kQualifyingOrderByClass;
    } else if (filtered && m_orderKind == kRaceOrder) {
        m_orderKind = kRaceOrderByClass;
    }
}

// ---------------------------------------------------------------------------------------------
// Column families

void CBaseResultView::AddLaptimeColumns() {
    // CBaseDriverViewRow::PutDriverLaptimeCells writes its cells in exactly this order.
    AddColumnGroup("lgLabel_Laptime_Columns");
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_BestTm", 85, 1, false);
    AddColumn(CBaseViewRow::kTypeDouble, "lgHeader_BestSpd", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_In_Lap", 50, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_BestTOD", 85, 1, false);
    AddColumn(CBaseViewRow::kTypeTime, "lgHeader_2nd_Best", 85, 1, false);
    AddColumn(CBaseViewRow::kTypeDouble, "lgHeader_2nd_Spd", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_2nd_Lap", 60, 1, false);
}

void CBaseResultView::AddPitColumns() {
    AddColumnGroup("lgLabel_Pit_Columns");
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_NoPitsStops", 60, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_LastPitLap", 60, 1, false);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_SincePit", 60, 0, false);
    AddColumn(CBaseViewRow::kTypeRunningTime, "lgHeader_StintTime", 80, 1, false);
    AddColumn(CBaseViewRow::kTypeRunningTime, "lgHeader_TotalStintTime", 80, 1, false);
}

void CBaseResultView::AddDriverColumns() {
    AddColumnGroup("lgLabel_Driver_Columns");
    // The translated captions are looked up once, before the loop, and reused for all six drivers.
    const std::string driver = Text("lgHeader_Driver");
    const std::string best = Text("lgHeader_BestTm");
    const std::string inLap = Text("lgHeader_In_Lap");
    const std::string laps = Text("lgHeader_Laps");
    for (unsigned n = 0; n < kDrivers; ++n) {
        // Keys count from 0 and captions from 1: the first driver's name column has the key
        // lgHeader_Driver_Name_0 and a caption ending in " 1".
        const std::string number = " " + std::to_string(n + 1);
        AddColumn(CBaseViewRow::kTypeString, Numbered("lgHeader_Driver_Name_", n), 150, 0, false,
                  false, driver + number);
        AddColumn(CBaseViewRow::kTypeTime, Numbered("lgHeader_Driver_BestTm_", n), 150, 1, false,
                  false, best + number);
        AddColumn(CBaseViewRow::kTypeInteger, Numbered("lgHeader_Driver_Best_In_Lap_", n), 60, 1,
                  false, false, inLap + number);
        AddColumn(CBaseViewRow::kTypeInteger, Numbered("lgHeader_Driver_Laps_", n), 60, 1, false,
                  false, laps + number);
    }
}

void CBaseResultView::AddSectionColumns() {
    AddSectionFamily("lgLabel_Section_Columns", SectionList::kResult, false, "lgHeader_Sec_",
                     "lgHeader_Sec_Tm_");
}

void CBaseResultView::AddBestSectionColumns() {
    AddSectionFamily("lgLabel_Best_Section_Columns", SectionList::kResult, true,
                     "lgHeader_SecBest_", "lgHeader_SecBest_Tm_");
}

void CBaseResultView::AddTrackSectionColumns() {
    AddSectionFamily("lgLabel_Track_Section_Columns", SectionList::kLap, false, "lgHeader_Sec_",
                     "lgHeader_Sec_Tm_");
}

void CBaseResultView::AddPitSectionColumns() {
    AddSectionFamily("lgLabel_Pit_Section_Columns", SectionList::kPit, false,
                     "lgHeader_Pit_Sec_", "lgHeader_Pit_Sec_Tm_");
}

// Adds one or two columns per section of the chosen list. The section's flags decide: neither bit
// gives a single time column, kSpeedOnly a single speed column, and kTimeAndSpeed a speed column
// followed by a time column. Rows must put their section cells by the same rule to stay aligned.
void CBaseResultView::AddSectionFamily(const char* group, SectionList list, bool best,
                                       const char* firstKey, const char* timeKey) {
    AddColumnGroup(group);
    const std::string bestText = best ? " " + Text("lgLabel_Best") : std::string();
    const std::string timeText = " " + Text("lgHeader_Tm");
    const size_t count = GetSectionCount(list);
    for (size_t index = 0; index < count; ++index) {
        const CBaseSection* section = GetSection(list, index);
        // A skipped section still uses up its index, so the numbering of best sections can have
        // holes.
        if (section == nullptr) {
            continue;
        }
        const unsigned order = section->GetOrder();
        const std::string& name = section->GetShortName();
        // Best sections count their first column by place in the list, their time by order.
        const std::string first = Numbered(firstKey, best ? static_cast<unsigned>(index) : order);
        // For a best section at index 2 with order 4, this key is lgHeader_SecBest_2, while its
        // time column below is lgHeader_SecBest_Tm_4.
        AddColumn(ShowsSpeed(*section) ? CBaseViewRow::kTypeDouble : CBaseViewRow::kTypeTime, first,
                  55, 1, false, false, name + bestText);
        if ((section->GetFlags() & kTimeAndSpeed) != 0) {
            AddColumn(CBaseViewRow::kTypeTime, Numbered(timeKey, order), 55, 1, false, false,
                      name + bestText + timeText);
        }
    }
}

size_t CBaseResultView::GetSectionCount() const {
    return GetSectionCount(SectionList::kResult);
}

const CBaseSection* CBaseResultView::GetSection(size_t index) const {
    return GetSection(SectionList::kResult, index);
}

size_t CBaseResultView::GetSectionCount(SectionList list) const {
    CBaseTrack* track = m_table != nullptr ? m_table->GetTrack() : nullptr;
    // Without a track the count is 0, so a section family then consists of its group heading
    // alone.
    if (track == nullptr) {
        return 0;
    }
    switch (list) {
        case SectionList::kLap:
            return track->GetTrackSections().GetCount();
        case SectionList::kPit:
            return track->GetPitSections().GetCount();
        default:
            return track->GetSections().GetCount();
    }
}

// The index is passed on unchecked; callers stay below GetSectionCount for the same list, as
// AddSectionFamily does.
const CBaseSection* CBaseResultView::GetSection(SectionList list, size_t index) const {
    CBaseTrack* track = m_table != nullptr ? m_table->GetTrack() : nullptr;
    if (track == nullptr) {
        return nullptr;
    }
    switch (list) {
        case SectionList::kLap:
            return track->GetTrackSections().GetAt(index);
        case SectionList::kPit:
            return track->GetPitSections().GetAt(index);
        default:
            return track->GetSections().GetAt(index);
    }
}

// A section with kTimeAndSpeed satisfies both this test and ShowsTime, which is why it gets two
// columns.
bool CBaseResultView::ShowsSpeed(const CBaseSection& section) {
    return (section.GetFlags() & (kSpeedOnly | kTimeAndSpeed)) != 0;
}

bool CBaseResultView::ShowsTime(const CBaseSection& section) {
    // Only kSpeedOnly on its own rules the time out: flags 0x00, 0x10 and 0x12 show a time, 0x02
    // does not.
    return (section.GetFlags() & (kSpeedOnly | kTimeAndSpeed)) != kSpeedOnly;
}
