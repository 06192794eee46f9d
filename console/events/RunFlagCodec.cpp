/*
 * Translates between a run's flag word and the timing controls. Decoding turns bits into list
 * items and boxes; encoding starts from the old word, clears the controlled bits and sets them
 * anew from the state. Both are pure functions, so a caller must pass the run's current word to
 * Encode to keep its other bits.
 */
#include "console/events/RunFlagCodec.h"

#include <limits>

namespace {

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

// The bits Encode clears first, 0x1B568 together. A bit for a new control must be added here too,
// or unticking it would never clear it. The yellow bit is absent because it is only ever set.
constexpr uint32_t kControlledBits =
    RunFlagCodec::kStartOnFlagBit | RunFlagCodec::kStaggeredStartBit |
    RunFlagCodec::kFirstPassingIsLapBit | RunFlagCodec::kFirstLapFromGreenBit |
    RunFlagCodec::kLapsCountDuringRedBit | RunFlagCodec::kClockRunsDuringRedBit |
    RunFlagCodec::kDeletePassingsDuringRedBit | RunFlagCodec::kAllSectionTimesBit |
    RunFlagCodec::kDontCopyFromGroupBit;

}  // namespace

RunFlagCodec::TimingState RunFlagCodec::Decode(uint32_t flags) {
    TimingState state;
    if ((flags & kStartOnFlagBit) != 0) {
        state.startMethod = kStartOnFlag;
    } else if ((flags & kStaggeredStartBit) != 0) {
        state.startMethod = kStaggeredStart;
    }
    // 0x1028 counts 2 and gives the green-flag item. 0x1008 also counts 2, but without start on
    // flag it is fitted to item 1.
    const int counted = ((flags & kFirstPassingIsLapBit) != 0 ? 1 : 0) +
                        ((flags & kFirstLapFromGreenBit) != 0 ? 1 : 0);
    state.firstPassing = RefillFirstPassing(counted, state.startMethod);
    state.countLapsDuringRed = (flags & kLapsCountDuringRedBit) != 0;
    state.allSectionTimes = (flags & kAllSectionTimesBit) != 0;
    state.stopClockDuringRed = (flags & kClockRunsDuringRedBit) == 0;
    state.deletePassingsDuringRed = (flags & kDeletePassingsDuringRedBit) != 0;
    state.dontCopyFromGroup = (flags & kDontCopyFromGroupBit) != 0;
    return state;
}

uint32_t RunFlagCodec::Encode(const TimingState& state, uint32_t flags) {
    // For example, 0x1021 decoded and encoded again becomes 0x39: 0x01 and 0x20 stay, 0x1000 turns
    // into 0x08, and 0x10 is added.
    uint32_t result = flags & ~kControlledBits;
    if (state.startMethod == kStartOnFlag) {
        result |= kStartOnFlagBit;
    } else if (state.startMethod == kStaggeredStart) {
        result |= kStaggeredStartBit;
    }
    if (state.firstPassing == kFirstPassingIsLap) {
        result |= kFirstPassingIsLapBit;
    } else if (state.firstPassing == kFirstPassingIsLapFromGreen) {
        result |= kFirstPassingIsLapBit | kFirstLapFromGreenBit;
    }
    result |= kCountDuringYellowBit;
    if (state.countLapsDuringRed) {
        result |= kLapsCountDuringRedBit;
    }
    if (state.allSectionTimes) {
        result |= kAllSectionTimesBit;
    }
    // The box is the inverse of the bit, so a default state encoded over 0 gives 0x110.
    if (!state.stopClockDuringRed) {
        result |= kClockRunsDuringRedBit;
    }
    if (state.deletePassingsDuringRed) {
        result |= kDeletePassingsDuringRedBit;
    }
    if (state.dontCopyFromGroup) {
        result |= kDontCopyFromGroupBit;
    }
    return result;
}

int RunFlagCodec::FirstPassingItemCount(int startMethod) {
    return startMethod == kStartOnFlag ? 3 : 2;
}

int RunFlagCodec::RefillFirstPassing(int selected, int startMethod) {
    // Any other selection passes through, including kNoSelection, for which Encode sets neither
    // first passing bit.
    if (selected == kFirstPassingIsLapFromGreen && startMethod != kStartOnFlag) {
        return kFirstPassingIsLap;
    }
    return selected;
}

int64_t RunFlagCodec::MinimumLapTimeToControl(int64_t minimumLapTimeUs) {
    return minimumLapTimeUs == kNoTime ? 0 : minimumLapTimeUs;
}

int64_t RunFlagCodec::MinimumLapTimeFromControl(int64_t controlUs) {
    // A stored 0 also shows as 0, so saving it yields the no-time maximum.
    return controlUs == 0 ? kNoTime : controlUs;
}
