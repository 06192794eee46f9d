#pragma once

#include "console/setup/TimelineOrderModel.h"
#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZImageList.h"

#include <cstdint>

class CDMTimelinesDialog;

// One of the timelines panel's two lists (the track's or the pit lane's timelines) over the
// panel's TimelineOrderModel: short name with its picture, name, distance and order. A row is
// dragged to another place of the same list (the other list shows the no-drop cursor); the
// records change only when the panel applies the order. Its menu and double-click run the
// panel's commands. User interface thread.
class CTimelineListCtrl : public CZelListCtrl {
public:
    static constexpr int kImages = 13758;

    CTimelineListCtrl(CDMTimelinesDialog& panel, TimelineOrderModel::List kind,
                      QWidget* parent = nullptr);

    TimelineOrderModel::List GetKind() const { return m_kind; }
    bool HasSelection() const { return !GetSelectedRows().empty(); }
    int SelectedRow() const;
    // The model's rows anew.
    void Refresh();
    // The context menu at a point of the viewport (a row under it is selected first).
    void ShowMenu(const QPoint& at);

protected:
    bool FillItem(ZListItem& item) const override;
    bool CanStartDrag(int row) override;
    bool OnDragOver(QWidget* source, int x, int y) override;
    void OnDragEnd(QWidget* source) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CDMTimelinesDialog& m_panel;
    TimelineOrderModel::List m_kind;
    ZImageList m_images{18, 16};
    int m_dragged = -1;
};
