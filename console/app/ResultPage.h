#pragma once

#include "console/app/FrameLibraryPage.h"
#include "console/app/IResultPageView.h"
#include "console/ui/ZelTasksControl.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <memory>
#include <string>

class CBaseModule;
class CRMComm;
class CRMEventComboBox;
class CResultFrameWnd;
class CZelMenu;
class CZelStatic;
class ResultPageModel;

// The administration console's page for the results of an event: the event selector and the
// task pane on the left, the result frame (the event tree of runs and merges beside the results
// of the chosen one) on the right, and the online services popup in the main menu while the
// page lives. The page's rules are ResultPageModel's; the page makes its window, turns tasks,
// menu items and the event tree's choice into the model's commands and opens the dialogs through
// the dialog helper. Neither the module nor the result-manager client is owned. User interface
// thread.
class CResultPage : public CFrameLibraryPage, private IResultPageView {
public:
    static constexpr unsigned kTemplateId = 10107;
    static constexpr COLORREF kAccentStyle = 0x10000408;
    static constexpr int kLargeImage = 10139;
    static constexpr int kTabImage = 10140;
    static constexpr int kEventSelectorId = 10010;
    static constexpr int kLabelId = 10011;
    static constexpr int kTasksId = 1000;
    // The page's 16 x 16 pictures and the task pane's header picture.
    static constexpr int kPageImages = 10091;
    static constexpr int kTasksHeaderImage = 10132;
    static constexpr COLORREF kTasksFrameColor = 0x1818A3;
    // The task pane ends here until the page is sized.
    static constexpr int kTasksBottom = 100;
    // The event tree's choice: wParam is the run or merge id.
    static constexpr uint32_t kSelectItemMessage = 34500;
    // The online popup's items.
    static constexpr uint32_t kHomePage = 34038;
    static constexpr uint32_t kUpload = 34039;
    static constexpr uint32_t kAccountSettings = 34040;
    static constexpr uint32_t kOnlinePosition = 1;
    // The online popup's caption: the maker's site name, never translated.
    static constexpr const char* kOnlineSiteName = "Tramox Online";
    // The address the home page item opens; empty in a build without one.
    static std::string HomePageAddress();

    // Registers the template of the id; the id.
    static unsigned RegisterTemplate();

    CResultPage(CBaseModule* module, CRMComm& comm);
    ~CResultPage() override;

    // IFrameLibraryPage
    int GetTemplateId() const override { return static_cast<int>(kTemplateId); }
    COLORREF GetAccentColor() override { return kAccentStyle; }
    int GetLargeImageId() override { return kLargeImage; }
    int GetTabImageId() override { return kTabImage; }
    std::string GetCaption() override;
    void OnDataReady() override;
    void InstallMenus() override;
    void RemoveMenus() override;
    int OnFrameCommand(uint32_t command) override;
    void OnEventSelected(CBaseEvent* event) override;

    // Null before the page window starts.
    ResultPageModel* Model() const { return m_model.get(); }
    CZelTasksControl* Tasks() const { return m_tasks; }
    CRMEventComboBox* EventSelector() const { return m_selector; }
    // The popup this page put into the main menu, or null.
    CZelMenu* OnlinePopup() const { return m_onlinePopup; }
    bool IsTrackChartShown() const { return m_trackChartShown; }
    // Null before the page window starts; a child of the page.
    CResultFrameWnd* GetFrame() const { return m_frame; }

protected:
    void OnInitDialog() override;
    bool OnCommand(uint32_t id) override;
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // IResultPageView
    void EnableTask(uint32_t command, bool enable) override;
    void SelectInEventSelector(CBaseEvent* event) override;
    void SetFrameEvent(CBaseEvent* event) override;
    void ShowRun(CBaseRun& run, const std::string& name) override;
    void ShowMerge(CBaseMerge& merge, const std::string& name) override;
    void ReleaseResults() override;
    std::string GetTreeSelectionName() override;
    void SetTreeLiveMerge(uint32_t mergeId) override;
    ZPoint GetMenuPoint() override;
    const ZImageList* GetPageImages() override { return &m_images; }
    bool NewMerge(uint32_t groupId, bool easy) override;
    void OpenStartingGrid(uint32_t id) override;
    void StartingGridWizard(uint32_t targetId, uint32_t sourceId) override;

    void AddTasks();
    // The operator chose a line of the event selector.
    void OnSelectorChoice(int index);
    void CopyCompetitors();
    void ToggleTrackChart();
    void OpenHomePage();
    CZelMenu* MainMenu() const;
    void RedrawMainMenu() const;

    CRMComm& m_comm;
    std::unique_ptr<ResultPageModel> m_model;
    ZImageList m_images;
    CZelTasksControl::ImageList m_taskImages;
    CZelTasksControl* m_tasks = nullptr;     // a child of the page
    CRMEventComboBox* m_selector = nullptr;  // a child of the page
    CZelStatic* m_label = nullptr;           // a child of the page
    CResultFrameWnd* m_frame = nullptr;      // a child of the page
    CZelMenu* m_onlinePopup = nullptr;       // owned by the main menu
    bool m_trackChartShown = true;
};
