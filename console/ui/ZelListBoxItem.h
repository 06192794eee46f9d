#pragma once

#include <cstdint>
#include <string>

class ZDC;

// One line of an item list box: it knows its key, its sort key, its height and how to draw
// itself. The box owns its items.
class CZelListBoxItem {
public:
    virtual ~CZelListBoxItem() = default;

    // Draws the line into the rectangle; selected as the box shows it, isLast for its last line.
    virtual void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected,
                      int reserved, bool isLast) = 0;
    virtual int GetKey() = 0;
    virtual int64_t GetSortKey() = 0;
    virtual int GetHeight() = 0;

    // Set before each drawing.
    bool m_selected = false;

protected:
    // The text at the point in the style table's bold font, in the selected or the normal text
    // colour; the DC's text colour is restored and the normal font selected afterwards.
    void DrawText(ZDC& dc, int x, int y, const std::string& text);
};
