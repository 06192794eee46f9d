/*
 * Passes the feed module's window events on to the ConsoleFunctionWindow it owns. Create has to
 * come before OnConnected, because it stores the module pointer that OnConnected puts into the
 * page's arguments; without it that pointer is null.
 */
#include "console/app/AppFeedWindow.h"

#include "console/app/ConsoleFunctionWindow.h"
#include "console/app/DialogArgs.h"
#include "core/comm/RMComm.h"
#include "core/model/Run.h"

CAppFeedWindow::CAppFeedWindow(CMainFrame& mainFrame)
    : m_window(std::make_unique<ConsoleFunctionWindow>(mainFrame, kWindowText, kPageFactory)) {}

// Defined here, where ConsoleFunctionWindow is a complete type, as the unique_ptr needs for
// deleting it; the header only declares the class.
CAppFeedWindow::~CAppFeedWindow() = default;

// The module is kept as a plain pointer and not owned.
void CAppFeedWindow::Create(CBaseModule& module, CRMComm& rmComm) {
    m_module = &module;
    m_window->Create(&module, &rmComm.GetStore());
}

void CAppFeedWindow::OnConnected(CRMComm& rmComm, CDatafeedComm& feedComm) {
    DialogArgs args;
    args.module = m_module;
    args.rmComm = &rmComm;
    args.datafeedComm = &feedComm;
    args.dataStore = &rmComm.GetStore();
    m_window->OnConnected(args);
}

void CAppFeedWindow::OnDisconnected() {
    m_window->OnDisconnected();
}

void CAppFeedWindow::OnDataReady() {
    m_window->OnDataReady();
}

void CAppFeedWindow::OnActiveRunChanged(CRun* run) {
    m_window->OnActiveRunChanged(run);
}

void CAppFeedWindow::OnConnectionNotice(uint16_t moduleId, uint32_t process, ComputerId computer,
                                        uint32_t state) {
    m_window->OnConnectionNotice(moduleId, process, computer, state);
}

void CAppFeedWindow::OnLogItem(const CLogItem& item) {
    m_window->OnLogItem(item);
}

void CAppFeedWindow::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    m_window->OnHotKey(keyCode, timeUs);
}

bool CAppFeedWindow::CanClose() {
    return m_window->CanClose();
}
