#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>

namespace TramoxBaseMessages {
class Section;
}
namespace TramoxViewResults {
class ResultViewRow;
}

// The result rows of the followed run ("lgView_Results"): positions, competitor, lap and best
// times, the split differences with their indicators, pit stops, one entry per section of the
// track and, when each driver has a transponder of their own, six driver slots. A row that
// leaves the table sends nothing.
class ResultPBView : public BasePBView {
public:
    static constexpr const char* kViewName = "lgView_Results";

    explicit ResultPBView(CRMCommInterface* comm, std::string name = kViewName);
    ~ResultPBView() override;

    Bytes BuildMessage() override;

private:
    void FillRow(const CVxViewRow& row, bool driverSlots,
                 TramoxViewResults::ResultViewRow& out) const;
    void FillBestTimes(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    void FillPitInfo(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    void FillSections(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    void FillBestSections(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    void FillDriverInfo(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    // The marker code's state, pit and position indicators.
    void SetIndicators(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    // One section entry per section of the track's list, read from the column the key names.
    template <typename KeyOf, typename Add>
    void FillSectionList(const CVxViewRow& row, KeyOf keyOf, Add add) const;
};
