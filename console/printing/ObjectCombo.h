#pragma once

#include "platform/ui/ZFontSpec.h"
#include "platform/ui/ZTypes.h"

#include <QComboBox>

#include <string>

class CDrawObject;

// A drop-down list a selected drawing object shows on the designer's page, collapsed to a
// 16-pixel button at its anchor until opened (Qt's own drop-down arrow is its picture). Opening is
// the object's OnComboDropDown, a choice its OnComboSelect with the entry's index, a mouse press
// repaints the object. A child of the designer's widget.
class CObjectCombo : public QComboBox {
public:
    CObjectCombo(QWidget* parent, CDrawObject* object, int id, const std::string& hint);

    int GetId() const { return m_id; }
    bool IsDropped() const { return m_dropped; }
    // The rectangle in page units to open over, and the point of the collapsed button.
    void SetPageRect(const ZRect& rect);
    const ZRect& GetPageRect() const { return m_rect; }
    ZPoint GetAnchor() const { return m_anchor; }
    // Equal colours show black on white.
    void SetAppearance(COLORREF background, COLORREF text, const ZFontSpec& font);
    int GetSelection() const { return m_selection; }
    void Select(int index);

    void showPopup() override;
    void hidePopup() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    CDrawObject* m_object;
    int m_id;
    int m_selection = -1;
    bool m_dropped = false;
    ZRect m_rect;
    ZPoint m_anchor;
};
