/*
 * Turns the state of one menu item into drawing calls on a ZDC, and works out beforehand how much
 * room the item needs. MeasureItem and DrawItem share the same layout constants, so the text start
 * painted must stay equal to the space measured in front of the text. DrawItem fills the
 * backgrounds first, then the picture or check mark, then the text, each layer lying over the one
 * before. MakeVariants and Shape both blend pixels onto the button face first and compare the
 * result with system colours to tell picture from background.
 */
#include "console/ui/ZelMenuDrawing.h"

#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

#include <algorithm>
#include <cmath>

namespace {

// A COLORREF keeps red in its lowest byte while a pixel keeps blue there, so the channels change
// places and the alpha is set to opaque. RGB(255, 128, 0) is 0x000080FF and becomes 0xFFFF8000.
uint32_t ToPixel(COLORREF color) {
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16) |
           (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}


// The pixel as drawn on the button face, alpha blended.
COLORREF OnButtonFace(uint32_t pixel) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const unsigned alpha = pixel >> 24;
    const auto blend = [alpha](unsigned over, unsigned under) {
        // Adding 127 rounds to the nearest value: black at alpha 128 over 240 gives (0 + 30480 +
        // 127) / 255 = 120. Alpha 0 gives the face exactly and alpha 255 the pixel's own colour,
        // which the equality tests in Shape and MakeVariants depend on.
        return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
    };
    return RGB(blend((pixel >> 16) & 0xFF, GetRValue(face)), blend((pixel >> 8) & 0xFF, GetGValue(face)),
               blend(pixel & 0xFF, GetBValue(face)));
}

ZRect Whole(const ZBitmap& bitmap) {
    return {0, 0, bitmap.width, bitmap.height};
}

// A null or empty picture draws nothing, so callers may pass a variant without testing it. The
// picture is drawn at its own size, not scaled to the icon size.
void DrawPicture(ZDC& dc, const ZBitmap* picture, int x, int y) {
    if (picture && !picture->IsEmpty()) {
        dc.DrawBitmap(*picture, {x, y, x + picture->width, y + picture->height}, Whole(*picture));
    }
}

// The picture's shape (what is neither button face nor button highlight) in one colour.
ZBitmap Shape(const ZBitmap& picture, COLORREF color) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    ZBitmap shape(picture.width, picture.height, 0);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        // The comparison uses the blended colour, so a transparent pixel counts as button face
        // whatever its colour bits hold and stays 0 in the shape.
        const COLORREF drawn = OnButtonFace(picture.pixels[i]);
        if (drawn != face && drawn != light) {
            shape.pixels[i] = ToPixel(color);
        }
    }
    return shape;
}

}  // namespace

COLORREF ZelMenuDrawing::LightenColor(COLORREF color, double factor) {
    if (factor <= 0.0 || factor > 1.0) {
        return color;
    }
    const auto channel = [factor](uint8_t c) {
        // The fraction is cut off: a channel of 100 with factor 0.7 is 100 + 108.5 and gives 208.
        // Factor 1 gives white.
        return static_cast<uint8_t>(c + (255 - c) * factor);
    };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

COLORREF ZelMenuDrawing::DarkenColor(COLORREF color, double factor) {
    if (factor <= 0.0 || factor > 1.0) {
        return color;
    }
    const auto channel = [factor](uint8_t c) { return static_cast<uint8_t>(c - c * factor); };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

ZFontSpec ZelMenuDrawing::MenuFont() {
    return ZFontSpec::Points("MS Shell Dlg 2", 9);
}

ZSize ZelMenuDrawing::MeasureItem(ZDC& dc, const std::string& text, bool separator, int language) {
    if (separator) {
        // Separators ask for no width, so they never widen a popup, and for three pixels of
        // height.
        return {0, 3};
    }
    ZFontSpec bold = MenuFont();
    bold.weight = 700;
    const ZFontSpec previous = dc.SelectFont(bold);
    const int textWidth = dc.GetTextExtent(text).cx;
    dc.SelectFont(previous);
    // The gap, icon and 8 add up to 31, the offset at which DrawItem starts the text (kIconColumn
    // + 8). A text 100 wide gives 131, and in Russian 131 + 87 = 218. The height comes to 23, as
    // the gap plus the icon exceeds kMenuHeight.
    int width = kGap + textWidth + kIconWidth + 8;
    if (language == kRussian) {
        width += width * 2 / 3;
    }
    return {width, std::max(kGap + kIconHeight, kMenuHeight)};
}

void ZelMenuDrawing::DrawItem(ZDC& dc, const Item& item) {
    const COLORREF bar = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = DarkenColor(GetSysColor(COLOR_WINDOW), 0.02);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selection = LightenColor(highlight, 0.7);
    const COLORREF textColor = GetSysColor(COLOR_MENUTEXT);
    const ZRect& rect = item.rect;
    const ZRect column{rect.left, rect.top, rect.left + kIconColumn, rect.bottom};
    // A disabled item never shows the selection in this look.
    const bool selected = item.selected && !item.disabled;

    // A separator is finished here: its line starts a gap to the right of the icon column, and it
    // shows neither text nor selection.
    if (item.separator) {
        dc.FillSolidRect(rect, window);
        dc.FillSolidRect(column, bar);
        dc.FrameRect(column, bar);
        const int middle = rect.top + rect.Height() / 2;
        dc.DrawEdge({rect.left + kIconColumn + kGap, middle, rect.right, middle + 2}, EDGE_ETCHED,
                    BF_TOP);
        return;
    }

    // The selection covers the whole row, icon column included, while an unselected row gets the
    // column shaded over the window colour.
    if (selected) {
        dc.FillSolidRect(rect, selection);
        dc.FrameRect(rect, highlight);
    } else {
        dc.FillSolidRect(rect, window);
        dc.FrameRect(rect, window);
        dc.FillSolidRect(column, bar);
        dc.FrameRect(column, bar);
    }

    // Centres the icon, with halves rounded up: (23 - 16) / 2.0 = 3.5 gives 4. The lower bound of
    // 0 keeps the icon from starting above a row that is less tall than the icon.
    const int dx = std::max(0, static_cast<int>(std::lround((kIconColumn - kIconWidth) / 2.0)));
    const int dy =
        std::max(0, static_cast<int>(std::lround((rect.Height() - kIconHeight) / 2.0)));
    const ZRect box{rect.left + 1, rect.top + 1, rect.left + kIconColumn - 2, rect.bottom - 1};
    const int x = rect.left + dx;
    const int y = rect.top + dy;
    // The faded variant stands for all three, so the caller must set all of them or none.
    const bool variants = item.variants[kFaded] != nullptr;

    if (item.picture && !item.picture->IsEmpty()) {
        if (item.disabled) {
            if (variants) {
                DrawPicture(dc, item.variants[kDisabled], x, y);
            } else {
                DrawEmbossed(dc, *item.picture, {x, y}, bar);
            }
        } else if (selected) {
            if (item.checked) {
                dc.FillSolidRect(box, LightenColor(highlight, 0.55));
                dc.FrameRect(box, highlight);
                DrawPicture(dc, item.picture, x - 1, y - 1);
            } else {
                dc.FillSolidRect(box, selection);
                if (variants) {
                    // The shadow must come before the picture. With an icon offset of 4 it lies at
                    // 5 and the picture at 3, so the picture looks raised and covers most of its
                    // shadow.
                    DrawPicture(dc, item.variants[kShadow], x + 1, y + 1);
                    DrawPicture(dc, item.picture, x - 1, y - 1);
                } else {
                    DrawPicture(dc, item.picture, x, y);
                }
            }
        } else if (item.checked) {
            dc.FillSolidRect(box, LightenColor(highlight, 0.85));
            dc.FrameRect(box, highlight);
            DrawPicture(dc, item.picture, x - 1, y - 1);
        } else {
            dc.FillSolidRect(box, bar);
            dc.FrameRect(box, bar);
            DrawPicture(dc, variants ? item.variants[kFaded] : item.picture, x, y);
        }
    } else if (item.checked) {
        // The factor is lower on a selected row, so the box stays darker than the selection tint
        // of 0.7 around it.
        dc.FillSolidRect(box, LightenColor(highlight, selected ? 0.55 : 0.85));
        dc.FrameRect(box, highlight);
        // Puts the mark's top left three pixels before the middle of the box. In a row 23 high the
        // box is 20 by 21, so the mark starts 7 right and 7 down from its corner. A box under 6
        // pixels takes the mark at its edge.
        const ZPoint mark{box.left + (box.Width() < 6 ? 0 : box.Width() / 2 - 3),
                          box.top + (box.Height() < 6 ? 0 : box.Height() / 2 - 3)};
        if (item.radio) {
            DrawRadioDot(dc, mark, textColor);
        } else {
            DrawTick(dc, mark, textColor, false);
        }
    }

    ZRect textRect{rect.left + kIconColumn + 8, rect.top - 1, rect.right, rect.bottom - 1};
    const size_t firstTab = item.text.find('\t');
    std::string label = item.text;
    std::string accelerator;
    // The label ends at the first tab and the accelerator starts after the last one, so text
    // between two tabs is not shown. Any tab, even one with nothing after it, keeps an icon's
    // width free at the right.
    if (firstTab != std::string::npos) {
        label = item.text.substr(0, firstTab);
        accelerator = item.text.substr(item.text.rfind('\t') + 1);
        textRect.right -= kIconWidth;
    }
    // Without the transparent mode the text would paint its own background over the selection
    // tint.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(item.disabled ? GetSysColor(COLOR_GRAYTEXT) : textColor);
    ZRect labelRect = textRect;
    dc.DrawText(label, labelRect, DT_SINGLELINE | DT_VCENTER);
    if (!accelerator.empty()) {
        ZRect acceleratorRect = textRect;
        dc.DrawText(accelerator, acceleratorRect, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    }
}

std::array<ZBitmap, 3> ZelMenuDrawing::MakeVariants(const ZBitmap& picture,
                                                     COLORREF disabledBackground) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    std::array<ZBitmap, 3> variants{ZBitmap(picture.width, picture.height, 0),
                                    ZBitmap(picture.width, picture.height, 0),
                                    ZBitmap(picture.width, picture.height, 0)};
    // Pixels that blend to the button face stay transparent in the faded and shadow variants. The
    // others become opaque, with their alpha already blended into the button face, so the variants
    // suit the system colours in force when they are made.
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const COLORREF drawn = OnButtonFace(picture.pixels[i]);
        if (drawn == face) {
            // Since 0 is also the value of RGB(0, 0, 0), a black background can't be asked for.
            if (disabledBackground != 0) {
                variants[kDisabled].pixels[i] = ToPixel(disabledBackground);
            }
            continue;
        }
        variants[kFaded].pixels[i] = ToPixel(LightenColor(drawn, 0.3));
        variants[kShadow].pixels[i] = ToPixel(shadow);
        // The pixel's mean brightness, from 0 to 1, sets how far the shadow colour moves towards
        // white. A pixel of (200, 100, 60) has a mean of 120 and gives about 0.47, which lifts a
        // shadow channel of 160 to 204; a black pixel keeps the plain shadow colour.
        const double grey = (GetRValue(drawn) + GetGValue(drawn) + GetBValue(drawn)) / 3.0 / 255.0;
        variants[kDisabled].pixels[i] = ToPixel(LightenColor(shadow, grey));
    }
    return variants;
}

void ZelMenuDrawing::DrawTick(ZDC& dc, ZPoint at, COLORREF color, bool longTick) {
    // Top of each of the seven columns, counted downwards: the stroke falls to 4 in the third
    // column and rises to 0 in the last. In the short tick that third column runs from 4 to 4 + 3
    // - 1 = 6.
    static constexpr int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    const ZPen previous = dc.SelectPen({PS_SOLID, 1, color});
    for (int k = 0; k < 7; ++k) {
        // The short tick ends one pixel higher in every column.
        const int bottom = kTop[k] + 3 - (longTick ? 0 : 1);
        dc.MoveTo(at.x + k, at.y + kTop[k]);
        dc.LineTo(at.x + k, at.y + bottom);
    }
    dc.SelectPen(previous);
}

void ZelMenuDrawing::DrawRadioDot(ZDC& dc, ZPoint at, COLORREF color) {
    const ZPen previousPen = dc.SelectPen({PS_SOLID, 1, color});
    const ZBrush previousBrush = dc.SelectBrush({color, false});
    // Six pixels across, which fits the three pixels DrawItem steps back from the middle of the
    // box.
    dc.Ellipse({at.x, at.y, at.x + 6, at.y + 6});
    dc.SelectBrush(previousBrush);
    dc.SelectPen(previousPen);
}

// DrawItem's way of greying a disabled picture that has no variants. The boxes have the icon size
// whatever the picture's size.
void ZelMenuDrawing::DrawEmbossed(ZDC& dc, const ZBitmap& picture, ZPoint at, COLORREF color) {
    const ZBitmap light = Shape(picture, GetSysColor(COLOR_BTNHIGHLIGHT));
    const ZBitmap dark = Shape(picture, GetSysColor(COLOR_BTNSHADOW));
    const COLORREF white = RGB(255, 255, 255);
    // The first box, one pixel right and down, shows only its highlight; the second box covers
    // it but for that pixel's edge.
    CZelStyleTable::DrawGradientRect(dc, at.x + 1, at.y + 1, at.x + 1 + kIconWidth,
                                     at.y + 1 + kIconHeight, color, white, false);
    DrawPicture(dc, &light, at.x + 1, at.y + 1);
    CZelStyleTable::DrawGradientRect(dc, at.x, at.y, at.x + kIconWidth, at.y + kIconHeight, color,
                                     white, false);
    // The second box has covered the highlight, so it is drawn again. The dark shape goes on last,
    // one pixel up and left, and leaves the highlight visible as a rim at its right and lower
    // edges.
    DrawPicture(dc, &light, at.x + 1, at.y + 1);
    DrawPicture(dc, &dark, at.x, at.y);
}
