/*
 * Shows a merge definition's results as a two-column list whose rows are not stored in the
 * control: it knows only a row count, and FillItem reads the definition and looks up the run or
 * merge by id for each cell. SetSource stores the two pointers and draws nothing, so a Refresh has
 * to follow it, and another one each time the definition's results or filters change.
 */
#include "console/championship/MergeSourceListCtrl.h"

#include "console/championship/MergeDefinition.h"
#include "console/championship/MergeWizardRules.h"
#include "console/controls/RecordStripImages.h"
#include "console/ui/ZListItem.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <QHeaderView>

namespace {

// A group that is not found gives an empty name, so the row then reads "run - " with nothing after
// the dash.
std::string GroupName(CRMComm& comm, uint32_t groupId) {
    const Cevent* group = comm.FindEvent(groupId);
    return group != nullptr ? group->GetEventName() : std::string();
}

}  // namespace

CMergeSourceListCtrl::CMergeSourceListCtrl(QWidget* parent)
    : CZelListCtrl(parent), m_images(RecordStripImages::Load(RecordStripImages::kRunStrip)) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    setWordWrap(false);
    SetImageList(&m_images);
    InsertColumnUtf8(0, CLanguages::CurrentText("lgLabel_Name"), LVCFMT_LEFT, 220);
    InsertColumnUtf8(1, CLanguages::CurrentText("lgLabel_Filter"), LVCFMT_LEFT, 60);
}

void CMergeSourceListCtrl::SetSource(CRMComm* comm,
                                     const Championship::CMergeDefinition* definition) {
    m_comm = comm;
    m_definition = definition;
}

void CMergeSourceListCtrl::Refresh() {
    const int count =
        m_definition != nullptr ? static_cast<int>(m_definition->GetResultCount()) : 0;
    SetItemCount(count);
    if (count > 0) {
        // Changing a filter alters a row's text but not the count, so the rows are redrawn
        // explicitly.
        RedrawItems(0, count - 1);
    }
}

int CMergeSourceListCtrl::GetSelectedRow() const {
    const std::vector<int> rows = GetSelectedRows();
    // Single selection is set in the constructor, so the first row is the only one.
    return rows.empty() ? -1 : rows.front();
}

std::string CMergeSourceListCtrl::ResultText(CRMComm* comm, uint32_t id) {
    if (comm == nullptr) {
        return {};
    }
    if (const CRun* run = comm->FindRun(id)) {
        return run->GetRunName() + " - " + GroupName(*comm, run->GetEventId());
    }
    if (const CMerge* merge = comm->FindMerge(id)) {
        return merge->GetName() + " - " + GroupName(*comm, merge->GetEventId());
    }
    return {};
}

bool CMergeSourceListCtrl::FillItem(ZListItem& item) const {
    item.text.clear();
    // The count dates from the last Refresh, so a row may lie past the definition's end by now; it
    // is drawn empty.
    if (m_definition == nullptr || item.item < 0 ||
        static_cast<size_t>(item.item) >= m_definition->GetResultCount()) {
        return true;
    }
    const Championship::CMergeResultEntry& entry =
        *m_definition->GetResult(static_cast<size_t>(item.item));
    // Returning here leaves the picture to the name column.
    if (item.subItem == 1) {
        item.text =
            CLanguages::CurrentText(MergeWizardRules::FilterLabelKey(entry.GetFilterKind()));
        return true;
    }
    item.text = ResultText(m_comm, entry.GetId());
    if (m_comm != nullptr) {
        if (const CRun* run = m_comm->FindRun(entry.GetId())) {
            item.image = RecordStripImages::RunImage(*run);
        } else if (const CMerge* merge = m_comm->FindMerge(entry.GetId())) {
            item.image = RecordStripImages::MergeImage(*merge);
        }
    }
    return true;
}
