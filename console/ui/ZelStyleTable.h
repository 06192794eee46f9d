#pragma once

#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <map>
#include <string>

class CZelButton;
class ZDC;

// The console's shared fonts and colours: eight fonts and a map from style ids to colours (the
// low 28 bits name a drawn element; 0x10000000 added is its text colour, 0x20000000 added a third
// colour). One table per process, made and filled at start-up; user interface thread only.
class CZelStyleTable {
public:
    // The fixed border colour of list boxes.
    static constexpr COLORREF kListBoxBorder = RGB(130, 135, 144);

    CZelStyleTable() = default;

    // The process's table (null before start-up installs one).
    static CZelStyleTable* Current();
    static void SetCurrent(CZelStyleTable* table);

    // Makes the fonts and the 122 default colours.
    void LoadDefaults();
    // The id's value; an id without one gets the value 0, which is returned.
    uint32_t GetStyle(uint32_t id);
    size_t GetStyleCount() const { return m_styles.size(); }
    void Release();

    const ZFontSpec& GetNormalFont() const { return m_normal; }
    const ZFontSpec& GetBoldFont() const { return m_bold; }
    const ZFontSpec& GetBoldUnderlinedFont() const { return m_boldUnderlined; }
    const ZFontSpec& GetLargeFont() const { return m_large; }
    const ZFontSpec& GetLargeBoldFont() const { return m_largeBold; }
    const ZFontSpec& GetEnlargedFont() const { return m_enlarged; }
    const ZFontSpec& GetEnlargedBoldFont() const { return m_enlargedBold; }
    const ZFontSpec& GetHeadingFont() const { return m_heading; }
    COLORREF GetListBoxBorderColor() const { return kListBoxBorder; }

    // The console is always drawn themed.
    static bool IsClassicTheme() { return false; }
    static bool IsThemedXP() { return true; }

    // Fills the rectangle with a gradient from the start to the end colour, in two-pixel strips
    // that overlap by one, down (vertical) or to the right.
    static void DrawGradientRect(ZDC& dc, int left, int top, int right, int bottom, COLORREF start,
                                 COLORREF end, bool vertical);
    // Gives a picture button the console's standard look.
    static void StyleButton(CZelButton& button, int normalPicture, int hotPicture);
    static void StyleButtonEx(CZelButton& button, const std::string& tooltip, int normalPicture,
                              int hotPicture);

private:
    ZFontSpec m_normal;
    ZFontSpec m_bold;
    ZFontSpec m_boldUnderlined;
    ZFontSpec m_large;
    ZFontSpec m_largeBold;
    ZFontSpec m_enlarged;
    ZFontSpec m_enlargedBold;
    ZFontSpec m_heading;
    std::map<uint32_t, uint32_t> m_styles;
};
