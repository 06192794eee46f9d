/*
 * Checks the rules behind the flag buttons as plain functions, with no window or run object.
 * Enabled looks at the flag out, the special flag and the run's state; CanUse decides beforehand
 * whether the buttons may be used for a run at all. ShownInOrder gives the layout, and Buttons
 * ties each position to the colour and kind it stands for.
 */
#include "console/timing/PassingFlagButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Buttons = PassingFlagButtons;

constexpr uint32_t kRunning = Buttons::kFlagRunning;
constexpr uint32_t kStopped = Buttons::kFlagStopped;

// The enabled buttons as letters in button order: W(arm-up) G(reen) Y(ellow) N(ot counted)
// R(ed) w(hite) F(inish) S(top); '.' for a disabled one.
std::string Shown(const std::array<bool, Buttons::kButtonCount>& enabled) {
    // There must be one letter for each button, in button order, because the loop indexes this
    // text by button number. A button added in the middle shifts the expected strings below as
    // well.
    static const char kLetters[] = "WGYNRwFS";
    std::string text;
    for (int button = 0; button < Buttons::kButtonCount; ++button) {
        text += enabled[button] ? kLetters[button] : '.';
    }
    return text;
}

TEST(PassingFlagButtonsTest, EachButtonIsDisabledOnlyWhenAllItsConditionsHold) {
    struct Case {
        const char* what;
        uint32_t flag;
        uint32_t special;
        uint32_t runFlags;
        const char* enabled;
    };
    // The number of the flag out runs from 0 for warm-up to 4 for red; the special one is 1 for
    // white, 2 for finish and 3 for stop. A finish or stop over green frees the green button
    // again, so pressing it can withdraw the special flag, whereas white leaves green disabled.
    const Case cases[] = {
        {"green out in a running run", 1, 0, kRunning, "W.YNRwFS"},
        {"finish out under green", 1, 2, kRunning, "WGYNRw.S"},
        {"stop out under green", 1, 3, kRunning, "WGYNRwFS"},
        {"white out under green", 1, 1, kRunning, "W.YNR.FS"},
        {"yellow out", 2, 0, kRunning, "WG.NRwFS"},
        {"yellow out, finished", 2, 2, kRunning, "WGYNRw.S"},
        {"not-counted yellow out", 3, 0, kRunning, "WGY.RwFS"},
        {"red out", 4, 0, kRunning, "WGYN.wFS"},
        {"warm-up out, running and stopped", 0, 0, kRunning | kStopped, ".GYNRwFS"},
        {"warm-up out, running and stopped, stop out", 0, 3, kRunning | kStopped, "WGYNRwFS"},
        {"warm-up out, running only", 0, 0, kRunning, "WGYNRwFS"},
        // Not running: nothing that needs a running run, and green is free again.
        {"not running, green out", 1, 0, 0, "WGYN...."},
        {"not running, yellow out", 2, 0, 0, "WG.N...."},
        {"finished, warm-up out", 0, 0, kStopped, "WGYN...."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(Buttons::Enabled(c.flag, c.special, c.runFlags)), c.enabled) << c.what;
    }
}

// Without a view the buttons are unusable whatever the rest says. With one, a run that is set but
// not running is refused while the server has a current run; a running run, or no run set, passes.
TEST(PassingFlagButtonsTest, ARunThatIsNotRunningCannotBeFlaggedWhileTheServerTimesAnother) {
    struct Case {
        bool view;
        bool runSet;
        uint32_t runFlags;
        bool serverCurrent;
        bool usable;
    };
    for (const Case& c :
         {Case{false, true, kRunning, false, false}, Case{false, false, 0, false, false},
          Case{true, true, kRunning, true, true}, Case{true, true, 0, true, false},
          Case{true, true, kStopped, true, false}, Case{true, true, 0, false, true},
          Case{true, false, 0, true, true}}) {
        EXPECT_EQ(Buttons::CanUse(c.view, c.runSet, c.runFlags, c.serverCurrent), c.usable)
            << c.view << c.runSet << c.runFlags << c.serverCurrent;
    }
}

TEST(PassingFlagButtonsTest, WithoutOvalTheNotCountedYellowGoesAndTheRestCloseUp) {
    using B = Buttons::Button;
    EXPECT_EQ(Buttons::ShownInOrder(true),
              (std::vector<B>{B::kWarmup, B::kGreen, B::kYellow, B::kYellowNotCounted, B::kRed,
                              B::kWhite, B::kFinish, B::kStop}));
    EXPECT_EQ(Buttons::ShownInOrder(false),
              (std::vector<B>{B::kWarmup, B::kGreen, B::kYellow, B::kRed, B::kWhite, B::kFinish,
                              B::kStop}));
}

// Colour and kind are needed together: warm-up, white, finish and stop share colour 0 and differ
// only in their kind, 0 to 3. The order of the pairs is the button order.
TEST(PassingFlagButtonsTest, EveryButtonGivesItsOwnColourAndKind) {
    std::vector<std::pair<int, int>> pairs;
    for (const Buttons::Info& info : Buttons::Buttons()) {
        pairs.emplace_back(info.colour, info.kind);
    }
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{
                         {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {0, 2}, {0, 3}}));
}

}  // namespace
