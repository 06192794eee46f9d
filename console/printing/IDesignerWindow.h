#pragma once

#include "platform/ui/ZTypes.h"

class CDrawObject;
class ITextRenderer;
class QWidget;

// What the drawing objects and the result screens use of the template designer's window: the
// edit flag, the conversions from page units to the window's device units and to a printer's,
// the window's scroll position, repainting, deleting an object, the text renderer, and the widget
// on which the objects' tool controls live. User interface thread.
class IDesignerWindow {
public:
    virtual ~IDesignerWindow() = default;

    // True while the designer edits the template (the bands are outlined).
    virtual bool IsEditing() const = 0;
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
