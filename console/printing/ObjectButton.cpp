/*
 * Builds a small tool button whose clicks go straight to the drawing object that owns it. The
 * object is held by plain pointer, so it must outlive the button.
 */
#include "console/printing/ObjectButton.h"

#include "console/printing/DrawObject.h"
#include "platform/ui/ZResourcePixmap.h"

#include <QIcon>

CObjectButton::CObjectButton(QWidget* parent, CDrawObject* object, int id, int bitmapUp,
                             int bitmapDown, const std::string& hint)
    : QToolButton(parent),
      m_object(object),
      m_id(id),
      m_bitmapUp(bitmapUp),
      m_bitmapDown(bitmapDown) {
    setObjectName(QString("ctl_%1").arg(id));
    setToolTip(QString::fromStdString(hint));
    setAutoRaise(true);
    setIconSize(QSize(CDrawObject::kControlSize, CDrawObject::kControlSize));
    resize(CDrawObject::kControlSize, CDrawObject::kControlSize);
    ShowPictures();
    connect(this, &QToolButton::clicked, this, [this] { m_object->OnButton(m_id); });
}

void CObjectButton::Toggle() {
    m_toggled = !m_toggled;
    ShowPictures();
}

// Rebuilds the icon from scratch, because the toggle state decides which bitmap is the resting
// picture and which the pressed one. Toggle must therefore change m_toggled before calling this.
void CObjectButton::ShowPictures() {
    QPixmap normal;
    QPixmap pressed;
    LoadResourcePixmap(m_toggled ? m_bitmapDown : m_bitmapUp, normal);
    LoadResourcePixmap(m_toggled ? m_bitmapUp : m_bitmapDown, pressed);
    QIcon icon(normal);
    icon.addPixmap(pressed, QIcon::Active, QIcon::On);
    icon.addPixmap(pressed, QIcon::Selected);
    setIcon(icon);
}
