/*
 * Builds a complete console frame for a test and takes it down in reverse. The package and style
 * table become current before the application is created and stay so until it is gone. Close works
 * on the window opened last.
 */
#include "tests/console/app/AdministrationWindow.h"

#include "console/app/ConsoleApp.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/MainFrame.h"
#include "core/comm/RMComm.h"
#include "tests/console/app/PageStore.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <QMdiArea>

AdministrationWindow::AdministrationWindow(int width, int height) {
    OffscreenApplication::Get();
    CPackage::SetCurrent(&m_package);
    m_styles.LoadDefaults();
    CZelStyleTable::SetCurrent(&m_styles);
    m_app = std::make_unique<CConsoleApp>();
    m_frame = &m_app->CreateMainFrame();
    m_frame->resize(width, height);
    m_frame->show();
}

AdministrationWindow::~AdministrationWindow() {
    // The application, and the frame with it, must go while the package and styles are still
    // current; the members behind both pointers die only after this body.
    m_app.reset();
    CZelStyleTable::SetCurrent(nullptr);
    CPackage::SetCurrent(nullptr);
}

CFrameLibraryChildWnd& AdministrationWindow::Open(PageStore& store) {
    return Open(store.Comm());
}

CFrameLibraryChildWnd& AdministrationWindow::Open(CRMComm& comm) {
    m_window = new CFrameLibraryChildWnd();
    m_frame->MdiArea().addSubWindow(m_window);
    m_window->Init(nullptr, &comm.GetStore(), &m_dmComm);
    m_frame->MdiArea().setActiveSubWindow(m_window);
    return *m_window;
}

void AdministrationWindow::Close() {
    if (m_window == nullptr) {
        return;
    }
    m_window->RemoveAllPages();
    delete m_window;
    // Cleared so that a second Close returns early instead of deleting twice.
    m_window = nullptr;
    // What the window posted before it went.
    ProcessEventsUntil([] { return true; });
}
