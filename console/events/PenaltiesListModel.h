#pragma once

#include "console/events/PenaltyRules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CRMComm;

// The penalties list of a run apart from its window: one row for each competitor of the run that
// carries a correction, in the order of the run's competitors, the add menu of every competitor
// ordered by the digits of the number, the deletion of the selected rows' corrections in one
// commit, and a total-time penalty for several competitors in one commit.
class PenaltiesListModel {
public:
    static constexpr size_t kColumns = 8;
    // The columns' header keys, in order.
    static const std::array<const char*, kColumns>& HeaderKeys();

    struct Row {
        uint32_t id = 0;
        std::array<std::string, kColumns> cells;
    };
    static std::vector<Row> Rows(CRMComm& comm, uint32_t runId);

    // The add menu's entries: the number, three blanks and the display name, ordered by digits.
    struct MenuItem {
        uint32_t id = 0;
        std::string text;
    };
    static std::vector<MenuItem> AddMenu(CRMComm& comm, uint32_t runId);

    // Sets the five corrections of each competitor found to none (comment and the rest stay) and
    // commits once. Returns the number of modification records; competitors gone are skipped.
    static size_t DeleteCorrections(CRMComm& comm, uint32_t runId,
                                    const std::vector<uint32_t>& competitorIds);

    // Adds the penalty to the total-time correction of each competitor found ("no correction"
    // counting as 0, saturated) and commits once, also for a penalty of 0. Returns the number of
    // modification records.
    static size_t AddTotalTimePenalty(CRMComm& comm, uint32_t runId,
                                      const std::vector<uint32_t>& competitorIds, int64_t penalty);

    // The competitors' change kinds that refill the list: added, modified, removed.
    static bool Refills(int changeKind) { return changeKind >= 1 && changeKind <= 3; }
};
