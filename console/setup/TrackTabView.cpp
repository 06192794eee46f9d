/*
 * Shows one of two child pages under a row of tabs. The tab control's current index is the record
 * of which page is shown: a tab click and a call from code both end in ShowPage, which sets each
 * page's visibility. Both pages get the same rectangle on every resize, so switching needs no new
 * layout.
 */
#include "console/setup/TrackTabView.h"

#include "console/setup/RFCoverageMapView.h"
#include "console/setup/TrackOverviewView.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/foundation/Languages.h"

namespace {

// The tab control leaves a margin right and below.
constexpr int kRightMargin = 12;
constexpr int kBottomMargin = 4;

}  // namespace

CTrackTabView::CTrackTabView(QWidget* parent) : QWidget(parent) {
    m_tabs = new CZelTabCtrl(this);
    m_tabs->InsertItemUtf8(0, CLanguages::CurrentText("lgLabel_Track_Configuration"));
    m_tabs->InsertItemUtf8(1, CLanguages::CurrentText("razavLabel_Coverage_Map"));
    m_overview = new CTrackOverviewView(this);
    m_coverage = new CRFCoverageMapView(nullptr, this);
    m_coverage->InitDialog();
    // Pages of the view, not windows of their own.
    for (QWidget* page : {static_cast<QWidget*>(m_overview), static_cast<QWidget*>(m_coverage)}) {
        page->setWindowFlags(Qt::Widget);
    }
    // Connected once both pages exist, because ShowPage dereferences them and QTabBar emits
    // currentChanged as soon as its first tab is added.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });
    ShowPage(0);
}

CTrackTabView::~CTrackTabView() = default;

void CTrackTabView::Init(CBaseModule* /*main*/, CWFComm* fileComm, CDMComm* decoders,
                         CRMComm* store, CJ6DataComm* data) {
    m_overview->Init(fileComm, decoders, store);
    m_coverage->Init(data);
}

void CTrackTabView::SetEvent(CBaseEvent* event) {
    m_overview->SetEvent(event);
}

void CTrackTabView::ShowPage(int page) {
    // setCurrentIndex emits currentChanged, which enters ShowPage again. The index matches by
    // then, so the nesting ends after one level.
    if (m_tabs->currentIndex() != page) {
        m_tabs->setCurrentIndex(page);
    }
    m_overview->setVisible(page == 0);
    m_coverage->setVisible(page == 1);
}

int CTrackTabView::GetShownPage() const {
    return m_tabs->currentIndex();
}

void CTrackTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = std::max(0, width() - kRightMargin);
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(0, 0, w, tabHeight);
    // A height of 300 with a 20 high tab row leaves 276. A view smaller than that row gets a page
    // height of 0, not a negative one.
    const QRect page(0, tabHeight, w, std::max(0, height() - kBottomMargin - tabHeight));
    m_overview->setGeometry(page);
    m_coverage->setGeometry(page);
}
