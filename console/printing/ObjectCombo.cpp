/*
 * Links a Qt combo box to its drawing object: opening, choosing and pressing are each passed on to
 * the object. The chosen index is also kept in m_selection, apart from Qt's current index, so that
 * it can be restored when the list opens.
 */
#include "console/printing/ObjectCombo.h"

#include "console/printing/DrawObject.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZQtDC.h"

#include <QAbstractItemView>
#include <QFont>
#include <QPalette>

CObjectCombo::CObjectCombo(QWidget* parent, CDrawObject* object, int id, const std::string& hint)
    : QComboBox(parent), m_object(object), m_id(id) {
    setObjectName(QString("ctl_%1").arg(id));
    setToolTip(QString::fromStdString(hint));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    view()->setMinimumWidth(CDrawObject::kComboDropWidth);
    resize(CDrawObject::kControlSize, CDrawObject::kControlSize);
    // The activated signal comes only from a choice by the user, so Select does not call back into
    // the object. The object is used again after OnComboSelect, so that handler must not destroy
    // it.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_selection = index;
        m_object->OnComboSelect(m_id, index);
        m_object->Invalidate();
    });
}

void CObjectCombo::SetPageRect(const ZRect& rect) {
    m_rect = rect;
    // The collapsed button sits at the right end of the rectangle: with right 300 and top 40 the
    // anchor is (284, 40).
    m_anchor = {rect.right - CDrawObject::kControlSize, rect.top};
}

void CObjectCombo::SetAppearance(COLORREF background, COLORREF text, const ZFontSpec& font) {
    if (background == text) {
        background = RGB(255, 255, 255);
        text = RGB(0, 0, 0);
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ZQtDC::ToQColor(background, 1));
    colours.setColor(QPalette::Button, ZQtDC::ToQColor(background, 2));
    colours.setColor(QPalette::Text, ZQtDC::ToQColor(text));
    colours.setColor(QPalette::ButtonText, ZQtDC::ToQColor(text));
    setPalette(colours);
    setFont(font.ToQFont());
}

void CObjectCombo::Select(int index) {
    m_selection = index;
    setCurrentIndex(index);
}

void CObjectCombo::showPopup() {
    // The object gets its call first, so it can still change the entries. Qt makes the first entry
    // added to an empty list current, so the stored selection is set again before the list shows.
    m_object->OnComboDropDown(m_id);
    m_dropped = true;
    setCurrentIndex(m_selection);
    QComboBox::showPopup();
}

void CObjectCombo::hidePopup() {
    QComboBox::hidePopup();
    m_dropped = false;
}

void CObjectCombo::mousePressEvent(QMouseEvent* event) {
    m_object->Invalidate();
    QComboBox::mousePressEvent(event);
}
