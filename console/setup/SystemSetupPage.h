#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/setup/SystemSetupModel.h"
#include "console/ui/ZelTasksControl.h"
#include "core/model/TracksObserver.h"
#include "platform/archive/IArchiver.h"

#include <cstdint>
#include <memory>
#include <string>

class C2WayComm;
class CBaseEvent;
class CConnectDecodersDialog;
class CData;
class CDMComm;
class CJ6DataComm;
class CMain;
class CReconnectDecoderDialog;
class CRestoreDialog;
class CRMComm;
class CRMEventComboBox;
class CSetupFrameWnd;
class CWFComm;
class CZelMenu;
class CZelStatic;
struct DialogArgs;

// The administration console's Setup tab: the event selector, the task pane with the event,
// track, decoder and diagnostic tasks, and the setup frame beside them. It adds the backup items
// to the File menu when an archiver can run, asks for a backup before the program closes, opens
// the event wizard by itself on an almost empty system, and owns the connect-decoders,
// connection-lost and restore-passings dialogs, which go with it. Its rules without a window are
// SystemSetupModel's. It exists only on the computer that runs the server. None of the comm
// clients is owned. User interface thread.
class CSystemSetupPage : public CFrameLibraryPage,
                         private CTracksObserver,
                         private SystemSetupModel::IHost,
                         private SystemSetupModel::ICloseHost {
public:
    static constexpr unsigned kTemplateId = 13652;
    static constexpr int kLabelId = 13670;
    static constexpr int kSelectorId = 13671;
    static constexpr int kTasksId = 1001;
    static constexpr COLORREF kAccentStyle = 0x10000401;
    static constexpr int kLargeImage = 13675;
    static constexpr int kTabImage = 13674;
    static constexpr int kTaskImages = 14524;
    static constexpr int kTasksHeader = 13654;
    // One timer: the model says when it next has work.
    static constexpr uint32_t kTimerId = 0x5E7A0001;
    // The File menu's items.
    static constexpr uint32_t kRestoreBackup = 10015;
    static constexpr uint32_t kCreateBackup = 10016;
    static constexpr int kRestoreBackupImage = 9;
    static constexpr int kCreateBackupImage = 10;

    // The archiver of the backups; the 7z program by default.
    CSystemSetupPage(const DialogArgs& args, std::unique_ptr<IArchiver> archiver = {});
    ~CSystemSetupPage() override;

    // The page the main module asks for by its factory name.
    static std::unique_ptr<CFrameLibraryPage> Create(const DialogArgs& args,
                                                     std::unique_ptr<IArchiver> archiver = {});

    // IFrameLibraryPage
    int GetTemplateId() const override { return static_cast<int>(kTemplateId); }
    COLORREF GetAccentColor() override { return kAccentStyle; }
    int GetLargeImageId() override { return kLargeImage; }
    int GetTabImageId() override { return kTabImage; }
    std::string GetCaption() override;
    void OnDataReady() override;
    void OnDisconnected() override;
    void InstallMenus() override;
    void RemoveMenus() override;
    int OnFrameCommand(uint32_t command) override;
    void OnEventSelected(CBaseEvent* event) override;
    void OnLogItem(const CLogItem& item) override;
    bool CanClose() override;

    // A task of the pane.
    bool OnCommand(uint32_t id) override;

    SystemSetupModel& Model() { return m_model; }
    CZelTasksControl* Tasks() const { return m_tasks; }
    CRMEventComboBox* Selector() const { return m_selector; }
    CSetupFrameWnd* SetupFrame() const { return m_frame; }
    CRestoreDialog& RestoreDialog() const { return *m_restore; }
    CConnectDecodersDialog& ConnectDialog() const { return *m_connect; }
    CReconnectDecoderDialog& ReconnectDialog() const { return *m_reconnect; }
    // Whether the File menu holds the page's items.
    bool HasBackupItems() const { return m_fileMenu != nullptr; }
    // The current event's id; none while there is none.
    uint32_t GetCurrentEventId() const { return m_currentId; }
    static constexpr uint32_t kNoEvent = 0xFFFFFFFFu;

protected:
    void OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // CTracksObserver: the current event's track came or went.
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    // SystemSetupModel::IHost
    int CountEvents() override;
    void OpenEventWizard() override;
    void PollDecoderTasks() override;
    void CloseModelessDialogs() override;
    // SystemSetupModel::ICloseHost
    bool IsArchiverAvailable() override;
    SystemSetupModel::Answer AskBackupBeforeClose() override;
    SystemSetupModel::BackupOutcome RunBackup() override;

    static unsigned RegisterTemplate();
    void AddTasks();
    void ApplyTaskStates();
    void FollowCurrentEvent();
    void Layout();
    // The one timer, set for the model's next work, or killed when it has none.
    void ArmTimer();
    void OnSelectorChange(int index);
    void NewEvent();
    void EditEvent();
    void DeleteEvent();
    void EditTrackSetup();
    void OpenTrackRecords();
    void ShowConnectDialog();
    void PassToTimelineList(uint32_t command);
    void DisconnectDecoder();
    void CheckSystem();
    // Runs the backup wizard in the mode; its modal result, and whether it failed.
    int RunBackupWizard(bool create, bool* failed);
    CZelMenu* FileMenu() const;
    CBaseEvent* CurrentEvent() const;

    CMain* m_main;
    CRMComm* m_comm;
    CWFComm* m_fileComm;
    CDMComm* m_decoders;
    C2WayComm* m_twoWay;
    CJ6DataComm* m_j6;
    CData* m_data;
    std::unique_ptr<IArchiver> m_archiver;
    SystemSetupModel m_model;
    std::unique_ptr<CRestoreDialog> m_restore;
    std::unique_ptr<CReconnectDecoderDialog> m_reconnect;
    std::unique_ptr<CConnectDecodersDialog> m_connect;
    CZelTasksControl::ImageList m_taskImages;
    CRMEventComboBox* m_selector = nullptr;  // children of the page
    CZelStatic* m_label = nullptr;
    CZelTasksControl* m_tasks = nullptr;
    CSetupFrameWnd* m_frame = nullptr;
    CZelMenu* m_fileMenu = nullptr;  // while it holds the page's items
    uint32_t m_currentId = kNoEvent;
    bool m_wizardQueued = false;
};
