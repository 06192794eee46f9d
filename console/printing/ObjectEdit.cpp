/*
 * Shows a value in the colours and font of its drawing object and reports clicks to that object.
 * The value is kept beside the box's own text.
 */
#include "console/printing/ObjectEdit.h"

#include "console/printing/DrawObject.h"
#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZQtDC.h"

#include <QFont>
#include <QPalette>

CObjectEdit::CObjectEdit(QWidget* parent, CDrawObject* object, int id)
    : QLineEdit(parent), m_object(object), m_id(id) {
    setObjectName(QString("ctl_%1").arg(id));
    // An explicitly hidden child stays hidden when its parent is shown, until it is shown itself.
    hide();
}

void CObjectEdit::SetAppearance(COLORREF background, COLORREF text, const ZFontSpec& font,
                                const std::string& value) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ZQtDC::ToQColor(background, 1));
    colours.setColor(QPalette::Text, ZQtDC::ToQColor(text));
    setPalette(colours);
    setFont(font.ToQFont());
    m_text = value;
    setText(QString::fromStdString(value));
    update();
}

void CObjectEdit::mousePressEvent(QMouseEvent* event) {
    // This discards anything typed since the last SetAppearance, before the object hears of the
    // click.
    setText(QString::fromStdString(m_text));
    m_object->OnEditClick(m_id);
    QLineEdit::mousePressEvent(event);
}
