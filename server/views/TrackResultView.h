#pragma once

#include "server/views/PitStopInfoView.h"

// The stints of a run, one row per stint of the listed competitors in race order: the time on
// the track between pit stops, numbered from 1 for each competitor, with its start, end and
// length.
//
// Used on the result manager's thread.
class CTrackResultView : public CPitStopInfoView {
public:
    CTrackResultView(CBaseModule* owner, CBaseDataCommInterface* data);
    ~CTrackResultView() override;

    bool DefineColumns() override;
    bool Rebuild() override;
};
