#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

namespace TramoxViewRunInfo {
class RunInfoViewRow;
}

// The run information of the followed run ("lgView_RunInfo", one row): names, clock, leader,
// flags and counts, the staggered start from the run record, the console's temperature unit and
// the best time of each best-lap section. Every message carries the whole row.
class RunInfoPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_RunInfo";

    explicit RunInfoPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~RunInfoPBView() override;

    Bytes BuildMessage() override;

private:
    void FillRow(const CVxViewRow& row, TramoxViewRunInfo::RunInfoViewRow& out) const;
    void FillBestSectionTimes(const CVxViewRow& row, TramoxViewRunInfo::RunInfoViewRow& out) const;
};
