/*
 * Holds the data of one server and paints it as a list line. The background goes down first, then
 * the picture, the texts to its right, and a separator along the bottom edge of every line but the
 * last.
 */
#include "console/ui/ZelConnectionListItem.h"

#include "console/ui/ZelStyleTable.h"
#include "core/foundation/TextFunctions.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZSysColors.h"

CZelConnectionListItem::CZelConnectionListItem(int picture, std::string name,
                                               std::string description, uint32_t address,
                                               uint16_t port, uint32_t extra)
    : m_name(std::move(name)),
      m_description(std::move(description)),
      m_address(address),
      m_port(port),
      m_extra(extra) {
    m_picture.LoadResource(picture);
}

void CZelConnectionListItem::Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected,
                                  int, bool isLast) {
    dc.FillSolidRect({left, top, right, bottom},
                     GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc.SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    m_picture.Draw(dc, left + 10, top + 5);
    DrawText(dc, left + 70, top + 5, m_name);
    dc.TextOut(left + 70, top + 20, m_description);
    // The name and description are already drawn, so the grey affects the address alone; a
    // selected line keeps the highlight text colour to stay readable.
    if (!selected)
        dc.SetTextColor(0x808080);
    if (m_address != 0)
        dc.TextOut(left + 250, top + 5, FormatIpAddress(m_address));
    if (!isLast)
        dc.FillSolidRect({left, bottom - 1, right, bottom}, 0xC0C0C0);
}
