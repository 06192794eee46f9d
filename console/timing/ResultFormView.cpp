/*
 * Registers the pane's dialog template, builds its controls and switches between pages over one
 * run. The shared state is m_page: OpenPage sets it, and ClosePage reads it to know what to close.
 * SetRun, ShowPage and a tab click take the same path: close the old page, move the tab with its
 * signals blocked, open the new page. Init has to come before SetRun, because it fills the tabs
 * and gives the lists their data source. Opening a page and resizing both end in LayOut, which
 * gives the pages one common rectangle.
 */
#include "console/timing/ResultFormView.h"

#include "console/controls/RMReportListCtrl.h"
#include "console/controls/RMSequencerWnd.h"
#include "console/controls/RecordStripImages.h"
#include "console/controls/ReportKinds.h"
#include "console/timing/ResultFormTabs.h"
#include "console/timing/ResultSearch.h"
#include "console/timing/TabRowPage.h"
#include "console/timing/TimingFrameWnd.h"
#include "console/timing/TimingResultListCtrl.h"
#include "console/timing/UnrelatedListCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "core/model/Run.h"
#include "platform/ui/ZResources.h"

#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr const char* kResultListClass = "CTimingResultListCtrl";
constexpr const char* kUnrelatedListClass = "CUnrelatedListCtrl";
constexpr const char* kTabsClass = "CUTF8TabCtrl";
constexpr const char* kReportListClass = "CRMReportListCtrl";

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Yields null when the id is absent or the control has another class. The constructor uses the
// results without a check, so the ids and class names in RegisterTemplate must match the types
// asked for there.
template <typename Control>
Control* Item(const CZelDialog& dialog, int id) {
    return dynamic_cast<Control*>(dialog.GetDlgItem(id));
}

// Read from the profile at each layout, so a changed setting takes effect at the next LayOut.
// Without a profile it is 0, which LayOut treats like every value other than 1.
int32_t ViewType() {
    ZProfile* profile = ZProfile::Current();
    return profile != nullptr ? profile->GetProfileInt(CTimingFrameWnd::kViewTypeSection,
                                                       CTimingFrameWnd::kViewTypeKey, 0)
                              : 0;
}

}  // namespace

// Static because it runs as an argument of the base constructor, before any member exists. The
// control classes and the template are thus registered by the time CZelFormView is built from the
// returned id.
unsigned CResultFormView::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    using Control = ZDialogTemplate::Control;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplate);
    dialog.rect = ZDialogTemplate::At(0, 0, 283, 115);
    dialog.controls.push_back(ZDialogTemplate::ControlAt(kSearchId, Kind::kEdit, "", 2, 2, 40, 14));
    dialog.controls.push_back(
        ZDialogTemplate::ControlAt(kShowAllId, Kind::kButton, "lgButton_ShowAll", 100, 2, 50, 14));
    dialog.controls.push_back(Control(kResultListId, Kind::kCustom, "",
                                      ZDialogTemplate::At(3, 37, 277, 69), 0, kResultListClass));
    dialog.controls.push_back(Control(kUnrelatedListId, Kind::kCustom, "",
                                      ZDialogTemplate::At(0, 34, 277, 69), 0, kUnrelatedListClass));
    dialog.controls.push_back(
        Control(kTabsId, Kind::kCustom, "", ZDialogTemplate::At(2, 18, 275, 95), 0, kTabsClass));
    dialog.controls.push_back(Control(kRunInfoListId, Kind::kCustom, "",
                                      ZDialogTemplate::At(0, 79, 277, 69), 0, kReportListClass));
    // Adapts a creator that needs just the parent to the two-argument form registered here; the
    // control description is ignored.
    const auto make = [](auto create) {
        return [create](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            return create(parent);
        };
    };
    CZelDialog::RegisterControlClass(kResultListClass,
                                     make([](QWidget* p) { return new CTimingResultListCtrl(p); }));
    CZelDialog::RegisterControlClass(kUnrelatedListClass,
                                     make([](QWidget* p) { return new CUnrelatedListCtrl(p); }));
    CZelDialog::RegisterControlClass(kTabsClass,
                                     make([](QWidget* p) { return new CUTF8TabCtrl(p); }));
    CZelDialog::RegisterControlClass(kReportListClass,
                                     make([](QWidget* p) { return new CRMReportListCtrl(p); }));
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplate;
}

// The base constructor must already have created the controls, since the member initializers look
// them up by id.
CResultFormView::CResultFormView(QWidget* parent)
    : CZelFormView(RegisterTemplate(), parent),
      m_resultList(Item<CTimingResultListCtrl>(*this, kResultListId)),
      m_unrelatedList(Item<CUnrelatedListCtrl>(*this, kUnrelatedListId)),
      m_runInfoList(Item<CRMReportListCtrl>(*this, kRunInfoListId)),
      m_showAll(Item<CUTF8Button>(*this, kShowAllId)),
      m_search(Item<CUTF8Edit>(*this, kSearchId)),
      m_tabs(Item<CUTF8TabCtrl>(*this, kTabsId)) {
    setWindowFlags(Qt::Widget);
    // The lists lie in a page below the tab row; the run-information list's column choice is kept
    // under this view's name, its host.
    m_listPage = new CTabRowPage(*m_tabs, "Result Lists");
    // The lists come from the template as children of the form and move into the page here. The
    // explicit hide() keeps them hidden when their new parent is shown, until OpenPage shows the
    // one needed.
    for (QWidget* list :
         {static_cast<QWidget*>(m_resultList), static_cast<QWidget*>(m_unrelatedList),
          static_cast<QWidget*>(m_runInfoList)}) {
        list->setParent(m_listPage);
        list->hide();
    }
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_searcher = std::make_unique<ResultSearch>(*m_search, *m_showAll, this);
    // Qt reports index -1 when no tab is current, hence the check. ShowPage sets the tab again
    // with signals blocked, so this handler does not call itself.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) {
            ShowPage(m_tabs->tabData(index).toInt());
        }
    });
}

// Runs while the lists and the searcher still exist: the body comes before the members are
// destroyed, and the child widgets go last, with the QWidget base.
CResultFormView::~CResultFormView() {
    ClosePage();
    m_resultList->ReleaseRun();
}

// Opens no page: m_page stays kNone until SetRun or ShowPage.
void CResultFormView::Init(CMain* module, CRMComm* comm, CTimingManager* manager) {
    m_comm = comm;
    m_resultList->Init(module, comm, manager);
    m_unrelatedList->Init(module, comm, manager);
    m_runInfoList->SetDataSource(module, comm);
    {
        // QTabBar makes the first added tab current and signals it. Blocking keeps that from
        // reaching ShowPage before the tab has its page number.
        const QSignalBlocker blocker(m_tabs);
        for (const ResultFormTabs::Tab& tab : ResultFormTabs::Tabs()) {
            const int index = m_tabs->addTab(QString::fromStdString(Text(tab.captionKey)));
            m_tabs->setTabData(index, tab.page);
        }
    }
    m_showAll->SetWindowTextUtf8(Text("lgButton_ShowAll"));
    m_search->SetCueBannerUtf8(Text("lgLabel_Search_Text"));
    // The markers of the result list's first column (marker 0 is none), then the class markers.
    const ZImageList markers = RecordStripImages::Load(kMarkerBitmap);
    // Position in this list is the marker number, so a missing picture still gets an empty entry.
    // With kMarkerCount 15, one blank and markers 1 to 14 are added first, and the first class
    // marker comes after them as the sixteenth entry.
    m_images = ZImageList(RecordStripImages::kImageSize, RecordStripImages::kImageSize);
    m_images.Add(ZBitmap());
    for (int i = 1; i < kMarkerCount; ++i) {
        const ZBitmap* image = markers.GetImage(i);
        m_images.Add(image != nullptr ? *image : ZBitmap());
    }
    const ZImageList classes = RecordStripImages::Load(kClassBitmap);
    for (int i = 0; i < classes.GetImageCount(); ++i) {
        m_images.Add(*classes.GetImage(i));
    }
    m_resultList->SetImageList(&m_images);
    LayOut();
}

// The page is closed while m_run still names the old run. Setting the same run again reopens the
// results without ReleaseRun; a null run leaves the results tab selected with nothing opened.
void CResultFormView::SetRun(CRun* run) {
    ClosePage();
    if (run != m_run) {
        m_resultList->ReleaseRun();
    }
    m_run = run;
    {
        // Tab 0 carries kResults. Unblocked, a change of tab would open the page through ShowPage,
        // and the OpenPage below would open it a second time.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(0);
    }
    OpenPage(ResultFormTabs::kResults);
}

// Leaves the selected tab as it is. A tab clicked afterwards is recorded in m_page, but opens
// nothing until a run is set.
void CResultFormView::ClearRun() {
    ClosePage();
    m_resultList->ReleaseRun();
    m_run = nullptr;
}

void CResultFormView::ShowPage(int32_t page) {
    ClosePage();
    {
        const QSignalBlocker blocker(m_tabs);
        // Tabs are found by their stored page number, not by index: kSequencer is page 5 but sits
        // at index 2. A page without a tab leaves the selection alone, and OpenPage then opens
        // nothing for it.
        for (int i = 0; i < m_tabs->count(); ++i) {
            if (m_tabs->tabData(i).toInt() == page) {
                m_tabs->setCurrentIndex(i);
                break;
            }
        }
    }
    OpenPage(page);
}

// Expects the previous page to be closed, since it overwrites m_page. The page is recorded even
// without a run, so a later ClosePage goes through that page's closing calls although nothing was
// opened.
void CResultFormView::OpenPage(int32_t page) {
    m_page = page;
    if (m_run != nullptr) {
        switch (page) {
            case ResultFormTabs::kResults:
            case ResultFormTabs::kResultsByClass:
            case ResultFormTabs::kHidden: {
                using Shape = CTimingResultListCtrl::Shape;
                // Text typed for an earlier list must not linger over a fresh, unfiltered one.
                // Reset leaves the lists alone, and the searcher gets this list further down, once
                // its view has been opened.
                m_searcher->Reset();
                m_resultList->CloseView();
                m_resultList->show();
                m_resultList->OpenRun(m_run, page == ResultFormTabs::kResults ? Shape::kResults
                                             : page == ResultFormTabs::kResultsByClass
                                                 ? Shape::kByClass
                                                 : Shape::kHidden);
                m_searcher->SetList(m_resultList);
                break;
            }
            case ResultFormTabs::kUnrelated:
                m_unrelatedList->CloseRun();
                m_unrelatedList->show();
                m_unrelatedList->OpenRun(m_run);
                break;
            case ResultFormTabs::kSequencer:
                // Unlike the lists, the sequencer is made anew for each visit, as ClosePage
                // deletes it. It gets its images, data source and run before it is shown, and its
                // place from the LayOut below.
                if (m_sequencer == nullptr) {
                    m_sequencer = new CRMSequencerWnd(m_listPage);
                    m_sequencer->setObjectName("Sequencer");
                    m_sequencer->AddImages(kMarkerBitmap);
                    m_sequencer->SetData(m_comm);
                    m_sequencer->SetRun(m_run);
                    m_sequencer->show();
                }
                break;
            case ResultFormTabs::kRunInfo:
                m_runInfoList->CloseView();
                m_runInfoList->show();
                m_runInfoList->OpenReport(m_run->GetId(), ReportKind::kRunInfo, std::string(), 0);
                break;
            default:
                break;
        }
    }
    // Needed here as well as on resize: a sequencer just created has no geometry yet.
    LayOut();
}

// Safe to repeat: m_page ends as kNone, so a second call falls through to the default. SetRun,
// ClearRun, ShowPage and the destructor can therefore call it without asking whether a page is
// open.
void CResultFormView::ClosePage() {
    switch (m_page) {
        case ResultFormTabs::kResults:
        case ResultFormTabs::kResultsByClass:
        case ResultFormTabs::kHidden:
            m_resultList->CloseView();
            m_resultList->hide();
            // With no list the search box does nothing to the rows while another page is shown.
            m_searcher->SetList(nullptr);
            break;
        case ResultFormTabs::kUnrelated:
            m_unrelatedList->CloseRun();
            m_unrelatedList->hide();
            break;
        case ResultFormTabs::kSequencer:
            if (m_sequencer != nullptr) {
                // The pointer is cleared after the delete because LayOut, GetSequencer and the
                // next OpenPage rely on null meaning that there is no sequencer.
                m_sequencer->Close();
                delete m_sequencer;
                m_sequencer = nullptr;
            }
            break;
        case ResultFormTabs::kRunInfo:
            m_runInfoList->hide();
            m_runInfoList->CloseView();
            break;
        default:
            break;
    }
    m_page = ResultFormTabs::kNone;
}

// Asks the result list whichever page is open.
std::vector<uint32_t> CResultFormView::GetSelectedCompetitors() const {
    return m_resultList->GetSelectedIds();
}

void CResultFormView::resizeEvent(QResizeEvent* event) {
    CZelFormView::resizeEvent(event);
    LayOut();
}

// Works from the current size and the view type, and changes no page state, so it can run at any
// time after construction.
void CResultFormView::LayOut() {
    const int cx = width();
    const int cy = height();
    const bool filled = ViewType() == 1;
    // The clamps keep the width at 1 or more and the height at 0 or more in a tiny window. For 600
    // by 400 the page is 599 wide, or 594 when filled, and 372 high.
    m_listPage->Place(QRect(m_tabs->x(), m_tabs->y(),
                            filled ? std::max(cx, 7) - 6 : std::max(cx, 2) - 1,
                            std::max(0, cy - 28)));
    const QRect inner = m_listPage->Inner(2);
    // Hidden lists are sized too, so they already fit when shown. The sequencer is null except
    // while its page is open.
    for (QWidget* page :
         {static_cast<QWidget*>(m_resultList), static_cast<QWidget*>(m_unrelatedList),
          static_cast<QWidget*>(m_runInfoList), static_cast<QWidget*>(m_sequencer)}) {
        if (page != nullptr) {
            page->setGeometry(inner);
        }
    }
    // The button keeps to the right edge and the search box takes what is left, 7 pixels short of
    // it. With a width of 600, a button of 80 and the box at x 4, the button goes to 520 and the
    // box is 509 wide, ending at 513; filled, they are 516, 505 and 509.
    const int buttonWidth = m_showAll->width();
    m_showAll->move(cx - buttonWidth - (filled ? 4 : 0), m_showAll->y());
    m_search->setGeometry(m_search->x(), m_search->y(),
                          std::max(0, cx - m_search->x() - (buttonWidth + (filled ? 11 : 7))),
                          m_search->height());
}
