#pragma once

#include "core/comm/DataComm.h"
#include "core/comm/RMCommObserver.h"
#include "core/kernel/BaseModule.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"

#include <cstdint>
#include <memory>

class C2WayComm;
class CDatafeedComm;
class CDisplayComm;
class CDMComm;
class CFrameLibraryChildWnd;
class CJ6DataComm;
class CMainFrame;
class CRMComm;
class CWFComm;
class PageRemoval;

// The administration console's module (56, "Main Module"): it makes one client per server
// module it talks to, the dialog helper and the administration window in the main frame; it
// hands every message to the client of the module that sent it, builds the administration pages
// once the server's data is ready and removes them when the connection goes, and answers
// whether the console may close. A main-thread module: everything runs on the user interface
// thread.
//
// The pages never go while a modal loop runs: a disconnect cancels the modal dialogs, tells the
// pages at once, and removes them only once every modal loop has returned; data that is ready
// again before then builds the pages right after the removal.
class CMain : public CBaseModule, public CRMCommObserver {
public:
    static constexpr uint16_t kModuleId = 56;
    static constexpr const char* kModuleName = "Main Module";
    static constexpr uint16_t kFeedModule = 32;
    // The main window's full-screen command, which F11 alone toggles.
    static constexpr uint32_t kFullScreenCommand = 32786;
    static constexpr uint32_t kF11 = 122;
    static constexpr const char* kRemoteTimingSetting = "enable_remote_timing_console";
    // The page factories, in the order the pages are added.
    static constexpr const char* kSystemSetupPage = "CreateSystemSetupPage";
    static constexpr const char* kRegistrationPage = "CRegistrationPage";
    static constexpr const char* kTimingPage = "CreateTimingPage";
    static constexpr const char* kDistributionPage = "CreateDistributionPage";
    static constexpr const char* kResultPage = "CResultPage";
    static constexpr const char* kChampionshipPage = "CChampionshipPage";

    using DataComm = CDataComm<CTrack, Cevent, CRun, CMerge>;

    // Gives the page factories the pages that are built; the program does it once at start.
    static void RegisterPages();

    explicit CMain(CMainFrame& mainFrame);
    ~CMain() override;

    // CBaseModule
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    void OnLogItem(const CLogItem& item) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;
    bool CanStop() override;

    // CRMCommObserver
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataReady() override;
    void OnCurrentRun(CRun* run) override;

    // Adds the pages in their order, each that is built; nothing while the window has pages.
    void CreatePages();

    // Null before the module started.
    CFrameLibraryChildWnd* GetWindow() const { return m_window.get(); }
    CRMComm* GetRMComm() const { return m_rmComm.get(); }
    CDMComm* GetDMComm() const { return m_dmComm.get(); }
    CJ6DataComm* GetJ6Comm() const { return m_j6Comm.get(); }
    DataComm* GetDataComm() const { return m_dataComm.get(); }
    // Whether a page removal waits for modal loops to end.
    bool IsRemovalPending() const;

private:
    void BuildOnDataReady();

    CMainFrame& m_mainFrame;
    // The pages agreed to a close that waited for the dialogs' loops to return.
    bool m_closeAgreed = false;
    std::unique_ptr<CFrameLibraryChildWnd> m_window;
    std::unique_ptr<CRMComm> m_rmComm;
    std::unique_ptr<CDMComm> m_dmComm;
    std::unique_ptr<C2WayComm> m_twoWayComm;
    std::unique_ptr<CDisplayComm> m_displayComm;
    std::unique_ptr<CDatafeedComm> m_datafeedComm;
    std::unique_ptr<CWFComm> m_wfComm;
    std::unique_ptr<CJ6DataComm> m_j6Comm;
    std::unique_ptr<DataComm> m_dataComm;
    // Goes before the window it works on.
    std::unique_ptr<PageRemoval> m_pageRemoval;
};
