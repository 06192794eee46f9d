#pragma once

#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

// Converts dialog units into pixels for a dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
class ZDialogUnits {
public:
    // Measures the font (needs the GUI application).
    explicit ZDialogUnits(const ZFontSpec& font);
    // The font's measures given directly: average character width and height in pixels.
    ZDialogUnits(int baseUnitX, int baseUnitY);

    int BaseUnitX() const { return m_baseX; }
    int BaseUnitY() const { return m_baseY; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    ZRect ToPixels(const ZRect& units) const;

private:
    int m_baseX = 0;
    int m_baseY = 0;
};
