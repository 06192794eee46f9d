#pragma once

#include "platform/ui/ZTypes.h"

#include <QLineEdit>

#include <string>

class CDrawObject;
struct ZFontSpec;

// An edit box of a drawing object, hidden until the object places and shows it. A click puts the
// stored text into the box and is the object's OnEditClick. A child of the designer's widget.
class CObjectEdit : public QLineEdit {
public:
    CObjectEdit(QWidget* parent, CDrawObject* object, int id);

    int GetId() const { return m_id; }
    void SetAppearance(COLORREF background, COLORREF text, const ZFontSpec& font,
                       const std::string& value);
    const std::string& GetStoredText() const { return m_text; }
    void SetPageRect(const ZRect& rect) { m_rect = rect; }
    const ZRect& GetPageRect() const { return m_rect; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CDrawObject* m_object;
    int m_id;
    std::string m_text;
    ZRect m_rect;
};
