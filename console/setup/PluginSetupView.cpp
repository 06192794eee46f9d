/*
 * Stacks four pages under one tab row and shows only the one whose tab is current. SetEvent feeds
 * three of the pages and AddLogItem the fourth, whether or not they are visible, so a hidden page
 * misses nothing. The Page values serve as tab indexes, which is what ties a tab to its page. A
 * page change can start from code or from a click on a tab, and both end in ShowPage.
 */
#include "console/setup/PluginSetupView.h"

#include "console/setup/TimelinePassingDialog.h"
#include "console/setup/TimelineSequencerDialog.h"
#include "console/timing/LoopTriggerMessageDialog.h"
#include "console/timing/SystemMessageDialog.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Languages.h"

namespace {

// The tab control leaves a margin right and below.
constexpr int kRightMargin = 7;
constexpr int kBottomMargin = 4;

}  // namespace

CPluginSetupView::CPluginSetupView(CDMComm* decoders, CRMComm* store, QWidget* parent)
    : QWidget(parent) {
    m_tabs = new CZelTabCtrl(this);
    m_tabs->InsertItemUtf8(kPassings, CLanguages::CurrentText("lgLabel_Passings"));
    m_tabs->InsertItemUtf8(kSequencer, CLanguages::CurrentText("lgLabel_Timeline_Sequencer"));
    m_tabs->InsertItemUtf8(kSystemMessages, CLanguages::CurrentText("lgLabel_System_Messages"));
    m_tabs->InsertItemUtf8(kTrackSensors, CLanguages::CurrentText("lgLabel_Track_Sensors"));
    m_messages = new CSystemMessageDialog(decoders, this);
    m_sensors = new CLoopTriggerMessageDialog(
        decoders, store != nullptr ? store->GetDataStore() : nullptr, this);
    m_passings = new CTimelinePassingDialog(decoders, store, this);
    m_sequencer = new CTimelineSequencerDialog(decoders, store, this);
    m_messages->InitDialog();
    m_sensors->InitDialog();
    // Connected only after the pages exist: a QTabBar emits currentChanged when its first tab goes
    // in, and ShowPage would then use null page pointers.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { ShowPage(index); });
    ShowPage(kPassings);
}

CPluginSetupView::~CPluginSetupView() = default;

void CPluginSetupView::SetEvent(CBaseEvent* event) {
    m_passings->SetEvent(event);
    m_sequencer->SetEvent(event);
    m_sensors->SetEvent(event);
}

void CPluginSetupView::AddLogItem(const CLogItem& item) {
    m_messages->AddLogItem(item);
}

void CPluginSetupView::ShowPage(int page) {
    // Setting the index emits currentChanged, which calls ShowPage again with the same page. That
    // inner call finds the index equal, so the nesting stops at one level.
    if (m_tabs->currentIndex() != page) {
        m_tabs->setCurrentIndex(page);
    }
    m_passings->setVisible(page == kPassings);
    m_sequencer->setVisible(page == kSequencer);
    m_messages->setVisible(page == kSystemMessages);
    m_sensors->setVisible(page == kTrackSensors);
}

void CPluginSetupView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The clamps keep sizes from going negative in a tiny window. A height of 200 with a tab row
    // of 24 leaves pages of 200 - 4 - 24 = 172.
    const int w = std::max(0, width() - kRightMargin);
    const int tabHeight = m_tabs->sizeHint().height();
    m_tabs->setGeometry(0, 0, w, tabHeight);
    const QRect page(0, tabHeight, w, std::max(0, height() - kBottomMargin - tabHeight));
    m_passings->setGeometry(page);
    m_sequencer->setGeometry(page);
    m_messages->setGeometry(page);
    m_sensors->setGeometry(page);
}
