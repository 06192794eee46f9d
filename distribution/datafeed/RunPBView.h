#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

namespace TramoxViewRun {
class RunViewRow;
}

// The server's run list ("lgView_Runs"): one run per added or changed row with its start, count
// and finish rules and its user-defined fields, and a deletion naming the runs an update took
// out. The finish method and the ignored timelines are not columns of the view: they come from
// the run's record in the connection's store, and stay unset while the store does not know it.
class RunPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_Runs";

    explicit RunPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~RunPBView() override;

    Bytes BuildMessage() override;
    Bytes BuildDeleteMessage() override;

private:
    void FillRow(const CVxViewRow& row, TramoxViewRun::RunViewRow& out) const;
};
