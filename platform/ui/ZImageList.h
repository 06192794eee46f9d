#pragma once

#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZTypes.h"

#include <vector>

// Pictures of one size, by index, each with its own transparency: what menus and lists draw
// their small pictures from.
class ZImageList {
public:
    ZImageList() = default;
    ZImageList(int width, int height) : m_width(width), m_height(height) {}

    // Cuts a strip of pictures side by side into pictures of the size; pixels of the mask colour
    // become transparent. A strip narrower than one picture gives an empty list.
    static ZImageList FromStrip(const ZBitmap& strip, int width, int height, COLORREF mask);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // Null when the index is outside the list.
    const ZBitmap* GetImage(int index) const;

    int Add(ZBitmap image);
    // False when the index is outside the list.
    bool Replace(int index, ZBitmap image);

private:
    int m_width = 16;
    int m_height = 16;
    std::vector<ZBitmap> m_images;
};
