/*
 * Builds the body of the timing window from a manager with its dialog components, a frame of views
 * and an optional track chart. The constructor connects the frame and its views to the manager
 * before it adds the components. SetRun and CloseRun walk a list of parts from TimingManagerModel
 * and pass each part to the manager, the chart or the frame. They share m_run with the commands,
 * several of which do nothing while it is null. Keys and template printing go through the manager,
 * while clearing results queues changes on the comm and commits them at the end.
 */
#include "console/timing/TimingDialog.h"

#include "console/app/DialogArgs.h"
#include "console/app/DialogFactory.h"
#include "console/controls/RMCompetitorChart.h"
#include "console/timing/AcceptPassingDialog.h"
#include "console/timing/AcceptTrackRecordDialog.h"
#include "console/timing/AssignPassingDialog.h"
#include "console/timing/AutoFinishDialog.h"
#include "console/timing/FinishPhotosDialog.h"
#include "console/timing/LapViewListCtrl.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/LineupDialog.h"
#include "console/timing/PassingDialog.h"
#include "console/timing/PassingPhotosDialog.h"
#include "console/timing/PassingView.h"
#include "console/timing/PrintSchedulerDialog.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/RunControlDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/timing/TimingManagerModel.h"
#include "console/timing/TimingPage.h"
#include "console/timing/UnrelatedDialog.h"
#include "console/ui/ListPrinter.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelTasksControl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"

#include <algorithm>
#include <vector>

namespace {

using Part = TimingManagerModel::Part;

// The track chart's cursors and pictures.
constexpr int kChartIdleCursor = 14596;
constexpr int kChartDragCursor = 14597;
constexpr int kChartTileCursor = 14594;
constexpr int kChartPressCursor = 14595;
constexpr int kChartMarkerBitmap = 14522;
constexpr int kChartPassingBitmap = 14527;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

}  // namespace

// Runs in the constructor's initialiser list, before the base exists, so it is static. The 500 by
// 300 is just a starting size, since LayOut follows the real one.
unsigned CTimingDialog::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 500, 300);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CTimingDialog::CTimingDialog(CMain* module, CRMComm* comm, CFrameLibraryPage* page, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_comm(comm),
      m_manager(std::make_unique<CTimingManager>(module, comm, page)),
      m_frame(new CTimingFrameWnd(module, comm, this)) {
    setWindowFlags(Qt::Widget);
    m_manager->SetFrame(m_frame);
    m_frame->GetPassingView().Init(module, comm, m_manager.get());
    m_frame->GetResultView().Init(module, comm, m_manager.get());
    m_frame->GetLapchartView().Init(module, comm, m_manager.get());
    // The manager owns its components and goes before this window's children do. The
    // unrelated-transponder dialog comes first of them.
    m_manager->AddComponent(std::make_unique<CUnrelatedDialog>(this));
    auto runControl = std::make_unique<CRunControlDialog>(this);
    // Taken before the move below, which leaves the unique_ptr empty. The manager keeps ownership,
    // and GetRunControl relies on this pointer being set.
    m_runControl = runControl.get();
    m_manager->AddComponent(std::move(runControl));
    // Pops up by itself when a short lap arrives.
    m_manager->AddComponent(std::make_unique<CAcceptPassingDialog>(this));
    // Pops up by itself when a race lap beats its class's track record.
    m_manager->AddComponent(std::make_unique<CAcceptTrackRecordDialog>(this));
    // Pops up by itself when a manual or photocell passing arrives without competitor (F10).
    m_manager->AddComponent(std::make_unique<CAssignPassingDialog>(this));
    // Pops up by itself near the end of a run that finishes by itself.
    m_manager->AddComponent(std::make_unique<CAutoFinishDialog>(this));
    // The passing details and the photo windows, hidden until asked for.
    const auto* pageWithCamera = dynamic_cast<CTimingPage*>(page);
    // Null when the page is null or not a CTimingPage; the passing details and photo windows are
    // then built with a null camera.
    CCMCommInterface* camera =
        pageWithCamera != nullptr ? pageWithCamera->GetCameraComm() : nullptr;
    m_manager->SetCameraComm(camera);
    m_manager->AddComponent(std::make_unique<CPassingDialog>(camera, this));
    m_manager->AddComponent(std::make_unique<CFinishPhotosDialog>(module, comm, camera, this));
    m_manager->AddComponent(std::make_unique<CPassingPhotosDialog>(comm, camera, this));
    // The print scheduler keeps its choices in the timing page's settings, which outlive the
    // window; started at once, so that it prints while hidden.
    if (auto* timingPage = dynamic_cast<CTimingPage*>(page)) {
        auto scheduler =
            std::make_unique<CPrintSchedulerDialog>(timingPage->GetPrintSchedulerSettings(), this);
        scheduler->InitDialog();
        m_printScheduler = scheduler.get();
        m_manager->AddComponent(std::move(scheduler));
    }
    // The line-up after a caution, last, on oval tracks only.
    if (m_manager->IsOval()) {
        // The track is asked about just once, here, so a window built without this dialog stays
        // without it.
        m_manager->AddComponent(std::make_unique<CLineupDialog>(this));
    }
}

CTimingDialog::~CTimingDialog() {
    // A CloseRun that still arrives during destruction then tells CloseOrder that the window no
    // longer exists.
    m_windowGone = true;
    if (m_chart != nullptr) {
        // Only the run is let go of here; the chart itself is a child widget and is deleted by the
        // QWidget base.
        m_chart->CloseRun();
    }
}

void CTimingDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    ZProfile* profile = ZProfile::Current();
    // Without a profile or a stored value the chart stays hidden. The call is made in either case,
    // as it also lays out the frame.
    ShowTrackChart(profile != nullptr && profile->GetProfileInt(kChartSection, kChartKey, 0) != 0);
}

void CTimingDialog::SetRun(CRun* run) {
    // Set before the walk, so a part that asks GetRun while it opens already gets the new run.
    m_run = run;
    // The chart branch uses m_chart without a test, so the order asked for has to match whether a
    // chart exists. The chart also needs the run's id, so the run must not be null.
    for (Part part : TimingManagerModel::OpenOrder(m_chart != nullptr)) {
        if (part == Part::kComponents) {
            m_manager->SetRun(run);
        } else if (part == Part::kTrackChart) {
            m_chart->SetRun(run->GetId());
        } else {
            // Any part that is neither the components nor the chart counts as a view of the frame;
            // a new kind of part lands here unless it gets its own branch.
            m_frame->OpenIn(part, run);
        }
    }
}

void CTimingDialog::CloseRun() {
    // Asked for while m_run still tells whether a run is open. An empty list ends the call with
    // nothing changed.
    const std::vector<Part> parts =
        TimingManagerModel::CloseOrder(m_run != nullptr, !m_windowGone, m_chart != nullptr);
    if (parts.empty()) {
        return;
    }
    // Forgotten before the walk, so a part that calls back into this dialog while it clears finds
    // no open run.
    m_run = nullptr;
    for (Part part : parts) {
        if (part == Part::kComponents) {
            m_manager->ClearRun();
        } else if (part == Part::kTrackChart) {
            m_chart->CloseRun();
        } else {
            m_frame->ClearIn(part);
        }
    }
}

void CTimingDialog::OnKey(uint32_t key, int64_t timeUs) {
    m_manager->SendKeyCommand(key, timeUs);
}

void CTimingDialog::UpdateTasks(CZelTasksControl& tasks) {
    const bool open = m_run != nullptr;
    // Without a run, flags and type are passed as 0, and the first argument tells that apart from
    // a run whose values really are 0.
    for (const auto& [command, enabled] : TimingManagerModel::TaskStates(
             open, open ? m_run->GetFlags() : 0, open ? m_run->GetType() : 0)) {
        tasks.EnableTask(command, enabled);
    }
    tasks.SetTaskText(TimingManagerModel::kShowTrackChart,
                      Text(TimingManagerModel::TrackChartCaption(m_chart != nullptr)), -1, false);
}

void CTimingDialog::ShowTrackChart(bool show) {
    // Written on every call, even when the chart is already in the wanted state; OnInitDialog
    // reads it for the next window.
    if (ZProfile* profile = ZProfile::Current()) {
        profile->WriteProfileInt(kChartSection, kChartKey, show ? 1 : 0);
    }
    if (!show) {
        if (m_chart != nullptr) {
            // The chart lets go of its run before it is deleted. The pointer must then be null,
            // because SetRun, CloseRun, UpdateTasks and LayOut all take it as the sign that a
            // chart exists.
            m_chart->CloseRun();
            delete m_chart;
            m_chart = nullptr;
        }
    } else if (m_chart == nullptr) {
        m_chart = new CRMCompetitorChart(this);
        m_chart->setObjectName("Competitor Chart");
        SetControlId(m_chart, kChartId);
        m_chart->SetCursors(kChartIdleCursor, kChartDragCursor, kChartTileCursor, kChartPressCursor,
                            kChartMarkerBitmap, kChartPassingBitmap);
        m_chart->SetComm(m_comm);
        // A chart made while a run is open has missed the walk in SetRun, so it gets the run here,
        // after its comm.
        if (m_run != nullptr) {
            m_chart->SetRun(m_run->GetId());
        }
        // A child widget added to a window that is already visible stays hidden until it is shown
        // explicitly.
        m_chart->show();
    }
    // Needed after showing and hiding alike, as the frame's left edge moves between 0 and 90.
    LayOut();
}

void CTimingDialog::ToggleTrackChart() {
    ShowTrackChart(m_chart == nullptr);
}

void CTimingDialog::ClearResults() {
    // The flags are tested here as well, since they can change after UpdateTasks last set the
    // command's state.
    if (m_run == nullptr || m_comm == nullptr ||
        !TimingManagerModel::CanClearResults(m_run->GetFlags())) {
        return;
    }
    const CLanguages* languages = CLanguages::Current();
    // Without a language table the question is just the run's name.
    const std::string question =
        languages != nullptr
            ? languages->GetTextArg("lgMsgGeneral_Clear_results_of_Run", m_run->GetRunName())
            : m_run->GetRunName();
    // The second button, No, is the default, so pressing Enter at once keeps the results. Anything
    // but Yes leaves the run untouched.
    if (ZServices::MessageBox().Show(this, question, Text("lgTitle_Confirm_Clear_Results"),
                                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    const uint32_t runId = m_run->GetId();
    // A null here skips only the run's own changes; the competitors and announcements are still
    // handled, and a null competitor below is likewise passed over alone.
    if (CModifyRun* run = m_comm->ModifyRun(runId)) {
        TimingManagerModel::ClearRun(*run);
    }
    // The ids first: queuing changes must not move the walk.
    std::vector<uint32_t> competitors;
    // GetNextCompetitor takes no position, only the run id, so the comm keeps the place in the
    // walk. Do not start a second walk of the same run inside this one.
    for (CBaseCompetitor* c = m_comm->GetFirstCompetitor(runId); c != nullptr;
         c = m_comm->GetNextCompetitor(runId)) {
        competitors.push_back(c->GetId());
    }
    for (uint32_t id : competitors) {
        if (CModifyCompetitor* competitor = m_comm->ModifyCompetitor(runId, id)) {
            TimingManagerModel::ClearCompetitor(*competitor);
        }
    }
    // Collected first as well, because the deletions below change the very list being walked.
    std::vector<uint32_t> announcements;
    for (CBaseAnnouncement* a = m_comm->GetFirstAnnouncement(runId); a != nullptr;
         a = m_comm->GetNextAnnouncement(runId)) {
        announcements.push_back(a->GetId());
    }
    for (uint32_t id : announcements) {
        m_comm->DeleteAnnouncement(runId, id);
    }
    // A return added anywhere between the first ModifyRun and this line would leave queued changes
    // without their commit.
    m_comm->CommitChanges(0, 0);
}

void CTimingDialog::PrintResults() {
    if (m_run == nullptr) {
        return;
    }
    CParameters parameters;
    // Fills the parameters in place from the run's id and the competitors selected at this moment.
    TimingManagerModel::PrintParameters(parameters, m_run->GetId(),
                                        m_frame->GetSelectedCompetitors());
    m_manager->PrintTemplate(parameters);
}

// Builds the same parameters as PrintResults and differs only in the last call, so a change to
// what is printed belongs in both.
void CTimingDialog::AdvancedPrintResults() {
    if (m_run == nullptr) {
        return;
    }
    CParameters parameters;
    TimingManagerModel::PrintParameters(parameters, m_run->GetId(),
                                        m_frame->GetSelectedCompetitors());
    m_manager->ShowDesignerPreview(parameters);
}

// Unlike the other print commands this one needs no open run, as it works from the passing list
// itself.
void CTimingDialog::PrintPassings() {
    ListPrinter::Print(m_frame->GetPassingView().GetList(), this);
}

void CTimingDialog::ExportPassings() {
    if (m_run == nullptr) {
        return;
    }
    DialogArgs args;
    args.main = m_manager->GetModule();
    args.rmComm = m_comm;
    args.id = m_run->GetId();
    // The cast hands the list over as its CZelListCtrl base, so the wizard's side must not count
    // on a more specific type.
    args.passThrough = static_cast<CZelListCtrl*>(&m_frame->GetPassingView().GetList());
    // A null from the factory means that no wizard opens. Otherwise the wizard lives for this
    // block, and DoModal returns before it is destroyed.
    if (std::unique_ptr<IFactoryDialog> wizard =
            CDialogFactory::CreateDialog("CExportPassingDialog", args)) {
        wizard->DoModal();
    }
}

void CTimingDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    LayOut();
}

// At a width of 500 with the chart shown, the chart takes 85, the gap 5, and the frame starts at
// 90 with 410 left. Without the chart the frame gets all 500, and below a width of 90 the chart
// leaves it 0.
void CTimingDialog::LayOut() {
    int left = 0;
    if (m_chart != nullptr) {
        m_chart->setGeometry(0, 0, kChartWidth, height());
        left = kChartWidth + kChartGap;
    }
    m_frame->setGeometry(left, 0, std::max(0, width() - left), height());
}

void CTimingDialog::ShowPrintScheduler() {
    if (m_printScheduler != nullptr) {
        // Showing a window that is already visible does not bring it to the front, so raise
        // follows.
        m_printScheduler->show();
        m_printScheduler->raise();
    }
}
