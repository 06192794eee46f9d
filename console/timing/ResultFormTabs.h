#pragma once

#include <cstdint>
#include <vector>

// The pages of the timing window's result pane, without widgets: its six tabs in order with the
// page each one shows, and which pages show the result list in which shape.
class ResultFormTabs {
public:
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kResults = 1;
    static constexpr int32_t kResultsByClass = 2;
    static constexpr int32_t kUnrelated = 3;
    static constexpr int32_t kHidden = 4;
    static constexpr int32_t kSequencer = 5;
    static constexpr int32_t kRunInfo = 6;

    struct Tab {
        const char* captionKey;
        int32_t page;
    };

    // Results, results by class, sequencer, unrelated transponders, hidden competitors, run
    // information.
    static const std::vector<Tab>& Tabs();
    // Whether the page shows the result list (results, by class, hidden).
    static bool ShowsResultList(int32_t page) {
        return page == kResults || page == kResultsByClass || page == kHidden;
    }
};
