#pragma once

#include "console/ui/UTF8TreeCtrl.h"
#include "console/ui/ZDragTarget.h"
#include "console/ui/ZelDragSource.h"

#include <QImage>
#include <QPersistentModelIndex>
#include <QVariant>

#include <string>

// The console's tree: a drag source, a drop target or both, in the drag protocol it shares with
// the lists; the control that receives a drop decides what it means. Derived trees turn the
// flags on and carry drops out in OnDragEnd. User interface thread.
class CZelTreeCtrl : public CUTF8TreeCtrl, public ZDragTarget {
public:
    static constexpr int kDragImageWidth = 200;
    static constexpr int kDragImageHeight = 14;

    explicit CZelTreeCtrl(QWidget* parent = nullptr);
    ~CZelTreeCtrl() override;

    // A tree that is a drop target takes the drags TakesDrag lets through: the item under the
    // mouse is highlighted with the arrow cursor; a refused drag highlights nothing, with the
    // no-drop cursor, as the lists do (ListDropTarget).
    bool OnDragOver(QWidget* source, int x, int y) override;
    void OnDragLeave(QWidget* source, int x, int y) override;
    void OnDragEnd(QWidget* source) override;
    // Whether the tree takes a drag from the source (this tree or another window); every drag
    // unless a tree says otherwise.
    virtual bool TakesDrag(QWidget* source) const;
    // Whether the item may be dragged; derived trees set the drag text here.
    virtual bool CanStartDrag(HTREEITEM item);
    // The drag text on a dark blue band.
    virtual QImage CreateDragImage();

    void SetDragSource(bool enabled) { m_dragSourceEnabled = enabled; }
    void SetDropTarget(bool enabled) { m_dropTarget = enabled; }
    bool IsDragging() const { return m_dragSource.IsDragging(); }
    HTREEITEM GetDropHilightItem() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    std::string m_dragText;

private:
    // Shows the item (null: none) as the drop target.
    void SelectDropTarget(HTREEITEM item);

    bool m_dragSourceEnabled = false;
    bool m_dropTarget = false;
    QPersistentModelIndex m_dropItem;  // follows the item; invalid once it is deleted
    QVariant m_dropItemBackground;     // the drop item's own background, given back afterwards
    QVariant m_dropItemForeground;
    HTREEITEM m_pressedItem = nullptr;
    ZelDragSource m_dragSource;
};
