#pragma once

#include "console/ui/ZelPng.h"
#include "platform/ui/ZTypes.h"

class CConsolePreset;
class ZDC;

// One tile of the launchpad: a console function's picture, name and description.
class CPresetItem {
public:
    static constexpr COLORREF kHoveredText = 0xD99117;
    static constexpr COLORREF kInactiveText = 0xC0C0C0;
    static constexpr COLORREF kDescriptionText = 0x808080;

    // Loads the preset's picture.
    explicit CPresetItem(const CConsolePreset& preset);

    const CConsolePreset& GetPreset() const { return m_preset; }
    void SetRect(const ZRect& rect) { m_rect = rect; }
    const ZRect& GetRect() const { return m_rect; }

    // Grey while the grid is not active; the hovered tile of an active grid in the hover colour.
    void Draw(ZDC& dc, bool hovered, bool active) const;

private:
    const CConsolePreset& m_preset;
    CZelPng m_icon;
    ZRect m_rect;
};
