/*
 * Keeps the look of a picture link and draws it on demand: the setters here store a value and
 * request a repaint, and paintEvent hands the whole client area to DrawLink.
 */
#include "console/ui/ZelLink.h"

#include "platform/ui/ZQtDC.h"

#include <QPainter>

CZelLink::CZelLink(QWidget* parent) : CUTF8Link(parent) {
    setCursor(Qt::PointingHandCursor);
}

void CZelLink::SetTextColor(COLORREF color) {
    m_textColor = color;
    update();
}

void CZelLink::SetBackColor(COLORREF color) {
    m_backColor = color;
    update();
}

void CZelLink::SetPngImage(int picture) {
    // Starts from an empty picture, so the previous one cannot linger if loading brings nothing.
    m_picture = CZelPng();
    m_picture.LoadResource(picture);
    update();
}

void CZelLink::SetPicture(const CZelPng& picture) {
    m_picture = picture;
    update();
}

void CZelLink::SetStretchImage(bool stretch) {
    m_stretch = stretch;
    update();
}

void CZelLink::SetFont(const ZFontSpec& font) {
    m_font = font;
    update();
}

void CZelLink::SetWindowTextUtf8(const std::string& text) {
    m_text = text;
    // Also repaints the parent beneath the link, so the old text does not stay behind the new one.
    if (parentWidget()) {
        parentWidget()->update(geometry());
    }
    update();
}

// The picture goes first so that the text lies on top; without a picture nothing is drawn, text
// included.
void CZelLink::DrawLink(ZDC& dc, const ZRect& client) {
    if (m_picture.IsEmpty()) {
        return;
    }
    if (m_stretch) {
        m_picture.Draw(dc, 0, 0, client.Width(), client.Height());
    } else {
        m_picture.Draw(dc, 0, 0);
    }
    dc.SetTextColor(m_textColor);
    dc.SetBkMode(TRANSPARENT);
    if (m_font) {
        dc.SelectFont(*m_font);
    }
    // Insets the text 11 pixels from the left and 4 from the top: a 100 x 20 client gives 11, 4,
    // 101, 21.
    ZRect text{client.left + 11, client.top + 4, client.right + 1, client.bottom + 1};
    dc.DrawText(m_text, text,
                m_singleLine ? DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER : DT_NOPREFIX | DT_VCENTER);
}

void CZelLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    DrawLink(dc, {0, 0, width(), height()});
}
