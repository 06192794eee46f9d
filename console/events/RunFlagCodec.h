#pragma once

#include <cstdint>

// How the run dialog's timing controls map onto a run's flag word: the start method (first
// passing, start on flag, staggered start), the first passing rule, and the five red-flag and
// copy boxes. Only the bits the controls stand for are written; every other bit of the word
// (the state bits, single competitor qualifying, what later versions add) is kept as read.
class RunFlagCodec {
public:
    // The start method list's items.
    static constexpr int kStartOnFirstPassing = 0;
    static constexpr int kStartOnFlag = 1;
    static constexpr int kStaggeredStart = 2;
    // The first passing list's items; the third is offered only for a start on the flag.
    static constexpr int kFirstPassingNone = 0;
    static constexpr int kFirstPassingIsLap = 1;
    static constexpr int kFirstPassingIsLapFromGreen = 2;
    static constexpr int kNoSelection = -1;

    // The bits the timing controls stand for, and the one every save sets.
    static constexpr uint32_t kStartOnFlagBit = 0x20;
    static constexpr uint32_t kStaggeredStartBit = 0x40;
    static constexpr uint32_t kFirstPassingIsLapBit = 0x08;
    static constexpr uint32_t kFirstLapFromGreenBit = 0x1000;
    static constexpr uint32_t kCountDuringYellowBit = 0x10;
    static constexpr uint32_t kLapsCountDuringRedBit = 0x400;
    static constexpr uint32_t kClockRunsDuringRedBit = 0x100;
    static constexpr uint32_t kDeletePassingsDuringRedBit = 0x8000;
    static constexpr uint32_t kAllSectionTimesBit = 0x10000;
    static constexpr uint32_t kDontCopyFromGroupBit = 0x2000;

    struct TimingState {
        int startMethod = kStartOnFirstPassing;
        // An item of the first passing list, or kNoSelection.
        int firstPassing = kFirstPassingNone;
        bool countLapsDuringRed = false;
        bool allSectionTimes = false;
        // The box asks to stop the clock: ticked when the clock-runs bit is clear.
        bool stopClockDuringRed = false;
        bool deletePassingsDuringRed = false;
        bool dontCopyFromGroup = false;

        bool operator==(const TimingState&) const = default;
    };

    // The controls for a flag word. Start on flag wins over staggered start when both are set;
    // the first passing item counts its two bits and is then fitted to the start method's list.
    static TimingState Decode(uint32_t flags);
    // The flag word with the controls' bits replaced and the counting-during-yellow bit set (a
    // save always sets it); the other bits as given.
    static uint32_t Encode(const TimingState& state, uint32_t flags);

    // How many items the first passing list holds for the start method.
    static int FirstPassingItemCount(int startMethod);
    // The item selected after the first passing list is filled again for the start method: the
    // one selected before, except that the green-flag item falls back to "counts as completed
    // lap" when the new list does not offer it.
    static int RefillFirstPassing(int selected, int startMethod);

    // The minimum lap time control shows 0 for a run without one, and 0 in it means none.
    static int64_t MinimumLapTimeToControl(int64_t minimumLapTimeUs);
    static int64_t MinimumLapTimeFromControl(int64_t controlUs);
};
