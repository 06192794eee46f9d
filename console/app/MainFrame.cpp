/*
 * Runs the console's main window: its menus, its saved placement and its part in shutting down. A
 * menu choice arrives in OnCommand, which offers it to the active child window, handles exit
 * itself and leaves the rest to the application object. Closing takes two passes through
 * closeEvent: the first only asks the application to close, and the second, started by
 * OnShutdownComplete, is accepted. The menu model m_menu is the source for the visible menu bar,
 * which changes only when the model is shown again.
 */
#include "console/app/MainFrame.h"

#include "console/app/ConsoleApp.h"
#include "console/app/FramePlacement.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelMenuView.h"
#include "console/ui/ZelPng.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>

#include <arpa/inet.h>

namespace {

// Command ids of the menus.
constexpr uint32_t kExit = 57665;
constexpr uint32_t kAbout = 57664;
constexpr uint32_t kChangeLanguage = 32779;
constexpr uint32_t kCheckForUpdates = 32782;
constexpr uint32_t kTechnicalSupport = 32783;
constexpr uint32_t kProgramManual = 32785;

std::string ShortName() {
    const CPackage* package = CPackage::Current();
    return package ? package->GetShortName() : std::string();
}

ZRect WorkArea(const QWidget& window) {
    // Without any screen a fixed area of 1024 by 768 stands in, so callers always get a usable
    // rectangle.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Right and bottom are computed as exclusive edges. For left 0 and width 1920 this gives 1920,
    // where QRect::right() would give 1919.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

}  // namespace

CMainFrame::CMainFrame(CConsoleApp& app)
    : ZWnd(this), m_app(app), m_mdiArea(new QMdiArea(this)) {
    setCentralWidget(m_mdiArea);
    setMinimumSize(kMinWidth, kMinHeight);
    const CPackage* package = CPackage::Current();
    setWindowTitle(QString::fromStdString(
        package ? package->GetShortName() + " " + package->GetVersionText() : std::string()));
    BuildMenus();
    // Each action carries its command id as data; an action without data yields 0. The menu bar is
    // the sender and a child of this frame, so the connection does not outlive the frame.
    QObject::connect(menuBar(), &QMenuBar::triggered,
                     [this](QAction* action) { OnCommand(action->data().toUInt()); });
    // Notifications queued before the frame existed are handled now.
    PostMessage(kKernelNotificationMessage);
}

CMainFrame::~CMainFrame() = default;

ZImageList CMainFrame::LoadMenuPictures() {
    return CZelPng::LoadStrip(kMenuPictures, kMenuPictureWidth, kMenuPictureHeight);
}

void CMainFrame::BuildMenus() {
    // The menu is built anew each time, also after a preset change, so popups that others added
    // are gone afterwards and have to be added again.
    m_menu.DestroyMenu();
    const ZImageList pictures = LoadMenuPictures();
    const std::string name = ShortName();
    const CLanguages* languages = CLanguages::Current();
    const auto text = [languages](const char* key) { return CLanguages::CurrentText(key); };
    const auto add = [&pictures](CZelMenu& popup, const std::string& label, uint32_t command,
                                 int picture) {
        popup.InsertItemWithImageList(CZelMenu::kAppend, label, MF_BYPOSITION, command,
                                      &pictures, picture);
    };
    CZelMenu& file = *m_menu.InsertPopup(0, text("lgMenu_File"), MF_BYPOSITION);
    add(file, text("lgMenu_File_Exit"), kExit, 1);
    m_menu.InsertPopup(1, text("lgMenu_View"), MF_BYPOSITION);
    CZelMenu& help = *m_menu.InsertPopup(2, text("lgMenu_Help"), MF_BYPOSITION);
    // FormatText needs a language object; without one the key itself serves as the label.
    add(help,
        languages ? languages->FormatText("lgMenu_Program_Manual", name)
                  : std::string("lgMenu_Program_Manual"),
        kProgramManual, 8);
    help.InsertItem(CZelMenu::kAppend, "", MF_BYPOSITION, 0);
    add(help, text("lgMenu_Help_Change_Language"), kChangeLanguage, 15);
    help.InsertItem(CZelMenu::kAppend, "", MF_BYPOSITION, 0);
    const CPackage* package = CPackage::Current();
    // No package counts as a local console here, so both items are left out only when a package
    // says it is remote.
    if (!package || !package->IsRemote()) {
        add(help, text("lgMenu_Check_For_Updates"), kCheckForUpdates, 21);
        add(help, text("lgMenu_Technical_Support"), kTechnicalSupport, 20);
        help.InsertItem(CZelMenu::kAppend, "", MF_BYPOSITION, 0);
    }
    add(help, text("lgMenu_Help_About") + " " + name + "...", kAbout, 7);
    ZelMenuView::ShowMenuBar(*menuBar(), m_menu);
}

void CMainFrame::DrawMenuBar() {
    ZelMenuView::ShowMenuBar(*menuBar(), m_menu);
}

void CMainFrame::OnPresetChanged(const std::string&) {
    BuildMenus();
}

void CMainFrame::RestorePlacement() {
    ZProfile* profile = ZProfile::Current();
    if (!profile) {
        return;
    }
    const FramePlacement::Placement placement = FramePlacement::Load(*profile, WorkArea(*this));
    // Without a stored rectangle the window keeps its present size and position.
    if (placement.hasRect) {
        const ZRect& r = placement.rect;
        setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    // The state comes after the geometry, so a maximised window has a normal size to return to. A
    // frame that was saved minimised opens in its normal state.
    setWindowState(placement.showState == FramePlacement::kMaximised ? Qt::WindowMaximized
                                                                     : Qt::WindowNoState);
}

void CMainFrame::SavePlacement() {
    ZProfile* profile = ZProfile::Current();
    if (!profile) {
        return;
    }
    // For a maximised window geometry() is the enlarged rectangle, so the normal one is saved
    // where Qt knows it.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // Maximised is tested first, so a maximised window that is also minimised is stored as
    // maximised.
    const int state = isMaximized()   ? FramePlacement::kMaximised
                      : isMinimized() ? FramePlacement::kMinimised
                                      : FramePlacement::kNormal;
    FramePlacement::Save(*profile, state,
                         {normal.left(), normal.top(), normal.left() + normal.width(),
                          normal.top() + normal.height()},
                         WorkArea(*this));
}

std::string CMainFrame::VersionConflictText(uint32_t ownVersion, uint32_t peerVersion,
                                            uint32_t address) {
    char dotted[INET_ADDRSTRLEN] = "";
    in_addr in{};
    in.s_addr = address;
    // inet_ntop reads the bytes in memory order, so the address must be in network byte order. The
    // buffer holds the longest dotted form, 15 characters and the closing zero, and stays empty if
    // the conversion fails.
    inet_ntop(AF_INET, &in, dotted, sizeof dotted);
    const std::string name = ShortName();
    const CLanguages* languages = CLanguages::Current();
    if (!languages) {
        return std::string();
    }
    // Own version 5 against peer version 7 gives the older text, 7 against 5 the newer one; equal
    // versions would also give the newer one.
    if (ownVersion < peerVersion) {
        return languages->FormatText("lgMsgGeneral_Version_Conflict_Older", name, dotted, name,
                                     name);
    }
    return languages->FormatText("lgMsgGeneral_Version_Conflict_Newer", name, dotted, name, name,
                                 dotted);
}

void CMainFrame::OnVersionConflict(uint32_t address, uint32_t peerVersion) {
    const CPackage* package = CPackage::Current();
    // Without a package the own version counts as 0, so any peer version above 0 makes this side
    // the older one.
    const uint32_t own = package ? package->GetLinkVersion() : 0;
    ZServices::MessageBox().Show(this, VersionConflictText(own, peerVersion, address),
                                 CLanguages::CurrentText("lgTitle_Version_Conflict"),
                                 MB_OK | MB_ICONERROR);
}

void CMainFrame::OnShutdownComplete() {
    // Set before close(), because close() calls closeEvent at once; with the flag still false the
    // event would be ignored and a new close requested.
    m_shutdownComplete = true;
    close();
}

bool CMainFrame::event(QEvent* event) {
    // The base class goes first because it does the painting; the line may be logged only after
    // that.
    const bool handled = QMainWindow::event(event);
    // An update request paints the window and hands the picture to its surface.
    if (!m_shownLogged && event->type() == QEvent::UpdateRequest && isVisible()) {
        m_shownLogged = true;
        DebugPrint("The main frame is shown.\r\n");
    }
    return handled;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_shutdownComplete) {
        event->accept();
        return;
    }
    // The window stays until every module has agreed to close and stopped.
    event->ignore();
    m_app.RequestClose();
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // F1 ends here; other keys go on to Qt's own handling.
        m_app.OnProgramManual();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

int64_t CMainFrame::OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    // The kernel's notifications are handled in this call, which ties them to the thread that runs
    // the frame's messages.
    if (message == kKernelNotificationMessage) {
        m_app.ProcessNotifications();
        return 0;
    }
    return ZWnd::OnMessage(message, wParam, lParam);
}

bool CMainFrame::OnCommand(uint32_t id) {
    // The active child window and its pages see a command first.
    if (auto* child = dynamic_cast<ZWnd*>(m_mdiArea->activeSubWindow());
        child && child->SendMessage(WM_COMMAND, id) != 0) {
        return true;
    }
    if (id == kExit) {
        // Exit takes the same path as the window's close button, through closeEvent, so the
        // modules are asked here too.
        close();
        return true;
    }
    return m_app.OnCommand(id);
}
