#pragma once

#include "platform/ui/ZTypes.h"

#include <QToolButton>

#include <string>

class CDrawObject;

// A 16 × 16 picture button a selected drawing object shows on the designer's page. A click is the
// object's OnButton; the object's ToggleButton makes the two pictures change roles (the second
// shows until it is pressed). A child of the designer's widget.
class CObjectButton : public QToolButton {
public:
    CObjectButton(QWidget* parent, CDrawObject* object, int id, int bitmapUp, int bitmapDown,
                  const std::string& hint);

    int GetId() const { return m_id; }
    void Toggle();
    bool IsToggled() const { return m_toggled; }
    // The point in page units where the object put it.
    void SetPagePosition(ZPoint position) { m_position = position; }
    ZPoint GetPagePosition() const { return m_position; }

private:
    void ShowPictures();

    CDrawObject* m_object;
    int m_id;
    int m_bitmapUp;
    int m_bitmapDown;
    bool m_toggled = false;
    ZPoint m_position;
};
