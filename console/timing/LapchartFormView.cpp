/*
 * Stacks a lap chart under an optional panel and passes the open run to both, and clicks in the
 * chart on to the timing manager. The panel exists from construction but the chart only from Init,
 * so the run methods check for the chart and Init catches up with a run set earlier. LayOut places
 * both from m_panelShown, which SetRun must update before calling it.
 */
#include "console/timing/LapchartFormView.h"

#include "console/controls/RMLapchart.h"
#include "console/timing/SingleCarQualifyingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingManager.h"
#include "console/ui/ZProfile.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QResizeEvent>

namespace {

// The chart's cursors: normal and pan over rows and over columns, a hand over a passing, and a
// pressed passing.
constexpr int kNormalRowsCursor = 14596;
constexpr int kNormalColumnsCursor = 14592;
constexpr int kPanRowsCursor = 14597;
constexpr int kPanColumnsCursor = 14593;
constexpr int kHandCursor = 14594;
constexpr int kPressedCursor = 14595;

}  // namespace

// Static because it runs as an argument of the base constructor, before this view's members exist;
// the controls it registers are what GetDlgItem finds afterwards.
unsigned CLapchartFormView::RegisterTemplate() {
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 283, 204);
    ZDialogTemplate::Control host =
        ZDialogTemplate::ControlAt(kPanelHostId, ZDialogTemplate::Kind::kStatic, "", 1, 0, 195, 75);
    dialog.controls.push_back(host);
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CLapchartFormView::CLapchartFormView(QWidget* parent)
    : CZelFormView(RegisterTemplate(), parent),
      m_panelHost(GetDlgItem(kPanelHostId)),
      m_panel(new CSingleCarQualifyingDialog(m_panelHost)) {
    setWindowFlags(Qt::Widget);
    m_panelHost->hide();
    m_panel->hide();
}

CLapchartFormView::~CLapchartFormView() {
    // The chart is a child widget, deleted only after this body has run, so its run is closed
    // while this view is still whole.
    if (m_chart != nullptr) {
        m_chart->CloseRun();
    }
}

void CLapchartFormView::Init(CMain* /*module*/, CRMComm* comm, CTimingManager* manager) {
    m_manager = manager;
    m_panel->Init(comm, manager);
    m_chart = new CRMLapchart(this);
    m_chart->setObjectName("Lapchart");
    SetControlId(m_chart, kChartId);
    m_chart->SetComm(comm);
    m_chart->SetStyle(kChartImages, kChartSprites, this);
    m_chart->SetCursors(kNormalRowsCursor, kNormalColumnsCursor, kPanRowsCursor, kPanColumnsCursor,
                        kHandCursor, kPressedCursor);
    m_chart->show();
    if (m_run != nullptr) {
        m_chart->SetRun(m_run->GetId());
    }
    LayOut();
}

void CLapchartFormView::SetRun(CRun* run) {
    m_run = run;
    if (m_chart != nullptr && run != nullptr) {
        m_chart->SetRun(run->GetId());
    }
    m_panel->OpenRun(run);
    // Tests one bit: flags of 0x81 show the panel, 0x01 do not.
    m_panelShown = run != nullptr && (run->GetFlags() & kSingleCarFlag) != 0;
    m_panelHost->setVisible(m_panelShown);
    LayOut();
}

void CLapchartFormView::ClearRun() {
    if (m_run != nullptr && m_chart != nullptr) {
        m_chart->CloseRun();
    }
    m_run = nullptr;
    m_panel->ClearRun();
    m_panelShown = false;
}

void CLapchartFormView::OnTileClick(const CRMLapViewRow* row) {
    if (m_manager != nullptr && row != nullptr) {
        m_manager->ShowPassingPhoto(*row);
    }
}

void CLapchartFormView::OnTileRightClick(const CRMLapViewRow* row) {
    if (m_manager != nullptr && row != nullptr) {
        // The menu works on the passing list's selection, so the passing is selected before it
        // opens.
        m_manager->SelectPassing(row->GetId());
        m_manager->ShowPassingListMenu();
    }
}

void CLapchartFormView::resizeEvent(QResizeEvent* event) {
    CZelFormView::resizeEvent(event);
    LayOut();
}

// For a pane of 283 by 204 with a shown host 75 high, the host gets 281 by 75 at (1, 2) and the
// chart starts at 77. The chart is then 282 by 127 when filled, 279 by 125 otherwise.
void CLapchartFormView::LayOut() {
    const int cx = width();
    const int cy = height();
    int top = 2;
    if (m_panelShown) {
        const int h = m_panelHost->height();
        m_panelHost->setGeometry(1, 2, cx - 2, h);
        // Direct children only: the panel fills the host, while the controls inside the panel keep
        // their places.
        for (QWidget* panel : m_panelHost->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            panel->setGeometry(0, 0, cx - 2, h);
        }
        top = h + 2;
    }
    if (m_chart == nullptr) {
        return;
    }
    ZProfile* profile = ZProfile::Current();
    const bool filled =
        profile != nullptr && profile->GetProfileInt(CTimingFrameWnd::kViewTypeSection,
                                                     CTimingFrameWnd::kViewTypeKey, 0) != 0;
    if (filled) {
        m_chart->setGeometry(0, top, std::max(0, cx - 1), std::max(0, cy - top));
    } else {
        m_chart->setGeometry(0, top, std::max(0, cx - 4), std::max(0, cy - top - 2));
    }
}
