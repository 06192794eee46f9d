#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/app/IRegistrationPageView.h"
#include "console/app/RegistrationPageModel.h"
#include "console/ui/ZelTasksControl.h"

#include <cstdint>
#include <memory>

class CMain;
class CRMComm;
class CRegistrationFrameWnd;
class CRMEventComboBox;
class CZelMenu;
class CZelStatic;
class ICompetitorDatabaseWindow;

// The administration console's page for setting up the competition of an event: the current
// event's selector and the task pane on the left, the registration frame (event tree and
// competitor list) on the right, the competitor database window over the page, and a Tools popup
// in the main menu while the page lives. The page's rules are RegistrationPageModel's; the page
// opens the editing dialogs through the dialog helper and changes no record itself. User
// interface thread.
class CRegistrationPage : public CFrameLibraryPage, public IRegistrationPageView {
public:
    static constexpr unsigned kTemplateId = 10103;
    static constexpr int kSelectorId = 10010;
    static constexpr int kLabelId = 10011;
    static constexpr int kTasksId = 1000;
    static constexpr uint32_t kPageStyle = 0x10000400;
    static constexpr int kLargeImage = 10136;
    static constexpr int kTabImage = 10137;
    static constexpr int kTaskImages = 10091;
    static constexpr int kTasksHeader = 10115;
    // The event tree's choice of a group or run (wParam: its id).
    static constexpr uint32_t kTreeSelectionMessage = 34500;
    // Opens the group wizard for an event without groups once the page is shown.
    static constexpr uint32_t kGroupWizardTimer = 0xF00DF00D;
    static constexpr unsigned kGroupWizardDelayMs = 100;
    // The Tools popup of the main menu.
    static constexpr int kToolsPosition = 2;
    static constexpr uint32_t kTranslationTable = 34414;
    static constexpr uint32_t kOptions = 34415;
    static constexpr uint32_t kTrackSimulator = 34416;
    // The view menu.
    static constexpr uint32_t kIconView = 10000;
    static constexpr uint32_t kListView = 10001;
    static constexpr const char* kDatabaseWindow = "CCompetitorDatabaseDialog";
    static constexpr const char* kScheduleDialog = "CRunScheduleDialog";

    CRegistrationPage(CMain* module, CRMComm* comm);
    ~CRegistrationPage() override;

    // The page
    int GetTemplateId() const override { return static_cast<int>(kTemplateId); }
    COLORREF GetAccentColor() override { return kPageStyle; }
    int GetLargeImageId() override { return kLargeImage; }
    int GetTabImageId() override { return kTabImage; }
    std::string GetCaption() override;
    void OnDataReady() override;
    void InstallMenus() override;
    void RemoveMenus() override;
    int OnFrameCommand(uint32_t command) override;
    void OnEventSelected(CBaseEvent* event) override;
    void OnHotKey(uint32_t keyCode, int64_t timeUs) override;

    // IRegistrationPageView
    void EnableTask(uint32_t command, bool enable) override;
    void SelectInEventSelector(CBaseEvent* event) override;
    void SetFrameEvent(CBaseEvent* event) override;
    void SelectFrameId(uint32_t id) override;
    void SetDatabaseTarget(uint32_t id) override;
    void ToggleDatabaseWindow() override;
    bool IsPageVisible() const override;
    void NotifySelection(CBaseEvent* event) override;
    void NotifyRunSelected(CBaseRun* run) override;

    const RegistrationPageModel& Model() const { return *m_model; }
    CRegistrationFrameWnd* GetFrame() const { return m_frame; }
    CZelTasksControl* GetTasks() const { return m_tasks; }
    CRMEventComboBox* GetSelector() const { return m_selector; }
    // Null while the main menu has no Tools popup of this page.
    CZelMenu* GetToolsPopup() const { return m_tools; }
    // Null while the window is not built.
    ICompetitorDatabaseWindow* GetDatabaseWindow() const { return m_database; }

protected:
    void OnInitDialog() override;
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override;
    bool OnCommand(uint32_t id) override;
    void OnTimer(uint32_t id) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();

    void FillTasks();
    // The select-an-event message when there is no current event; true when there is one.
    bool HasEventOrSay();
    void OnSelectorChange(int index);
    void ShowViewMenu();
    void ShowScheduleDialog();
    void StartTrackSimulator();
    CZelMenu* MainMenu() const;

    CMain* m_module;
    CRMComm* m_comm;
    CZelStatic* m_label = nullptr;
    CRMEventComboBox* m_selector = nullptr;
    CZelTasksControl* m_tasks = nullptr;
    CZelTasksControl::ImageList m_images;
    ICompetitorDatabaseWindow* m_database = nullptr;
    CRegistrationFrameWnd* m_frame = nullptr;
    CZelMenu* m_tools = nullptr;
    std::unique_ptr<RegistrationPageModel> m_model;
};
