#pragma once

#include <cstdint>
#include <string>

// One request queued on the competitor editor: which list, which competitor, and how it is
// edited. Owner ids: a group is an event id with the top bit set (the competitor database is
// 0x80000000), a run carries 0x40000000, a merge 0x20000000.
struct CompetitorEditRequest {
    enum Mode : int32_t {
        kEditMergeRow = 0,   // a result row of a merge
        kEditInEvent = 1,    // a competitor of a group or of the database
        kEditInRun = 2,      // a competitor of a run
        kCompleteInRun = 3,  // a run competitor without car registration (from kEditInRun)
        kNewInEvent = 4,     // a new competitor in a group or in the database
        kNewInRun = 5,       // a new competitor in a run
    };
    static constexpr uint32_t kNew = 0xFFFFFFFFu;
    static constexpr uint32_t kDatabase = 0x80000000u;
    static constexpr uint32_t kRunFlag = 0x40000000u;
    static constexpr uint32_t kMergeFlag = 0x20000000u;

    int32_t mode = kNewInEvent;
    uint32_t ownerId = kDatabase;
    uint32_t competitorId = kNew;
    // The class a new competitor starts with; each saved new competitor leaves its class here.
    std::string classText;

    bool IsNew() const { return mode == kNewInEvent || mode == kNewInRun; }
    // Modes whose registrations are typed or generated here.
    bool EntersRegistrations() const { return mode >= kCompleteInRun; }
    bool OwnerIsDatabase() const { return ownerId == kDatabase; }
    bool OwnerIsGroup() const { return (ownerId & 0x80000000u) != 0 && ownerId != kDatabase; }
};
