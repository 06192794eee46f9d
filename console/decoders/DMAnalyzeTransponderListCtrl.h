#pragma once

#include "console/decoders/SignalMatrixModel.h"
#include "console/ui/ZelListCtrl.h"
#include "core/model/DMCommObserver.h"
#include "core/model/TimelinesObserver.h"

#include <cstdint>
#include <vector>

class CBaseTrack;
class CData;
class CDMComm;

// The transponder signal list: one row per transponder, one column per timeline of the track,
// each cell the transponder's latest passing there coloured by its signal quality. Arrivals are
// shown by one rebuild 500 ms after the first of a burst. It only shows. The rules are
// SignalMatrixModel's. User interface thread.
class CDMAnalyzeTransponderListCtrl : public CZelListCtrl,
                                      public CDMCommObserver,
                                      public CTimelinesObserver {
public:
    static constexpr uint32_t kRefreshTimer = 0xABCD1234;
    static constexpr int kTimelineColumnWidth = 32;

    explicit CDMAnalyzeTransponderListCtrl(QWidget* parent = nullptr);
    // Lets go of the client and the track.
    ~CDMAnalyzeTransponderListCtrl() override;

    // Neither is owned. Adds the label columns and follows the client; the signal scale comes
    // from the profile section "TimelineManager".
    void Attach(CDMComm* comm, CData* data);
    // Not owned; null for none. Its timelines give the columns.
    void SetTrack(CBaseTrack* track);
    void SetMode(SignalMode mode);
    void Clear();
    const SignalMatrixModel& Model() const { return m_model; }
    // The refresh timer's work: the burst is shown.
    void Refresh();
    // The menu at the screen point; its command runs at once.
    void ShowContextMenu(ZPoint point);

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool OnCommand(uint32_t id) override;
    void OnTimer(uint32_t id) override;

    // CDMCommObserver
    void OnPassings(const std::vector<CBasePassing>& passings) override;
    // CTimelinesObserver: the columns follow the track's timelines.
    void OnTimelinesChanged(int32_t kind, CBaseTimeline* timeline, int64_t requestNumber,
                            CTimelinesSubject* subject) override;
    // The track went: no timeline columns are left.
    void OnSubjectDestroyed(CTimelinesSubject* subject) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RebuildColumns();
    // Shows the model's rows: the count, then the rows on screen.
    void ShowRows();

    CDMComm* m_comm = nullptr;
    CData* m_data = nullptr;
    CBaseTrack* m_track = nullptr;
    SignalMatrixModel m_model;
};
