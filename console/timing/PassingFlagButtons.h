#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The passing view's eight flag buttons without widgets: what each one gives the run, when it
// can be pressed, and where each stands with and without oval mode.
class PassingFlagButtons {
public:
    enum Button : int {
        kWarmup,
        kGreen,
        kYellow,
        kYellowNotCounted,
        kRed,
        kWhite,
        kFinish,
        kStop,
        kButtonCount
    };

    // Flag colours and kinds as the run control takes them.
    static constexpr uint8_t kColourWarmup = 0;
    static constexpr uint8_t kColourGreen = 1;
    static constexpr uint8_t kColourYellow = 2;
    static constexpr uint8_t kColourYellowNotCounted = 3;
    static constexpr uint8_t kColourRed = 4;
    static constexpr uint8_t kKindColour = 0;
    static constexpr uint8_t kKindWhite = 1;
    static constexpr uint8_t kKindFinish = 2;
    static constexpr uint8_t kKindStop = 3;

    static constexpr uint32_t kFlagRunning = 0x2;
    static constexpr uint32_t kFlagStopped = 0x4;

    struct Info {
        int controlId;
        uint8_t colour;
        uint8_t kind;
        const char* labelKey;
        int imageId;
    };
    static const std::array<Info, kButtonCount>& Buttons();

    // Whether the buttons can be pressed at all: only with the run's information view, and for a
    // run that is not running only while the server times no run.
    static bool CanUse(bool infoViewExists, bool runSet, uint32_t runFlags,
                       bool serverHasCurrentRun);

    // Each button's enabling from the flag out (colour), its special state (0 none, 1 white,
    // 2 finish, 3 stop) and the run's flags. A button is disabled only when all of its conditions
    // hold.
    static std::array<bool, kButtonCount> Enabled(uint32_t flag, uint32_t special,
                                                  uint32_t runFlags);

    // The shown buttons from left to right, each on the place of the button of the same rank
    // with oval mode: without it the not-counted yellow is left out and those right of it close
    // the gap.
    static std::vector<Button> ShownInOrder(bool oval);
};
