#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QImage;
class QMouseEvent;
class ZDragTarget;
class ZelDragImage;

// The dragging side of the lists' and trees' drag protocol, shared by both: it moves the drag
// image with the mouse, tells the list or tree under it (found with QApplication::widgetAt)
// that the drag is over it or has left it, and on release gives it the drop. Over any other
// window nothing is dropped. User interface thread.
class ZelDragSource {
public:
    explicit ZelDragSource(QWidget& source);
    ~ZelDragSource();
    ZelDragSource(const ZelDragSource&) = delete;
    ZelDragSource& operator=(const ZelDragSource&) = delete;

    bool IsDragging() const { return m_dragging; }

    // The view's mouse events (of its viewport); each returns true when the drag took the
    // event. A press arms a drag when the view allows one from the point; a right click during
    // a drag cancels it, and the view's parent still sees the click.
    bool MousePress(QMouseEvent& event, bool canArm);
    // Once the mouse moved far enough from an armed press, `begin` decides whether the drag
    // starts and gives its picture.
    bool MouseMove(QMouseEvent& event, const std::function<bool(QImage& image)>& begin);
    bool MouseRelease(QMouseEvent& event);

    // Starts a drag at the screen point; a null image drags without a picture.
    void Begin(const QImage& image, const QPoint& global);
    void Move(const QPoint& global);
    // Ends the drag; the list or tree under the point gets OnDragEnd. It, or null.
    ZDragTarget* Drop(const QPoint& global);
    // Ends the drag without a drop (a right click).
    void Cancel();

    // The list or tree of the console under the screen point, or null; `window` gets the window
    // under the point.
    ZDragTarget* TargetAt(const QPoint& global, QWidget** window = nullptr) const;
    // The cursor of the drag under way (the targets set the no-drop or the arrow cursor).
    static void SetCursor(Qt::CursorShape shape);

private:
    void End();
    // Tells the last target the mouse left it, unless it is the window now under the mouse.
    void LeaveLastTarget(QWidget* window, const QPoint& global);

    QWidget& m_source;
    bool m_dragging = false;
    bool m_armed = false;
    QPoint m_pressPoint;
    std::unique_ptr<ZelDragImage> m_image;
    QPointer<QWidget> m_lastTarget;
};
