#pragma once

#include "platform/ui/ZTypes.h"

// How a console button looks in a state: the decisions of its painting, apart from the widget so
// that each state combination can be checked on its own.
class ButtonLook {
public:
    struct State {
        bool flat = true;
        bool drawBorder = true;
        bool selected = false;  // the mouse button is down on it
        bool latched = false;
        bool checkBoxMode = false;
        bool checked = false;
        bool hover = false;
        bool applicationActive = true;
        bool disabled = false;
        bool defaultButton = false;
        bool transparent = false;
        bool hasSecondImage = false;  // an at-rest picture besides the hovered one
        COLORREF colors[4] = {kDefaultColor, kDefaultColor, kDefaultColor, kDefaultColor};
    };

    enum class Border { kNone, kRaised, kSunken };

    struct Look {
        bool pressed = false;
        bool hover = false;
        bool blackFrame = false;     // one-pixel black outer frame
        bool shrink = false;         // the rest drawn one pixel further in
        bool fillBackground = true;  // false: the parent's pixels show
        COLORREF background = kDefaultColor;
        Border border = Border::kNone;
        int imageIndex = 0;  // 0 hovered or pressed, 1 at rest, 2 disabled
        ZPoint shift;        // of image and text when pressed
        COLORREF textColor = kDefaultColor;
        bool embossedText = false;  // disabled: highlight one pixel right and down, then shadow
        bool defaultFrame = false;
        COLORREF defaultFrameTopLeft = 0;
        COLORREF defaultFrameBottomRight = 0;
        COLORREF defaultFrameInner = 0;
    };

    static Look Decide(const State& state);
    // The colour with every channel moved by the amount, kept within 0-255.
    static COLORREF AddPerChannel(COLORREF color, int amount);
};
