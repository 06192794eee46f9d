#pragma once

#include "console/ui/UTF8Link.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/ZFontSpec.h"

#include <optional>
#include <string>

class ZDC;

// A picture (natural size or stretched to the window) with a text drawn over it, under the hand
// cursor; the page header bars use it. The drawn text is its own: setting it leaves the window
// text as it was. Clicks are the parent's business.
class CZelLink : public CUTF8Link {
public:
    explicit CZelLink(QWidget* parent = nullptr);

    void SetTextColor(COLORREF color);
    void SetBackColor(COLORREF color);
    void SetPngImage(int picture);
    void SetPicture(const CZelPng& picture);
    void SetStretchImage(bool stretch);
    void SetFont(const ZFontSpec& font);
    // A single line (vertically centred) instead of wrapped text.
    void SetSingleLine(bool singleLine) { m_singleLine = singleLine; }

    // Sets the drawn text.
    void SetWindowTextUtf8(const std::string& text) override;
    const std::string& GetDrawnText() const { return m_text; }
    void DrawLink(ZDC& dc, const ZRect& client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_textColor = kDefaultColor;
    COLORREF m_backColor = kDefaultColor;
    bool m_stretch = false;
    bool m_singleLine = true;
    std::optional<ZFontSpec> m_font;
    std::string m_text;
    CZelPng m_picture;
};
