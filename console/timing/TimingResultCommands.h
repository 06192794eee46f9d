#pragma once

#include "console/controls/ResultCommands.h"

#include <cstdint>
#include <functional>
#include <vector>

// The timing window's commands on the result list's selected competitors, beyond the status,
// edit, remove and penalty commands of the run result lists: hiding and showing results, making
// the transponders unrelated and correcting the laps. Each is modification records and one
// commit; nothing changes on screen before the server's answer. A command that cannot be carried
// out for every competitor it names queues nothing and tells the operator why. Widget-free apart
// from the owner window of the message boxes. User interface thread.
class TimingResultCommands : public ResultCommands {
public:
    using ResultCommands::ResultCommands;

    // The laps the results show for a row, -1 when they show none.
    using LapsOfRow = std::function<int32_t(int32_t rowId)>;

    // Sets or clears the hidden-from-results bit of each row's competitor the run has; commits.
    void SetHidden(const std::vector<int32_t>& rowIds, bool hidden);
    // Asks the operator; on Yes empties the transponder list of each row's competitor the run has
    // that holds a transponder, and commits. True when the operator agreed.
    bool MakeUnrelated(const std::vector<int32_t>& rowIds, IMessageBox& messageBox, QWidget* owner);
    // Adds the laps (1 or -1) to the lap correction of each row's competitor the run has, and
    // commits. A competitor that has no laps yet refuses the whole command: nothing is queued and
    // a message names it. True when the correction was committed.
    bool CorrectLaps(const std::vector<int32_t>& rowIds, int16_t laps, const LapsOfRow& lapsOf,
                     IMessageBox& messageBox, QWidget* owner);
    // Whether the run still has every row's competitor; if not, tells the operator that nothing
    // was done. Penalties are given only to competitors still in the run.
    bool AllInRun(const std::vector<int32_t>& rowIds, IMessageBox& messageBox, QWidget* owner);
    // The penalty editor for the rows' competitors, unless one was removed meanwhile.
    bool EditPenalties(const std::vector<int32_t>& rowIds, IMessageBox& messageBox, QWidget* owner);
};
