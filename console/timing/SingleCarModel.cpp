/*
 * Follows one single car run: it finds the car on track from the passings since the last warm-up
 * flag, fills the display and button states, and writes flags or deletions back through the comm
 * object. OpenRun attaches a results view, which supplies the car's texts and lap count, and a lap
 * view, which supplies the passings; their callbacks lead to RefreshCurrentCar. When a car has
 * done its laps, that refresh can insert the finish and warm-up flags itself. Changes to rows are
 * queued first and sent by CommitChanges. The listener is told after updates and reads the new
 * state from the model.
 */
#include "console/timing/SingleCarModel.h"

#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Run.h"

#include <algorithm>
#include <cstdio>

namespace {

// The console's lap-time decimals.
constexpr size_t kLapDecimals = 1;
// A passing deleted, or made in the pits: not a lap of the attempt.
constexpr uint32_t kNotOnTrack = 0x801;

// Gives GetButtons an empty list to bind its reference to when there is no lap view.
const CRMLapView::SortedRows kNoRows;

// When the formatter leaves the buffer empty, the placeholder for an empty time is shown instead.
std::string LapTimeText(int64_t time) {
    char buffer[40] = {};
    FormatTimeSpan(buffer, sizeof buffer, time, 1,
                   static_cast<unsigned>(std::clamp(GetDefaultTimeDecimals(kLapDecimals), 0, 4)),
                   false);
    return buffer[0] != '\0' ? std::string(buffer) : std::string(SingleCarModel::kEmptyTime);
}

std::string FlagLogText(uint32_t colour, uint32_t special) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "Adding a flag (0x%02X, 0x%02X) to the current run (single car qualifying)",
                  static_cast<unsigned>(colour), static_cast<unsigned>(special));
    return text;
}

// Column positions are -1 until the results view has reported its columns, so a negative one
// yields null and the callers fall back to a placeholder.
const CVxViewCell* Cell(const CVxViewRow& row, int32_t column) {
    return column >= 0 ? row.GetCell(column) : nullptr;
}

}  // namespace

SingleCarModel::SingleCarModel(CRMComm* comm) : m_comm(comm) {}

SingleCarModel::~SingleCarModel() {
    // Dropped first, because ClearRun reports a change and the listener must not be called while
    // the model is being destroyed.
    m_listener = nullptr;
    ClearRun();
}

bool SingleCarModel::IsSingleCarRun(const CRun& run) {
    return (run.GetFlags() & kSingleCarFlag) != 0;
}

bool SingleCarModel::TakesAutomaticActions(const CRun& run) {
    return IsSingleCarRun(run) && run.GetType() == kQualifyingType;
}

uint32_t SingleCarModel::Colour(const CRMLapViewRow& row) {
    return (row.GetFlags() >> CRMLapViewRow::kColourShift) & 7;
}

uint32_t SingleCarModel::Special(const CRMLapViewRow& row) {
    return (row.GetFlags() >> CRMLapViewRow::kEventShift) & 7;
}

// The row that AddFlag writes with special 0 has this form, so an inserted warm-up flag ends the
// attempt just as one set by the operator does.
bool SingleCarModel::IsWarmupFlag(const CRMLapViewRow& row) {
    return row.IsFlag() && Colour(row) == 0 && Special(row) == 0;
}

// A null run or one without the single car flag is refused before anything is cleared, so the run
// shown until then stays.
bool SingleCarModel::OpenRun(CRun* run) {
    if (run == nullptr || !IsSingleCarRun(*run)) {
        return false;
    }
    ClearRun();
    m_runId = run->GetId();
    // A run without a lap count gets -1, which makes FindCurrentCar name no car, so no automatic
    // flags follow.
    m_lapsPerCar = run->GetRaceDistance() == kNoLapCount ? -1 : run->GetRaceDistance();
    m_firstPassingCounts = (run->GetFlags() & kFirstPassingCounts) != 0;
    if (m_comm != nullptr) {
        CParameters parameters;
        parameters.SetUInt("UniqueID", m_runId);
        // Kept before attaching: a view with columns reports them at once.
        m_results = m_comm->GetView(kResultsView, false, parameters, 0);
        AttachView(m_results);
        // Also stored before attaching, since the row callbacks ignore a view that is not
        // m_lapView.
        m_lapView = m_comm->GetLapView(m_runId, 0);
        AttachLapView(m_lapView);
    }
    Changed();
    return true;
}

// Detaches both views before the run id is reset. Calling it again is harmless: the pointers are
// null by then and the listener is told only if a run was open.
void SingleCarModel::ClearRun() {
    if (m_results != nullptr) {
        DetachView(m_results);
        m_results = nullptr;
    }
    if (m_lapView != nullptr) {
        DetachLapView(m_lapView, true);
        m_lapView = nullptr;
    }
    m_bestColumn = m_lastColumn = m_lapsColumn = m_numberColumn = m_nameColumn = -1;
    const bool had = m_runId != 0;
    m_runId = 0;
    m_currentCar = kNoCar;
    m_finished = false;
    m_menuCars.clear();
    ClearDisplay();
    if (had) {
        Changed();
    }
}

// The run is looked up by id each time instead of being held as a pointer, so callers must expect
// null.
CRun* SingleCarModel::FindRun() const {
    return m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
}

bool SingleCarModel::IsRunning() const {
    const CRun* run = FindRun();
    return run != nullptr && (run->GetFlags() & kRunRunning) != 0;
}

// Without a run the default button states are returned. Otherwise the newest row decides while the
// run is timed, and the comm object's current run decides in the remaining cases.
SingleCarModel::Buttons SingleCarModel::GetButtons() const {
    Buttons buttons;
    if (m_runId == 0) {
        return buttons;
    }
    const bool running = IsRunning();
    // The operator names the car on track only while the run is timed.
    buttons.qualifier = running;
    const CRMLapView::SortedRows& rows =
        m_lapView != nullptr ? m_lapView->GetSortedRows() : kNoRows;
    if (running && !rows.empty()) {
        const CRMLapViewRow& newest = *rows.back();
        const uint32_t special = Special(newest);
        buttons.warmup = true;
        // Green is offered unless the newest row is already green with neither finish nor stop on
        // it. After an ordinary green passing, for example, green is off while finish and stop are
        // on.
        buttons.green = Colour(newest) != kGreen || special == kFinish || special == kStop;
        buttons.finish = special != kFinish;
        buttons.stop = true;
    } else {
        // Reached when the run is not running, or is running but has no rows yet. Warm-up and
        // green are then offered only if no run at all is current.
        const bool timed = m_comm != nullptr && m_comm->GetCurrentRun() != nullptr;
        buttons.warmup = !timed;
        buttons.green = !timed;
    }
    return buttons;
}

// Walks from the newest row back to the last warm-up flag and overwrites the result at each match,
// so the car with the oldest counting passing wins. A second car crossing the line later therefore
// does not take over the attempt.
int32_t SingleCarModel::FindCurrentCar() const {
    if (m_lapView == nullptr || m_lapsPerCar < 0) {
        return kNoCar;
    }
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    int32_t car = kNoCar;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const CRMLapViewRow& row = **it;
        if (IsWarmupFlag(row)) {
            break;
        }
        // With three laps per car, passings with lap 0, 1 and 2 count and lap 3 does not. A car
        // that has finished stays current through its earlier passings until a warm-up flag
        // follows.
        if (row.GetCompetitorId() != kNoCar && (row.GetFlags() & kNotOnTrack) == 0 &&
            row.GetFields().lap < m_lapsPerCar) {
            car = row.GetCompetitorId();
        }
    }
    return car;
}

// Averages the unbroken run of green passings of the current car, going back from the newest row.
// Flag rows are skipped, while a row of another car or another colour ends the walk. Laps of
// 61000000 and 60000000 give 60500000; 0 means there is no average.
int64_t SingleCarModel::AverageGreenLap() const {
    if (m_lapView == nullptr || m_currentCar == kNoCar) {
        return 0;
    }
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    int64_t sum = 0;
    int64_t count = 0;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const CRMLapViewRow& row = **it;
        if (row.IsFlag()) {
            continue;
        }
        if (row.GetCompetitorId() != m_currentCar || Colour(row) != kGreen) {
            break;
        }
        // A passing without a lap time (the attempt's first) has nothing to add: its no-time
        // value would overflow the sum.
        const int64_t lap = row.GetFields().lapTime;
        if (lap != kNoTime && lap > 0) {
            sum += lap;
            ++count;
        }
    }
    return count == 0 || sum <= 0 ? 0 : sum / count;
}

// Leaves m_currentCar and m_finished alone, so blanking the display does not restart an attempt.
void SingleCarModel::ClearDisplay() {
    m_display = Display();
    m_display.header = " " + CLanguages::CurrentText("lgLabel_On_Track");
    m_expectedLap = 0;
    m_expectedEnd = kNoTime;
    m_wantsStep = false;
}

// Brings the display in line with the car FindCurrentCar names. A known car whose results row is
// not there yet only blanks the display; its attempt and the finished mark are kept, so its flags
// are not inserted twice.
void SingleCarModel::RefreshCurrentCar() {
    if (m_runId == 0) {
        return;
    }
    const int32_t car = FindCurrentCar();
    const CVxViewRow* row =
        car != kNoCar && m_results != nullptr ? m_results->FindRow(car) : nullptr;
    if (row == nullptr) {
        if (car == kNoCar) {
            // Nobody on track: nothing of an earlier car's attempt is to be deleted any more.
            m_currentCar = kNoCar;
            m_finished = false;
        }
        ClearDisplay();
        Changed();
        return;
    }
    // A new car starts a new attempt. Clearing m_finished allows automatic flags again, and the
    // expected lap of the previous car must not drive this one's progress.
    if (car != m_currentCar) {
        m_currentCar = car;
        m_finished = false;
        m_display.progress = 0;
        m_expectedLap = 0;
        m_expectedEnd = kNoTime;
        m_wantsStep = false;
    }
    const CVxViewCell* best = Cell(*row, m_bestColumn);
    const CVxViewCell* last = Cell(*row, m_lastColumn);
    const CVxViewCell* number = Cell(*row, m_numberColumn);
    const CVxViewCell* name = Cell(*row, m_nameColumn);
    const CVxViewCell* laps = Cell(*row, m_lapsColumn);
    m_display.bestLap = best != nullptr ? LapTimeText(best->GetInt64()) : kEmptyTime;
    m_display.lastLap = last != nullptr ? LapTimeText(last->GetInt64()) : kEmptyTime;
    const std::string numberText = number != nullptr ? number->GetText() : std::string();
    m_display.header = " " + CLanguages::CurrentText("lgLabel_On_Track") + ": " + numberText + " " +
                       (name != nullptr ? name->GetText() : std::string());
    m_display.progressText = numberText;
    // A missing laps cell counts as 0 laps, which leaves the full distance to go. This call may
    // also insert flags, and it runs before the listener is told.
    ShowLapsToGo(laps != nullptr ? laps->GetInteger() : 0);
    Changed();
}

void SingleCarModel::ShowLapsToGo(int32_t laps) {
    const int32_t toGo = m_lapsPerCar - laps;
    m_display.lapsToGo = std::to_string(std::max(toGo, 0));
    // Used only as a guard: when the first passing counts and the distance is 1, counted is 0 and
    // no flags are inserted. The laps to go shown do not use it.
    const int32_t counted = m_firstPassingCounts ? m_lapsPerCar - 1 : m_lapsPerCar;
    if (toGo <= 0 && !m_finished && counted > 0) {
        InsertAutomaticFlags();
    }
}

// Puts a finish flag just before the current car's last passing and, if wanted, a warm-up flag
// just after it. That warm-up flag is where FindCurrentCar stops, so it frees the track for the
// next car.
void SingleCarModel::InsertAutomaticFlags() {
    const CRun* run = FindRun();
    if (run == nullptr || !TakesAutomaticActions(*run) || m_lapView == nullptr || !m_insertFinish) {
        return;
    }
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    // If the newest row is not green, a flag or a passing under another colour came last and
    // nothing is inserted.
    if (rows.empty() || Colour(*rows.back()) != kGreen) {
        return;
    }
    int64_t last = kNoTime;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if ((*it)->GetCompetitorId() == m_currentCar) {
            last = (*it)->GetPassingTime();
            break;
        }
    }
    // Without a passing of the car or a new row for the flag, m_finished stays false and a later
    // refresh tries again.
    if (last == kNoTime || !AddFlag(last - kFlagOffsetUs, kFinish)) {
        return;
    }
    if (m_insertWarmup) {
        AddFlag(last + kFlagOffsetUs, 0);
    }
    // Finished once its finish flag is on its way, warm-up flag or not: a later refresh of the
    // same attempt must not insert another.
    m_finished = true;
    m_comm->CommitChanges(0, 0);
}

// Only queues the flag; the caller has to commit it. Both the finish and the warm-up flag have
// colour 0 and differ in special alone. m_comm must not be null here.
bool SingleCarModel::AddFlag(int64_t time, uint32_t special) {
    CRMLapViewRow* row = m_comm->NewLapViewRow(m_runId);
    if (row == nullptr) {
        return false;
    }
    m_comm->WriteLog(kLogCategory, FlagLogText(0, special), kLogLevel, m_runId);
    row->MakeFlag();
    row->SetFlag(0, special);
    row->GetFields().passingTime = time;
    return true;
}

// Progress is the elapsed part of the expected lap. With an expected lap of 60 s ending at second
// 100, the start is second 40, so second 70 gives 50 percent. The check for a lap of 0 also keeps
// the division valid.
void SingleCarModel::UpdateProgress() {
    double percent = 0;
    const bool expected =
        m_expectedLap != 0 && m_expectedLap != kNoTime && m_expectedEnd != kNoTime;
    const bool running = IsRunning();
    if (running && expected) {
        const int64_t start = m_expectedEnd - m_expectedLap;
        percent = static_cast<double>((GetCurrentTimeUs() - start) * 100) /
                  static_cast<double>(m_expectedLap);
    }
    // Only the displayed value is limited. The raw percentage decides below whether further steps
    // are wanted, so they end once the expected time has passed.
    m_display.progress = std::clamp(percent, 0.0, 100.0);
    // Without an expected lap there is nothing to move.
    m_wantsStep = running && expected && percent < 100;
    Changed();
}

// Does not tell the listener; the callers do that once their other state is reset.
void SingleCarModel::StopProgress() {
    m_display.progress = 0;
    m_display.progressText.clear();
    m_wantsStep = false;
}

// Fills m_menuCars along with the menu, and the command ids are positions in that list.
// OnQualifierCommand therefore works only on the list of the latest menu.
std::vector<ZMenuItem> SingleCarModel::QualifierMenu() {
    m_menuCars.clear();
    if (m_lapView != nullptr) {
        const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const CRMLapViewRow& row = **it;
            if (IsWarmupFlag(row)) {
                break;
            }
            const int32_t car = row.GetCompetitorId();
            if (row.GetCompetitor() != nullptr &&
                std::find(m_menuCars.begin(), m_menuCars.end(), car) == m_menuCars.end()) {
                // Going backwards and inserting at the front puts the car seen most recently last.
                // Passings A, B, A give the menu B, A.
                m_menuCars.insert(m_menuCars.begin(), car);
            }
        }
    }
    std::vector<ZMenuItem> items;
    ZMenuItem heading =
        ZMenuItem::Command(kMenuHeading, CLanguages::CurrentText("lgMenu_Cars_After_Warmup"));
    heading.enabled = false;
    items.push_back(heading);
    items.push_back(ZMenuItem::Separator());
    // The disabled entry reuses the first car's id, but with the list empty OnQualifierCommand
    // rejects it.
    if (m_menuCars.empty()) {
        ZMenuItem none =
            ZMenuItem::Command(kMenuFirstCar, CLanguages::CurrentText("lgMenu_No_Competitors"));
        none.enabled = false;
        items.push_back(none);
        return items;
    }
    for (size_t index = 0; index < m_menuCars.size(); ++index) {
        const int32_t car = m_menuCars[index];
        const CBaseCompetitor* competitor =
            m_comm != nullptr ? m_comm->FindCompetitor(m_runId, static_cast<uint32_t>(car))
                              : nullptr;
        // If the competitor cannot be found, its id stands in for the number and name.
        const std::string text = competitor != nullptr
                                     ? competitor->GetNumber() + " - " + competitor->GetFullName()
                                     : std::to_string(car);
        ZMenuItem item = ZMenuItem::Command(kMenuFirstCar + static_cast<uint32_t>(index), text);
        item.checked = car == m_currentCar;
        item.data = car;
        items.push_back(item);
    }
    return items;
}

// Makes the chosen car the one on track by rewriting the passings since the last warm-up flag: its
// own are restored if they were deleted, and those of other cars are deleted. Rows without a
// competitor are left as they are.
void SingleCarModel::OnQualifierCommand(uint32_t command) {
    if (command < kMenuFirstCar || command - kMenuFirstCar >= m_menuCars.size() ||
        m_lapView == nullptr || m_comm == nullptr) {
        return;
    }
    // Taken before the list is cleared. After clearing, the same command has no effect until a new
    // menu is built.
    const int32_t chosen = m_menuCars[command - kMenuFirstCar];
    m_menuCars.clear();
    const CRMLapView::SortedRows& rows = m_lapView->GetSortedRows();
    bool queued = false;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const CRMLapViewRow& row = **it;
        if (IsWarmupFlag(row)) {
            break;
        }
        if (row.GetCompetitor() == nullptr) {
            continue;
        }
        if (CRMLapViewRow* copy = m_comm->ModifyLapViewRow(m_runId, row)) {
            copy->SetDeleted(row.GetCompetitorId() != chosen);
            queued = true;
        }
    }
    // One commit covers all queued rows, and none is sent if no row could be changed.
    if (queued) {
        m_comm->CommitChanges(0, 0);
    }
}

void SingleCarModel::OnRowsRefreshed(CRMLapView* view) {
    if (view == m_lapView) {
        RefreshCurrentCar();
    }
}

void SingleCarModel::OnRowsChanged(CRMLapView* view, const std::vector<CRMLapViewRow*>& /*rows*/) {
    if (view == m_lapView) {
        RefreshCurrentCar();
    }
}

// A passing of the current car restarts the expected lap. In a run with automatic actions, a
// passing of another car during an unfinished attempt is deleted. A warm-up flag refreshes the car
// at once, so later rows of the same batch are compared with the new one.
void SingleCarModel::OnRowsAdded(CRMLapView* view, const std::vector<CRMLapViewRow*>& rows) {
    if (view != m_lapView) {
        return;
    }
    const CRun* run = FindRun();
    const bool automatic = run != nullptr && TakesAutomaticActions(*run);
    bool deleted = false;
    // Read before a refresh below may change them.
    for (const CRMLapViewRow* row : rows) {
        const int32_t car = row->GetCompetitorId();
        if (car != kNoCar && car == m_currentCar) {
            const int64_t average = AverageGreenLap();
            // The green average is preferred, with the passing's own lap time as fallback. On a
            // first passing both may be missing; the expected end then stays at no time, which
            // avoids an overflowing sum and keeps progress at 0.
            m_expectedLap = average != 0 ? average : row->GetFields().lapTime;
            m_expectedEnd =
                m_expectedLap == kNoTime ? kNoTime : row->GetPassingTime() + m_expectedLap;
            UpdateProgress();
        } else if (automatic && m_currentCar != kNoCar && car != kNoCar && !m_finished &&
                   (row->GetFlags() & CRMLapViewRow::kFlagDeleted) == 0) {
            // Another car crossed the line during the attempt.
            if (CRMLapViewRow* copy = m_comm->ModifyLapViewRow(m_runId, *row)) {
                copy->SetDeleted(true);
                deleted = true;
            }
        }
        if (IsWarmupFlag(*row)) {
            RefreshCurrentCar();
        }
    }
    // The deletions of the whole batch go out together, after the loop has finished with the rows.
    if (deleted) {
        m_comm->CommitChanges(0, 0);
    }
    Changed();
}

// The view stays attached, so only the attempt and its progress are dropped and later rows can
// start a new one.
void SingleCarModel::OnViewCleared(CRMLapView* view) {
    if (view != m_lapView) {
        return;
    }
    m_currentCar = kNoCar;
    m_finished = false;
    StopProgress();
    Changed();
}

void SingleCarModel::OnLapViewGone(CRMLapView* view) {
    if (view != m_lapView) {
        return;
    }
    // The view is going away by itself, so the pointer is dropped without detaching; ClearRun then
    // skips it.
    m_lapView = nullptr;
    m_currentCar = kNoCar;
    m_finished = false;
    StopProgress();
    Changed();
}

void SingleCarModel::OnViewColumnsChanged(CVxView* view) {
    if (view != m_results) {
        return;
    }
    // The positions are kept here so that each refresh can read its cells without searching for
    // the columns again.
    m_bestColumn = view->FindColumnIndex("lgHeader_BestTm");
    m_lastColumn = view->FindColumnIndex("lgHeader_LastTm");
    m_lapsColumn = view->FindColumnIndex("lgHeader_Laps");
    m_numberColumn = view->FindColumnIndex("lgHeader_No");
    m_nameColumn = view->FindColumnIndex("lgHeader_Name");
}

void SingleCarModel::OnViewRowsChanged(int32_t /*kind*/, CVxView* view) {
    if (view == m_results) {
        RefreshCurrentCar();
    }
}

void SingleCarModel::OnViewDestroyed(CVxView* view) {
    if (view == m_results) {
        m_results = nullptr;
        // The positions belonged to the view that is gone and would point at wrong cells in
        // another one.
        m_bestColumn = m_lastColumn = m_lapsColumn = m_numberColumn = m_nameColumn = -1;
    }
}

// A model without a listener is allowed, and the call is then simply skipped.
void SingleCarModel::Changed() const {
    if (m_listener) {
        m_listener();
    }
}
