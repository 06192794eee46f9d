#pragma once

#include "distribution/datafeed/BasePBView.h"

#include <string>
#include <vector>

class CBaseSection;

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
    // What every row of one message shares: the track's sections with the keys of their
    // columns, and whether the driver slots go.
    struct Layout {
        std::vector<const CBaseSection*> sections;
        std::vector<std::string> sectionKeys;
        std::vector<std::string> bestSectionKeys;
        bool driverSlots = false;
        std::string driverName;
    };

    Layout MakeLayout() const;
    void FillRow(const CVxViewRow& row, const Layout& layout,
                 TramoxViewResults::ResultViewRow& out) const;
    void FillBestTimes(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    void FillPitInfo(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
    // One entry per section of the track's list into `section` and `best_section`.
    void FillSections(const CVxViewRow& row, const Layout& layout,
                      TramoxViewResults::ResultViewRow& out) const;
    void FillDriverInfo(const CVxViewRow& row, const Layout& layout,
                        TramoxViewResults::ResultViewRow& out) const;
    // The marker code's state, pit and position indicators, and the highlight codes' time and
    // difference indicators.
    void SetIndicators(const CVxViewRow& row, TramoxViewResults::ResultViewRow& out) const;
};
