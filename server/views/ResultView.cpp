/*
 * Keeps the standings of a run in step with its result table and tells subscribers what changed.
 * DefineColumns reads the settings and lays out the columns; from then on each notification passes
 * through UpdateRows, which creates, refills or detaches rows, sorts them and renews the headings.
 * The rows touched gather in m_added, m_modified and m_removed, which SendUpdate turns into
 * messages and empties. While the view is loading, notifications are dropped and no rows are
 * built.
 */
#include "server/views/ResultView.h"

#include "core/comm/TransponderUsage.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/ResultViewRow.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr uint8_t kDWord = CBaseViewRow::kTypeDWord;
constexpr uint8_t kInteger = CBaseViewRow::kTypeInteger;
constexpr uint8_t kDouble = CBaseViewRow::kTypeDouble;
constexpr uint8_t kText = CBaseViewRow::kTypeString;
constexpr uint8_t kTime = CBaseViewRow::kTypeTime;
constexpr uint8_t kDiff = CBaseViewRow::kTypeDiff;

// One column of the tables below; the fields stand in the order in which AddColumn takes them.
struct ColumnSpec {
    uint8_t type;
    const char* key;
    int32_t width;
    uint8_t alignment;
    bool shown;
};

// CResultViewRow::FillCells writes its cells in the order of these tables, so a column added,
// moved or dropped here needs the same change there.
constexpr ColumnSpec kGeneral[] = {
    {kDWord, "lgHeader_Pos", 45, 1, true},
    {kDWord, "lgHeader_PosInClass", 45, 1, false},
    {kDWord, "lgHeader_Marker", 30, 1, false},
};

constexpr ColumnSpec kLaps[] = {
    {kTime, "lgHeader_LastTm", 85, 1, true},     {kDouble, "lgHeader_LastSpd", 80, 1, false},
    {kInteger, "lgHeader_Laps", 40, 1, true},    {kTime, "lgHeader_2ndLastTm", 85, 1, false},
    {kTime, "lgHeader_3thLastTm", 85, 1, false}, {kTime, "lgHeader_AvgTm", 80, 0, false},
    {kTime, "lgHeader_Pace", 80, 1, false},
};

// The eighteen entries pair one to one with the cells FillCells writes from the total time to the
// finished mark.
constexpr ColumnSpec kResults[] = {
    {kTime, "lgHeader_TotalTm", 75, 1, true},
    {kDouble, "lgHeader_TotalDistance", 75, 1, false},
    {kDouble, "lgHeader_AvgSpeed", 150, 1, false},
    {kDiff, "lgHeader_Diff", 60, 1, true},
    {kDiff, "lgHeader_Gap", 60, 1, true},
    {kDiff, "lgHeader_LastTmDiff", 60, 1, false},
    {kTime, "lgHeader_TimeOfDay", 75, 1, false},
    {kDWord, "lgHeader_LastPassingTimeline", 60, 0, false},
    {kTime, "lgHeader_LastPassingTime", 60, 0, false},
    {kDiff, "lgHeader_GapBehind", 60, 1, false},
    {kText, "lgHeader_NumberBehind", 60, 0, false},
    {kDiff, "lgHeader_PersBestDiff", 60, 1, false},
    {kDWord, "lgHeader_RMFlags", 150, 0, false},
    {kDWord, "lgHeader_LapsLed", 30, 1, false},
    {kDWord, "lgHeader_HasPassings", 60, 0, false},
    {kDWord, "lgHeader_HasManuals", 60, 0, false},
    {kDWord, "lgHeader_HasPenalties", 60, 0, false},
    {kDWord, "lgHeader_IsFinished", 60, 0, false},
};

}  // namespace

CResultView::CResultView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CResultView::~CResultView() = default;

// Settles the settings before any row exists, because the row constructor copies the drivers,
// marker and DNF settings from the view and does not ask again.
bool CResultView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    m_classGrouping = GetOrderKind() >= kRaceOrderByClass && GetClassFilter().empty();
    // Decides both whether the driver columns are added here and whether each row writes driver
    // cells; the two must agree, or the finish correction after them would shift.
    m_drivers = GetData() != nullptr && TransponderUsage::IsDriverId(*GetData());
    ClassFilter().clear();
    GetParameters().GetString("ClassFilter", ClassFilter());
    GetParameters().GetInt("ShowDNF", m_showDnf);
    m_showMarkerAlways = GetParameters().HasValue("ShowMarkerAlways");

    const auto add = [this](const ColumnSpec& column) {
        AddColumn(column.type, column.key, column.width, column.alignment, column.shown);
    };
    AddColumnGroup("lgLabel_General_Columns");
    std::for_each(std::begin(kGeneral), std::end(kGeneral), add);
    AddCompetitorColumnGroup(true);
    AddLaptimeColumns();
    AddColumnGroup("lgLabel_Lap_Columns");
    std::for_each(std::begin(kLaps), std::end(kLaps), add);
    AddColumnGroup("lgLabel_Result_Columns");
    std::for_each(std::begin(kResults), std::end(kResults), add);
    AddPitColumns();
    AddSectionColumns();
    AddBestSectionColumns();
    if (m_drivers) {
        AddDriverColumns();
    }
    // Joins the last group opened.
    AddColumn(kTime, "lgHeader_Finish_Correction", 60, 1, false);

    // No message goes out from here, so the rows just made are struck from m_added; otherwise the
    // next batch would announce them as new.
    if (!IsLoading()) {
        UpdateRows(kChangeReloaded);
        m_added.clear();
    }
    return true;
}

// Updates the rows first and then sends whatever lists have filled, whichever code came in: a
// modified notification can also add a competitor that has become shown, or remove one that is now
// hidden.
void CResultView::OnResultsChanged(int32_t code, CResultsSubject* /*subject*/,
                                   int64_t /*requestNumber*/) {
    if (IsLoading()) {
        return;
    }
    UpdateRows(code);
    // The full set already contains the newly made rows, so m_added is emptied without being sent.
    if (code == kChangeReloaded) {
        SendUpdate(kKindAll);
        m_added.clear();
        return;
    }
    if (!m_added.empty()) {
        SendUpdate(kKindAdded);
    }
    if (!m_modified.empty()) {
        SendUpdate(kKindModified);
    }
    if (!m_removed.empty()) {
        SendUpdate(kKindRemoved);
    }
}

// Fills the cells before handing the row over to AddRow, and keeps only a plain pointer in m_added
// for the next message.
CBaseViewRow* CResultView::MakeRow(CResultRow* resultRow) {
    auto row = std::make_unique<CResultViewRow>(*this, resultRow);
    row->FillCells(GetData());
    CBaseViewRow* added = AddRow(std::move(row));
    m_added.push_back(added);
    return added;
}

// Brings the rows in line with the table. A reload compares the whole membership; the other kinds
// look only at the rows the table reports as changed. Without a table nothing happens.
void CResultView::UpdateRows(int kind) {
    CResultTable* table = GetTable();
    if (table == nullptr) {
        return;
    }
    if (kind == kChangeReloaded) {
        // A full recalculation rebuilds the membership: a row whose result row left the table,
        // became hidden or left the class filter goes, before any row is read again.
        const std::vector<CResultRow*> all = AllResultRows();
        // Membership is judged by competitor id, since the result rows that existing view rows
        // point to may have been replaced.
        std::unordered_set<uint32_t> shown;
        for (const CResultRow* row : all) {
            if (IsRowShown(*row)) {
                shown.insert(static_cast<uint32_t>(row->GetCompetitorId()));
            }
        }
        for (CBaseViewRow* row : GetRowOrder()) {
            // The second test also drops an entry that its own id no longer finds, such as an
            // extra row under the same id.
            if (shown.count(row->GetRowId()) == 0 || FindRow(row->GetRowId()) != row) {
                RemoveRow(row);
            }
        }
        for (CResultRow* row : all) {
            if (!IsRowShown(*row)) {
                continue;
            }
            if (CBaseViewRow* existing = FindRow(static_cast<uint32_t>(row->GetCompetitorId()))) {
                // The view row survives a reload but must be pointed at the current result row
                // first, as FillCells reads everything through it.
                static_cast<CResultViewRow*>(existing)->SetResultRow(row);
                existing->FillCells(GetData());
            } else {
                MakeRow(row);
            }
        }
    } else {
        for (CResultRow* row : table->GetChangedRows()) {
            const uint32_t id = static_cast<uint32_t>(row->GetCompetitorId());
            CBaseViewRow* existing = FindRow(id);
            // A removed competitor counts as not shown whatever its result row still says.
            const bool shown = kind != kChangeRemoved && IsRowShown(*row);
            if (existing != nullptr) {
                static_cast<CResultViewRow*>(existing)->SetResultRow(row);
            }
            if (kind == kChangeAdded) {
                if (shown && existing != nullptr) {
                    existing->FillCells(GetData());
                } else if (shown) {
                    MakeRow(row);
                }
            } else if (kind == kChangeModified && shown) {
                // A modified row takes one of three ways: shown and present, it is refilled and
                // queued as modified; shown but absent, it is made and queued as added; present
                // but no longer shown, it is detached below and queued as removed.
                if (existing != nullptr) {
                    existing->FillCells(GetData());
                    m_modified.push_back(existing);
                } else {
                    MakeRow(row);
                }
            } else if ((kind == kChangeModified || kind == kChangeRemoved) && existing != nullptr) {
                // Detaching moves ownership to m_removed, which keeps the row alive until the
                // removal message has been sent.
                m_removed.push_back(DetachRow(existing));
            }
        }
    }
    // This order matters: sorting uses the positions FillCells has just set, and UpdateClassGroups
    // builds on the caption text and caption keys that UpdateCaption leaves behind.
    SortRowsByPosition();
    UpdateCaption();
    UpdateClassGroups();
}

// Needs a table, which UpdateRows has checked. Competitors without a result row are skipped.
std::vector<CResultRow*> CResultView::AllResultRows() const {
    // Every competitor's row, hidden ones too: the ranking lists leave hidden competitors out.
    std::vector<CResultRow*> rows;
    CCompetitorContainer* competitors = GetTable()->GetCompetitors();
    if (competitors == nullptr) {
        // A table without its competitor list holds only the rows of its ranking.
        if (const CResultTable::RowList* ranked = GetTable()->GetResultRows(CResultRow::kOverall)) {
            rows = *ranked;
        }
        return rows;
    }
    auto& held = competitors->GetCompetitors();
    for (CBaseCompetitor* competitor = held.GetFirst(); competitor != nullptr;
         competitor = held.GetNext()) {
        if (CResultRow* row = GetTable()->FindRow(competitor->GetId())) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Gives classified rows key 1 and the others key 0, and sets text 0 as the heading of the latter.
// A label "Not classified" with the rule "75%" becomes "Not classified (75%)"; with no rule the
// label stands alone.
void CResultView::UpdateCaption() {
    CResultTable* table = GetTable();
    for (CBaseViewRow* row : GetRowOrder()) {
        const auto* resultRow = static_cast<CResultViewRow*>(row)->GetResultRow();
        row->SetCaptionKey(resultRow->IsClassified() ? 1 : 0);
    }
    const std::string& label = table->GetNotClassifiedLabel();
    const std::string& rule = table->GetClassificationText();
    m_caption = rule.empty() ? label : label + " (" + rule + ")";
    ClearTexts();
    if (!m_caption.empty()) {
        SetText(0, m_caption);
    }
}

// Replaces the single heading with two for each class: the class numbered t gets text 2t for its
// unclassified rows and 2t + 1, the class name, for its classified ones. The first class thus uses
// 2 and 3, the second 4 and 5.
void CResultView::UpdateClassGroups() {
    if (!m_classGrouping) {
        return;
    }
    m_classOrders.clear();
    ClearTexts();
    uint32_t t = 1;
    for (const auto& [name, rows] : GetTable()->GetClassMap(GetOrderKind())) {
        if (rows == nullptr || rows->empty()) {
            break;
        }
        if (const CBaseCompetitor* competitor = rows->front()->GetCompetitor()) {
            SetText(2 * t, m_caption);
            SetText(2 * t + 1, competitor->GetClass());
            m_classOrders[competitor->GetClass()] = 2 * t;
        }
        // The number moves on even when the front row has no competitor, so a class's texts depend
        // on its place in the map.
        ++t;
    }
    std::vector<CBaseViewRow*> order = GetRowOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const CResultRow* resultRow = static_cast<CResultViewRow*>(*it)->GetResultRow();
        const CBaseCompetitor* competitor = resultRow->GetCompetitor();
        if (competitor == nullptr) {
            continue;
        }
        // The low bit of the caption key carries the classified mark: in the second class, key 1
        // becomes 4 + 1 = 5 and key 0 becomes 4. Since the class base is even, the bit survives
        // and running this again gives the same keys.
        const auto found = m_classOrders.find(competitor->GetClass());
        if (found != m_classOrders.end()) {
            (*it)->SetCaptionKey(found->second + ((*it)->GetCaptionKey() & 1));
        }
    }
}

// Sends one kind of update and empties the list it came from. The full update empties none, which
// is why its caller clears m_added.
void CResultView::SendUpdate(int kind) {
    switch (kind) {
        case kKindAll:
            SendToSubscribers(MakeUpdateMessage(kKindAll, GetRowOrder(), nullptr));
            break;
        case kKindAdded:
            SendToSubscribers(MakeUpdateMessage(kKindAdded, m_added, nullptr));
            m_added.clear();
            break;
        case kKindModified:
            SendToSubscribers(MakeUpdateMessage(kKindModified, m_modified, nullptr));
            m_modified.clear();
            break;
        case kKindRemoved: {
            std::vector<CBaseViewRow*> removed;
            // The message takes plain pointers while m_removed still owns the rows; clearing the
            // list destroys them, so it has to follow the send.
            for (const auto& row : m_removed) {
                removed.push_back(row.get());
            }
            SendToSubscribers(MakeUpdateMessage(kKindRemoved, removed, nullptr));
            m_removed.clear();
            break;
        }
        default:
            break;
    }
}
