/*
 * Connects the console to its servers through one client object per server module and puts the
 * administration pages on screen once the result data is ready. OnStart makes the clients and the
 * window; from then on HandleMessage routes each message by its source module, while OnModuleInfo
 * passes every connection change to every client. The result client reports back through the
 * observer methods, and those drive PageRemoval, which calls BuildOnDataReady when pages may be
 * made. A close request ends in CanStop, which may refuse, cancel the open dialogs and have the
 * main window closed again later.
 */
#include "console/app/Main.h"

#include "console/app/CameraLink.h"
#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/app/FrameLibraryChildWnd.h"
#include "console/app/FrameLibraryPage.h"
#include "console/app/MainFrame.h"
#include "console/app/PageRemoval.h"
#include "console/app/RegistrationPage.h"
#include "console/app/ResultPage.h"
#include "console/ui/ZProfile.h"
#include "console/ui/ZelDialog.h"
#include "core/comm/DMComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DatafeedComm.h"
#include "core/comm/DisplayComm.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/RMComm.h"
#include "core/comm/TransponderUsage.h"
#include "core/comm/TwoWayComm.h"
#include "core/comm/WFComm.h"
#include "core/foundation/Package.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "core/model/DefaultTimeDecimals.h"
#include "platform/ui/ZTypes.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

// The senders whose messages have a client here.
constexpr uint16_t kFileServer = 1;
constexpr uint16_t kDecoderManager = 3;
constexpr uint16_t kTwoWayManager = 8;
constexpr uint16_t kJ6DataManager = 19;
constexpr uint16_t kDisplayManager = 261;

// The administration console shows tenths of milliseconds.
constexpr int kConsoleTimeDecimals = 4;

// CResultPage takes the result client by reference, so without one there is no page; CreatePages
// skips a factory that returns null.
std::unique_ptr<CFrameLibraryPage> MakeResultPage(const DialogArgs& args) {
    if (args.rmComm == nullptr) {
        return nullptr;
    }
    return std::make_unique<CResultPage>(args.main, *args.rmComm);
}

// Closes the main window again once no dialog runs a loop of its own any more.
void CloseOnceNoDialogRuns(QPointer<CMainFrame> frame) {
    constexpr int kLookAgainMs = 10;
    // The timer gives control back to the event loop between looks, which the dialogs need to
    // return from their own loops. The frame is also the timer's context object, so Qt drops the
    // call if the frame is destroyed first.
    QTimer::singleShot(kLookAgainMs, frame.data(), [frame] {
        if (!CZelDialog::ModalStack().empty()) {
            CloseOnceNoDialogRuns(frame);
        } else if (frame) {
            frame->close();
        }
    });
}

}  // namespace

void CMain::RegisterPages() {
    // The registration page.
    CDialogFactory::RegisterPage(kRegistrationPage, [](const DialogArgs& args) {
        return std::unique_ptr<CFrameLibraryPage>(
            std::make_unique<CRegistrationPage>(args.main, args.rmComm));
    });
    // The result page.
    CDialogFactory::RegisterPage(kResultPage, MakeResultPage);
}

CMain::CMain(CMainFrame& mainFrame) : m_mainFrame(mainFrame) {}

CMain::~CMain() {
    // Teardown runs against the order of use: the page removal refers to the window, and the
    // window's pages and the dialog helper hold plain pointers to the clients, so the clients go
    // last. If OnStart never ran, the pointers are null and the checks skip the work.
    m_pageRemoval.reset();
    if (m_window) {
        m_window->SavePlacement();
        m_window.reset();
    }
    CDialogLib::Destroy();
    if (m_rmComm) {
        m_rmComm->RemoveObserver(this);
    }
    m_rmComm.reset();
    m_dmComm.reset();
    m_twoWayComm.reset();
    m_displayComm.reset();
    m_datafeedComm.reset();
    m_wfComm.reset();
    m_j6Comm.reset();
    m_dataComm.reset();
}

void CMain::OnStart() {
    m_window = std::make_unique<CFrameLibraryChildWnd>();
    m_rmComm = std::make_unique<CRMComm>(this, 1);
    m_dmComm = std::make_unique<CDMComm>(this, 0);
    m_twoWayComm = std::make_unique<C2WayComm>(this);
    m_displayComm = std::make_unique<CDisplayComm>(this);
    m_datafeedComm = std::make_unique<CDatafeedComm>(this, kFeedModule);
    m_wfComm = std::make_unique<CWFComm>(this);
    m_j6Comm = std::make_unique<CJ6DataComm>(this);
    m_dataComm = std::make_unique<DataComm>(this, nullptr);
    // From here the data client follows the data manager; HandleMessage passes it the messages
    // that carry the same module number as their source.
    m_dataComm->GetData().Connect(kDataManagerModule, kDataManagerProtocol, 1);
    m_rmComm->AddObserver(this);

    // The helper gets raw pointers, so the clients must exist by now and must outlive it; the
    // destructor destroys it before resetting them.
    CDialogLib::Create(this, m_rmComm.get(), m_wfComm.get(), m_dmComm.get(), m_j6Comm.get());
    CDialogLib::Get()->SetHeaderBitmap(CDialogLib::kHeaderBitmap);
    CDialogLib::Get()->SetOwnerWindow(&m_mainFrame);

    // The MDI area becomes the window's Qt parent, and a Qt parent deletes its children, while
    // m_window owns the window too. The module therefore has to be destroyed before the frame.
    m_mainFrame.MdiArea().addSubWindow(m_window.get());
    m_window->SetWindowTextUtf8("MainFrame");
    m_window->Init(this, &m_rmComm->GetStore(), m_dmComm.get());
    // The window stays out of sight until BuildOnDataReady has filled it with pages.
    m_window->hide();
    // OnDisconnected and OnDataReady use m_pageRemoval without a null check, so they rely on
    // OnStart having run to its end.
    m_pageRemoval = std::make_unique<PageRemoval>(*m_window, [this] { BuildOnDataReady(); });
    SendRequest32(true, kF11);
}

std::unique_ptr<CMessage> CMain::HandleMessage(CMessage& message) {
    // One check stands for all clients, because OnStart makes them together.
    if (!m_rmComm) {
        return nullptr;
    }
    switch (message.GetSourceModule()) {
        case kFileServer:
            m_wfComm->HandleMessage(message);
            break;
        case kDecoderManager:
            // Every decoder-manager message would otherwise be logged as unread by the J6 client.
            if (CJ6DataComm::Reads(message.GetId())) {
                m_j6Comm->HandleMessage(message);
                // The J6 client has moved the read position; the decoder client must start from
                // the beginning of the same message.
                message.Rewind();
            }
            m_dmComm->HandleMessage(message);
            break;
        case kDataManagerModule:
            m_dataComm->HandleMessage(message);
            break;
        case kResultManagerModule:
            m_rmComm->HandleMessage(message);
            break;
        case kTwoWayManager:
            m_twoWayComm->HandleMessage(message);
            break;
        case kJ6DataManager:
            m_j6Comm->HandleMessage(message);
            break;
        case kFeedModule:
            m_datafeedComm->HandleMessage(message);
            break;
        case kDisplayManager:
            m_displayComm->HandleMessage(message);
            break;
        default:
            break;
    }
    return nullptr;
}

void CMain::NotifyClients(const CMessage&, uint32_t) {}

void CMain::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                         uint32_t active) {
    if (!m_rmComm) {
        return;
    }
    const bool connected = active != 0;
    // Unlike HandleMessage, nothing is selected here: each client gets the module id and can tell
    // for itself whether the change concerns it.
    m_rmComm->OnServerConnection(moduleId, processId, computerId, connected);
    m_dmComm->OnServerConnection(moduleId, processId, computerId, connected);
    m_twoWayComm->OnServerConnection(moduleId, processId, computerId, connected);
    m_displayComm->OnServerConnection(moduleId, processId, computerId, connected);
    m_datafeedComm->OnServerConnection(moduleId, processId, computerId, connected);
    m_wfComm->OnServerConnection(moduleId, processId, computerId, connected);
    m_j6Comm->OnServerConnection(moduleId, processId, computerId, connected);
    m_dataComm->GetData().OnServerConnection(moduleId, processId, computerId, connected);
}

void CMain::OnLogItem(const CLogItem& item) {
    if (m_window) {
        m_window->OnLogItem(item);
    }
}

void CMain::OnHotKey(uint32_t keyCode, int64_t timeUs) {
    if (m_window) {
        m_window->OnHotKey(keyCode, timeUs);
    }
    // With Ctrl or Alt the code carries their bits: not F11 alone.
    if (keyCode == kF11) {
        // Posted, not sent, so the hot key call returns before the frame switches its view.
        m_mainFrame.PostMessage(WM_COMMAND, kFullScreenCommand);
    }
}

// With one dialog open and willing pages, the first call sets m_closeAgreed, cancels the dialog
// and returns false. About 10 ms later, if the dialog stack is empty, the frame is closed again,
// and the call that follows returns true without asking the pages twice.
bool CMain::CanStop() {
    if (CZelDialog::ModalStack().empty()) {
        // The close asked again once the dialogs below were gone: the pages agreed already.
        const bool agreed = m_closeAgreed || !m_window || m_window->CanClose();
        // The agreement counts for one close only; a later one asks the pages again.
        m_closeAgreed = false;
        return agreed;
    }
    // A close that comes while a dialog runs its own loop (a signal: the operator cannot reach
    // the main window then) would stop the module under that loop. The pages are asked first,
    // since one may have to wait for its dialog's work (a backup); once they agree the dialogs
    // are cancelled and the close is asked again when every loop has returned.
    if (m_window && !m_window->CanClose()) {
        // When a page refuses, the dialogs keep running and no new close is scheduled.
        return false;
    }
    m_closeAgreed = true;
    CZelDialog::CancelAllModalDialogs();
    CloseOnceNoDialogRuns(&m_mainFrame);
    return false;
}

void CMain::OnConnected() {
    m_window->OnConnected();
    m_dataComm->GetData().RequestAllPassings(0, 0xFFFFFFFF);
}

void CMain::OnDisconnected() {
    // Without its menu the main window is in full screen; the operator gets the frame back.
    if (m_mainFrame.menuBar()->isHidden()) {
        // Sent, not posted, so the frame is back before the page removal starts.
        m_mainFrame.SendMessage(WM_COMMAND, kFullScreenCommand);
    }
    m_pageRemoval->Disconnect();
}

void CMain::OnDataReady() {
    m_pageRemoval->Build();
}

bool CMain::IsRemovalPending() const {
    return m_pageRemoval && m_pageRemoval->IsPending();
}

void CMain::BuildOnDataReady() {
    // Pages come before the window's own OnDataReady and before show, so the window first appears
    // complete.
    CreatePages();
    m_window->OnDataReady();
    m_window->show();
}

void CMain::OnCurrentRun(CRun* run) {
    m_window->OnActiveRunChanged(run);
}

void CMain::CreatePages() {
    // Data can become ready more than once; this keeps a second round from adding each page twice.
    if (m_window->HasPages()) {
        return;
    }
    SetDefaultTimeDecimals(kConsoleTimeDecimals);
    if (ZProfile* profile = ZProfile::Current()) {
        CameraLink::EnsureCameraServerRegex(*profile);
    }
    TransponderUsage::InitMode(*m_rmComm);

    const CPackage* package = CPackage::Current();
    const bool remote = package != nullptr && package->IsRemote();
    // A local console has timing without the setting being read. A remote one needs the value 1:
    // with 0 it gets neither system setup nor timing, which leaves four of the six pages.
    const bool timing = !remote || m_rmComm->GetSettingInt64(kRemoteTimingSetting) == 1;
    // The arguments only lend the clients: this module keeps ownership, and pages must not use
    // them after it is gone.
    DialogArgs args;
    args.main = this;
    args.rmComm = m_rmComm.get();
    args.wfComm = m_wfComm.get();
    args.dmComm = m_dmComm.get();
    args.j6Comm = m_j6Comm.get();
    args.twoWayComm = m_twoWayComm.get();
    args.displayComm = m_displayComm.get();
    args.datafeedComm = m_datafeedComm.get();
    args.dataStore = &m_dataComm->GetData();
    const std::pair<const char*, bool> pages[] = {
        {kSystemSetupPage, !remote}, {kRegistrationPage, true},  {kTimingPage, timing},
        {kDistributionPage, true},   {kResultPage, true},        {kChampionshipPage, true},
    };
    for (const auto& [factory, wanted] : pages) {
        if (!wanted) {
            continue;
        }
        if (std::unique_ptr<CFrameLibraryPage> page = CDialogFactory::CreatePage(factory, args)) {
            m_window->AddPage(std::move(page));
        }
    }
}
