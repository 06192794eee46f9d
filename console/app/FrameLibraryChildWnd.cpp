/*
 * Holds the frame dialog inside a child window and passes connection, data, run, log, hot key and
 * page calls on to it. The first Init makes the dialog, so the forwarding methods test m_dialog
 * and do nothing, or give a fixed answer, while it is null. The window owns the dialog; the
 * module, store and client are plain pointers that it never deletes.
 */
#include "console/app/FrameLibraryChildWnd.h"

#include "console/app/FrameLibraryDialog.h"
#include "console/app/FrameLibraryPage.h"
#include "console/ui/ChildFramePlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

CFrameLibraryChildWnd::CFrameLibraryChildWnd(QWidget* parent) : CZelBaseChildWnd(parent) {
    // A caption with the minimise and maximise boxes, no system menu and no close box.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinMaxButtonsHint);
    setWindowTitle(QString());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        setMaximumSize(size.width() + 100, size.height() + 100);
    }
}

CFrameLibraryChildWnd::~CFrameLibraryChildWnd() {
    // The dialog's pages go before the window.
    if (m_dialog) {
        // The window lets go of the dialog first, so it no longer holds it as its widget when the
        // reset deletes it.
        setWidget(nullptr);
        m_dialog.reset();
    }
}

void CFrameLibraryChildWnd::Init(CBaseModule* module, CData* store, CDMCommInterface* dmComm) {
    m_module = module;
    m_store = store;
    m_dmComm = dmComm;
    if (m_dialog) {
        // The dialog and the pages it already has stay; they are only given the new module and
        // store.
        m_dialog->SetContext(module, store);
        return;
    }
    // The dialog becomes the window's widget before InitDialog and show, so it initialises inside
    // the window that holds it.
    m_dialog = std::make_unique<CFrameLibraryDialog>(module, store, this, dmComm);
    setWidget(m_dialog.get());
    m_dialog->InitDialog();
    m_dialog->show();
    ActivateFrame(ChildFramePlacement::SW_SHOWMAXIMIZED);
    showMaximized();
}

bool CFrameLibraryChildWnd::AddPage(std::unique_ptr<CFrameLibraryPage> page) {
    return m_dialog && m_dialog->AddPage(std::move(page));
}

void CFrameLibraryChildWnd::OnConnected() {
    if (m_dialog) {
        m_dialog->OnConnected();
    }
}

void CFrameLibraryChildWnd::OnDisconnected() {
    if (m_dialog) {
        m_dialog->OnDisconnected();
    }
}

void CFrameLibraryChildWnd::OnDataReady() {
    if (m_dialog) {
        m_dialog->OnDataReady();
    }
}

void CFrameLibraryChildWnd::OnActiveRunChanged(CBaseRun* run) {
    if (m_dialog) {
        m_dialog->OnActiveRunChanged(run);
    }
}

void CFrameLibraryChildWnd::OnLogItem(const CLogItem& item) {
    if (m_dialog) {
        m_dialog->OnLogItem(item);
    }
}

void CFrameLibraryChildWnd::OnConnectionNotice(uint16_t moduleId, uint32_t process,
                                               ComputerId computer, uint32_t state) {
    if (m_dialog) {
        m_dialog->OnConnectionNotice(moduleId, process, computer, state);
    }
}

void CFrameLibraryChildWnd::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    if (m_dialog) {
        m_dialog->OnHotKey(keyCode, timeUs);
    }
}

void CFrameLibraryChildWnd::RemoveAllPages() {
    if (m_dialog) {
        m_dialog->RemoveAllPages();
    }
}

bool CFrameLibraryChildWnd::HasPages() const {
    return m_dialog && m_dialog->HasPages();
}

bool CFrameLibraryChildWnd::CanClose() {
    // Without a dialog there is no page that could refuse.
    return !m_dialog || m_dialog->CanClose();
}

bool CFrameLibraryChildWnd::OnCommand(uint32_t id) {
    return m_dialog && m_dialog->RouteCommand(id);
}

void CFrameLibraryChildWnd::closeEvent(QCloseEvent* event) {
    // Qt closes a widget only when its close event stays accepted, so ignoring it keeps the window
    // open.
    event->ignore();
}
