/*
 * Holds the passing on screen by its id and drives the frame pane, the information lines, the time
 * correction and the picture export from it. SetRun attaches to the run's lap view; ShowPassing
 * then looks up a row there, remembers its id and asks the pane for frames. Row changes refresh
 * the information and may start an export, while notices from the pane end in a correction
 * committed through the result manager's client. Init comes first, since the run lookup needs that
 * client and the frames need the pane it creates.
 */
#include "console/timing/FinishPhotosModel.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/app/FrameDataWrapper.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/CMCommInterface.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/Run.h"
#include "core/model/event.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kNoTime = RMLapRow::kNoTime;
// The console's lap and elapsed time decimals.
constexpr size_t kLapDecimals = 1;
constexpr uint32_t kInPits = 0x800;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The missing time marker gives an empty text, but zero is formatted like any other time. The
// decimals are held to 0 to 4 whatever the default setting says.
std::string Time(int64_t time) {
    if (time == kNoTime) {
        return {};
    }
    char buffer[40];
    const int decimals = std::clamp(GetDefaultTimeDecimals(kLapDecimals), 0, 4);
    FormatTimeSpan(buffer, sizeof buffer, time, 1, static_cast<unsigned>(decimals), false);
    return buffer;
}

// Zero counts as missing here, unlike in Time: ShowFrames uses this to decide which clock a
// passing can be looked up by.
bool HasTime(int64_t time) {
    return time != 0 && time != kNoTime;
}

}  // namespace

FinishPhotosModel::FinishPhotosModel(Kind kind) : m_kind(kind) {
    m_shown.SetListener([this] { OnShownChanged(); });
}

FinishPhotosModel::~FinishPhotosModel() {
    // Silenced first, so that detaching the views below cannot run OnShownChanged on a model that
    // is going away.
    m_shown.SetListener({});
    // Exports still under way report to no one.
    *m_reporter = nullptr;
    if (m_frames) {
        m_frames->SetNoticeHandler({});
        // The pane was given the address of m_event and must let go of it.
        m_frames->SetResultEvent(nullptr);
    }
    // Walks a copy, because detaching shortens the list being walked.
    for (CRMLapView* view : std::vector<CRMLapView*>(GetLapViews())) {
        DetachLapView(view, true);
    }
}

void FinishPhotosModel::Init(CRMComm* comm, CCMCommInterface* camera) {
    m_comm = comm;
    m_camera = camera;
    // Leaves m_frames null, which the methods using the pane check for. The factory may also
    // return no pane, so a camera client alone does not prove there is one.
    if (camera == nullptr) {
        return;
    }
    DialogArgs args;
    args.rmComm = comm;
    args.cmComm = camera;
    m_serverPanel = CDialogFactory::CreatePane(CFrameDataWrapper::kServerPanelClass, args);
    m_frames = CDialogFactory::CreatePaneOf<CFrameDataWrapper>(CFrameDataWrapper::kPaneClass, args);
    if (m_frames) {
        m_frames->SetNoticeHandler([this](uint32_t notice) { OnNotice(notice); });
    }
}

void FinishPhotosModel::SetReporter(Reporter reporter) {
    *m_reporter = std::move(reporter);
}

void FinishPhotosModel::SetRun(CRun* run) {
    CRMLapView* view =
        run != nullptr && m_comm != nullptr ? m_comm->GetLapView(run->GetId(), 0) : nullptr;
    // Stays 0 when the run has no lap view, so GetRun finds nothing and a correction has no run to
    // go to.
    m_runId = view != nullptr ? run->GetId() : 0;
    for (CRMLapView* held : std::vector<CRMLapView*>(GetLapViews())) {
        if (held != view) {
            DetachLapView(held, true);
        }
    }
    // A view that is already attached was kept by the loop above and must not be attached a second
    // time.
    if (view != nullptr && GetLapViews().empty()) {
        AttachLapView(view);
    }
    // Has to come before m_shown is changed: OnShownChanged would otherwise see the old passing
    // leave, empty the frames and call the left listener for a plain change of run.
    Forget();
    m_shown.Follow(view);
    m_shown.Clear();
}

void FinishPhotosModel::ClearRun() {
    SetRun(nullptr);
    // SetRun forgets the passing but leaves the pane's picture standing, so the frames are emptied
    // separately.
    ClearFrames();
}

CRun* FinishPhotosModel::GetRun() const {
    return m_comm != nullptr && m_runId != 0 ? m_comm->FindRun(m_runId) : nullptr;
}

const CRMLapViewRow* FinishPhotosModel::GetShownRow() const {
    return m_shownId == kNoPassing ? nullptr : m_shown.Find(m_shownId);
}

void FinishPhotosModel::ShowPassing(uint32_t passingId) {
    CRMLapView* view = m_shown.GetView();
    // The second test leaves out kNoPassing, so asking for no passing while none is shown still
    // goes on and empties the frames.
    if (view == nullptr || (m_shownId != kNoPassing && m_shownId == passingId)) {
        return;
    }
    const CRMLapViewRow* row = view->FindRow(passingId);
    // Reset before the queue is cleared, so that OnShownChanged does not take the switch for a
    // passing lost from the view.
    m_shownId = kNoPassing;
    m_shown.Clear();
    if (row == nullptr) {
        ClearFrames();
        return;
    }
    m_shownId = passingId;
    m_shown.Add(passingId);
    ShowFrames(*row);
}

uint32_t FinishPhotosModel::FinishPassingOf(int32_t competitorId) const {
    const CRMLapView* view = m_shown.GetView();
    if (view == nullptr) {
        return kNoPassing;
    }
    for (const CRMLapViewRow* row : view->GetSortedRows()) {
        if (row->GetCompetitorId() == competitorId && IsFinishPassing(row->GetFlags())) {
            return row->GetId();
        }
    }
    return kNoPassing;
}

std::vector<std::string> FinishPhotosModel::CameraTabs() const {
    std::vector<std::string> tabs;
    if (m_camera == nullptr || !m_camera->IsConnected()) {
        return tabs;
    }
    // The order matters: index 0 must be the finish camera, as CountWordFor takes tab 0 for it and
    // any other tab for the backup.
    tabs.push_back("lgLabel_Finish_Camera");
    if (m_camera->HasBackupCamera()) {
        tabs.push_back("lgLabel_Backup_Finish_Camera");
    }
    return tabs;
}

void FinishPhotosModel::SelectCamera(int tab) {
    // A negative index, as tab controls give when no tab is chosen, falls back to the finish
    // camera.
    m_tab = tab < 0 ? 0 : tab;
    if (const CRMLapViewRow* row = GetShownRow()) {
        // Calls ShowFrames directly, since ShowPassing would return at once for the passing
        // already shown.
        ShowFrames(*row);
    }
}

uint32_t FinishPhotosModel::CountWordFor(int tab) {
    return CCMCommInterface::CountWord(
        tab == 0 ? CCMCommInterface::kFinishCamera : CCMCommInterface::kBackupCamera, kFrameCount);
}

void FinishPhotosModel::OnNotice(uint32_t notice) {
    const CRMLapViewRow* row = GetShownRow();
    if (row == nullptr) {
        return;
    }
    if (notice == CFrameDataWrapper::kNewTimeNotice) {
        if (std::optional<int32_t> correction = ConfirmedCorrection(
                m_event.GetNewCorrection(), row->GetFields().value2, row->GetPassingTime())) {
            StoreCorrection(*correction);
        }
    } else if (notice == CFrameDataWrapper::kClearCorrectionNotice) {
        StoreCorrection(0);
    }
}

std::optional<int32_t> FinishPhotosModel::ConfirmedCorrection(int64_t newCorrection,
                                                              int32_t correction,
                                                              int64_t passingTime) {
    int64_t stored = newCorrection;
    if (stored == 0) {
        // The second modulo keeps the digit in 0 to 9 for negative times too: -3 gives 7. A time
        // ending in 7 gets -1 and one ending in 3 gets +1, so adding the step does not carry into
        // the tens: 9 becomes 8 and 0 becomes 1.
        const int64_t lastDigit = ((passingTime % 10) + 10) % 10;
        stored = lastDigit > 4 ? -1 : 1;
    }
    // The range test must precede the narrowing cast below. The equality test also covers a
    // repeated confirmation: a new correction of 0 with a time ending in 7 gives -1, and nothing
    // is stored if the passing has -1 already.
    if (stored == correction || stored < std::numeric_limits<int32_t>::min() ||
        stored > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(stored);
}

void FinishPhotosModel::StoreCorrection(int32_t correction) {
    const CRMLapViewRow* row = GetShownRow();
    if (row == nullptr || m_comm == nullptr) {
        return;
    }
    // The shown row is const and is not written to here. The change goes into the row handed out
    // for modification, and without one there is nothing to commit.
    if (CRMLapViewRow* copy = m_comm->ModifyLapViewRow(m_runId, *row)) {
        copy->GetFields().value2 = correction;
        m_comm->CommitChanges(0, 0);
    }
}

std::string FinishPhotosModel::ExportFileName(const std::string& groupDescription,
                                              const std::string& groupName,
                                              const std::string& runName,
                                              const std::string& number) {
    // Each part on its own: the "??" of a passing without number stays as it is.
    auto valid = [](std::string part) {
        MakeValidFileName(part);
        // Record texts come from the server: no control character goes into a file name.
        for (char& c : part) {
            // The cast matters where char is signed: bytes of UTF-8 letters from 0x80 up would be
            // negative there, pass as below 0x20 and turn into spaces.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                c = ' ';
            }
        }
        return part;
    };
    const std::string group = groupDescription.empty() ? groupName : groupDescription;
    return valid(group) + "-" + valid(runName) + "-" +
           (number.empty() || number == "??" ? std::string("??") : valid(number)) + ".jpg";
}

std::string FinishPhotosModel::ExportPath(const std::string& folder, const std::string& fileName) {
    if (folder.empty()) {
        // Not into whatever folder the console was started in.
        return {};
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    path += fileName;
    // The length counts bytes, with the folder and slash included: 511 is accepted, 512 gives an
    // empty path.
    return path.size() > kMaxPath ? std::string() : path;
}

bool FinishPhotosModel::Export() {
    const CRMLapViewRow* row = GetShownRow();
    CRun* run = GetRun();
    if (row == nullptr || run == nullptr || !m_frames) {
        return false;
    }
    Cevent* group = m_comm->FindEvent(run->GetEventId());
    const std::string name =
        ExportFileName(group != nullptr ? group->GetDescription() : std::string(),
                       group != nullptr ? group->GetEventName() : std::string(), run->GetRunName(),
                       row->GetCompetitorNumber());
    // Tested before ExportPath is called, so that an empty path from it can only mean one that is
    // too long.
    if (m_folder.empty()) {
        Report("Finish photo not saved, no export folder: " + name);
        return false;
    }
    const std::string path = ExportPath(m_folder, name);
    if (path.empty()) {
        Report("Finish photo not saved, path too long: " + m_folder + "/" + name);
        return false;
    }
    // The callback may run after the model is gone, so it captures no pointer to it. An expired
    // pointer or an emptied reporter both mean that nobody is told.
    std::weak_ptr<Reporter> reporter = m_reporter;
    m_frames->ExportImage(path, CFrameDataWrapper::kJpegImage, 1, [reporter, path](bool written) {
        const std::shared_ptr<Reporter> report = reporter.lock();
        if (!written && report && *report) {
            (*report)("Finish photo not saved: " + path);
        }
    });
    // True means that the export was started; a failure to write reaches the reporter later.
    return true;
}

std::vector<FinishPhotosModel::InfoLine> FinishPhotosModel::InfoLines() const {
    std::vector<InfoLine> lines;
    const CRMLapViewRow* row = GetShownRow();
    if (row == nullptr) {
        return lines;
    }
    const RMLapRow& f = row->GetFields();
    const char* title = m_kind == Kind::kFinish ? "lgLabel_Finish_Photo" : "lgLabel_Passing_Photo";
    lines.push_back({Text(title), {}});
    // An empty pair makes a blank line, and a label without a value serves as a heading.
    lines.push_back({});
    lines.push_back({Text("lgHeader_Competitor"), {}});
    lines.push_back({Text("lgHeader_No"), row->GetCompetitorNumber()});
    lines.push_back({Text("lgHeader_Name"), row->GetName()});
    lines.push_back({});
    lines.push_back({Text("lgLabel_Result"), {}});
    // Lap 12 with the pit flag set reads "P 12", without it "12".
    lines.push_back(
        {Text("lgHeader_Lap"), ((f.flags & kInPits) != 0 ? "P " : "") + std::to_string(f.lap)});
    lines.push_back({Text("lgHeader_Elapsed_Race_Tm"), Time(f.elapsedTime)});
    if (f.value2 != 0) {
        lines.push_back({Text("lgHeader_Correction"), Time(f.value2)});
    }
    CRun* run = GetRun();
    Cevent* group = run != nullptr ? m_comm->FindEvent(run->GetEventId()) : nullptr;
    // Each lookup depends on the one before. If the run, its group or the top event is missing,
    // the line stays with an empty value.
    Cevent* top = group != nullptr ? m_comm->GetTopEvent(group) : nullptr;
    lines.push_back({Text("lgHeader_Event"), top != nullptr ? top->GetEventName() : std::string()});
    lines.push_back({Text("lgHeader_Run"), run != nullptr ? run->GetRunName() : std::string()});
    char date[32] = "";
    if (row->HasPassingTime()) {
        FormatIsoDate(date, sizeof date, f.passingTime);
    }
    lines.push_back({Text("lgHeader_Date"), date});
    lines.push_back({Text("lgHeader_Time"), Time(f.passingTime)});
    return lines;
}

bool FinishPhotosModel::IsFinishPassing(uint32_t flags) {
    // The three bits are compared as one number, so state 3 does not match although it contains
    // the bit of state 2.
    return ((flags >> CRMLapViewRow::kEventShift) & 0x7) == kFinishState;
}

void FinishPhotosModel::OnRowsChanged(CRMLapView* /*view*/,
                                      const std::vector<CRMLapViewRow*>& rows) {
    const CRMLapViewRow* shown = GetShownRow();
    // The search compares row addresses, not ids, so the view has to report the same row objects
    // that Find returns.
    if (shown == nullptr || std::find(rows.begin(), rows.end(), shown) == rows.end()) {
        return;
    }
    UpdateInfo(*shown);
    // Runs on a change to the shown passing, not when it is first shown. Each further change
    // starts another export.
    if (m_kind == Kind::kFinish && m_autoExport && IsFinishPassing(shown->GetFlags())) {
        Export();
    }
}

void FinishPhotosModel::OnLapViewGone(CRMLapView* /*view*/) {
    // With the id gone, GetRun returns null and Export stops, although the result manager's client
    // may still know the run.
    m_runId = 0;
}

void FinishPhotosModel::ShowFrames(const CRMLapViewRow& row) {
    if (!m_frames) {
        return;
    }
    const RMLapRow& f = row.GetFields();
    // UTC time is preferred when the passing has one. The clock kind and the time passed below
    // must come from the same choice, or the frames would be sought at a time of the other clock.
    const bool utc = HasTime(f.time5);
    m_frames->ShowFrames(CountWordFor(m_tab),
                         utc ? CCMCommInterface::kUtcTime : CCMCommInterface::kRtcTime,
                         utc ? f.time5 : f.time4);
    UpdateInfo(row);
}

void FinishPhotosModel::UpdateInfo(const CRMLapViewRow& row) {
    const RMLapRow& f = row.GetFields();
    m_event.SetRtcTime(f.time4);
    m_event.SetUtcTime(f.time5);
    // Takes the stored correction out again: an elapsed time of 60000100 with a correction of 100
    // gives 60000000. The marker for no time is passed on unchanged, as subtracting from it would
    // make it look like a real time.
    m_event.SetReferenceTime(f.elapsedTime == kNoTime ? kNoTime : f.elapsedTime - f.value2);
    m_event.SetCorrection(f.value2);
    // Starts from the stored correction. Confirming without a change then stores nothing if it is
    // not 0, while 0 leads to the step of 1 in ConfirmedCorrection.
    m_event.SetNewCorrection(f.value2);
    if (!m_frames) {
        return;
    }
    // The number of lines varies with the correction line, so a shorter set would leave an old
    // last line behind.
    m_frames->ClearInfo();
    const std::vector<InfoLine> lines = InfoLines();
    for (size_t i = 0; i < lines.size(); ++i) {
        m_frames->SetInfoLine(static_cast<int>(i), lines[i].label, lines[i].value);
    }
    m_frames->SetResultEvent(&m_event);
}

void FinishPhotosModel::ClearFrames() {
    if (m_frames) {
        m_frames->Clear();
    }
}

void FinishPhotosModel::Forget() {
    m_shownId = kNoPassing;
}

void FinishPhotosModel::Report(const std::string& text) const {
    if (*m_reporter) {
        (*m_reporter)(text);
    }
}

void FinishPhotosModel::OnShownChanged() {
    // The passing shown left the view: removed, reloaded or emptied.
    if (m_shownId != kNoPassing && !m_shown.Contains(m_shownId)) {
        // The id is dropped before the listener runs. It may ask for the same passing again after
        // a reload, and ShowPassing would ignore an id that still counts as shown.
        Forget();
        ClearFrames();
        if (m_left) {
            m_left();
        }
    }
}
