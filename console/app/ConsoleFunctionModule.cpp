/*
 * Links a kernel module, its result manager client and the function's window. OnStart makes the
 * clients and then the window; from then on kernel messages go into the client, and the client's
 * observer calls come back here and are passed to the window. Before OnStart, messages and
 * connection reports are dropped.
 */
#include "console/app/ConsoleFunctionModule.h"

#include "console/app/ConsoleFunctionWindow.h"
#include "console/app/DialogArgs.h"
#include "core/comm/RMComm.h"
#include "core/kernel/Message.h"
#include "core/model/Run.h"

namespace {

// The result manager's greeting value of a console's full client.
constexpr int32_t kGreetingFlag = 1;

}  // namespace

CConsoleFunctionModule::CConsoleFunctionModule(CMainFrame& mainFrame, const char* windowText,
                                               const char* pageFactory)
    : m_window(std::make_unique<ConsoleFunctionWindow>(mainFrame, windowText, pageFactory)) {}

CConsoleFunctionModule::~CConsoleFunctionModule() {
    // The window's page holds plain pointers to the client and its store, so it has to go while
    // both still exist.
    DestroyWindow();
    if (m_rmComm) {
        m_rmComm->RemoveObserver(this);
    }
    m_rmComm.reset();
}

// The forwarding methods use m_window without a check, so this belongs in destruction only.
void CConsoleFunctionModule::DestroyWindow() {
    m_window.reset();
}

void CConsoleFunctionModule::OnStart() {
    // A second start keeps the existing client and window.
    if (m_rmComm) {
        return;
    }
    m_rmComm = std::make_unique<CRMComm>(this, kGreetingFlag);
    m_rmComm->AddObserver(this);
    StartClients();
    // The window gets the address of the client's store, which ties its life to m_rmComm.
    m_window->Create(this, &m_rmComm->GetStore());
}

std::unique_ptr<CMessage> CConsoleFunctionModule::HandleMessage(CMessage& message) {
    if (!m_rmComm) {
        return nullptr;
    }
    if (message.GetSourceModule() == kResultManager) {
        PassToResultManagerClient(message);
    } else {
        HandleOtherMessage(message);
    }
    // No reply is returned, whoever took the message.
    return nullptr;
}

void CConsoleFunctionModule::PassToResultManagerClient(CMessage& message) {
    m_rmComm->HandleMessage(message);
}

void CConsoleFunctionModule::NotifyClients(const CMessage&, uint32_t) {}

void CConsoleFunctionModule::OnModuleInfo(uint16_t moduleId, uint32_t processId,
                                          ComputerId computerId, uint32_t active) {
    if (!m_rmComm) {
        return;
    }
    // The clients hear of the change before the window does. They get active as a yes or no, the
    // window the raw value.
    m_rmComm->OnServerConnection(moduleId, processId, computerId, active != 0);
    OnOtherServerConnection(moduleId, processId, computerId, active != 0);
    m_window->OnConnectionNotice(moduleId, processId, computerId, active);
}

void CConsoleFunctionModule::OnLogItem(const CLogItem& item) {
    m_window->OnLogItem(item);
}

void CConsoleFunctionModule::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    m_window->OnHotKey(keyCode, timeUs);
}

bool CConsoleFunctionModule::CanStop() {
    return m_window->CanClose();
}

CFrameLibraryChildWnd* CConsoleFunctionModule::GetWindow() const {
    return m_window ? m_window->GetWindow() : nullptr;
}

void CConsoleFunctionModule::OnConnected() {
    // Called by the client as its observer, so m_rmComm is set here.
    DialogArgs args;
    args.module = this;
    args.rmComm = m_rmComm.get();
    args.dataStore = &m_rmComm->GetStore();
    // Runs after the common fields are set, so a derived module can read them while adding its
    // own.
    FillPageArgs(args);
    m_window->OnConnected(args);
}

void CConsoleFunctionModule::OnDisconnected() {
    m_window->OnDisconnected();
}

void CConsoleFunctionModule::OnDataReady() {
    m_window->OnDataReady();
}

void CConsoleFunctionModule::OnCurrentRun(CRun* run) {
    m_window->OnActiveRunChanged(run);
}
