#pragma once

#include "server/views/BaseViewRow.h"

#include <cstdint>

class CBaseTrack;

// One track of `lgView_Tracks`: its settings, then its field values.
class CTrackViewRow : public CBaseViewRow {
public:
    // The store's field list of tracks.
    static constexpr uint32_t kFieldKind = 0;

    // The track is not owned.
    explicit CTrackViewRow(CBaseTrack* track);
    ~CTrackViewRow() override;

    void FillCells(CBaseDataCommInterface* data) override;

private:
    CBaseTrack* m_track;
};
