#pragma once

#include "console/ui/HeaderItemEx.h"
#include "platform/ui/ZTypes.h"
#include "platform/ui/ZWnd.h"

#include <QHeaderView>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CZelHeaderDragWnd;
class CZelHeaderDropWnd;
class ZDC;

// A header for report lists with width limits and fixed-width columns per item, a remembered
// sort column, and its own column reordering: a dragged column floats under the mouse, coloured
// arrows mark where it would land, and the order is rebuilt (HeaderOrder) when it is dropped.
// User interface thread.
class CZelHeaderCtrl : public QHeaderView, public ZWnd {
public:
    // SetHeaderProperty kinds.
    enum : int {
        kSpacing = 1,
        kSortArrowSize = 2,  // width in the low 16 bits, height in the high 16 bits
        kStaticBorder = 3,
        kNoDropCursor = 4,  // a cursor shape; 0 is the no-drop cursor
        kDropTargetWindow = 5,
    };
    // What the header tells its owner about a column drag.
    enum class DragNotification { kBeginDrag, kEndDrag };
    // A non-zero answer to kBeginDrag drags without a picture and moves nothing; to kEndDrag
    // it keeps the order.
    using DragNotify = std::function<int(DragNotification notification, int item)>;

    explicit CZelHeaderCtrl(QWidget* parent = nullptr);
    ~CZelHeaderCtrl() override;

    void setModel(QAbstractItemModel* model) override;

    int GetSortColumn(bool* ascending = nullptr) const;
    void SetSortState(int column, bool ascending);
    bool GetItemEx(int item, HeaderItemEx& record) const;
    // Stores the item's limits and style and applies them to its width (auto width first).
    bool SetItemEx(int item, const HeaderItemEx& record);
    // While dragging: 1 over the drop-target window, 0 over the header, -1 elsewhere.
    int GetDropState() const { return m_dropState; }
    int GetDropPosition() const { return m_dropPosition; }
    bool IsDragging() const { return m_dragging; }
    bool SetHeaderProperty(int kind, intptr_t value);
    // Columns are reordered by dragging them (the header's drag-and-drop style).
    void SetDragDrop(bool enabled) { m_dragDrop = enabled; }
    void SetDragNotify(DragNotify notify) { m_notify = std::move(notify); }

    // The item's width to show its text (and a sort arrow when asked).
    int CalcItemWidth(int item, bool withSortArrow) const;
    // Draws one item's text and sort arrow into the rectangle (the drag picture).
    virtual void DrawHeaderItem(ZDC& dc, const ZRect& rect, int item, bool isSortColumn,
                                bool ascending) const;

    bool IsDoubleBuffered() const { return m_doubleBuffered; }
    int GetSpacing() const { return m_spacing; }
    COLORREF GetLightColor() const { return m_lightColor; }
    COLORREF GetShadowColor() const { return m_shadowColor; }
    COLORREF GetTextColor() const { return m_textColor; }

    // A header's display order: the item shown at each position, left to right.
    static std::vector<int> GetOrderArray(const QHeaderView& header);
    static void SetOrderArray(QHeaderView& header, const std::vector<int>& order);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool IsOnDivider(int x) const;
    // The drop position over the header point, or -1.
    int DropPositionAt(const QPoint& point) const;
    // Shows the arrows before the position, or hides them for -1.
    void SetHotDivider(int position);
    // Drops the column at the drop position unless the owner keeps the order.
    void EndDrag();
    void OnSectionResized(int item, int newSize);

    std::vector<HeaderItemEx> m_items;  // one per item, by item index
    bool m_doubleBuffered = true;
    int m_spacing = 6;
    int m_sortArrowWidth = 8;
    int m_sortArrowHeight = 8;
    Qt::CursorShape m_noDropCursor = Qt::ForbiddenCursor;
    QPointer<QWidget> m_dropTarget;
    QRect m_dropTargetRect;  // screen, taken when a drag starts
    int m_dropState = 0;
    int m_dropPosition = -1;
    COLORREF m_dropArrowColor = 0x0000FF;
    std::unique_ptr<CZelHeaderDropWnd> m_dropArrows;
    std::unique_ptr<CZelHeaderDragWnd> m_dragImage;
    bool m_dragDrop = false;
    bool m_armed = false;  // the button went down on an item body
    bool m_dragging = false;
    int m_pressedItem = -1;
    QPoint m_pressPoint;
    bool m_sortAscending = false;
    int m_sortColumn = -1;
    COLORREF m_lightColor = 0xF0F0F0;
    COLORREF m_shadowColor = 0x808080;
    COLORREF m_textColor = 0;
    DragNotify m_notify;
};
