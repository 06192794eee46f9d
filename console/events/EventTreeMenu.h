#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;

// The event tree's context menu and keys without the tree: which items it offers for the
// selection, with the record's name in their texts, what Delete and Enter stand for, and the
// question before a run is deleted (a running run is never deleted). User interface thread.
class EventTreeMenu {
public:
    static constexpr uint32_t kNewGroup = 33401;
    static constexpr uint32_t kModifyGroup = 33402;
    static constexpr uint32_t kDeleteGroup = 33403;
    static constexpr uint32_t kNewRun = 33404;
    static constexpr uint32_t kModifyRun = 33405;
    static constexpr uint32_t kNewMergeQuick = 33406;
    static constexpr uint32_t kNewMerge = 33407;
    static constexpr uint32_t kModifyMerge = 33408;
    static constexpr uint32_t kDeleteRun = 33409;
    static constexpr uint32_t kDeleteMerge = 33410;
    // The accelerators' commands.
    static constexpr uint32_t kKeyDelete = 35001;
    static constexpr uint32_t kKeyEnter = 35002;
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    struct Item {
        uint32_t command = 0;  // 0: a separator
        std::string text;
        int image = -1;  // of bitmap 10087
        bool enabled = true;
        bool isDefault = false;
    };

    // What the tree shows and has selected: the filter event, whether merges are shown, the
    // selected run, merge and group (kNone when none), and a live merge that is not to be deleted.
    struct Selection {
        uint32_t filterEvent = kNone;
        bool showsMerges = true;
        uint32_t run = kNone;
        uint32_t merge = kNone;
        uint32_t group = kNone;
        uint32_t liveMerge = kNone;
    };

    // The menu; empty when the tree is not filtered on a top-level event that exists and is not
    // deleted.
    static std::vector<Item> Build(CRMComm& comm, const Selection& selection);
    // Delete and Enter as the commands they stand for; 0 for nothing.
    static uint32_t ForKey(uint32_t key, const Selection& selection);
    // The question before the run is deleted, with the results warning for a finished run;
    // empty when the run is missing or running (it is not deleted).
    static std::string DeleteRunQuestion(CRMComm& comm, uint32_t runId);
    // Marks the run deleted in one commit, unless it is missing or running.
    static bool DeleteRun(CRMComm& comm, uint32_t runId);
};
