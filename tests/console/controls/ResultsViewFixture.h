#pragma once

#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseCompetitor.h"
#include "console/ui/ZelStyleTable.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// A results view of a run with the columns the competitor chart reads, competitors to show in
// it, the console's style table and a manual clock, for the tile and chart tests.
class ResultsViewFixture {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr int64_t kSecond = 1000000;
    // A time of day well into the race.
    static constexpr int64_t kNow = 10 * 3600 * kSecond;

    struct Row {
        int32_t id;
        uint32_t position;
        int64_t timeOfDay = kNoTime;
        int64_t lastLap = kNoTime;
        uint32_t flags = 0;
        int32_t marker = -1;
    };

    ResultsViewFixture();
    ~ResultsViewFixture();

    // A competitor of the run (owned by the fixture).
    CBaseCompetitor* AddCompetitor(uint32_t id, const std::string& number,
                                   const std::string& name = "Driver");
    // The rows as the view's full content, in this order.
    void SetRows(const std::vector<Row>& rows);
    // A row of the competitor that passed `ago` before now after a lap of `lap`.
    static Row Passed(int32_t id, uint32_t position, int64_t ago, int64_t lap, uint32_t flags = 0,
                      int32_t marker = -1);

    CManualClock clock{kNow};
    CZelStyleTable styles;
    std::unique_ptr<CVxView> view;
    std::vector<std::unique_ptr<CBaseCompetitor>> competitors;
};
