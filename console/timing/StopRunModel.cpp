/*
 * Pure decisions on values passed in, with no state kept between calls. A combo entry carries a
 * 64-bit number that is either a line without a run or a 32-bit run id, and the search for the
 * next run compares those ids.
 */
#include "console/timing/StopRunModel.h"

#include "console/controls/RecordOrder.h"
#include "console/controls/RunComboFiller.h"

namespace {

constexpr uint32_t kRunStopped = 0x4;

bool IsRunEntry(int64_t data) {
    // The range test runs on all 64 bits before the cast drops the upper half.
    return data > RunComboFiller::kHeaderData && RecordOrder::IsRun(static_cast<uint32_t>(data));
}

}  // namespace

int StopRunModel::NextRunEntry(const std::vector<int64_t>& itemData, uint32_t stoppedRunId) {
    bool found = false;
    for (size_t i = 0; i < itemData.size(); ++i) {
        if (!IsRunEntry(itemData[i])) {
            continue;
        }
        if (found) {
            return static_cast<int>(i);
        }
        // With a header, run 7 and run 9 listed and 7 stopped, index 1 sets this and index 2 is
        // returned.
        found = static_cast<uint32_t>(itemData[i]) == stoppedRunId;
    }
    return -1;
}

StopRunModel::OkAction StopRunModel::OnOk(bool ticked, int selectedEntry, int entryCount) {
    return ticked && selectedEntry < 0 && entryCount > 0 ? OkAction::kOpenList : OkAction::kClose;
}

uint32_t StopRunModel::NextRun(bool ticked, uint32_t chosenRunId, uint32_t chosenRunFlags,
                               uint32_t stoppedRunId) {
    if (!ticked || chosenRunId == kNoRun || chosenRunId == stoppedRunId ||
        (chosenRunFlags & kRunStopped) != 0) {
        return kNoRun;
    }
    return chosenRunId;
}
