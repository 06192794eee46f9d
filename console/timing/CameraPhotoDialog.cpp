/*
 * Places the camera server panel and the frame viewer, both owned by the photo model's side, into
 * one window with a tab per camera. The constructor builds everything with the camera part hidden;
 * OnInitDialog places the panel, attaches to the camera client and catches up with a connection
 * that already exists. From then on the connect and disconnect callbacks fill or empty the tabs
 * and show or hide tabs, page and frames together, while Layout fits them to the window.
 */
#include "console/timing/CameraPhotoDialog.h"

#include "console/app/FrameDataWrapper.h"
#include "console/timing/TabRowPage.h"
#include "console/timing/TimingManager.h"
#include "console/ui/UTF8TabCtrl.h"
#include "core/foundation/Languages.h"
#include "core/model/CMCommInterface.h"
#include "core/model/Run.h"

#include <QLabel>
#include <QSignalBlocker>

#include <string>

namespace {

// The camera server panel's distance from the information group.
constexpr int kPanelLeft = 5;
constexpr int kPanelGap = 11;
// The tab control's distance from the window's right and bottom edges.
constexpr int kTabsMargin = 5;

}  // namespace

// The template must hold a CUTF8TabCtrl under kTabsId, as m_tabs is used without a null check
// throughout.
CCameraPhotoDialog::CCameraPhotoDialog(unsigned templateId, FinishPhotosModel::Kind kind,
                                       CRMComm* comm, CCMCommInterface* camera, QWidget* parent)
    : CZelDialog(templateId, parent),
      m_model(kind),
      m_camera(camera),
      m_tabs(dynamic_cast<CUTF8TabCtrl*>(GetDlgItem(kTabsId))) {
    setSizeGripEnabled(true);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    if (auto* note = dynamic_cast<QLabel*>(GetDlgItem(kNoteId))) {
        note->setWordWrap(true);
    }
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->hide();
    // The frames lie in a page below the tab row, shown and hidden with it.
    m_page = new CTabRowPage(*m_tabs, "Camera Frames");
    m_page->hide();
    m_model.Init(comm, camera);
    if (IFramePane* panel = m_model.GetServerPanel()) {
        panel->GetWindow().setParent(this);
    }
    if (CFrameDataWrapper* frames = m_model.GetFrames()) {
        QWidget& window = frames->GetWindow();
        window.setParent(m_page);
        // Makes the viewer a plain child lying inside the page instead of a window of its own.
        window.setWindowFlags(Qt::Widget);
        // Hidden explicitly, so showing the page alone does not bring it up; OnCameraConnected
        // shows it itself.
        window.hide();
    }
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // Qt reports -1 when no tab is left. Otherwise the tab's position is the camera's index in
        // the model.
        if (index >= 0) {
            m_model.SelectCamera(index);
        }
    });
    m_model.SetReporter([this](const std::string& text) {
        // Asked at each report, not once here, because the manager may be set later or be missing.
        // Without an open run the entry carries run id 0.
        if (Manager() != nullptr) {
            CRun* run = m_model.GetRun();
            Manager()->WriteLog(FinishPhotosModel::kLogCategory, text,
                                FinishPhotosModel::kLogLevelError,
                                run != nullptr ? run->GetId() : 0);
        }
    });
}

CCameraPhotoDialog::~CCameraPhotoDialog() {
    // Done while the model and the tabs still exist, so no camera callback reaches a
    // half-destroyed dialog.
    DetachComm(m_camera);
}

void CCameraPhotoDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    if (IFramePane* panel = m_model.GetServerPanel()) {
        const QWidget* group = GetDlgItem(kInformationId);
        // Fills the space left of the group at the group's height. With the group at x = 300 the
        // panel is 284 wide, from 5 to 289, leaving the gap of 11.
        panel->GetWindow().setGeometry(kPanelLeft, group->y(), group->x() - kPanelGap - kPanelLeft,
                                       group->y() + group->height() - group->y());
        panel->GetWindow().show();
    }
    AttachComm(m_camera);
    // A connection made before the attach may not be reported again, so its handler is run here.
    // It rebuilds the tabs from nothing, so running twice adds no duplicates.
    if (m_camera != nullptr && m_camera->IsConnected()) {
        OnCameraConnected();
    }
    Layout();
}

void CCameraPhotoDialog::SetRun(CRun* run) {
    m_model.SetRun(run);
}

void CCameraPhotoDialog::ClearRun() {
    m_model.ClearRun();
}

void CCameraPhotoDialog::ShowPassing(uint32_t passingId) {
    InitDialog();
    m_model.ShowPassing(passingId);
}

void CCameraPhotoDialog::OnCameraConnected() {
    CFrameDataWrapper* frames = m_model.GetFrames();
    if (frames == nullptr) {
        return;
    }
    {
        // Removing and inserting tabs moves the current index; unblocked, each move would select a
        // camera in the model.
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count() > 0) {
            m_tabs->removeTab(m_tabs->count() - 1);
        }
        for (const std::string& key : m_model.CameraTabs()) {
            m_tabs->InsertItemUtf8(m_tabs->count(), CLanguages::CurrentText(key.c_str()));
        }
        m_tabs->setCurrentIndex(0);
    }
    // The index was set with signals blocked, so the model has to be told here.
    m_model.SelectCamera(0);
    m_tabs->show();
    m_page->show();
    frames->GetWindow().show();
    Layout();
}

void CCameraPhotoDialog::OnCameraDisconnected() {
    {
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count() > 0) {
            m_tabs->removeTab(m_tabs->count() - 1);
        }
    }
    m_tabs->hide();
    m_page->hide();
    if (CFrameDataWrapper* frames = m_model.GetFrames()) {
        frames->GetWindow().hide();
    }
}

void CCameraPhotoDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    Layout();
}

void CCameraPhotoDialog::Layout() {
    for (int id : {kHeaderId, kSeparatorId}) {
        if (QWidget* band = GetDlgItem(id)) {
            band->resize(width(), band->height());
        }
    }
    // The page reaches from the tab row's corner to the margin: tabs at (10, 200) in a 1024 x 400
    // window give 1009 x 195. It is placed before the frames, which take their rectangle from it.
    m_page->Place(QRect(m_tabs->x(), m_tabs->y(), width() - kTabsMargin - m_tabs->x(),
                        height() - kTabsMargin - m_tabs->y()));
    if (CFrameDataWrapper* frames = m_model.GetFrames()) {
        frames->GetWindow().setGeometry(m_page->Inner(2));
    }
}
