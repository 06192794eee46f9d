#pragma once

#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <array>
#include <string>

class ZDC;

// How an owner-drawn menu item is measured and painted in the console's flat menu look: a
// shaded icon column, a tinted selection, check marks drawn by hand, and pictures shown faded at
// rest, raised over their shadow under the mouse and greyed when disabled. Also makes those
// picture variants. User interface thread.
class ZelMenuDrawing {
public:
    static constexpr int kIconWidth = 16;
    static constexpr int kIconHeight = 16;
    // Gap between the parts of an item, with the picture variants on.
    static constexpr int kGap = 7;
    // Width of the icon column: the icon width and the gap of the variants' effects.
    static constexpr int kIconColumn = kIconWidth + 7;
    // The system's menu bar height, the least height of an item.
    static constexpr int kMenuHeight = 19;
    // The language whose texts need two thirds more room than they measure.
    static constexpr int kRussian = 1049;

    enum Variant { kFaded = 0, kShadow = 1, kDisabled = 2 };

    struct Item {
        ZRect rect;
        std::string text;  // a tab separates the accelerator text
        bool separator = false;
        bool disabled = false;
        bool selected = false;  // the mouse or the keyboard is on it
        bool checked = false;
        bool radio = false;  // checked shows a dot instead of a tick
        const ZBitmap* picture = nullptr;
        // Faded, shadow and disabled variants of the picture; null when it has none.
        std::array<const ZBitmap*, 3> variants{};
    };

    // Each channel moved towards white (Lighten) or black (Darken) by the factor; a factor
    // outside (0, 1] leaves the colour as it is.
    static COLORREF LightenColor(COLORREF color, double factor);
    static COLORREF DarkenColor(COLORREF color, double factor);

    static ZFontSpec MenuFont();

    // Width and height of the item, its text measured in the bold menu font.
    static ZSize MeasureItem(ZDC& dc, const std::string& text, bool separator, int language);
    static void DrawItem(ZDC& dc, const Item& item);

    // The faded, shadow and disabled variants of the picture, in that order. A disabled
    // background of 0 leaves the background transparent.
    static std::array<ZBitmap, 3> MakeVariants(const ZBitmap& picture,
                                               COLORREF disabledBackground = 0);

    // Marks, with their top left at the point.
    static void DrawTick(ZDC& dc, ZPoint at, COLORREF color, bool longTick);
    static void DrawRadioDot(ZDC& dc, ZPoint at, COLORREF color);
    // The picture's shape embossed on a box shaded from the colour to white.
    static void DrawEmbossed(ZDC& dc, const ZBitmap& picture, ZPoint at, COLORREF color);
};
