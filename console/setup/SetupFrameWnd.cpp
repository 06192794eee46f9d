/*
 * Builds two nested splitters and passes calls on to the views inside them. The outer splitter
 * holds the inner one on the left and the live windows on the right; the inner one stacks the
 * track views over the timelines. After construction the frame keeps no state beyond the pointers
 * to these widgets: events, log items and selection queries go straight to the view concerned.
 */
#include "console/setup/SetupFrameWnd.h"

#include "console/decoders/DMTimelineListBox.h"
#include "console/setup/PluginSetupView.h"
#include "console/setup/TimelineView.h"
#include "console/setup/TrackTabView.h"
#include "console/ui/ZelSplitterWnd.h"
#include "core/comm/RMComm.h"

#include <QVBoxLayout>

namespace {

// Every view's first size, before the splitters lay them out.
constexpr int kFirstViewSize = 500;
// A first pane of this size or less counts as folded away.
constexpr int kMinimumSize = 10;

}  // namespace

// The widgets are created with a Qt parent below this frame, so they go with it and the raw
// pointers need no delete.
CSetupFrameWnd::CSetupFrameWnd(CBaseModule* main, CWFComm* fileComm, CRMComm* store,
                               CDMComm* decoders, CJ6DataComm* data, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_outer = new CZelSplitterWnd(Qt::Horizontal, this);
    m_outer->SetButtonCursor(kOuterCursor);
    m_outer->SetExpandSize(kSetupSize);
    layout->addWidget(m_outer);
    m_inner = new CZelSplitterWnd(Qt::Vertical, m_outer);
    m_inner->SetButtonCursor(kInnerCursor);
    m_inner->SetExpandSize(kSetupSize);
    m_outer->addWidget(m_inner);

    // The order of the addWidget calls fixes which pane comes first, and the first pane is the one
    // whose size and folded state are kept.
    m_trackViews = new CTrackTabView(m_inner);
    m_trackViews->Init(main, fileComm, decoders, store, data);
    m_inner->addWidget(m_trackViews);
    m_timelines = new CTimelineView(m_inner);
    m_timelines->Init(decoders, store);
    m_inner->addWidget(m_timelines);
    m_plugins = new CPluginSetupView(decoders, store, m_outer);
    m_outer->addWidget(m_plugins);
    for (QWidget* view : {static_cast<QWidget*>(m_trackViews), static_cast<QWidget*>(m_timelines),
                          static_cast<QWidget*>(m_plugins)}) {
        view->resize(kFirstViewSize, kFirstViewSize);
    }
    m_outer->SetPaneMinimums(kTrackViewsMinimum, kLiveWindowsMinimum);
    m_inner->SetPaneMinimums(kTrackPictureMinimum, kTimelineViewMinimum);
    // The saved state is loaded last, when both splitters have their two panes and minimums; 500
    // and 350 are the sizes handed over for the outer and inner first pane.
    m_outer->LoadState(kSplitterSection, kSetupSplitter, kSetupSize, kMinimumSize);
    m_inner->LoadState(kSplitterSection, kTimelineSplitter, kTimelineSize, kMinimumSize);
}

// The splitters write their state themselves when they go.
CSetupFrameWnd::~CSetupFrameWnd() = default;

void CSetupFrameWnd::SetEvent(CBaseEvent* event) {
    m_trackViews->SetEvent(event);
    m_plugins->SetEvent(event);
    m_timelines->SetEvent(event);
}

void CSetupFrameWnd::AddSystemMessage(const CLogItem& item) {
    m_plugins->AddLogItem(item);
}

void CSetupFrameWnd::ShowTimelinePassings() {
    m_timelines->Timelines().ShowSelectedPassings();
}

int64_t CSetupFrameWnd::GetSelectedDecoder() const {
    return m_timelines->Timelines().GetSelectedDecoderId();
}

int64_t CSetupFrameWnd::GetSelectedTimeline() const {
    return m_timelines->Timelines().GetSelectedTimelineId();
}
