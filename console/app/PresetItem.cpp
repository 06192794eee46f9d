/*
 * Draws one tile: background, name, picture, then the description. The colours follow from the
 * active and hovered flags, which the caller passes in. The tile's rectangle must be set before
 * drawing, as all positions are offsets from it.
 */
#include "console/app/PresetItem.h"

#include "console/app/ConsolePreset.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

namespace {

constexpr int kTextLeft = 60;
constexpr int kInset = 5;
constexpr int kTextBelow = 10;
constexpr int kDescriptionTop = 18;

}  // namespace

CPresetItem::CPresetItem(const CConsolePreset& preset) : m_preset(preset) {
    m_icon.LoadResource(preset.picture);
}

void CPresetItem::Draw(ZDC& dc, bool hovered, bool active) const {
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    COLORREF text = kInactiveText;
    if (active) {
        text = hovered ? kHoveredText : GetSysColor(COLOR_WINDOWTEXT);
    }
    dc.FillSolidRect(m_rect, background);
    dc.SetBkColor(background);
    dc.SetTextColor(text);
    // The text may run 10 below the tile: one from 10 to 90 has text from 15 to 100, where the
    // next row begins.
    ZRect textRect{m_rect.left + kTextLeft, m_rect.top + kInset, m_rect.right,
                   m_rect.bottom + kTextBelow};
    const CZelStyleTable* styles = CZelStyleTable::Current();
    if (styles != nullptr) {
        dc.SelectFont(styles->GetHeadingFont());
    }
    dc.DrawText(m_preset.GetName(), textRect, DT_SINGLELINE);
    m_icon.Draw(dc, m_rect.left + kInset, m_rect.top + kInset);
    textRect.top += kDescriptionTop;
    if (styles != nullptr) {
        dc.SelectFont(styles->GetNormalFont());
    }
    // On the hovered tile of an active grid the description keeps the name's colour set above.
    if (!(active && hovered)) {
        dc.SetTextColor(kDescriptionText);
    }
    dc.DrawText(m_preset.description, textRect, DT_WORDBREAK);
}
