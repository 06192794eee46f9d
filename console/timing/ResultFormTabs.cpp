/*
 * Holds the fixed tab table, built on the first call and shared by later callers; tab order
 * differs from page-number order.
 */
#include "console/timing/ResultFormTabs.h"

const std::vector<ResultFormTabs::Tab>& ResultFormTabs::Tabs() {
    static const std::vector<Tab> tabs = {
        {"lgLabel_Results", kResults},       {"lgLabel_Results_by_Class", kResultsByClass},
        {"lgLabel_Sequencer", kSequencer},   {"lgLabel_Unrelated_Transponders", kUnrelated},
        {"lgLabel_Hidden_Results", kHidden}, {"razavLabel_RunInfo", kRunInfo},
    };
    return tabs;
}
