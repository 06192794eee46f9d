/*
 * Holds the table of flag buttons and the rules for pressing and placing them. CanUse answers for
 * the buttons as a whole, Enabled for each one, and ShownInOrder gives the layout. The results
 * depend only on the arguments and a constant table, so the methods can be called in any order.
 */
#include "console/timing/PassingFlagButtons.h"

const std::array<PassingFlagButtons::Info, PassingFlagButtons::kButtonCount>&
PassingFlagButtons::Buttons() {
    // The entries stand in the order of the Button enum and must be kept so. The last three have
    // colour 0, which is also kColourWarmup, so the kind has to be read to tell them from the
    // warm-up.
    static const std::array<Info, kButtonCount> buttons = {{
        {14656, kColourWarmup, kKindColour, "lgLabel_Flag_Warmup", 14679},
        {14590, kColourGreen, kKindColour, "lgLabel_Flag_Green", 14681},
        {14657, kColourYellow, kKindColour, "lgLabel_Flag_Yellow", 14684},
        {14658, kColourYellowNotCounted, kKindColour, "lgLabel_Flag_YellowNC", 14688},
        {14630, kColourRed, kKindColour, "lgLabel_Flag_Red", 14689},
        {14589, 0, kKindWhite, "lglabel_White_Flag", 14695},
        {14587, 0, kKindFinish, "lgLabel_Flag_Finish", 14691},
        {14648, 0, kKindStop, "lgTooltip_Stop_Flag", 14692},
    }};
    return buttons;
}

bool PassingFlagButtons::CanUse(bool infoViewExists, bool runSet, uint32_t runFlags,
                                bool serverHasCurrentRun) {
    if (!infoViewExists) {
        return false;
    }
    // A run with flags 0x2 passes whatever the server does; one with 0x4 alone passes only while
    // the server has no current run.
    return !runSet || (runFlags & kFlagRunning) != 0 || !serverHasCurrentRun;
}

std::array<bool, PassingFlagButtons::kButtonCount> PassingFlagButtons::Enabled(uint32_t flag,
                                                                               uint32_t special,
                                                                               uint32_t runFlags) {
    const bool running = (runFlags & kFlagRunning) != 0;
    const bool stopped = (runFlags & kFlagStopped) != 0;
    // A finish or stop ends the period of the colour out, so the colour may be given again.
    const bool colourStands = special != kKindFinish && special != kKindStop;
    std::array<bool, kButtonCount> disabled{};
    // Needs both run flags, as in 0x6: with 0x2 alone the warm-up can be given again. A finish
    // does not lift this condition, but a stop does.
    disabled[kWarmup] = flag == kColourWarmup && special != kKindStop && running && stopped;
    disabled[kGreen] = flag == kColourGreen && colourStands && running;
    // The two yellows, unlike green, do not ask whether the run is running, so they can also be
    // pressed before it runs.
    disabled[kYellow] = flag == kColourYellow && colourStands;
    disabled[kYellowNotCounted] = flag == kColourYellowNotCounted && colourStands;
    // From here on a run that is not running disables the button, so run flags of 0 leave red,
    // white, finish and stop all disabled.
    disabled[kRed] = !running || flag == kColourRed;
    disabled[kWhite] = !running || special == kKindWhite;
    disabled[kFinish] = !running || special == kKindFinish;
    disabled[kStop] = !running;
    std::array<bool, kButtonCount> enabled{};
    for (int button = 0; button < kButtonCount; ++button) {
        enabled[button] = !disabled[button];
    }
    return enabled;
}

std::vector<PassingFlagButtons::Button> PassingFlagButtons::ShownInOrder(bool oval) {
    std::vector<Button> shown;
    for (int button = 0; button < kButtonCount; ++button) {
        // Without oval mode the result has seven entries, and red moves from index 3 + 1 to index
        // 3.
        if (oval || button != kYellowNotCounted) {
            shown.push_back(static_cast<Button>(button));
        }
    }
    return shown;
}
