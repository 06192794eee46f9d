#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

// The competitor list of the followed run ("lgView_Competitors", requested with the run's id as
// "UniqueID"): one competitor per added or changed row, and a deletion naming the rows an update
// took out. A run's list carries the competitors' extras and says it is a run's, also when empty.
class CompetitorPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_Competitors";

    explicit CompetitorPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~CompetitorPBView() override;

    Bytes BuildMessage() override;
    Bytes BuildDeleteMessage() override;
};
