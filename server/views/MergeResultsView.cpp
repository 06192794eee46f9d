/*
 * Keeps a table of a merge's results in step with the merge. DefineColumns finds the merge,
 * attaches to it as an observer, lays out the columns by its kind and makes the first rows. Later
 * notifications reach OnMergeRowsChanged, which has UpdateRows bring the rows up to date and then
 * sends what m_changes gathered on the way. UpdateRows ends in OrderRows, which renumbers and
 * refills the whole table. Rows are looked up by the merge row's key, and each refers to the merge
 * row it was made for.
 */
#include "server/views/MergeResultsView.h"

#include "core/foundation/Languages.h"
#include "core/kernel/Message.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRun.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyField.h"
#include "server/views/PointsMergeRow.h"
#include "server/views/PracticeMergeRow.h"
#include "server/views/RaceMergeRow.h"

#include <string>
#include <vector>

namespace {

constexpr uint8_t kDWord = CBaseViewRow::kTypeDWord;
constexpr uint8_t kInteger = CBaseViewRow::kTypeInteger;
constexpr uint8_t kText = CBaseViewRow::kTypeString;
constexpr uint8_t kTime = CBaseViewRow::kTypeTime;
constexpr uint8_t kDiff = CBaseViewRow::kTypeDiff;
constexpr uint32_t kMergeSource = 0x20000000;

// One fixed column, its fields in the order AddColumn takes them. The tables below hold the merged
// result's columns; those per source are added separately, since their number depends on the
// merge.
struct ResultColumn {
    uint8_t type;
    const char* key;
    int32_t width;
    uint8_t alignment;
    bool shown;
};

constexpr ResultColumn kPracticeColumns[] = {
    {kTime, "lgHeader_OverallBestTime", 100, 1, true},
    {kText, "lgHeader_InSession", 100, 0, true},
    {kDiff, "lgHeader_Diff", 55, 1, true},
    {kDiff, "lgHeader_Gap", 55, 1, true},
    {kTime, "lgHeader_2ndOverallBestTime", 100, 1, false},
    {kText, "lgHeader_2ndInSession", 100, 0, false},
};

constexpr ResultColumn kRaceColumns[] = {
    {kInteger, "lgHeader_Laps", 65, 1, true},     {kTime, "lgHeader_TotalTm", 95, 1, true},
    {kText, "lgHeader_InSession", 100, 0, false}, {kDiff, "lgHeader_Diff", 65, 1, true},
    {kDiff, "lgHeader_Gap", 65, 1, true},
};

constexpr ResultColumn kPointsColumns[] = {
    {kText, "lgHeader_TotalPoints", 65, 1, true}, {kText, "lgHeader_Diff", 55, 1, true},
    {kText, "lgHeader_Gap", 55, 1, true},         {kInteger, "lgHeader_Laps", 65, 1, false},
    {kTime, "lgHeader_TotalTm", 95, 1, false},    {kTime, "lgHeader_OverallBestTime", 100, 1, true},
};

}  // namespace

CMergeResultsView::CMergeResultsView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CMergeResultsView::~CMergeResultsView() {
    // Leaves the merge (which may close it) before the rows that point at its rows go.
    DetachFromAll();
}

bool CMergeResultsView::DefineColumns() {
    const CParameters& parameters = GetParameters();
    parameters.GetInt("UniqueID", m_mergeId);
    m_merge =
        GetData() != nullptr ? GetData()->FindMerge(static_cast<uint32_t>(m_mergeId)) : nullptr;
    if (m_merge == nullptr) {
        return false;
    }
    m_classGrouping = parameters.HasValue("SortByClass");
    m_classFilter.clear();
    parameters.GetString("ClassFilter", m_classFilter);
    // A class filter alone is enough to turn on the class headings.
    m_classGrouping = m_classGrouping || !m_classFilter.empty();
    // Attached only once the merge is found, and before the kind is checked, so a merge of another
    // kind notifies this view too.
    CMergeRowsObserver::Attach(m_merge);

    m_mergeKind = m_merge->GetType();
    // Such a view exists without columns or rows; OnMergeRowsChanged makes the same check and
    // ignores its notifications.
    if (m_mergeKind < kPractice || m_mergeKind > kPoints) {
        return true;
    }
    AddColumnGroup("lgLabel_General_Columns");
    AddColumn(kDWord, "lgHeader_Pos", 45, 1, true);
    AddColumn(kDWord, "lgHeader_PosInClass", m_mergeKind == kPractice ? 45 : 40, 1, false);
    AddColumn(kInteger, "lgHeader_Appeared", 65, 1, false);
    AddMergeCompetitorColumns();
    AddColumnGroup("lgLabel_Result_Columns");
    // Generic because the tables differ in length and so in type.
    const auto add = [this](const auto& columns) {
        for (const ResultColumn& column : columns) {
            AddColumn(column.type, column.key, column.width, column.alignment, column.shown);
        }
    };
    switch (m_mergeKind) {
        case kPractice:
            add(kPracticeColumns);
            AddSourceColumns(kText, "Best", "lgHeader_BestTm", 70);
            AddSourceColumns(kText, "2nd", "lgHeader_2nd_Best", 70);
            break;
        case kRace:
            add(kRaceColumns);
            // The suffix keeps the keys of the two sets apart: source 2 gets lgHeader_RunName2
            // here and lgHeader_RunNameTT2 below.
            AddSourceColumns(kText, "", nullptr, 75);
            AddSourceColumns(kTime, "TT", "lgHeader_TotalTm", 95);
            break;
        // Only kPoints is left here, as the check above let through no other kind.
        default:
            add(kPointsColumns);
            AddSourceColumns(kText, "", nullptr, 40);
            AddSourceColumns(kTime, "TT", "lgHeader_TotalTm", 95);
            break;
    }
    // The first fill takes the same path as a reload. The changes it gathers are cleared, so that
    // the next notification does not send them as news.
    UpdateRows(kChangeReloaded);
    m_changes.Clear();
    return true;
}

// The columns follow the order in which CMergeResultsViewRow::PutMergeCompetitorCells writes its
// cells; a change to one needs the same change in the other.
void CMergeResultsView::AddMergeCompetitorColumns() {
    AddColumnGroup("lgLabel_Competitor_Columns");
    AddCompetitorNameColumns(true);
    AddColumn(kText, m_mergeKind == kPoints ? "lgHeader_ChampionshipPoints" : "lgHeader_Points", 50,
              1, true);
    AddColumn(kText, "lgHeader_Comment", 100, 0, false);
    AddColumn(kDWord, "lgHeader_Marker", 30, 1, false);
    AddFieldColumns(CModifyField::kCompetitorFields);
    AddColumn(kText, "lgHeader_Car_RegNumber", 60, 0, false);
    AddColumn(CBaseViewRow::kTypeTransponders, "lgHeader_Car_Transponders", 60, 1, false);
}

void CMergeResultsView::AddSourceColumns(uint8_t type, const char* suffix, const char* titleKey,
                                         int32_t width) {
    const std::string titleText = titleKey != nullptr ? CLanguages::CurrentText(titleKey) : "";
    unsigned number = 0;
    for (const uint32_t source : m_merge->GetRunIds()) {
        ++number;
        const std::string key = std::string("lgHeader_RunName") + suffix + std::to_string(number);
        const bool merge = (source & kMergeSource) != 0;
        const CBaseRun* run = merge ? nullptr : GetData()->FindRun(source);
        std::string title;
        // For the second source and the title text "Best", a run with the short name "Q1" gives
        // "Q1 Best". A run without a short name, or one that is not found, gives "R2. Best", and a
        // merge gives "M2. Best".
        if (run != nullptr && !run->GetShortName().empty()) {
            title = run->GetShortName() + " " + titleText;
        } else {
            title = (merge ? "M" : "R") + std::to_string(number) + ". " + titleText;
        }
        AddColumn(type, key, width, 1, false, false, title);
    }
}

void CMergeResultsView::OnMergeRowsChanged(int32_t kind, CMergeRowsSubject* /*subject*/,
                                           int64_t /*requestNumber*/) {
    if (m_mergeKind < kPractice || m_mergeKind > kPoints) {
        return;
    }
    UpdateRows(kind);
    // A reload sends the whole set in place of the single changes.
    if (kind == kChangeReloaded) {
        m_changes.SendWholeSet(*this);
        return;
    }
    // All three kinds are sent whatever the merge reported, because the class filter can turn a
    // changed merge row into an added or a removed view row.
    m_changes.Send(*this, {kKindAdded, kKindModified, kKindRemoved});
}

bool CMergeResultsView::IsRowShown(const CBaseMergeRow& row) const {
    return m_classFilter.empty() || row.GetClass() == m_classFilter;
}

// The row keeps a reference to the merge row and is filled before it joins the view. A kind
// without a row class yields no row.
void CMergeResultsView::CreateRow(CBaseMergeRow& mergeRow) {
    std::unique_ptr<CMergeResultsViewRow> row;
    switch (m_mergeKind) {
        case kPractice:
            row = std::make_unique<CPracticeMergeRow>(*m_merge, mergeRow);
            break;
        case kRace:
            row = std::make_unique<CRaceMergeRow>(*m_merge, mergeRow);
            break;
        case kPoints:
            row = std::make_unique<CPointsMergeRow>(*m_merge, mergeRow);
            break;
        default:
            return;
    }
    row->FillCells(GetData());
    m_changes.Added(AddRow(std::move(row)));
}

// A removal goes through the merge's removed rows, a reload through all its rows, and an addition
// or a change through the changed rows only. Another kind alters no membership but still puts the
// rows in order.
void CMergeResultsView::UpdateRows(int kind) {
    if (m_merge == nullptr) {
        return;
    }
    if (kind == kChangeRemoved) {
        CObjectVector<CBaseMergeRow>& removed = m_merge->GetRemovedRows();
        for (size_t index = 0; index < removed.GetCount(); ++index) {
            // A merge row hidden by the class filter has no view row, so nothing may be found.
            if (CBaseViewRow* row = FindRow(removed.GetAt(index)->GetRowKey())) {
                m_changes.Removed(*this, row);
            }
        }
    } else if (kind >= kChangeReloaded && kind <= kChangeModified) {
        // This has to precede the walk, which looks rows up by key alone and would take a row
        // bound to a replaced merge row for a current one.
        if (kind == kChangeReloaded) {
            DropVanishedRows();
        }
        CObjectVector<CBaseMergeRow>& walked =
            kind == kChangeReloaded ? m_merge->GetRowOrder() : m_merge->GetChangedRows();
        for (size_t index = 0; index < walked.GetCount(); ++index) {
            CBaseMergeRow& mergeRow = *walked.GetAt(index);
            CBaseViewRow* row = FindRow(mergeRow.GetRowKey());
            const bool shown = IsRowShown(mergeRow);
            // A change can also create a row: with the filter "A", a competitor moved from class
            // "B" to "A" had none until now.
            if (row == nullptr) {
                if (shown) {
                    CreateRow(mergeRow);
                }
            } else if (!shown) {
                // The opposite case: the competitor's class no longer matches the filter.
                m_changes.Removed(*this, row);
            } else if (kind == kChangeModified) {
                // On a reload or an addition, a row already present is not reported as modified;
                // OrderRows refills it with the others.
                row->FillCells(GetData());
                m_changes.Modified(row);
            }
        }
    }
    OrderRows();
    // Text 0 goes with caption key 0, which PutLeadingCells gives to rows whose state is not 1.
    // The texts are cleared first so that a description since emptied does not linger. With class
    // grouping, OrderRows sets the texts instead.
    if (!m_classGrouping) {
        ClearTexts();
        const std::string description =
            m_merge->GetParameters().GetStringValue("NotQualifiedDescription");
        if (!description.empty()) {
            SetText(0, description);
        }
    }
}

void CMergeResultsView::DropVanishedRows() {
    for (CBaseViewRow* row : GetRowOrder()) {
        const auto* shown = static_cast<CMergeResultsViewRow*>(row);
        // Compares addresses, not just keys, so a row also goes when the merge now holds another
        // object under the same key. A key no longer known gives null, which never matches.
        if (m_merge->FindRow(row->GetRowId()) != &shown->GetMergeRow()) {
            m_changes.Removed(*this, row);
        }
    }
}

void CMergeResultsView::OrderRows() {
    // A change of one competitor moves the others: every row takes its merge row's position
    // before the rows are put in order.
    for (const auto& row : Rows()) {
        row->SetPosition(static_cast<CMergeResultsViewRow&>(*row).GetMergeRow().GetPosition());
    }
    SortRowsByPosition();
    m_classCounts.clear();
    for (const auto& row : Rows()) {
        auto& shown = static_cast<CMergeResultsViewRow&>(*row);
        // Counting relies on the sort just done: classes A, B, A in position order give 1, 1, 2.
        const int32_t inClass = ++m_classCounts[shown.GetMergeRow().GetClass()];
        shown.SetPositionInClass(inClass, m_classGrouping);
        // Refilled after SetPositionInClass, since both positions are written into cells.
        shown.FillCells(GetData());
    }
    if (!m_classGrouping) {
        return;
    }
    // A separate loop after the refill, because PutLeadingCells sets the caption key from the
    // merge row's state and would overwrite the class's number.
    m_classNumbers.clear();
    ClearTexts();
    uint32_t next = 1;
    for (const auto& row : Rows()) {
        const std::string& className =
            static_cast<CMergeResultsViewRow&>(*row).GetMergeRow().GetClass();
        // emplace leaves an existing entry alone, so a class keeps the number of its first row: A,
        // B, A give 1, 3, 1. The text is set once per class, under that same number.
        auto [entry, added] = m_classNumbers.emplace(className, next);
        if (added) {
            SetText(next, className);
            next += 2;
        }
        row->SetCaptionKey(entry->second);
    }
}
