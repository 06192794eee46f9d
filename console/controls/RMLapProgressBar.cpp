/*
 * Paints a lap picture with a round marker that carries a text and moves along with the progress.
 * The setters store a value and ask for a repaint; paintEvent then draws the changed area through
 * a memory DC.
 */
#include "console/controls/RMLapProgressBar.h"

#include "console/ui/ZelMemoryDC.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZQtDC.h"

#include <QPaintEvent>

#include <algorithm>

CRMLapProgressBar::CRMLapProgressBar(QWidget* parent) : QWidget(parent), ZWnd(this) {
    setObjectName("LapProgressBar");
    // Qt does not clear the background for this widget, so Draw has to cover the whole area, which
    // its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CRMLapProgressBar::SetBitmap(int bitmapId) {
    CZelPng picture;
    // A failed load leaves the current picture in place.
    if (!picture.LoadResource(bitmapId)) {
        return false;
    }
    SetPicture(picture);
    return true;
}

void CRMLapProgressBar::SetPicture(const CZelPng& picture) {
    m_picture = picture;
    update();
}

void CRMLapProgressBar::SetProgress(double percent) {
    m_progress = percent;
    update();
}

void CRMLapProgressBar::SetText(const std::string& text) {
    m_text = text;
    update();
}

// Expects 0 to 100 percent: 0 puts the marker at the left edge, 100 puts its right edge at the end
// of the visible width.
int CRMLapProgressBar::GetMarkerRight() const {
    const int w = std::min(m_picture.GetWidth(), width());
    return kMarkerWidth + static_cast<int>((w - kMarkerWidth) * m_progress / 100);
}

void CRMLapProgressBar::Draw(ZDC& dc) const {
    dc.FillSolidRect(dc.GetClipBox(), RGB(0, 0, 0));
    if (m_picture.IsEmpty()) {
        return;
    }
    // A picture wider than the window shows its right end.
    const int x = width() - m_picture.GetWidth() <= 0 ? width() - m_picture.GetWidth() : 0;
    m_picture.Draw(dc, x, 0);
    // An empty text hides the marker and its line, leaving the bare picture.
    if (m_text.empty()) {
        return;
    }
    const int height = m_picture.GetHeight();
    const int right = GetMarkerRight();
    dc.FillSolidRect({right, 0, right + 2, height}, RGB(255, 255, 255));
    dc.SetBkColor(kMarkerColor);
    const ZBrush brush = dc.SelectBrush({kMarkerColor, false});
    dc.Ellipse({right - kMarkerWidth, 0, right, height});
    dc.SelectBrush(brush);
    dc.SetBkMode(TRANSPARENT);
    if (CZelStyleTable* table = CZelStyleTable::Current()) {
        dc.SelectFont(table->GetBoldFont());
    }
    ZRect textRect{right - kMarkerWidth, 0, right, height};
    dc.DrawText(m_text, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CRMLapProgressBar::paintEvent(QPaintEvent* event) {
    ZQtDC target(this);
    const QRect dirty = event->rect();
    // QRect::right() is the last pixel inside, while the rectangle here ends one past it: left 10
    // and width 5 give right() 14, so 15 is passed.
    CZelMemoryDC memory(target, {dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1});
    Draw(memory.DC());
}
