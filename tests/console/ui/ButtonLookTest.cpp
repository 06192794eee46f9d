// How a button looks in each state.
#include "console/ui/ButtonLook.h"

#include <gtest/gtest.h>

namespace {

using Border = ButtonLook::Border;

// The four colours all differ, so a look that swaps the in and out pair, or background and text,
// fails its row.
constexpr COLORREF kIn = RGB(10, 20, 30);
constexpr COLORREF kInText = RGB(1, 2, 3);
constexpr COLORREF kOut = RGB(200, 210, 220);
constexpr COLORREF kOutText = RGB(4, 5, 6);

// Sets only the colours and the second picture; other members keep the defaults of
// ButtonLook::State, and the rows rely on those, naming just what they change. A changed default
// would therefore shift the expectations of many rows at once.
ButtonLook::State Base() {
    ButtonLook::State state;
    state.colors[0] = kIn;
    state.colors[1] = kInText;
    state.colors[2] = kOut;
    state.colors[3] = kOutText;
    state.hasSecondImage = true;
    return state;
}

}  // namespace

TEST(ButtonLookTest, StateCombinations) {
    const struct {
        const char* label;
        // A plain function pointer, so the lambdas in the rows cannot capture: each edits only the
        // state it is handed.
        void (*set)(ButtonLook::State&);
        bool pressed;
        Border border;
        COLORREF background;
        COLORREF text;
        // Expected picture: 2 for disabled, 0 for hovered or pressed, 1 at rest, falling back to 0
        // when there is no second image.
        int image;
        ZPoint shift;
        // Also feeds the expected shrink, which has no column of its own.
        bool blackFrame;
    } cases[] = {
        {"flat at rest",
         [](ButtonLook::State&) {},
         false,
         Border::kNone,
         kOut,
         kOutText,
         1,
         {0, 0},
         false},
        {"flat hovered",
         [](ButtonLook::State& s) { s.hover = true; },
         false,
         Border::kRaised,
         kIn,
         kInText,
         0,
         {0, 0},
         false},
        {"flat hovered, inactive application",
         [](ButtonLook::State& s) {
             s.hover = true;
             // An inactive application cancels the hover, so the row expects the same look as at
             // rest.
             s.applicationActive = false;
         },
         false,
         Border::kNone,
         kOut,
         kOutText,
         1,
         {0, 0},
         false},
        {"flat hovered without border",
         [](ButtonLook::State& s) {
             s.hover = true;
             // Only the border goes; hover still switches the colours and the picture.
             s.drawBorder = false;
         },
         false,
         Border::kNone,
         kIn,
         kInText,
         0,
         {0, 0},
         false},
        {"flat pressed",
         [](ButtonLook::State& s) { s.selected = true; },
         true,
         Border::kSunken,
         kIn,
         kInText,
         0,
         {1, 1},
         false},
        {"latched, never clicked",
         [](ButtonLook::State& s) { s.latched = true; },
         true,
         Border::kSunken,
         kIn,
         kInText,
         0,
         {1, 1},
         false},
        {"raised at rest",
         [](ButtonLook::State& s) { s.flat = false; },
         false,
         Border::kRaised,
         kOut,
         kOutText,
         1,
         {0, 0},
         false},
        {"raised pressed",
         [](ButtonLook::State& s) {
             s.flat = false;
             // The one row with both a pressed look and a black frame, hence the only one
             // expecting shrink.
             s.selected = true;
         },
         true,
         Border::kSunken,
         kIn,
         kInText,
         0,
         {1, 1},
         true},
        {"check box unchecked",
         [](ButtonLook::State& s) {
             s.checkBoxMode = true;
             // In check box mode latched does not press the button, unlike in the latched row
             // above; checked decides.
             s.latched = true;
         },
         false,
         Border::kNone,
         kOut,
         kOutText,
         1,
         {0, 0},
         false},
        {"check box checked",
         [](ButtonLook::State& s) {
             s.checkBoxMode = true;
             // Looks pressed, yet its content does not move by {1, 1} as in the other pressed
             // rows.
             s.checked = true;
         },
         true,
         Border::kSunken,
         kIn,
         kInText,
         0,
         {0, 0},
         false},
        {"check box hovered unchecked",
         [](ButtonLook::State& s) {
             s.checkBoxMode = true;
             // Hover raises the border and takes the in colours, but the picture stays 1 because
             // it follows the check mark here.
             s.hover = true;
         },
         false,
         Border::kRaised,
         kIn,
         kInText,
         1,
         {0, 0},
         false},
        {"disabled",
         [](ButtonLook::State& s) {
             s.disabled = true;
             // Hover is set to prove that disabled wins over it.
             s.hover = true;
         },
         false,
         Border::kNone,
         kOut,
         kOutText,
         2,
         {0, 0},
         false},
        {"only the hovered picture",
         [](ButtonLook::State& s) { s.hasSecondImage = false; },
         false,
         Border::kNone,
         kOut,
         kOutText,
         0,
         {0, 0},
         false},
        {"default button",
         [](ButtonLook::State& s) {
             s.flat = false;
             s.defaultButton = true;
         },
         false,
         Border::kRaised,
         kOut,
         kOutText,
         1,
         {0, 0},
         true},
    };
    for (const auto& row : cases) {
        // A fresh state for each row, so nothing set by one row leaks into the next.
        ButtonLook::State state = Base();
        row.set(state);
        const ButtonLook::Look look = ButtonLook::Decide(state);
        EXPECT_EQ(look.pressed, row.pressed) << row.label;
        EXPECT_EQ(look.border, row.border) << row.label;
        EXPECT_EQ(look.background, row.background) << row.label;
        EXPECT_EQ(look.textColor, row.text) << row.label;
        EXPECT_EQ(look.imageIndex, row.image) << row.label;
        EXPECT_EQ(look.shift, row.shift) << row.label;
        EXPECT_EQ(look.blackFrame, row.blackFrame) << row.label;
        EXPECT_EQ(look.shrink, row.blackFrame && row.pressed) << row.label;
        // Read from the state after the row's change, so only the disabled row expects embossed
        // text.
        EXPECT_EQ(look.embossedText, state.disabled) << row.label;
    }
}

TEST(ButtonLookTest, TransparentButtonsLeaveTheBackgroundToTheParent) {
    ButtonLook::State state = Base();
    state.transparent = true;
    EXPECT_FALSE(ButtonLook::Decide(state).fillBackground);
    // The counter-check: without the flag the same state does fill its background.
    EXPECT_TRUE(ButtonLook::Decide(Base()).fillBackground);
}

TEST(ButtonLookTest, DefaultButtonFrameColoursAreClampedPerChannel) {
    ButtonLook::State state = Base();
    state.flat = false;
    state.defaultButton = true;
    // Red lies near the top of its range and green near the bottom, so lightening and darkening
    // each hit a limit.
    state.colors[0] = RGB(250, 40, 100);
    const ButtonLook::Look look = ButtonLook::Decide(state);
    EXPECT_TRUE(look.defaultFrame);
    // Plain arithmetic would carry 250 + 40 into green and borrow across channels.
    EXPECT_EQ(look.defaultFrameTopLeft, RGB(255, 80, 140));
    // Each channel drops by 80 and stops at 0: 250 gives 170, 40 gives 0 and 100 gives 20. The top
    // left adds 40 and stops at 255.
    EXPECT_EQ(look.defaultFrameBottomRight, RGB(170, 0, 20));
    EXPECT_EQ(look.defaultFrameInner, RGB(250, 40, 100));
    // defaultButton stays set, so flat alone is what suppresses the frame.
    state.flat = true;
    EXPECT_FALSE(ButtonLook::Decide(state).defaultFrame);
}
