/*
 * Builds one list from the competitors of a run and of the run's event, with one row per
 * registration. DefineColumns looks up both sources, attaches to both and builds the first rows.
 * After that, a change to either list, or the loss of a source, leads to RebuildRows and then
 * SendPending. RebuildRows passes each list to TakeCompetitors, which makes or updates rows
 * through m_registrations and notes them in m_pending for sending.
 */
#include "server/views/CombinedCompetitorView.h"

#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorContainer.h"
#include "server/views/CombinedCompetitorViewRow.h"

#include <algorithm>

namespace {

constexpr uint32_t kCompetitorDatabase = 0x80000000;

}  // namespace

CCombinedCompetitorView::CCombinedCompetitorView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CBaseView(owner, data) {}

CCombinedCompetitorView::~CCombinedCompetitorView() = default;

bool CCombinedCompetitorView::DefineColumns() {
    int32_t runId = 0;
    CBaseDataCommInterface* data = GetData();
    if (!GetParameters().GetLong("UniqueID", runId) || data == nullptr) {
        return false;
    }
    m_run = data->FindRun(static_cast<uint32_t>(runId));
    if (m_run == nullptr) {
        return false;
    }
    m_group =
        m_run->GetEvent() != nullptr ? m_run->GetEvent() : data->FindEvent(m_run->GetEventId());
    // Both sources are required. The run is reset too, so a failed definition leaves neither
    // pointer set and OnCompetitorsChanged returns at its first test.
    if (m_group == nullptr) {
        m_run = nullptr;
        return false;
    }
    m_extended = static_cast<uint32_t>(runId) != kCompetitorDatabase;
    AddCompetitorColumnGroup(m_extended);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Run_or_Group", 100, kAlignLeft, true);
    AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_CompetitorID", 100, kAlignLeft, false);
    CCompetitorsObserver::Attach(static_cast<CCompetitorsSubject*>(m_run));
    CCompetitorsObserver::Attach(static_cast<CCompetitorsSubject*>(m_group));
    // Built now, for whatever lists the store holds; nobody subscribes yet, so nothing is sent.
    RebuildRows();
    // The rows just built were noted as added; left there, they would go out again with the first
    // change.
    m_pending.Clear();
    return true;
}

void CCombinedCompetitorView::OnCompetitorsChanged(int32_t /*kind*/,
                                                   CCompetitorsSubject* /*subject*/,
                                                   int64_t /*requestNumber*/) {
    if (m_run == nullptr && m_group == nullptr) {
        return;
    }
    RebuildRows();
    SendPending();
}

// The pointer is cleared before the rebuild so that the dying source is not walked. A registration
// only it had loses its row, and one that both had falls back to the other source's competitor.
void CCombinedCompetitorView::OnSubjectDestroyed(CCompetitorsSubject* subject) {
    if (subject == static_cast<CCompetitorsSubject*>(m_run)) {
        m_run = nullptr;
    }
    if (subject == static_cast<CCompetitorsSubject*>(m_group)) {
        m_group = nullptr;
    }
    RebuildRows();
    SendPending();
}

// Every registration starts as unmet and is struck off when a list contains it; what remains has
// left both lists. The run goes second so that it overwrites the group: with group B, C and run A,
// B, the rows are B, C, A, and B shows the run's competitor.
void CCombinedCompetitorView::RebuildRows() {
    std::map<std::string, CBaseViewRow*> unmet(m_registrations.begin(), m_registrations.end());
    if (m_group != nullptr) {
        TakeCompetitors(m_group->GetCompetitors(), m_group->GetId(), unmet);
    }
    if (m_run != nullptr) {
        TakeCompetitors(m_run->GetCompetitors(), m_run->GetId(), unmet);
    }
    // The loop walks the copy, so erasing from m_registrations does not disturb it.
    for (const auto& [key, row] : unmet) {
        m_registrations.erase(key);
        m_pending.Removed(*this, row);
    }
}

void CCombinedCompetitorView::TakeCompetitors(CCompetitorContainer* competitors, uint32_t sourceId,
                                              std::map<std::string, CBaseViewRow*>& unmet) {
    if (competitors == nullptr) {
        return;
    }
    auto& all = competitors->GetCompetitors();
    for (const CBaseCompetitor* competitor = all.GetFirst(); competitor != nullptr;
         competitor = all.GetNext()) {
        const std::string& key = competitor->GetRegistration();
        CCombinedCompetitorViewRow* row = nullptr;
        // Competitors of one list that share a registration, an empty one included, share a row,
        // and the last one walked is shown.
        if (const auto held = m_registrations.find(key); held != m_registrations.end()) {
            row = held->second;
            // A row made in this pass stays an added row, also when the run takes it over.
            const auto& added = m_pending.GetAdded();
            if (std::find(added.begin(), added.end(), row) == added.end()) {
                m_pending.Modified(row);
            }
        } else {
            auto created = std::make_unique<CCombinedCompetitorViewRow>(m_nextRowId++, m_extended);
            row = created.get();
            AddRow(std::move(created));
            m_pending.Added(row);
            m_registrations.emplace(key, row);
        }
        // The competitor must be set before FillCells, which writes no cells without one.
        row->SetCompetitor(competitor, sourceId);
        unmet.erase(key);
        row->FillCells(GetData());
    }
}

void CCombinedCompetitorView::SendPending() {
    m_pending.Send(*this, {kKindRemoved, kKindAdded, kKindModified});
}
