/*
 * Keeps a row for the visible competitors of the result table and tells clients which rows came,
 * changed or went. DefineColumns lays out the columns and counts the timeline cells before it
 * makes the first rows, because a row copies that count when it is made. Later notices go through
 * OnResultsChanged to UpdateRows, which notes row changes in m_changes. A reload ends with the
 * whole set being sent, the other kinds with the noted rows.
 */
#include "server/views/SequencerView.h"

#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/SequencerViewRow.h"

#include <memory>
#include <string>

namespace {

// A result row without a competitor, or with bit 0 of its competitor's hidden value set, is not
// shown; the other bits play no part.
bool IsVisible(const CResultRow& row) {
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return competitor != nullptr && (competitor->GetHidden() & 0x01) == 0;
}

}  // namespace

CSequencerView::CSequencerView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseResultView(owner, data) {}

CSequencerView::~CSequencerView() = default;

bool CSequencerView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    AddColumnGroup("lgLabel_General_Columns");
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Pos", 45, 1, false);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Marker", 0, 1, false);
    AddColumnGroup("lgLabel_Competitor_Columns");
    AddCompetitorNameColumns(false);
    if (CBaseTrack* track = GetTable()->GetTrack()) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            const CBaseTimeline* timeline = timelines.GetAt(index);
            if (timeline == nullptr) {
                continue;
            }
            AddColumn(CBaseViewRow::kTypeDWord, "Timeline" + std::to_string(timeline->GetOrder()),
                      40, 1, false, false, timeline->GetShortName());
            // Null timelines get neither a column nor a count, so three timelines with one null
            // give two cells.
            ++m_timelineCells;
        }
    }
    if (!IsLoading()) {
        // The additions noted while the first rows are made are dropped, or the next change notice
        // would send them as new.
        UpdateRows(kChangeReloaded);
        m_changes.Clear();
    }
    return true;
}

void CSequencerView::OnResultsChanged(int32_t code, CResultsSubject* /*subject*/,
                                      int64_t /*requestNumber*/) {
    if (IsLoading() || code < kChangeReloaded || code > kChangeRemoved) {
        return;
    }
    UpdateRows(code);
    if (code == kChangeReloaded) {
        // The complete row set, never only the rows made now: a client drops what it lacks.
        m_changes.SendWholeSet(*this);
        return;
    }
    m_changes.Send(*this, {kKindAdded, kKindModified, kKindRemoved});
}

void CSequencerView::UpdateRows(int kind) {
    CResultTable* table = GetTable();
    if (table == nullptr) {
        return;
    }
    static const CResultTable::RowList kNone;
    // A reload walks the overall order, the other kinds just the rows the table lists as changed;
    // a null order counts as empty.
    const CResultTable::RowList* sources = kind == kChangeReloaded
                                               ? table->GetResultRows(CResultRow::kOverall)
                                               : &table->GetChangedRows();
    for (CResultRow* source : sources != nullptr ? *sources : kNone) {
        auto* row = static_cast<CSequencerViewRow*>(
            FindRow(static_cast<uint32_t>(source->GetCompetitorId())));
        const bool visible = kind != kChangeRemoved && IsVisible(*source);
        if (visible && row != nullptr) {
            row->SetResultRow(source);
            row->FillCells(GetData());
            // A reload refills the row without noting it, since the whole set follows.
            if (kind == kChangeModified) {
                m_changes.Modified(row);
            }
        } else if (visible) {
            auto made = std::make_unique<CSequencerViewRow>(*this, source);
            made->FillCells(GetData());
            m_changes.Added(AddRow(std::move(made)));
        } else if (row != nullptr && kind != kChangeReloaded && kind != kChangeAdded) {
            // A modified notice also ends here when the competitor has become hidden.
            m_changes.Removed(*this, row);
        }
    }
    SortRowsByPosition();
}
