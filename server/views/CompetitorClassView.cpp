/*
 * Counts the competitors of one event, run or merge by class name and keeps one row per class.
 * DefineColumns picks the source from the bits of UniqueID, attaches to it and makes the first
 * count. Each later notification runs RebuildClasses, which resets and recounts every class
 * through CountCompetitor, and then SendPending. m_classes finds the row of a name, and m_pending
 * collects what has to be sent.
 */
#include "server/views/CompetitorClassView.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorContainer.h"
#include "server/views/CompetitorClassViewRow.h"
#include "server/views/CompetitorView.h"

#include <memory>

namespace {

constexpr uint32_t kRunBit = 0x40000000;
constexpr uint32_t kMergeBit = 0x20000000;

}  // namespace

CCompetitorClassView::CCompetitorClassView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CCompetitorClassView::~CCompetitorClassView() = default;

bool CCompetitorClassView::DefineColumns() {
    CBaseDataCommInterface* data = GetData();
    int32_t sourceId = 0;
    if (data == nullptr || !GetParameters().GetLong("UniqueID", sourceId)) {
        return false;
    }
    const auto source = static_cast<uint32_t>(sourceId);
    // The tests run from the top bit down and the first match decides: a negative id is an event,
    // 0x40000003 a run and 0x20000007 a merge.
    if (sourceId < 0) {
        m_event = data->FindEvent(source);
        CCompetitorsObserver::Attach(m_event);
    } else if ((source & kRunBit) != 0) {
        m_run = data->FindRun(source);
        CCompetitorsObserver::Attach(m_run);
    } else if ((source & kMergeBit) != 0) {
        m_merge = data->FindMerge(source);
        CMergeRowsObserver::Attach(m_merge);
    }
    // Past this point exactly one source is set. RebuildClasses relies on it, as it uses m_run
    // without a test when there is neither a merge nor an event.
    if (m_event == nullptr && m_run == nullptr && m_merge == nullptr) {
        return false;
    }
    AddColumnGroup("lgLabel_Competitor_Columns");
    AddColumn(CBaseViewRow::kTypeString, "lgHeader_Class", 150, 0, true);
    AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_Count", 50, 1, true);
    RebuildClasses();
    // The first subscriber gets the rows with the whole set.
    m_pending.Clear();
    // Notifications are ignored until the columns and first rows stand.
    m_defined = true;
    return true;
}

void CCompetitorClassView::CountCompetitor(const CBaseCompetitor& competitor, bool shown) {
    const std::string& name = competitor.GetClass();
    CCompetitorClassViewRow* row = nullptr;
    const auto found = m_classes.find(name);
    if (found != m_classes.end()) {
        row = found->second;
        m_pending.Modified(row);
    } else {
        auto created = std::make_unique<CCompetitorClassViewRow>(m_nextRowId++, name);
        row = created.get();
        m_classes.emplace(name, row);
        AddRow(std::move(created));
        m_pending.Added(row);
    }
    // The cells are rewritten after each competitor, so they hold the final count once the last
    // one of the class is counted.
    row->Count(shown);
    row->FillCells(GetData());
}

void CCompetitorClassView::RebuildClasses() {
    // Only the counters are reset. The rows stay, so a class that still has competitors keeps its
    // row id.
    for (auto& [name, row] : m_classes) {
        row->ResetCounts();
    }
    if (m_merge != nullptr) {
        CObjectVector<CBaseMergeRow>& rows = m_merge->GetRowOrder();
        for (size_t i = 0; i < rows.GetCount(); ++i) {
            if (const CBaseMergeRow* row = rows.GetAt(i)) {
                CountCompetitor(*row, true);
            }
        }
    } else {
        CCompetitorContainer* container =
            m_event != nullptr ? m_event->GetCompetitors() : m_run->GetCompetitors();
        if (container != nullptr) {
            auto& competitors = container->GetCompetitors();
            for (CBaseCompetitor* c = competitors.GetFirst(); c != nullptr;
                 c = competitors.GetNext()) {
                // A competitor with the lowest hidden bit set enters neither count, so a class
                // with only such competitors loses its row.
                if ((c->GetHidden() & 0x1) == 0) {
                    // A placeholder raises the total but not the shown count: one placeholder and
                    // two competitors give a total of 3 and show 2. A class with just its
                    // placeholder therefore stays listed with 0.
                    CountCompetitor(*c, c->GetLastName() != CCompetitorView::kClassPlaceholder);
                }
            }
        }
    }
    for (auto& [name, row] : m_classes) {
        // The total decides, not the number shown. FindRow makes sure the view still holds the
        // row, since m_classes keeps a removed class until SendPending and it must not be removed
        // twice.
        if (row->GetTotalCount() == 0 && FindRow(row->GetRowId()) == row) {
            m_pending.Removed(*this, row);
        }
    }
}

void CCompetitorClassView::SendPending() {
    // The names are read from the removed rows, so this comes before the send, after which the
    // pending list no longer holds them. Without it m_classes would keep pointers to rows that are
    // gone.
    for (const auto& row : m_pending.GetRemoved()) {
        m_classes.erase(static_cast<const CCompetitorClassViewRow&>(*row).GetClassName());
    }
    m_pending.Send(*this, {kKindAdded, kKindModified, kKindRemoved});
}

void CCompetitorClassView::OnCompetitorsChanged(int32_t /*kind*/, CCompetitorsSubject* /*subject*/,
                                                int64_t /*requestNumber*/) {
    if (m_defined) {
        RebuildClasses();
        SendPending();
    }
}

void CCompetitorClassView::OnMergeRowsChanged(int32_t /*kind*/, CMergeRowsSubject* /*subject*/,
                                              int64_t /*requestNumber*/) {
    if (m_defined) {
        RebuildClasses();
        SendPending();
    }
}
