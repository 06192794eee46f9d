#pragma once

#include "console/app/ICompetitorDatabaseWindow.h"
#include "console/events/DatabaseFilterModel.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTasksControl.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>
#include <string>
#include <vector>

class CDBClassListCtrl;
class CDatabaseCompetitorListCtrl;
class CMain;
class CRMComm;
class CUTF8Edit;

// The competitor database window: a task pane, the database's classes and its competitors, with a
// search box above them. Selecting classes filters the competitors by class, typing in the box
// filters them by text (DatabaseFilterModel decides which stands). The registration page makes it
// hidden, opens its views while the server is connected, tells it the group or run chosen in the
// page's tree and shows or hides it; Close only hides it and Enter does nothing, so the filter
// and the selection are there again when it is shown. User interface thread.
class CCompetitorDatabaseDialog : public CZelDialog, public ICompetitorDatabaseWindow {
public:
    static constexpr unsigned kTemplate = 10100;
    static constexpr int kBandId = 10038;
    static constexpr int kPictureId = 10019;
    static constexpr int kTitleId = 10015;
    static constexpr int kSubtitleId = 10013;
    static constexpr int kSearchLabelId = 10031;
    static constexpr int kSearchId = 10030;
    static constexpr int kShowAllId = 10034;
    static constexpr int kLineId = 10016;
    static constexpr int kClassLabelId = 10003;
    static constexpr int kClassesId = 10002;
    static constexpr int kCountId = 10007;
    static constexpr int kCompetitorsId = 10006;
    static constexpr int kCloseId = 10004;
    static constexpr int kTasksId = 1000;
    static constexpr int kPicture = 10127;
    static constexpr int kClassPictures = 10088;
    static constexpr int kTaskPictures = 10091;
    // Tasks.
    static constexpr uint32_t kNewClass = 34000;
    static constexpr uint32_t kNewCompetitor = 34001;
    static constexpr uint32_t kEditCompetitors = 34002;
    static constexpr uint32_t kDeleteCompetitors = 34003;
    static constexpr uint32_t kChooseColumns = 34004;
    static constexpr uint32_t kImport = 34005;
    static constexpr uint32_t kExport = 34007;
    static constexpr uint32_t kPrint = 34008;
    static constexpr uint32_t kSwitchView = 34011;
    // The view menu.
    static constexpr uint32_t kIconView = 10000;
    static constexpr uint32_t kListView = 10001;
    static constexpr uint32_t kDatabase = 0x80000000;
    static constexpr const char* kPlacement = "CompetitorDatabase";

    explicit CCompetitorDatabaseDialog(QWidget* parent = nullptr);
    ~CCompetitorDatabaseDialog() override;

    static unsigned RegisterTemplate();

    // ICompetitorDatabaseWindow
    QWidget& GetWindow() override { return *this; }
    void Init(CMain* module, CRMComm* comm) override;
    void SetTarget(uint32_t id) override;
    // Opens the views again once the connection's data is ready.
    void Refresh() override { OpenViews(); }

    // The database's competitors (a view of this window's own, since it filters it) and classes;
    // nothing when the server has no database.
    void OpenViews();
    void CloseViews();
    // The class list's rested selection.
    void FilterByClasses(const std::vector<std::string>& classes);
    // The search box's text changed.
    void Search();
    void ShowAll();
    void UpdateCountLabel();
    // The search or the classes in force again over a view opened anew.
    void ReapplyFilter();
    // The view menu at the cursor.
    void SwitchView();

    const DatabaseFilterModel& Model() const { return m_model; }
    CDatabaseCompetitorListCtrl& Competitors() const;
    CDBClassListCtrl& Classes() const;
    CUTF8Edit& SearchBox() const;
    CZelTasksControl* Tasks() const { return m_tasks; }

protected:
    void OnInitDialog() override;
    // Enter does not close the window; Esc hides it as Close does.
    void OnOK() override {}
    void OnCancel() override { hide(); }
    bool OnCommand(uint32_t id) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    CMain* m_module = nullptr;
    CRMComm* m_comm = nullptr;
    bool m_viewsOpen = false;
    // Set when the views are opened: the new competitor view arrives without the filter.
    bool m_filterPending = false;
    bool m_started = false;
    DatabaseFilterModel m_model;
    ZImageList m_classImages;
    CZelTasksControl::ImageList m_taskImages;
    CZelTasksControl* m_tasks = nullptr;
};
