#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

namespace TramoxViewTrack {
class TrackViewRow;
}

// The server's track list ("lgView_Tracks"): one track per added or changed row, its venue in
// the short name, and a deletion naming the tracks an update took out.
class TrackPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_Tracks";

    explicit TrackPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~TrackPBView() override;

    Bytes BuildMessage() override;
    Bytes BuildDeleteMessage() override;

private:
    void FillRow(const CVxViewRow& row, TramoxViewTrack::TrackViewRow& out) const;
};
