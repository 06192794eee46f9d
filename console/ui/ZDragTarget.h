#pragma once

class QWidget;

// A list or tree of the console that rows can be dragged onto. The source of a drag calls these
// on the window under the mouse: OnDragOver while the mouse moves over it, OnDragLeave when the
// mouse moves on to another window, OnDragEnd when the button is released over it; the target
// carries the drop out in OnDragEnd. Points are screen coordinates. User interface thread.
class ZDragTarget {
public:
    virtual ~ZDragTarget() = default;

    // True when the drop highlight moved.
    virtual bool OnDragOver(QWidget* source, int x, int y) = 0;
    virtual void OnDragLeave(QWidget* source, int x, int y) = 0;
    virtual void OnDragEnd(QWidget* source) = 0;
};
