#pragma once

#include "platform/ui/ZBitmap.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <vector>

// The noise graph of a decoder line as a picture: a grey field with two white guide bands and
// one bar per status entry, newest at the right, in a black frame. The picture is kept and made
// again only when the levels or the size change, so that the list's repaint every second only
// copies it. User interface thread.
class NoiseGraph {
public:
    static constexpr COLORREF kBackground = RGB(192, 192, 192);
    static constexpr COLORREF kGuide = RGB(255, 255, 255);
    static constexpr COLORREF kBar = RGB(29, 79, 116);
    static constexpr COLORREF kFrame = RGB(0, 0, 0);

    // The graph of the levels (0 to 100, oldest first) at the size; empty for an empty size.
    static ZBitmap Render(const std::vector<uint8_t>& levels, int width, int height);

    // The picture for the levels and size, made again only when one of them changed.
    const ZBitmap& Get(const std::vector<uint8_t>& levels, int width, int height);
    // How often the picture was made.
    int GetRenderCount() const { return m_renders; }

private:
    std::vector<uint8_t> m_levels;
    ZBitmap m_picture;
    bool m_made = false;
    int m_renders = 0;
};
