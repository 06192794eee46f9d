/*
 * Keeps a set of fonts and a map from numeric ids to colours, and gives gradients and buttons
 * their common look. LoadDefaults fills the fonts and the map from the constant tables, and
 * GetStyle then reads a colour by id. A pair's background lies under its plain id and its text
 * colour under the id plus kText; a few ids have one more colour under the id plus kThird. Callers
 * share one table through Current, which returns whatever SetCurrent was last given.
 */
#include "console/ui/ZelStyleTable.h"

#include "console/ui/ZelButton.h"
#include "platform/ui/ZDC.h"

#include <utility>

namespace {

// Null until SetCurrent is called. The pointer is stored without taking ownership, so the table
// must live as long as callers may ask for it.
CZelStyleTable* g_current = nullptr;

// Offsets added to an id. They lie far above the ids in the tables, so the colours of one id
// cannot run into another's: 0x103 has its background at 0x103 and its text at 0x10000103.
constexpr uint32_t kText = 0x10000000;
constexpr uint32_t kThird = 0x20000000;

struct Pair {
    uint32_t id;
    COLORREF background;
    COLORREF text;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGreen = RGB(0, 125, 0);
constexpr COLORREF kPurple = RGB(125, 0, 125);
constexpr COLORREF kCyan = RGB(61, 174, 197);
constexpr COLORREF kRed = RGB(175, 0, 0);
constexpr COLORREF kYellow = RGB(255, 210, 0);
constexpr COLORREF kGrey188 = RGB(188, 188, 188);
constexpr COLORREF kGrey192 = RGB(192, 192, 192);
constexpr COLORREF kAlarm = RGB(222, 50, 50);
constexpr COLORREF kDim = RGB(90, 90, 90);

// Each entry fills two places in the map. Ids must stay distinct, since a later entry with the
// same id would replace the earlier colours.
constexpr Pair kPairs[] = {
    // flags
    {0x001, RGB(175, 0, 175), kWhite},
    {0x002, RGB(0, 175, 0), kWhite},
    {0x003, RGB(250, 250, 0), kBlack},
    {0x004, RGB(200, 200, 0), kBlack},
    {0x005, RGB(200, 0, 0), kWhite},
    {0x006, kBlack, kBlack},
    {0x007, kWhite, kWhite},
    {0x008, RGB(80, 80, 80), kWhite},
    // result lists
    {0x101, kWhite, kBlack},
    {0x102, kWhite, kBlack},
    {0x103, kGreen, kWhite},
    {0x104, kPurple, kWhite},
    {0x105, kGreen, kWhite},
    {0x106, kPurple, kWhite},
    {0x107, kCyan, kWhite},
    {0x108, kWhite, kBlack},
    {0x109, kWhite, kBlack},
    {0x10A, kCyan, kWhite},
    {0x10B, kCyan, kWhite},
    {0x10C, kWhite, kBlack},
    {0x10D, kWhite, RGB(165, 165, 165)},
    {0x10E, kWhite, kBlack},
    {0x10F, RGB(216, 216, 216), kBlack},
    {0x110, kGrey192, kBlack},
    // lap view list
    {0x201, kWhite, kBlack},
    {0x202, kWhite, kDim},
    {0x203, kWhite, kDim},
    {0x204, kGrey192, kAlarm},
    {0x205, kGrey188, kBlack},
    {0x206, kGrey188, kDim},
    {0x207, RGB(191, 191, 191), kWhite},
    {0x208, kGrey192, kAlarm},
    {0x209, kGreen, kWhite},
    {0x20A, kPurple, kWhite},
    {0x20B, kCyan, kWhite},
    // competitor lists
    {0x301, kWhite, kBlack},
    {0x302, kWhite, kRed},
    {0x303, kWhite, RGB(200, 100, 0)},
    {0x304, kWhite, RGB(50, 100, 150)},
    {0x305, kRed, kWhite},
    {0x306, kRed, kBlack},
    {0x307, kYellow, kWhite},
    {0x308, kYellow, kBlack},
    {0x309, kRed, kWhite},
    {0x30A, kGrey188, kRed},
    {0x30B, kGrey188, RGB(200, 100, 0)},
    {0x30C, kGrey188, RGB(50, 100, 150)},
    {0x30D, kWhite, kAlarm},
    // competitor chart
    {0x500, kWhite, kBlack},
    {0x501, kYellow, RGB(84, 177, 39)},
    {0x502, kGrey188, kAlarm},
    {0x503, kCyan, kAlarm},
    {0x504, kWhite, RGB(128, 128, 128)},
};

// Colours that stand alone, under their full key with the offset already added. They are stored
// after the pairs, so an entry here would win over a pair with the same key. The 0x400 ids get a
// text colour only.
constexpr std::pair<uint32_t, COLORREF> kSingles[] = {
    {kThird + 0x500, RGB(128, 128, 128)},
    {kThird + 0x501, kBlack},
    {kThird + 0x502, RGB(128, 128, 128)},
    // page accents
    {kText + 0x400, kBlack},
    {kText + 0x401, kBlack},
    {kText + 0x402, kBlack},
    {kText + 0x403, kBlack},
    {kText + 0x404, kBlack},
    {kText + 0x405, kBlack},
    {kText + 0x406, kBlack},
    {kText + 0x407, kBlack},
    {kText + 0x408, kBlack},
    {kText + 0x409, kBlack},
    {kText + 0x410, kBlack},
    {kText + 0x411, kBlack},
    {kText + 0x40A, RGB(212, 46, 18)},
};

// The 8-point dialog font's character height on a 96 dpi screen.
constexpr int kNormalPixels = 11;

}  // namespace

CZelStyleTable* CZelStyleTable::Current() {
    return g_current;
}

void CZelStyleTable::SetCurrent(CZelStyleTable* table) {
    g_current = table;
}

void CZelStyleTable::LoadDefaults() {
    // Set first, because the other fonts take their face, and some their weight, from it.
    m_normal = ZFontSpec::Points("MS Shell Dlg 2", 8);
    m_bold = m_normal;
    m_bold.weight = 700;
    m_boldUnderlined = m_bold;
    m_boldUnderlined.underline = true;
    m_large = ZFontSpec::Pixels(m_normal.face, 21, m_normal.weight);
    m_largeBold = ZFontSpec::Pixels(m_normal.face, 21, 700);
    // 11 * 1.1 is 12.1, cut to 12 pixels.
    const int enlarged = static_cast<int>(kNormalPixels * 1.1);
    m_enlarged = ZFontSpec::Pixels(m_normal.face, enlarged, 400);
    m_enlargedBold = ZFontSpec::Pixels(m_normal.face, enlarged, 700);
    m_heading = ZFontSpec::Pixels(m_normal.face, 16, 700);

    // Drops colours from an earlier load and the zero entries GetStyle has added, so a reload
    // starts from the tables alone.
    m_styles.clear();
    for (const Pair& pair : kPairs) {
        m_styles[pair.id] = pair.background;
        m_styles[kText + pair.id] = pair.text;
    }
    for (const auto& [id, color] : kSingles) {
        m_styles[id] = color;
    }
}

// An unknown id is added with the value 0 and returns 0, which is why the method is not const.
// Black is 0 as well, so the result does not tell the two apart.
uint32_t CZelStyleTable::GetStyle(uint32_t id) {
    return m_styles.try_emplace(id, 0).first->second;
}

// Replaces the whole object with a newly constructed one, so fonts and colours both need
// LoadDefaults again before further use.
void CZelStyleTable::Release() {
    *this = CZelStyleTable();
}

// Fills the area with strips two pixels thick, one pixel apart, each covering the second half of
// the one before. From top 0 to bottom 5 there are 4 steps, with strips at 0-2, 1-3, 2-4 and 3-5.
// A channel going from 0 to 100 takes 0, 25, 50 and 75; the end colour itself is approached but
// not painted.
void CZelStyleTable::DrawGradientRect(ZDC& dc, int left, int top, int right, int bottom,
                                      COLORREF start, COLORREF end, bool vertical) {
    const int steps = (vertical ? bottom - top : right - left) - 1;
    // An extent of one pixel or less draws nothing, which also keeps the divisions below from
    // dividing by zero.
    if (steps <= 0) {
        return;
    }
    // Held as doubles so that small steps add up: a change of 10 over 40 steps is 0.25 each, which
    // whole numbers would lose.
    double red = GetRValue(start);
    double green = GetGValue(start);
    double blue = GetBValue(start);
    const double redStep = (GetRValue(end) - red) / steps;
    const double greenStep = (GetGValue(end) - green) / steps;
    const double blueStep = (GetBValue(end) - blue) / steps;
    // Starts one before the area because the loop moves on before it draws.
    int edge = (vertical ? top : left) - 1;
    for (int i = 0; i < steps; ++i) {
        ++edge;
        const ZRect strip =
            vertical ? ZRect{left, edge, right, edge + 2} : ZRect{edge, top, edge + 2, bottom};
        dc.FillSolidRect(strip, RGB(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                    static_cast<uint8_t>(blue)));
        red += redStep;
        green += greenStep;
        blue += blueStep;
    }
}

void CZelStyleTable::StyleButton(CZelButton& button, int normalPicture, int hotPicture) {
    StyleButtonEx(button, "", normalPicture, hotPicture);
}

void CZelStyleTable::StyleButtonEx(CZelButton& button, const std::string& tooltip,
                                   int normalPicture, int hotPicture) {
    button.SetColor(2, kDefaultColor, true);
    button.SetColor(0, kDefaultColor, true);
    // The hot picture shows while hovered or pressed; without one the normal picture always.
    if (hotPicture != 0) {
        // The normal picture changes places: pictures 5 and 6 are passed as 6, 5, but 5 without a
        // hot picture as 5, 0.
        button.SetPngImages(hotPicture, normalPicture);
    } else {
        button.SetPngImages(normalPicture, 0);
    }
    button.SetFlat(false);
    button.SetTooltipText(tooltip, true);
}
