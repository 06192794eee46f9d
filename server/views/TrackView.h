#pragma once

#include "core/model/TracksObserver.h"
#include "server/views/RecordListView.h"

#include <cstdint>

class CBaseTrack;

// `lgView_Tracks`: one row per track of the data store, or only the track the parameter TrackID
// names. Consoles pick tracks from it.
//
// Used on the result manager's thread.
class CTrackView : public CRecordListView<CBaseTrack>, public CTracksObserver {
public:
    static constexpr const char* kDefaultName = "Def@ult Track Properties";

    CTrackView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CTrackView() override;

    bool DefineColumns() override;
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t requestNumber) override;

protected:
    CBaseTrack* GetFirstRecord() override;
    CBaseTrack* GetNextRecord() override;
    bool IsSkipped(const CBaseTrack& track) const override;
    bool PassesFilter(const CBaseTrack& track) const override;
    uint32_t GetRowIdOf(const CBaseTrack& track) const override;
    std::unique_ptr<CBaseViewRow> MakeRow(CBaseTrack* track) override;

private:
    // -1: every track.
    int32_t m_trackFilter = -1;
};
