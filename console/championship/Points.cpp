/*
 * Computes points in steps driven by view notifications. OpenView requests a private result view
 * and attaches to it; the column notice finds the class column and sorts by position; the first
 * row notice with the view no longer waiting walks the schemes, writes the points of their groups
 * and stores the assignment. m_view ties these steps together: a notice from another view is
 * ignored, and m_done limits the work to once per opening. The run flag in m_id decides whether
 * competitors of a run or rows of a merge are read and written.
 */
#include "console/championship/Points.h"

#include "console/championship/PointsScheme.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyMergeRow.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"

#include <algorithm>

namespace Championship {

namespace {

constexpr const char* kResultsView = "lgView_Results";
constexpr const char* kMergeResultsView = "lgView_MergeResults";
constexpr const char* kClassColumn = "lgHeader_Class";
constexpr const char* kPositionColumn = "lgHeader_Pos";

}  // namespace

CPoints::CPoints() = default;

CPoints::~CPoints() {
    Detach();
}

void CPoints::AddScheme(const std::string& key, CPointsScheme* scheme) {
    m_schemes[key] = scheme;
}

bool CPoints::OpenView() {
    // An earlier view is let go first, so a failed opening leaves no old view attached.
    Detach();
    m_done = false;
    if (m_comm == nullptr) {
        return false;
    }
    CParameters parameters;
    std::string name;
    if (IsRun()) {
        const CRun* run = m_comm->FindRun(m_id);
        if (run == nullptr) {
            return false;
        }
        parameters.SetUInt("UniqueID", run->GetId());
        parameters.SetInt("SortType", run->GetType() == CBaseRun::kTypeRace ? 0 : 1);
        name = kResultsView;
    } else {
        parameters.SetUInt("UniqueID", m_id);
        name = kMergeResultsView;
    }
    // Private, so that sorting it on the position leaves a result window's view as it is.
    m_view = m_comm->GetView(name, true, parameters, 0);
    AttachView(m_view);
    return m_view != nullptr;
}

void CPoints::OnViewColumnsChanged(CVxView* view) {
    if (view != m_view || view == nullptr) {
        return;
    }
    // The index stays -1 until this notice, and AssignPoints reads the class names through it, so
    // the columns have to come before the rows.
    m_classColumn = view->FindColumnIndex(kClassColumn);
    view->SetSortColumn(kPositionColumn, true);
}

void CPoints::OnViewRowsChanged(int32_t, CVxView* view) {
    // A view still waiting is passed over without setting m_done, so a later notice with the
    // finished rows does the work.
    if (view != m_view || view == nullptr || m_done || view->IsWaiting()) {
        return;
    }
    for (const auto& [key, scheme] : m_schemes) {
        if (scheme != nullptr) {
            AssignPoints(*view, key, *scheme);
        }
    }
    m_done = true;
    StoreAssignment();
}

void CPoints::OnViewDestroyed(CVxView* view) {
    if (view == m_view) {
        // Forgetting the pointer keeps Detach, which the destructor also calls, from touching a
        // destroyed view.
        m_view = nullptr;
    }
}

// Each TAB closes a name. "Am\tPro\t" gives "Am" and "Pro": after the second TAB start is 7, the
// key's size, so nothing more is added. "\tPro" gives the empty name and "Pro".
std::vector<std::string> CPoints::SplitClassKey(const std::string& key) {
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        const size_t tab = key.find('\t', start);
        if (tab == std::string::npos) {
            // A trailing TAB ends the list; the empty key is one empty name.
            if (start < key.size() || names.empty()) {
                names.push_back(key.substr(start));
            }
            return names;
        }
        names.push_back(key.substr(start, tab - start));
        start = tab + 1;
    }
}

void CPoints::AssignPoints(const CVxView& view, const std::string& key,
                           const CPointsScheme& scheme) {
    if (m_comm == nullptr) {
        return;
    }
    const std::vector<std::string> names = SplitClassKey(key);
    // The whole group is collected before points are given, because GetPoints takes the group's
    // size as well as the position.
    std::vector<const CVxViewRow*> group;
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        if (row == nullptr || row->IsGroupRow()) {
            continue;
        }
        const CVxViewCell* cell = row->GetCell(m_classColumn);
        const std::string className = cell != nullptr ? cell->GetText() : std::string();
        // A row lacking the cell is left out even when the key names the empty class; className
        // alone could not tell the two apart.
        if (cell != nullptr && std::find(names.begin(), names.end(), className) != names.end()) {
            group.push_back(row);
        }
    }
    const auto count = static_cast<int32_t>(group.size());
    int32_t position = 1;
    for (const CVxViewRow* row : group) {
        const auto recordId = static_cast<uint32_t>(row->GetId());
        const bool classified = row->GetGroup() != 0;
        WritePoints(recordId, scheme.GetPoints(position, FindStatus(recordId), count, classified));
        // A row without a record still takes its position.
        ++position;
    }
    // One commit covers the changes of the whole group, after its last row.
    m_comm->CommitChanges(0, 0);
}

// m_comm is used without a test here and in WritePoints, because AssignPoints, their caller, has
// already returned when it is null.
int32_t CPoints::FindStatus(uint32_t recordId) const {
    if (IsRun()) {
        const CBaseCompetitor* competitor = m_comm->FindCompetitor(m_id, recordId);
        return competitor != nullptr ? competitor->GetStatus() : 0;
    }
    const CMerge* merge = m_comm->FindMerge(m_id);
    const CBaseMergeRow* row = merge != nullptr ? merge->FindRow(recordId) : nullptr;
    return row != nullptr ? row->GetStatus() : 0;
}

void CPoints::WritePoints(uint32_t recordId, double points) {
    // The stored value is the points without the correction; writing only a difference keeps
    // the server from recalculating for nothing.
    if (IsRun()) {
        const CBaseCompetitor* competitor = m_comm->FindCompetitor(m_id, recordId);
        // The comparison is exact: a stored 25 and a computed 25 count as equal, and a difference,
        // however small, is written.
        if (competitor == nullptr || competitor->GetPoints() == points) {
            return;
        }
        if (CModifyCompetitor* change = m_comm->ModifyCompetitor(m_id, recordId)) {
            change->SetPoints(points);
        }
        return;
    }
    const CMerge* merge = m_comm->FindMerge(m_id);
    const CBaseMergeRow* row = merge != nullptr ? merge->FindRow(recordId) : nullptr;
    if (row == nullptr || row->GetPoints() == points) {
        return;
    }
    if (CModifyMergeRow* change = m_comm->ModifyMergeRow(m_id, recordId)) {
        change->SetPoints(points);
    }
}

std::string CPoints::BuildAssignment() const {
    CXmlDocument document;
    document.AddElementUtf8("ASSIGN", std::string());
    document.SetAttributeIntUtf8("PERCLASS", m_schemes.size() == 1 ? 0 : 1);
    document.EnterElement();
    // Schemes are stored by name, not content, so reading the assignment back needs a lookup by
    // name; a null scheme is written with an empty name.
    for (const auto& [key, scheme] : m_schemes) {
        document.AddElementUtf8("POINTS", std::string());
        document.SetAttributeUtf8("CLASS", key);
        document.SetAttributeUtf8("SCHEME", scheme != nullptr ? scheme->GetName() : std::string());
    }
    document.LeaveElement();
    return document.GetDocumentUtf8();
}

void CPoints::StoreAssignment() {
    if (m_comm == nullptr) {
        return;
    }
    const std::string assignment = BuildAssignment();
    if (IsRun()) {
        // The lookup comes first so that no change is started for a run the store does not hold.
        CModifyRun* run = m_comm->FindRun(m_id) != nullptr ? m_comm->ModifyRun(m_id) : nullptr;
        if (run == nullptr) {
            return;
        }
        run->GetExtraSettings().SetString(kAssignmentKey, assignment);
        // Put into the same change as the assignment, so the commit below sends both together.
        StoreLiveSchemes(*run, m_livePoints);
    } else {
        CModifyMerge* merge =
            m_comm->FindMerge(m_id) != nullptr ? m_comm->ModifyMerge(m_id) : nullptr;
        if (merge == nullptr) {
            return;
        }
        merge->GetParameters().SetString(kAssignmentKey, assignment);
    }
    m_comm->CommitChanges(0, 0);
}

void CPoints::StoreLiveSchemes(CModifyRun& run, bool live) const {
    CBaseRun::DataBlocks schemes;
    if (live) {
        for (const auto& [key, scheme] : m_schemes) {
            if (scheme != nullptr) {
                schemes[key] = scheme->WriteXml();
            }
        }
    }
    // Set also when off, so that switching live points off empties the map.
    run.SetDataBlocks(schemes);
}

void CPoints::Detach() {
    if (m_view != nullptr) {
        DetachView(m_view);
        m_view = nullptr;
    }
    // The index belonged to the old view's columns.
    m_classColumn = -1;
}

}  // namespace Championship
