/*
 * Supplies the lap chart's fonts, pictures and tile sprites: the constructor fixes the fonts, the
 * two load calls fill the images from bitmap resources, and SpriteFor turns a fill colour into a
 * sprite number.
 */
#include "console/controls/RMLapchartStyle.h"

#include "console/controls/ChartResources.h"
#include "console/ui/ZelPng.h"
#include "console/ui/ZelStyleTable.h"

#include <string>

namespace {

std::string DialogFace() {
    const CZelStyleTable* table = CZelStyleTable::Current();
    return table != nullptr ? table->GetNormalFont().face : std::string("MS Shell Dlg 2");
}

}  // namespace

// The face is read once here, so a style table that becomes current later does not change the
// fonts of an existing object.
CRMLapchartStyle::CRMLapchartStyle()
    : m_headerFont(ZFontSpec::Points(DialogFace(), 18)),
      m_singleCarHeaderFont(ZFontSpec::Points(DialogFace(), 12)),
      m_countFont(ZFontSpec::Points(DialogFace(), 10)),
      m_tileFont(ZFontSpec::Pixels(DialogFace(), 16)) {}

bool CRMLapchartStyle::Load(int imageBitmapId) {
    m_images = LoadChartImages(imageBitmapId);
    return m_images.GetImageCount() > 0;
}

bool CRMLapchartStyle::LoadSprites(int spriteBitmapId) {
    CZelPng png;
    if (!png.LoadResource(spriteBitmapId)) {
        return false;
    }
    m_sprites = png.Render(png.GetWidth(), png.GetHeight());
    return !m_sprites.IsEmpty();
}

// Matches must be exact: RGB(255, 230, 15) gives 2 while RGB(255, 231, 15) gives 4, so a colour
// must arrive unrounded. An unlisted colour, such as kTileFill, shares sprite 0 with the light
// grey.
int CRMLapchartStyle::SpriteFor(COLORREF fill) {
    switch (fill) {
        case RGB(192, 192, 192):
            return 0;
        case RGB(23, 145, 217):
            return 1;
        case RGB(255, 230, 15):
            return 2;
        case RGB(222, 60, 60):
            return 3;
        case RGB(255, 231, 15):
            return 4;
        case RGB(128, 39, 197):
            return 5;
        case RGB(224, 166, 31):
            return 6;
        case RGB(222, 50, 50):
            return 7;
        case RGB(84, 177, 39):
            return 8;
        case RGB(226, 199, 0):
            return 9;
        case RGB(0, 0, 0):
            return 10;
        case RGB(128, 128, 128):
            return 11;
        default:
            return 0;
    }
}
