/*
 * Turns a button's state into painting decisions without drawing anything. Decide settles pressed
 * and hover first, since frame, border, picture, shift and colours all depend on them, and uses
 * AddPerChannel to shade the default button's frame.
 */
#include "console/ui/ButtonLook.h"

#include <algorithm>

namespace {

// The button face that kDefaultColor stands for when frame colours are computed from it.
constexpr COLORREF kButtonFace = RGB(240, 240, 240);

}  // namespace

COLORREF ButtonLook::AddPerChannel(COLORREF color, int amount) {
    const auto channel = [amount](int value) {
        return static_cast<uint8_t>(std::clamp(value + amount, 0, 255));
    };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

ButtonLook::Look ButtonLook::Decide(const State& state) {
    Look look;
    // A check box ignores latched, and an ordinary button ignores checked.
    look.pressed =
        state.checkBoxMode ? state.selected || state.checked : state.selected || state.latched;
    // An inactive application shows no hover.
    look.hover = state.hover && state.applicationActive && !state.disabled;
    const bool active = look.hover || look.pressed;

    if (!state.flat && (look.pressed || state.defaultButton)) {
        look.blackFrame = true;
        look.shrink = look.pressed;
    }
    look.fillBackground = !state.transparent;
    look.background = active ? state.colors[0] : state.colors[2];

    // A button that is not flat has a border in each state; a flat one needs drawBorder, and at
    // rest it has none.
    const bool border = look.pressed ? !state.flat || state.drawBorder
                                     : !state.flat || (look.hover && state.drawBorder);
    if (border) {
        look.border = look.pressed ? Border::kSunken : Border::kRaised;
    }

    if (state.disabled) {
        look.imageIndex = 2;
    } else {
        // Hover leaves a check box on its at-rest picture. Without a second image, index 0 also
        // serves at rest.
        const bool rest = state.checkBoxMode ? !look.pressed : !active;
        look.imageIndex = rest && state.hasSecondImage ? 1 : 0;
    }
    if (look.pressed && !state.checkBoxMode) {
        look.shift = {1, 1};
    }
    look.embossedText = state.disabled;
    look.textColor = active ? state.colors[1] : state.colors[3];

    if (state.defaultButton && !state.flat) {
        const COLORREF face = state.colors[0] == kDefaultColor ? kButtonFace : state.colors[0];
        look.defaultFrame = true;
        // For the face 240 the light edge is 240 + 40 = 280, clamped to 255, and the dark edge is
        // 240 - 80 = 160.
        look.defaultFrameTopLeft = AddPerChannel(face, 0x28);
        look.defaultFrameBottomRight = AddPerChannel(face, -0x50);
        look.defaultFrameInner = face;
    }
    return look;
}
