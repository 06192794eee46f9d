#pragma once

#include <string>

class QFont;

// A logical font as the console's logic describes it. Heights are character heights (without
// the internal leading), in pixels or, when inPoints, in points. The dialog font names "MS Shell
// Dlg", "MS Shell Dlg 2" and an empty face stand for the platform's general user interface font.
struct ZFontSpec {
    std::string face;
    int height = 0;
    bool inPoints = false;
    int weight = 400;  // 100 (thin) to 900 (black); 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0;  // text angle in tenths of a degree, counter-clockwise

    static ZFontSpec Pixels(std::string face, int pixels, int weight = 400);
    static ZFontSpec Points(std::string face, int points, int weight = 400);

    // The face the font is drawn with, after mapping the general font names.
    std::string ResolvedFace() const;
    QFont ToQFont() const;

    friend bool operator==(const ZFontSpec&, const ZFontSpec&) = default;
};
