#pragma once

#include <cstdint>
#include <vector>

// The stop dialog's rules without widgets: which entry of the run combo offers the next run,
// what OK does, and which run it starts.
class StopRunModel {
public:
    static constexpr uint32_t kNoRun = 0;

    // The entry of the first run listed after the stopped run, in the combo's order (group and
    // date lines are passed over, as they start nothing); -1 when the stopped run is the last
    // run listed, or is not listed at all.
    static int NextRunEntry(const std::vector<int64_t>& itemData, uint32_t stoppedRunId);

    enum class OkAction {
        kOpenList,  // the box is ticked, nothing is chosen, but there are entries: show them
        kClose,
    };
    static OkAction OnOk(bool ticked, int selectedEntry, int entryCount);

    // The run OK starts: the chosen run while the box is ticked, unless it was stopped (its
    // results stand) or it is the run being stopped.
    static uint32_t NextRun(bool ticked, uint32_t chosenRunId, uint32_t chosenRunFlags,
                            uint32_t stoppedRunId);
};
