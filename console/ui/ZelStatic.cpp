/*
 * Shows a picture, a plain colour, or a picture with text over it, and leaves the painting to the
 * base class when neither a picture nor a background is set. The setters store what to show and
 * ask for a repaint; DrawStatic then picks the case.
 */
#include "console/ui/ZelStatic.h"

#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZText.h"

#include <QPainter>
#include <QPalette>

CZelStatic::CZelStatic(QWidget* parent) : CUTF8Static(parent) {}

void CZelStatic::SetTextColor(COLORREF color) {
    m_textColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ZQtDC::ToQColor(color, 0));
    setPalette(palette);
    update();
}

void CZelStatic::SetBackColor(COLORREF color) {
    m_backColor = color;
    // Kept apart from the colour because kDefaultColor is itself a background that can be set,
    // painted as grey 240.
    m_backgroundSet = true;
    update();
}

void CZelStatic::SetPngImage(int picture) {
    m_picture = CZelPng();
    m_picture.LoadResource(picture);
    update();
}

void CZelStatic::SetPicture(const CZelPng& picture) {
    m_picture = picture;
    update();
}

void CZelStatic::SetWindowTextUtf8(const std::string& text) {
    CUTF8Static::SetWindowTextUtf8(text);
    // The parent repaints behind the text, so a shorter text leaves nothing of the longer one.
    if (parentWidget()) {
        parentWidget()->update(geometry());
    }
}

bool CZelStatic::DrawStatic(ZDC& dc, const ZRect& client) {
    if (m_picture.IsEmpty() && !m_backgroundSet) {
        return false;
    }
    if (m_backgroundSet && m_picture.IsEmpty()) {
        dc.FillSolidRect(client, m_backColor == kDefaultColor ? RGB(240, 240, 240) : m_backColor);
        return true;
    }
    m_picture.Draw(dc, 0, 0);
    if (m_backgroundSet) {
        dc.SetTextColor(m_textColor);
        dc.SetBkMode(TRANSPARENT);
        // A client of 0, 0, 100, 20 gives the text 11, 4, 101, 21.
        ZRect text{client.left + 11, client.top + 4, client.right + 1, client.bottom + 1};
        dc.DrawText(GetWindowTextUtf8(), text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    return true;
}

void CZelStatic::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    ZQtDC dc(&painter);
    if (!DrawStatic(dc, {0, 0, width(), height()})) {
        // Qt allows one active painter on a widget, so this one ends before the base class paints.
        painter.end();
        CUTF8Static::paintEvent(event);
    }
}
