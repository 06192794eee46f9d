#pragma once

#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZTypes.h"

// The lap chart's metrics, colours, fonts and pictures: how big tiles and column headers are,
// the colours of tiles by state, the fonts of headers, counts and tile numbers, the 16 x 16
// pictures of passing kinds and the strip of tile sprites (40 x 18 each), when the console has
// them. User interface thread.
class CRMLapchartStyle {
public:
    static constexpr int kHeaderLength = 35;
    static constexpr int kHeaderWidth = 120;
    static constexpr int kGap = 0;
    static constexpr int kMargin = 4;
    static constexpr int kTileWidth = 44;
    static constexpr int kTileHeight = 22;
    static constexpr int kBorderWidth = 2;
    static constexpr int kSpriteWidth = 40;
    static constexpr int kSpriteHeight = 18;

    static constexpr COLORREF kTileFill = RGB(230, 230, 230);
    static constexpr COLORREF kHoverBorder = RGB(51, 153, 255);
    static constexpr COLORREF kDropMark = RGB(255, 64, 64);
    static constexpr COLORREF kColumnBackground = RGB(255, 255, 255);
    static constexpr COLORREF kHeaderText = RGB(255, 255, 255);
    static constexpr COLORREF kSingleCarHeaderText = RGB(128, 128, 128);
    static constexpr COLORREF kCountText = RGB(180, 180, 180);
    static constexpr COLORREF kHeaderStart = RGB(0, 0, 0);
    static constexpr COLORREF kHeaderEnd = RGB(0, 0, 0);
    static constexpr COLORREF kCross = RGB(222, 50, 50);

    CRMLapchartStyle();

    // The pictures of the bitmap resource; false (no pictures) when the console lacks it.
    bool Load(int imageBitmapId);
    // The sprite strip of the bitmap resource; false (tiles are filled instead) when missing.
    bool LoadSprites(int spriteBitmapId);
    void SetImages(ZImageList images) { m_images = std::move(images); }
    void SetSprites(ZBitmap sprites) { m_sprites = std::move(sprites); }

    const ZImageList& GetImages() const { return m_images; }
    const ZBitmap& GetSprites() const { return m_sprites; }
    bool HasSprites() const { return !m_sprites.IsEmpty(); }
    // The sprite that stands for a fill colour.
    static int SpriteFor(COLORREF fill);

    const ZFontSpec& GetHeaderFont() const { return m_headerFont; }
    const ZFontSpec& GetSingleCarHeaderFont() const { return m_singleCarHeaderFont; }
    const ZFontSpec& GetCountFont() const { return m_countFont; }
    const ZFontSpec& GetTileFont() const { return m_tileFont; }

private:
    ZImageList m_images{16, 16};
    ZBitmap m_sprites;
    ZFontSpec m_headerFont;
    ZFontSpec m_singleCarHeaderFont;
    ZFontSpec m_countFont;
    ZFontSpec m_tileFont;
};
