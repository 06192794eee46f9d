/*
 * Shows the results of one run on a row of tabs over two lists that take turns, with a header, a
 * search box and an optional track chart at the right. CreateTabs attaches to the run and its
 * event, fills the tabs and selects one; SelectTab lets m_tabState say which list to close and
 * which to open; ReleaseRun undoes all this. m_active is the list in front, shared by search,
 * export and the column dialog, and null while none is open. SetDataSource has to come before
 * CreateTabs, because the lists and the chart work with the comm it hands over.
 */
#include "console/timing/RunResultDialog.h"

#include "console/controls/RMCompetitorChart.h"
#include "console/controls/RMReportListCtrl.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/controls/ReportKinds.h"
#include "console/controls/ResultListMenu.h"
#include "console/timing/ResultHeaderCtrl.h"
#include "console/timing/ResultHeaderModel.h"
#include "console/timing/ResultSearch.h"
#include "console/timing/ResultsOfLapDialog.h"
#include "console/timing/TabRowPage.h"
#include "console/ui/ListExport.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "core/comm/RMComm.h"
#include "core/comm/TransponderUsage.h"
#include "core/comm/VxView.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/model/BaseEvent.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZText.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr const char* kHeaderClass = "CResultHeaderCtrl";
constexpr const char* kTabsClass = "CUTF8TabCtrl";
constexpr const char* kRunListClass = "CRMRunResultListCtrl";
constexpr const char* kReportListClass = "CRMReportListCtrl";
// The room the search box leaves free beside the Show All button.
constexpr int kButtonGap = 7;

// The track chart's cursors and pictures.
constexpr int kChartIdleCursor = 14596;
constexpr int kChartDragCursor = 14597;
constexpr int kChartTileCursor = 14594;
constexpr int kChartPressCursor = 14595;
constexpr int kChartMarkerBitmap = 14522;
constexpr int kChartPassingBitmap = 14527;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Gives null when the control is of another class. The constructor uses the results untested, so
// the template ids, the registered factories and the member types have to agree.
template <typename Control>
Control* Item(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

}  // namespace

unsigned CRunResultDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    using Control = ZDialogTemplate::Control;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 285, 205);
    dialog.controls.push_back(Control(CResultHeaderCtrl::kControlId, Kind::kCustom, "",
                                      ZDialogTemplate::At(0, 10, 280, 38), 0, kHeaderClass));
    dialog.controls.push_back({kSearchId, Kind::kEdit, "", ZDialogTemplate::At(0, 53, 140, 13)});
    dialog.controls.push_back(
        {kShowAllId, Kind::kButton, "lgButton_ShowAll", ZDialogTemplate::At(215, 53, 60, 13)});
    dialog.controls.push_back(
        {kTabsId, Kind::kCustom, "", ZDialogTemplate::At(0, 70, 155, 125), 0, kTabsClass});
    // The rectangles of the two lists hold only for the moment: the constructor moves both into
    // the tab page, and LayOut places them there. The tab row's top, in contrast, stays the
    // reference for the layout.
    dialog.controls.push_back(
        {kRunListId, Kind::kCustom, "", ZDialogTemplate::At(0, 76, 200, 124), 0, kRunListClass});
    dialog.controls.push_back({kReportListId, Kind::kCustom, "",
                               ZDialogTemplate::At(0, 70, 200, 124), 0, kReportListClass});
    // Each maker returns its own control type; the wrapper turns it into the one signature
    // RegisterControlClass takes and drops the template entry, which none of them needs.
    const auto make = [](auto create) {
        return [create](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return create(parent);
        };
    };
    CZelDialog::RegisterControlClass(kHeaderClass,
                                     make([](QWidget* p) { return new CResultHeaderCtrl(p); }));
    CZelDialog::RegisterControlClass(kTabsClass,
                                     make([](QWidget* p) { return new CUTF8TabCtrl(p); }));
    CZelDialog::RegisterControlClass(kRunListClass,
                                     make([](QWidget* p) { return new CRMRunResultListCtrl(p); }));
    CZelDialog::RegisterControlClass(kReportListClass,
                                     make([](QWidget* p) { return new CRMReportListCtrl(p); }));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

CRunResultDialog::CRunResultDialog(QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent),
      m_header(Item<CResultHeaderCtrl>(*this, CResultHeaderCtrl::kControlId)),
      m_runList(Item<CRMRunResultListCtrl>(*this, kRunListId)),
      m_reportList(Item<CRMReportListCtrl>(*this, kReportListId)),
      m_showAll(Item<CUTF8Button>(*this, kShowAllId)),
      m_search(Item<CUTF8Edit>(*this, kSearchId)),
      m_tabs(Item<CUTF8TabCtrl>(*this, kTabsId)) {
    setWindowFlags(Qt::Widget);
    // The lists lie in a page below the tab row.
    m_page = new CTabRowPage(*m_tabs, "Result Lists");
    for (QWidget* list : {static_cast<QWidget*>(m_runList), static_cast<QWidget*>(m_reportList)}) {
        list->setParent(m_page);
        list->hide();
    }
    // The button keeps the template's distance from the right edge.
    m_buttonRightGap = width() - (m_showAll->x() + m_showAll->width());
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    // Made before the tab signal is connected, since SelectTab uses the searcher without a test.
    m_searcher = std::make_unique<ResultSearch>(*m_search, *m_showAll, this);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabSelChange(index); });
}

CRunResultDialog::~CRunResultDialog() {
    // Closed and deleted here while the dialog is still whole. Left to Qt's clean-up of child
    // widgets, the chart would go without its CloseRun.
    if (m_chart != nullptr) {
        m_chart->CloseRun();
        delete m_chart;
        m_chart = nullptr;
    }
    DetachFromAll();
}

void CRunResultDialog::SetDataSource(CMain* module, CRMComm* comm) {
    m_comm = comm;
    m_runList->SetDataSource(module, comm);
    m_reportList->SetDataSource(module, comm);
    // The result list takes the report list's pictures, its correction mark among them.
    m_runList->SetImageList(m_reportList->GetImageList());
    m_search->SetCueBannerUtf8(Text("lgLabel_Search_Text"));
    m_header->SetDataSource(comm);
}

void CRunResultDialog::CreateTabs(CRun* run, const std::string& classFilter) {
    // A second call closes the old run first, even when it is the same one. With a null run the
    // dialog is therefore just emptied.
    if (m_run != nullptr) {
        ReleaseRun();
    }
    if (run == nullptr) {
        return;
    }
    m_run = run;
    m_classFilter = classFilter;
    Attach(run);
    // The event is kept in a member of its own, so that ReleaseRun detaches the very object
    // attached here and need not ask the run for it again.
    if (CBaseEvent* event = run->GetEvent()) {
        m_eventCompetitors = event;
        Attach(event);
    }
    m_header->SetRecord(run->GetId(), classFilter);
    const bool driverTransponders =
        m_comm != nullptr && TransponderUsage::IsDriverId(static_cast<CRMCommInterface&>(*m_comm));
    const std::vector<RunResultTabs::Tab> tabs =
        RunResultTabs::TabsFor(RunResultTabs::FactsOf(*run, driverTransponders, classFilter));
    {
        // The first tab put into an empty bar becomes current at once and would signal it, before
        // its kind is stored as tab data and before the right tab is chosen.
        const QSignalBlocker blocker(m_tabs);
        for (const RunResultTabs::Tab& tab : tabs) {
            const int index = m_tabs->InsertItemUtf8(m_tabs->count(), Text(tab.captionKey));
            m_tabs->setTabData(index, tab.kind);
        }
    }
    // The blocked signals opened nothing, so the selection is made by hand. m_run must be set by
    // now, as SelectTab returns at once without it.
    SelectTab(m_tabState.KindToSelect(run->GetId(), tabs));
    UpdateChart();
}

void CRunResultDialog::ReleaseRun() {
    if (m_run != nullptr) {
        Detach(m_run);
    }
    if (m_eventCompetitors != nullptr) {
        Detach(m_eventCompetitors);
        m_eventCompetitors = nullptr;
    }
    m_header->SetRecord(ResultHeaderModel::kNoRecord, std::string());
    {
        // When the current tab goes, Qt makes another one current and signals it, which would open
        // a list for the run being released.
        const QSignalBlocker blocker(m_tabs);
        while (m_tabs->count() > 0) {
            m_tabs->removeTab(m_tabs->count() - 1);
        }
    }
    // Comes before m_run is cleared because Release needs the run's id; with no run there is only
    // an open list to close. UpdateChart has to wait until after the clearing, since a null m_run
    // is what makes it remove the chart.
    CloseListOf(m_run != nullptr ? m_tabState.Release(m_run->GetId()) : m_tabState.Close());
    m_run = nullptr;
    UpdateChart();
}

void CRunResultDialog::SelectTab(int32_t kind) {
    if (m_run == nullptr) {
        return;
    }
    // The tab state calls back for a lap if the kind needs one, so the question may run a dialog
    // inside this line. The step it returns names the list to close and the one to open, and
    // either may be none.
    const RunResultTabs::Step step = m_tabState.Select(kind, [this] { return AskLap(); });
    // Closing must come before opening: two report kinds share one list widget, and closing
    // afterwards would hide the list just shown and clear m_active.
    CloseListOf(step.close);
    if (step.open != RunResultTabs::kNone) {
        // The results kinds share the run list and the other kinds the report list, so a change
        // within one group reuses the same widget with a new view.
        if (RunResultTabs::IsResultsKind(step.open)) {
            m_runList->OpenRun(m_run->GetId(), RunResultTabs::SortedByClass(kind, m_classFilter),
                               m_classFilter);
            m_runList->show();
            m_active = m_runList;
        } else {
            m_reportList->show();
            m_reportList->OpenReport(m_run->GetId(), step.open, m_classFilter, step.lap);
            m_active = m_reportList;
        }
    }
    {
        const QSignalBlocker blocker(m_tabs);
        // Brings the tab row in line when the kind came from code and not from a click. The signal
        // is blocked, or setCurrentIndex would call SelectTab a second time.
        for (int i = 0; i < m_tabs->count(); ++i) {
            if (m_tabs->tabData(i).toInt() == kind) {
                m_tabs->setCurrentIndex(i);
                break;
            }
        }
    }
    // This is the list just opened, the earlier one if the step changed nothing, or null if it
    // only closed one.
    m_searcher->SetList(m_active);
    m_searcher->Reset();
    LayOut();
}

// A cancelled dialog gives 0, which cannot be mistaken for a lap because the dialog accepts 1 and
// above only.
int32_t CRunResultDialog::AskLap() {
    CResultsOfLapDialog dialog(this);
    return dialog.DoModal() == IDOK ? dialog.GetLap() : 0;
}

void CRunResultDialog::CloseListOf(int32_t kind) {
    if (kind <= RunResultTabs::kNone) {
        return;
    }
    if (RunResultTabs::IsResultsKind(kind)) {
        m_runList->CloseView();
        m_runList->hide();
    } else {
        m_reportList->CloseView();
        m_reportList->hide();
    }
    // Cleared whichever list was closed, so that export, the column dialog and the search do not
    // reach a list without a view.
    m_active = nullptr;
    m_searcher->SetList(nullptr);
}

std::vector<int32_t> CRunResultDialog::GetTabKinds() const {
    std::vector<int32_t> kinds;
    for (int i = 0; i < m_tabs->count(); ++i) {
        kinds.push_back(m_tabs->tabData(i).toInt());
    }
    return kinds;
}

int32_t CRunResultDialog::GetSelectedTabKind() const {
    // Qt gives -1 for a bar without tabs, which becomes kNone here.
    const int index = m_tabs->currentIndex();
    return index >= 0 ? m_tabs->tabData(index).toInt() : RunResultTabs::kNone;
}

void CRunResultDialog::OnTabSelChange(int index) {
    // Qt also signals with -1 when no tab is left; there is no kind to select then.
    if (index >= 0) {
        SelectTab(m_tabs->tabData(index).toInt());
    }
}

void CRunResultDialog::ShowTrackChart(bool show) {
    m_chartWanted = show;
    UpdateChart();
}

void CRunResultDialog::UpdateChart() {
    // A chart is there just while a run is open, that run has its started flag and the chart has
    // been asked for. ShowTrackChart only records the wish, so a chart asked for early appears at
    // a later call, once the run has started.
    const bool wanted = m_run != nullptr && m_run->HasFlag(CBaseRun::kFlagStarted) && m_chartWanted;
    // The chart pointer is itself the present state, so a call that changes nothing returns here
    // without a new chart or layout.
    if (wanted == (m_chart != nullptr)) {
        return;
    }
    if (!wanted) {
        m_chart->CloseRun();
        delete m_chart;
        m_chart = nullptr;
    } else {
        m_chart = new CRMCompetitorChart(this);
        m_chart->setObjectName("Competitor Chart");
        SetControlId(m_chart, kChartId);
        m_chart->SetCursors(kChartIdleCursor, kChartDragCursor, kChartTileCursor, kChartPressCursor,
                            kChartMarkerBitmap, kChartPassingBitmap);
        m_chart->SetComm(m_comm);
        m_chart->SetRun(m_run->GetId());
        m_chart->show();
    }
    // Reached only when the chart came or went, which gives the tab page less or more width.
    LayOut();
}

// Goes by the current kind, because the two lists print in different ways: one by a method, the
// other by its menu command.
void CRunResultDialog::PrintResults() {
    const int32_t kind = GetCurrentKind();
    if (kind <= RunResultTabs::kNone) {
        return;
    }
    if (RunResultTabs::IsResultsKind(kind)) {
        m_runList->PrintResults();
    } else {
        m_reportList->OnCommand(ResultListMenu::kPrint);
    }
}

void CRunResultDialog::ExportResults() {
    // A list in front is not enough: without an open view there are no rows to write.
    if (m_active == nullptr || m_active->GetView() == nullptr || m_run == nullptr) {
        return;
    }
    // A run need not belong to an event; the event name is then empty and the export still goes
    // on.
    const CBaseEvent* event = m_run->GetEvent();
    const std::string eventName = event != nullptr ? event->GetEventName() : std::string();
    const int index = m_tabs->currentIndex();
    // The tab's caption ends the last name passed on: a run "Race 1" on a tab "Laps" gives "Race 1
    // - Laps".
    const std::string report = index >= 0 ? m_tabs->GetItemTextUtf8(index) : std::string();
    const CPackage* package = CPackage::Current();
    ListExport(*m_active).Export(
        this, ResultInfoText::Title(eventName, m_run->GetRunName()), Text("lgMenu_Export_Results"),
        package != nullptr ? package->GetProductName() : std::string(), m_run->GetRunName(),
        eventName, m_run->GetRunName() + " - " + report);
}

void CRunResultDialog::ShowColumnDialog() {
    if (m_active != nullptr) {
        m_active->ShowColumnDialog();
    }
}

void CRunResultDialog::resizeEvent(QResizeEvent* event) {
    CZelDialog::resizeEvent(event);
    LayOut();
}

// Works out everything from the present size and chart, so it can be called after any change.
// Widths and heights that shrink with the window stop at 0, since the subtractions go negative in
// a very small one.
void CRunResultDialog::LayOut() {
    const int cx = width();
    const int cy = height();
    const int top = m_tabs->y();
    // kChartRoom has to be at least kChartWidth + 5, or the page would reach under the chart,
    // which starts that far from the right edge.
    const int tabWidth = std::max(0, m_chart != nullptr ? cx - kChartRoom : cx);
    m_page->Place(QRect(0, top, tabWidth, std::max(0, cy - top)));
    if (m_chart != nullptr) {
        // Leaves 5 pixels free at the right and 6 at the bottom.
        m_chart->setGeometry(cx - (kChartWidth + 5), top, kChartWidth, std::max(0, cy - top - 6));
    }
    // The hidden list is placed too, so it does not matter here which one is in front.
    for (QWidget* list : {static_cast<QWidget*>(m_runList), static_cast<QWidget*>(m_reportList)}) {
        list->setGeometry(m_page->Inner(2));
    }
    m_header->setGeometry(m_header->x(), m_header->y(), std::max(0, cx - m_header->x()),
                          m_header->height());
    const int buttonWidth = m_showAll->width();
    // In a window 600 wide with a right gap of 20 and a button of 90, the button starts at 490,
    // and a search box at x 0 becomes 483 wide.
    const int buttonLeft = std::max(0, cx - m_buttonRightGap - buttonWidth);
    m_showAll->setGeometry(buttonLeft, m_showAll->y(), buttonWidth, m_showAll->height());
    // The search box ends short of the button by the gap, wherever the button stands.
    m_search->setGeometry(m_search->x(), m_search->y(),
                          std::max(0, buttonLeft - kButtonGap - m_search->x()), m_search->height());
    m_header->update();
}
