#pragma once

#include "console/decoders/TimelineItemsModel.h"
#include "console/ui/ZelListBox.h"
#include "core/model/DMCommObserver.h"
#include "core/model/TimelinesObserver.h"
#include "core/model/TracksObserver.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>

class CBaseDataCommInterface;
class CBaseTimeline;
class CBaseTrack;
class CDMComm;

// The timelines of one track (or one timeline of it) with the decoders that serve them, each
// line drawn by its item and repainted every second so that the noise graphs and states follow
// the decoders. A context menu and double clicks reach the connect wizard, the decoder settings,
// the passings window and the disconnection. The timing page, the setup's timeline page and the
// decoder wizards embed it. The rules are TimelineItemsModel's; lines hold ids, so a decoder
// list that replaces the client's records, also while a menu is open, leaves none dangling.
// User interface thread.
class CDMTimelineListBox : public CZelListBox,
                           public CDMCommObserver,
                           public CTracksObserver,
                           public CTimelinesObserver {
public:
    static constexpr uint32_t kRepaintTimer = 0xF00DF00D;
    static constexpr unsigned kRepaintMs = 1000;

    explicit CDMTimelineListBox(QWidget* parent = nullptr);
    // Lets go of the client, the store and the track.
    ~CDMTimelineListBox() override;

    // Not owned; the store (null for none) tells when the shown track changes or goes. Lists the
    // client's decoders and starts the repaint.
    void Attach(CDMComm* comm, CBaseDataCommInterface* data);
    // Not owned; null for none. With a filter only that timeline of the track and the decoders
    // on it are shown.
    void SetTrack(CBaseTrack* track, const CBaseTimeline* filter = nullptr);
    // Every line made anew from the track and the client's decoders.
    void Refresh();
    // The decoder of the selected line while the client holds it; -1 otherwise.
    int64_t GetSelectedDecoderId() const;
    // The timeline of the selected timeline line while the track holds it; -1 otherwise.
    int64_t GetSelectedTimelineId() const;
    // The passings window of the selected timeline line, or of the selected decoder line's
    // timeline, as the line's menu opens it; nothing while neither is selected.
    void ShowSelectedPassings();
    // Greys the first decoder line on the timeline until the lines are made anew.
    void MarkTimelinePassed(uint32_t timelineId);
    void DeleteAllItems() override;

    const TimelineItemsModel& Model() const { return m_model; }
    // The line's menu at the screen point, after selecting the line; nothing over no line.
    void ShowContextMenu(int row, ZPoint screenPoint);
    // The double click's command on the line.
    void OnDoubleClick(int row);
    // How often the repaint timer ran.
    int GetRepaintCount() const { return m_repaints; }

    // CDMCommObserver
    void OnDisconnected() override;
    void OnDecodersRefreshed() override;
    void OnDecoderAdded(CDMDecoder* decoder) override;
    void OnDecoderChanged(CDMDecoder* decoder) override;
    void OnLoopTrigger(CDMLoopTrigger* trigger) override;
    // CTracksObserver
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;
    void OnSubjectDestroyed(CTracksSubject* subject) override;
    // CTimelinesObserver
    void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber,
                            CTimelinesSubject* subject) override;
    void OnSubjectDestroyed(CTimelinesSubject* subject) override;

protected:
    bool OnCommand(uint32_t id) override;
    void OnTimer(uint32_t id) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The line a command acts on, held by value: the menu may outlive the item.
    struct Target {
        bool valid = false;
        TimelineItemsModel::Item line;
    };

    // The items made anew from the rules' lines, keeping the selected line selected.
    void Rebuild();
    Target TargetAt(int row) const;
    Target SelectedTarget() const;
    void RunCommand(uint32_t command, const Target& target);
    void NewDecoder(const Target& target);
    void Disconnect(const Target& target);
    void ShowPassings(const Target& target);
    void OpenSettings(const Target& target);
    void StopObserving();

    TimelineItemsModel m_model;
    CDMComm* m_comm = nullptr;
    CBaseDataCommInterface* m_data = nullptr;
    CBaseTrack* m_track = nullptr;
    int m_repaints = 0;
};
