/*
 * Builds the starting grid of a run in answer to notifications. Create watches the lists and opens
 * the view its method needs; an arrival sets a flag or joins m_arrived and calls Continue, which
 * picks the build. Result methods go row by row through PlaceRows and PlaceCompetitor, while the
 * random, manual and inverse ones collect queued changes and number them in NumberAndFinish. Both
 * ways end in FinishGrid, whose m_done stops later notifications. Init, the ids and the options
 * have to be set before Create, which starts just one build per object.
 */
#include "console/championship/StartingGridCreator.h"

#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Merge.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <limits>

namespace {

constexpr char kResultsView[] = "lgView_Results";
constexpr char kMergeResultsView[] = "lgView_MergeResults";
constexpr char kPosColumn[] = "lgHeader_Pos";
constexpr char kPosInClassColumn[] = "lgHeader_PosInClass";
constexpr char kBestColumn[] = "lgHeader_BestTm";
constexpr char kSecondBestColumn[] = "lgHeader_2nd_Best";
constexpr char kOverallBestColumn[] = "lgHeader_OverallBestTime";
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr uint8_t kHidden = 0x1;
// Merge types whose result carries no lap time to comment on.
constexpr uint8_t kMergeBestLapTime = 1;
constexpr uint8_t kMergeLaps = 2;
constexpr uint8_t kMergePoints = 3;

bool IsHidden(const CBaseCompetitor& competitor) {
    return (competitor.GetHidden() & kHidden) != 0;
}

}  // namespace

CStartingGridCreator::CStartingGridCreator() = default;

CStartingGridCreator::~CStartingGridCreator() {
    DetachView(m_firstView);
    DetachView(m_secondView);
}

void CStartingGridCreator::Init(CRMComm* comm) {
    m_comm = comm;
    if (m_comm == nullptr) {
        return;
    }
    // An absent setting reads as 0.
    const auto read = [this](const char* key) {
        // Without this mapping the marker for a missing setting would be used as a number, both
        // for the switch and for the time subtracted from laps.
        const int64_t value = m_comm->GetSettingInt64(key);
        return value == CBaseDataCommInterface::kNoSetting ? 0 : value;
    };
    m_sandbagging = read("Enable Sandbagging") != 0;
    m_sandbaggingTime = read("Sandbagging Time");
}

void CStartingGridCreator::SetRun(uint32_t id) {
    if (id == kNoId) {
        return;
    }
    if (IsMergeId(id)) {
        m_sourceId = id;
    } else {
        m_runId = id;
    }
}

// Looks the run up by id each time instead of keeping a pointer, so a run that cannot be found
// reads as null.
CRun* CStartingGridCreator::TargetRun() const {
    return m_comm != nullptr && m_runId != kNoId ? m_comm->FindRun(m_runId) : nullptr;
}

bool CStartingGridCreator::IsRace(uint32_t runId) const {
    const CRun* run = m_comm != nullptr ? m_comm->FindRun(runId) : nullptr;
    return run != nullptr && run->GetType() == CBaseRun::kTypeRace;
}

// Adds a list to those Continue waits for. An id that finds nothing, kNoId included, adds nothing,
// and a list that is both target and source counts once. The comm must be set, as it is used
// unchecked here.
void CStartingGridCreator::WatchCompetitors(uint32_t ownerId) {
    CCompetitorsSubject* subject = nullptr;
    if (IsRunId(ownerId)) {
        subject = m_comm->FindRun(ownerId);
    } else if (IsGroupId(ownerId)) {
        subject = m_comm->FindEvent(ownerId);
    }
    if (subject == nullptr || m_watched.count(subject) != 0) {
        return;
    }
    // Recorded before attaching, because OnCompetitorsChanged ignores a subject that is not in
    // m_watched and would lose a report made during Attach.
    m_watched.insert(subject);
    // A list already open reports itself at once.
    CCompetitorsObserver::Attach(subject);
}

void CStartingGridCreator::Create() {
    if (m_created || m_comm == nullptr) {
        return;
    }
    // Set before the first watch: a list may report during it, and Continue returns while this is
    // false.
    m_created = true;
    if (TargetRun() == nullptr) {
        // Nothing to build in: done, without a grid.
        m_done = true;
        return;
    }
    WatchCompetitors(m_runId);
    switch (m_method) {
        case kRandom:
            if (!m_byClass) {
                WatchCompetitors(m_sourceId);
            }
            break;
        case kManual:
            WatchCompetitors(m_sourceId);
            break;
        case kInverse:
            if (IsRunId(m_sourceId)) {
                WatchCompetitors(m_sourceId);
            }
            break;
        case kResult:
        case kEvenOdd:
        case kSecondBest:
            m_firstView = OpenView(m_sourceId);
            AttachView(m_firstView);
            break;
        default:
            return;
    }
    Continue();
}

CVxView* CStartingGridCreator::OpenView(uint32_t id) {
    if (m_comm == nullptr) {
        return nullptr;
    }
    CParameters parameters;
    if (IsRunId(id) && m_comm->FindRun(id) != nullptr) {
        // The source's competitors join the lists Continue waits for, besides the rows of the
        // view.
        WatchCompetitors(id);
        parameters.SetUInt("UniqueID", id);
        // Two choices in one number: 0 for a race or 1 for another run, plus 2 for an order by
        // class. A by-class grid from a run that is not a race asks for 3.
        parameters.SetInt("SortType", (IsRace(id) ? 0 : 1) + (m_byClass ? 2 : 0));
        return m_comm->GetView(kResultsView, true, parameters, 0);
    }
    if (CMerge* merge = IsMergeId(id) ? m_comm->FindMerge(id) : nullptr) {
        // Keeps the merge's rows loaded for placing them.
        CMergeRowsObserver::Attach(merge);
        parameters.SetUInt("UniqueID", id);
        return m_comm->GetView(kMergeResultsView, true, parameters, 0);
    }
    return nullptr;
}

// Sorts by place, or by place in class, whenever the columns of one of the two views change;
// ChooseColumns later replaces this for the second-best method.
void CStartingGridCreator::OnViewColumnsChanged(CVxView* view) {
    if (view != nullptr && (view == m_firstView || view == m_secondView)) {
        view->SetSortColumn(m_byClass ? kPosInClassColumn : kPosColumn, true);
    }
}

void CStartingGridCreator::OnViewRowsChanged(int32_t, CVxView* view) {
    if (m_done || view == nullptr || view->IsWaiting()) {
        return;
    }
    if (view == m_firstView) {
        m_firstRows = true;
    } else if (view == m_secondView) {
        m_secondRows = true;
    } else {
        return;
    }
    Continue();
}

void CStartingGridCreator::OnViewDestroyed(CVxView* view) {
    if (view == m_firstView) {
        m_firstView = nullptr;
    }
    if (view == m_secondView) {
        m_secondView = nullptr;
    }
}

void CStartingGridCreator::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                                                int64_t) {
    if (m_done || m_watched.count(subject) == 0) {
        return;
    }
    if (kind == kChangeReloaded || kind == kChangeAdded) {
        m_arrived.insert(subject);
        Continue();
    }
}

// Called on every arrival, and does nothing until the build can run. Comparing sizes is enough,
// because m_arrived takes in only watched subjects and holds each of them once.
void CStartingGridCreator::Continue() {
    if (m_done || !m_created || m_arrived.size() < m_watched.size()) {
        return;
    }
    switch (m_method) {
        case kRandom:
            m_byClass ? BuildRandomByClass() : BuildRandom();
            return;
        case kManual:
            BuildManual();
            return;
        case kInverse:
            if (IsRunId(m_sourceId) && m_comm->FindRun(m_sourceId) != nullptr) {
                BuildInverse();
            }
            return;
        case kResult:
        case kSecondBest:
            if (m_firstRows) {
                ChooseColumns(*m_firstView);
                BuildFromResult();
            }
            return;
        case kEvenOdd:
            if (m_firstRows && !m_oddRowsPlaced) {
                BuildOddRows();
            }
            // BuildOddRows may just have added the second source's list to m_watched, so the sizes
            // are compared again before the even places are filled.
            if (m_secondRows && !m_evenRowsPlaced && m_arrived.size() == m_watched.size()) {
                BuildEvenRows();
            }
            return;
        default:
            return;
    }
}

// An index of -1 means no column, which gives an empty comment or a minimum lap time of 0. Races
// get neither column, and a merge of type kMergeBestLapTime uses the overall best time for both.
// The second-best method also replaces the sort on place with one on its own time column.
void CStartingGridCreator::ChooseColumns(CVxView& view) {
    if (IsRunId(m_sourceId)) {
        const char* time = kBestColumn;
        if (m_method == kSecondBest) {
            view.SetSortColumn(kSecondBestColumn, true);
            time = kSecondBestColumn;
        }
        if (IsRace(m_sourceId)) {
            m_commentColumn = -1;
            m_sandbagColumn = -1;
        } else if (const int32_t index = view.FindColumnIndex(time); index >= 0) {
            m_commentColumn = index;
            m_sandbagColumn = index;
        }
        return;
    }
    const CMerge* merge = m_comm->FindMerge(m_sourceId);
    const uint8_t type = merge != nullptr ? merge->GetType() : 0;
    if (type == kMergeBestLapTime) {
        const int32_t index = view.FindColumnIndex(kOverallBestColumn);
        m_commentColumn = index;
        m_sandbagColumn = index;
    } else if (type == kMergeLaps || type == kMergePoints) {
        m_commentColumn = -1;
    }
}

// The position moves on only when PlaceCompetitor succeeds, so skipped and hidden rows leave no
// hole. From 1 with step 2 the places are 1, 3, 5; if the second row is hidden, the third row
// takes 3.
void CStartingGridCreator::PlaceRows(const CVxView& view, uint32_t sourceId, uint16_t position,
                                     uint16_t step, bool sandbagging) {
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        if (row == nullptr || row->GetId() == -1) {
            continue;
        }
        if (m_qualifiedOnly && row->GetGroup() == 0) {
            continue;
        }
        const CVxViewCell* commentCell =
            m_commentColumn >= 0 ? row->GetCell(m_commentColumn) : nullptr;
        const std::string comment = commentCell != nullptr ? commentCell->GetText() : std::string();
        int64_t minimumLapTime = 0;
        const CVxViewCell* timeCell =
            m_sandbagColumn >= 0 ? row->GetCell(m_sandbagColumn) : nullptr;
        if (sandbagging && m_sandbagging && timeCell != nullptr) {
            const int64_t time = timeCell->GetInt64();
            // The limit is the row's time less the allowance: 60000 with an allowance of 1000
            // gives 59000. A missing time stays kNoTime, since subtracting would turn the marker
            // into an ordinary number.
            minimumLapTime = time == kNoTime ? kNoTime : time - m_sandbaggingTime;
        }
        if (PlaceCompetitor(sourceId, static_cast<uint32_t>(row->GetId()), position, comment,
                            minimumLapTime)) {
            position = static_cast<uint16_t>(position + step);
        }
    }
}

// Serves both the result and the second-best method, which differ only in the columns and the sort
// that ChooseColumns has set before.
void CStartingGridCreator::BuildFromResult() {
    if (m_firstView == nullptr) {
        return;
    }
    PlaceRows(*m_firstView, m_sourceId, 1, 1, true);
    m_comm->CommitChanges(0, 0);
    FinishGrid();
}

void CStartingGridCreator::BuildOddRows() {
    // Set first, so that a notification during the commit or while the second view opens cannot
    // place the odd rows twice.
    m_oddRowsPlaced = true;
    if (m_firstView == nullptr) {
        return;
    }
    m_commentColumn =
        IsRunId(m_sourceId) && !IsRace(m_sourceId) ? m_firstView->FindColumnIndex(kBestColumn) : -1;
    m_sandbagColumn = -1;
    PlaceRows(*m_firstView, m_sourceId, 1, 2, false);
    m_comm->CommitChanges(0, 0);
    // Opened only now; its rows lead to BuildEvenRows through Continue. A car whose registration
    // the target run holds by then is matched and takes its even place instead of being added
    // again.
    m_secondView = OpenView(m_secondSourceId);
    AttachView(m_secondView);
}

// Fills 2, 4, 6 and so on, and ends the grid. Results of unequal length leave holes: five odd rows
// take 1 to 9, three even rows take 2 to 6, and 8 stays empty.
void CStartingGridCreator::BuildEvenRows() {
    m_evenRowsPlaced = true;
    if (m_secondView == nullptr) {
        return;
    }
    m_commentColumn = IsRunId(m_secondSourceId) && !IsRace(m_secondSourceId)
                          ? m_secondView->FindColumnIndex(kBestColumn)
                          : -1;
    m_sandbagColumn = -1;
    PlaceRows(*m_secondView, m_secondSourceId, 2, 2, false);
    m_comm->CommitChanges(0, 0);
    FinishGrid();
}

CBaseCompetitor* CStartingGridCreator::FindByRegistration(const std::string& registration) const {
    // An empty registration names nobody: matching it would put one car on another's place.
    if (registration.empty()) {
        return nullptr;
    }
    // The comm itself remembers where this walk stands, since GetNextCompetitor gets just the run
    // id, so no second walk over the same run may start inside the loop. Among duplicate
    // registrations the first in list order wins.
    for (CBaseCompetitor* c = m_comm->GetFirstCompetitor(m_runId); c != nullptr;
         c = m_comm->GetNextCompetitor(m_runId)) {
        if (c->GetRegistration() == registration) {
            return c;
        }
    }
    return nullptr;
}

// When another car of the target run holds a code, that car keeps it and the copy's slot becomes
// 0. Codes are zeroed and not removed, so the other slots keep their places.
void CStartingGridCreator::ClearHeldTransponders(CModifyCompetitor& copy,
                                                 uint32_t matchedId) const {
    std::vector<uint32_t> codes = copy.GetTransponders();
    bool cleared = false;
    for (uint32_t& code : codes) {
        if (code == 0) {
            continue;
        }
        for (CBaseCompetitor* c = m_comm->GetFirstCompetitor(m_runId); c != nullptr;
             c = m_comm->GetNextCompetitor(m_runId)) {
            // The matched record and records with the same registration count as the same car, so
            // their codes are no conflict. A copy without a registration has no match, and any
            // record holding its code counts as another car.
            const bool other =
                c->GetId() != matchedId &&
                (copy.GetRegistration().empty() || c->GetRegistration() != copy.GetRegistration());
            if (other && c->HasTransponder(code)) {
                code = 0;
                cleared = true;
                break;
            }
        }
    }
    if (cleared) {
        copy.SetTransponders(codes);
    }
}

bool CStartingGridCreator::PlaceCompetitor(uint32_t sourceId, uint32_t recordId, uint16_t position,
                                           const std::string& comment, int64_t minimumLapTime) {
    if (m_comm == nullptr) {
        return false;
    }
    const CBaseCompetitor* source = nullptr;
    if (IsRunId(sourceId)) {
        source = m_comm->FindCompetitor(sourceId, recordId);
    } else if (IsMergeId(sourceId)) {
        const CMerge* merge = m_comm->FindMerge(sourceId);
        source = merge != nullptr ? merge->FindRow(recordId) : nullptr;
    } else {
        return true;
    }
    if (source == nullptr || TargetRun() == nullptr || IsHidden(*source)) {
        return false;
    }
    const CBaseCompetitor* match = FindByRegistration(source->GetRegistration());
    CModifyCompetitor* copy = nullptr;
    if (match != nullptr) {
        // A matched car is changed in place; otherwise a new record is added, unless only cars
        // already in the run are wanted.
        copy = m_comm->ModifyCompetitor(m_runId, match->GetId());
    } else if (!m_onlyInRun) {
        copy = m_comm->NewCompetitor(m_runId);
    }
    if (copy == nullptr) {
        return false;
    }
    // Copying comes first: the transponder check reads the copied codes and registration, and the
    // values set afterwards belong to this grid, not to the source.
    copy->CopyFrom(*source);
    copy->SetStartPosition(position);
    copy->SetGridComment(comment);
    ClearHeldTransponders(*copy, match != nullptr ? match->GetId() : kNoId);
    copy->SetMinimumLapTime(minimumLapTime);
    return true;
}

// Collects the pointers up front, so callers can look up records and queue changes without a walk
// of the comm's list still under way.
std::vector<CBaseCompetitor*> CStartingGridCreator::Competitors(uint32_t ownerId) const {
    std::vector<CBaseCompetitor*> list;
    if (m_comm == nullptr || ownerId == kNoId) {
        return list;
    }
    for (CBaseCompetitor* c = m_comm->GetFirstCompetitor(ownerId); c != nullptr;
         c = m_comm->GetNextCompetitor(ownerId)) {
        if (!IsHidden(*c)) {
            list.push_back(c);
        }
    }
    return list;
}

// A Fisher-Yates shuffle from the back: each slot swaps with one drawn from itself and those
// before it. For three entries the draws cover 0 to 2, then 0 to 1. The generator starts afresh on
// each call, so with a fixed seed class blocks of equal length are permuted alike.
void CStartingGridCreator::Shuffle(std::vector<CModifyCompetitor*>& list) {
    std::mt19937 generator(m_seed.has_value() ? *m_seed : std::random_device{}());
    for (size_t i = list.size(); i > 1; --i) {
        std::uniform_int_distribution<size_t> pick(0, i - 1);
        std::swap(list[i - 1], list[pick(generator)]);
    }
}

// The list order is the grid order. Comments are emptied because a changed or copied record may
// bring an old one along. An empty list is committed and finished in the same way.
void CStartingGridCreator::NumberAndFinish(const std::vector<CModifyCompetitor*>& list) {
    uint16_t position = 1;
    for (CModifyCompetitor* change : list) {
        change->SetStartPosition(position++);
        change->SetGridComment(std::string());
    }
    m_comm->CommitChanges(0, 0);
    FinishGrid();
}

// Without a source the target run's own records are renumbered; with one, each source competitor
// that is not hidden goes in as a new record.
void CStartingGridCreator::BuildRandom() {
    std::vector<CModifyCompetitor*> list;
    if (m_sourceId == kNoId) {
        for (CBaseCompetitor* c : Competitors(m_runId)) {
            if (CModifyCompetitor* change = m_comm->ModifyCompetitor(m_runId, c->GetId())) {
                list.push_back(change);
            }
        }
    } else {
        for (CBaseCompetitor* c : Competitors(m_sourceId)) {
            if (CModifyCompetitor* change = m_comm->NewCompetitor(m_runId)) {
                change->CopyFrom(*c);
                list.push_back(change);
            }
        }
    }
    Shuffle(list);
    NumberAndFinish(list);
}

// Draws within each class and joins the blocks in the byte order of the class names: class A with
// two cars gets places 1 and 2, class B with three gets 3 to 5. CountClasses has to run first,
// because the loop takes its class names from m_classCounts.
void CStartingGridCreator::BuildRandomByClass() {
    CountClasses(m_runId);
    const std::vector<CBaseCompetitor*> competitors = Competitors(m_runId);
    std::vector<CModifyCompetitor*> list;
    for (const auto& [className, count] : m_classCounts) {
        std::vector<CModifyCompetitor*> block;
        for (CBaseCompetitor* c : competitors) {
            if (c->GetClass() != className) {
                continue;
            }
            if (CModifyCompetitor* change = m_comm->ModifyCompetitor(m_runId, c->GetId())) {
                block.push_back(change);
            }
        }
        Shuffle(block);
        list.insert(list.end(), block.begin(), block.end());
    }
    NumberAndFinish(list);
}

void CStartingGridCreator::BuildManual() {
    std::vector<CBaseCompetitor*> sources = Competitors(m_sourceId);
    // Equal positions keep their list order. The copies are numbered afresh, so source places 1, 2
    // and 5 become 1, 2 and 3.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const CBaseCompetitor* a, const CBaseCompetitor* b) {
                         return a->GetStartPosition() < b->GetStartPosition();
                     });
    std::vector<CModifyCompetitor*> list;
    for (const CBaseCompetitor* c : sources) {
        if (CModifyCompetitor* change = m_comm->NewCompetitor(m_runId)) {
            change->CopyFrom(*c);
            list.push_back(change);
        }
    }
    NumberAndFinish(list);
}

// Turns round the source's start positions, not its result: the car that started third of three
// now gets place 1.
void CStartingGridCreator::BuildInverse() {
    std::vector<CBaseCompetitor*> sources = Competitors(m_sourceId);
    std::stable_sort(sources.begin(), sources.end(),
                     [](const CBaseCompetitor* a, const CBaseCompetitor* b) {
                         return a->GetStartPosition() > b->GetStartPosition();
                     });
    std::vector<CModifyCompetitor*> list;
    for (const CBaseCompetitor* c : sources) {
        CModifyCompetitor* change = nullptr;
        // A car already in the target run keeps its own data and gets only a new place and an
        // empty comment, whereas PlaceCompetitor copies the source over it.
        if (const CBaseCompetitor* match = FindByRegistration(c->GetRegistration())) {
            change = m_comm->ModifyCompetitor(m_runId, match->GetId());
        } else if ((change = m_comm->NewCompetitor(m_runId)) != nullptr) {
            change->CopyFrom(*c);
        }
        if (change != nullptr) {
            list.push_back(change);
        }
    }
    NumberAndFinish(list);
}

// All rows of a merge are counted, hidden or not. An unknown merge leaves the counts empty, as the
// old ones are cleared first.
void CStartingGridCreator::CountClasses(uint32_t id) {
    m_classCounts.clear();
    if (m_comm == nullptr) {
        return;
    }
    if (IsMergeId(id)) {
        CMerge* merge = m_comm->FindMerge(id);
        if (merge == nullptr) {
            return;
        }
        CObjectVector<CBaseMergeRow>& rows = merge->GetRowOrder();
        for (size_t i = 0; i < rows.GetCount(); ++i) {
            ++m_classCounts[rows.GetAt(i)->GetClass()];
        }
        return;
    }
    for (const CBaseCompetitor* c : Competitors(id)) {
        ++m_classCounts[c->GetClass()];
    }
}

void CStartingGridCreator::FinishGrid() {
    // Set before the commit below, so that a notification it sets off finds the build finished.
    m_done = true;
    if (TargetRun() == nullptr) {
        return;
    }
    // Without a change object for the run m_built stays false, and HasGrid reports no grid
    // although IsDone is true.
    if (CModifyRun* run = m_comm->ModifyRun(m_runId)) {
        run->GetExtraSettings().SetInt("StartingGridCreated", 1);
        run->GetExtraSettings().SetInt("StartingGridByClass", m_byClass ? 1 : 0);
        m_built = true;
    }
    m_comm->CommitChanges(0, 0);
}
