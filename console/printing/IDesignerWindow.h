#pragma once

#include "platform/ui/ZTypes.h"

#include <string>

class CDrawObject;
class ITextRenderer;
class QWidget;

// What the drawing objects, the result screens and the workspace use of the template designer's
// window: the edit and modified flags, the selection, the title, the conversions from page units to
// the window's device units and to a printer's, the window's scroll position, repainting, deleting
// an object, the text renderer, and the widget on which the objects' tool controls live. User
// interface thread.
class IDesignerWindow {
public:
    virtual ~IDesignerWindow() = default;

    // True while the designer edits the template (the bands are outlined).
    virtual bool IsEditing() const = 0;
    // Whether the template changed since it was loaded or last stored.
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // No object stays selected.
    virtual void Deselect() = 0;
    // Repaints the whole window, erasing it first when asked.
    virtual void Redraw(bool erase) = 0;
    // The window's title: the template's name.
    virtual void SetTitle(const std::string& title) = 0;
    // A rectangle in page units as the printer's device context takes it.
    virtual ZRect PageToDevice(const ZRect& rect) const = 0;
    // A point or rectangle in page units as the window shows it (its zoom), before scrolling.
    virtual ZPoint LogicalToDevice(const ZPoint& point) const = 0;
    virtual ZRect LogicalToDevice(const ZRect& rect) const = 0;
    // The horizontal and vertical scroll positions, in device units.
    virtual ZPoint GetScrollPosition() const = 0;
    // Repaints an area of the window, in device units, without erasing it first.
    virtual void InvalidateRect(const ZRect& rect) = 0;
    // The rows of a view changed: the workspace keeps as many pages as its tables need.
    virtual void Repage() = 0;
    // Takes the object out of the template and destroys it.
    virtual void DeleteObject(CDrawObject* object) = 0;
    virtual ITextRenderer& GetTextRenderer() = 0;
    // The parent of the objects' tool controls; null where the window has no widget.
    virtual QWidget* GetWidget() = 0;
};
