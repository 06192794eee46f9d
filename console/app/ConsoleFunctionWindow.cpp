/*
 * Keeps a function's window and the page inside it in step with the connection. Create makes the
 * window and a PageRemoval, which gets BuildPage as its callback; OnConnected and OnDisconnected
 * go through that object instead of touching the page directly. While a removal is pending, data
 * readiness is held in a flag and run changes are dropped, and BuildPage makes up for both on the
 * new page.
 */
#include "console/app/ConsoleFunctionWindow.h"

#include "console/app/DialogFactory.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/MainFrame.h"
#include "console/app/PageRemoval.h"
#include "core/comm/RMComm.h"
#include "core/model/Run.h"

#include <QMdiArea>

#include <utility>

ConsoleFunctionWindow::ConsoleFunctionWindow(CMainFrame& mainFrame, std::string windowText,
                                             std::string pageFactory)
    : m_mainFrame(mainFrame),
      m_windowText(std::move(windowText)),
      m_pageFactory(std::move(pageFactory)) {}

ConsoleFunctionWindow::~ConsoleFunctionWindow() {
    m_removal.reset();
    if (m_window) {
        // The placement is read from the live window, so it is saved before the reset.
        m_window->SavePlacement();
        m_window.reset();
    }
}

void ConsoleFunctionWindow::Create(CBaseModule* module, CData* store) {
    if (m_window) {
        return;
    }
    m_window = std::make_unique<CFrameLibraryChildWnd>();
    // The window comes under the area in Qt's ownership while m_window also deletes it, so this
    // object must be destroyed before the area.
    m_mainFrame.MdiArea().addSubWindow(m_window.get());
    m_window->SetWindowTextUtf8(m_windowText);
    m_window->Init(module, store, nullptr);
    m_removal = std::make_unique<PageRemoval>(*m_window, [this] { BuildPage(); });
}

bool ConsoleFunctionWindow::IsRemovalPending() const {
    return m_removal && m_removal->IsPending();
}

void ConsoleFunctionWindow::OnConnected(const DialogArgs& pageArgs) {
    if (!m_window) {
        return;
    }
    // Kept as a member because the page may be built later; the pointers inside must stay valid
    // until then.
    m_pageArgs = pageArgs;
    m_removal->Build();
}

void ConsoleFunctionWindow::BuildPage() {
    // A greeting answered twice still leaves one page.
    if (!m_window->HasPages()) {
        if (std::unique_ptr<CFrameLibraryPage> page =
                CDialogFactory::CreatePage(m_pageFactory, m_pageArgs)) {
            m_window->AddPage(std::move(page));
        }
    }
    // Told even when the factory gave no page.
    m_window->OnConnected();
    // The data became ready while the old page waited to go: the new page hears of it now.
    if (std::exchange(m_dataReadyPending, false)) {
        // The flag was cleared as it was read, so this is passed on once. The current run is
        // fetched from the client because its announcement may have been dropped during the wait.
        m_window->OnDataReady();
        m_window->OnActiveRunChanged(m_pageArgs.rmComm ? m_pageArgs.rmComm->GetCurrentRun()
                                                       : nullptr);
    }
}

void ConsoleFunctionWindow::OnDisconnected() {
    if (m_window) {
        // Readiness of the lost connection must not reach the page of the next one.
        m_dataReadyPending = false;
        m_removal->Disconnect();
    }
}

void ConsoleFunctionWindow::OnDataReady() {
    if (IsRemovalPending()) {
        m_dataReadyPending = true;
    } else if (m_window) {
        m_window->OnDataReady();
    }
}

void ConsoleFunctionWindow::OnActiveRunChanged(CBaseRun* run) {
    // The page waiting to go needs no new run.
    if (m_window && !IsRemovalPending()) {
        m_window->OnActiveRunChanged(run);
    }
}

void ConsoleFunctionWindow::OnConnectionNotice(uint16_t moduleId, uint32_t process,
                                               ComputerId computer, uint32_t state) {
    if (m_window) {
        m_window->OnConnectionNotice(moduleId, process, computer, state);
    }
}

void ConsoleFunctionWindow::OnLogItem(const CLogItem& item) {
    if (m_window) {
        m_window->OnLogItem(item);
    }
}

void ConsoleFunctionWindow::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    if (m_window) {
        m_window->OnHotKey(keyCode, timeUs);
    }
}

bool ConsoleFunctionWindow::CanClose() {
    return !m_window || m_window->CanClose();
}
