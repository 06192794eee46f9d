#pragma once

#include <QWidget>

#include <cstdint>

class CBaseEvent;
class CBaseModule;
class CDMComm;
class CJ6DataComm;
class CLogItem;
class CPluginSetupView;
class CRMComm;
class CTimelineView;
class CTrackTabView;
class CWFComm;
class CZelSplitterWnd;

// The right-hand side of the Setup tab: the track views at the top left, the timeline view
// below them and the live windows on the right, between two splitters whose first panes' sizes
// and collapsed states are kept in the console profile. It hands the tab's current event to the
// views. User interface thread.
class CSetupFrameWnd : public QWidget {
public:
    static constexpr const char* kSplitterSection = "General";
    static constexpr const char* kSetupSplitter = "SetupSplitter";
    static constexpr const char* kTimelineSplitter = "TimelineSplitter";
    static constexpr int kSetupSize = 500;
    static constexpr int kTimelineSize = 350;
    // In a narrow frame the track and timeline views give way first, down to the appliance panel
    // with a timeline list beside it; the live windows keep room for a passing's number and time.
    static constexpr int kTrackViewsMinimum = 490;
    static constexpr int kLiveWindowsMinimum = 140;
    // In a low one the track picture gives way first; the timeline view keeps the appliance
    // panel whole.
    static constexpr int kTrackPictureMinimum = 120;
    static constexpr int kTimelineViewMinimum = 310;
    static constexpr int kOuterCursor = 14591;
    static constexpr int kInnerCursor = 14594;

    // None is owned; any may be null.
    CSetupFrameWnd(CBaseModule* main, CWFComm* fileComm, CRMComm* store, CDMComm* decoders,
                   CJ6DataComm* data, QWidget* parent = nullptr);
    ~CSetupFrameWnd() override;

    void SetEvent(CBaseEvent* event);
    // The views have nothing to do on a refresh of the event's track.
    void Refresh() {}
    // A decoder or system message the console received, for the system messages page.
    void AddSystemMessage(const CLogItem& item);
    // The passings window of the timeline selected in the timeline list box, or else of the
    // selected decoder's timeline; nothing while neither is selected. Clears the selection.
    void ShowTimelinePassings();
    // The decoder of the timeline list box's selected line while the decoder comm holds it, and
    // the selected timeline while the track holds it; -1 otherwise.
    int64_t GetSelectedDecoder() const;
    int64_t GetSelectedTimeline() const;

    CZelSplitterWnd& OuterSplitter() const { return *m_outer; }
    CZelSplitterWnd& InnerSplitter() const { return *m_inner; }
    CTrackTabView& TrackViews() const { return *m_trackViews; }
    CTimelineView& Timelines() const { return *m_timelines; }
    CPluginSetupView& Plugins() const { return *m_plugins; }

private:
    CZelSplitterWnd* m_outer = nullptr;
    CZelSplitterWnd* m_inner = nullptr;
    CTrackTabView* m_trackViews = nullptr;
    CTimelineView* m_timelines = nullptr;
    CPluginSetupView* m_plugins = nullptr;
};
