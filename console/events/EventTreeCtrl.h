#pragma once

#include "console/controls/RMTreeCtrl.h"
#include "console/events/EventTreeDrop.h"
#include "console/events/EventTreeMenu.h"
#include "core/model/CompetitorsObserver.h"

#include <cstdint>
#include <string>

class CRMListCtrl;

// The tree of one event's groups, runs and merges in the registration and result pages, with
// editing: the context menu and the Delete and Enter keys through the console's dialog helper,
// runs and merges dragged onto another group (copied or moved), and competitors dropped from the
// page's competitor list onto a run or group by the transfer rules (see EventTreeMenu and
// EventTreeDrop). User interface thread.
class CEventTreeCtrl : public CRMTreeCtrl {
public:
    explicit CEventTreeCtrl(QWidget* parent = nullptr);
    ~CEventTreeCtrl() override;

    // The comm object (not owned) whose records the tree shows and changes.
    void SetData(CRMComm* comm);
    // The list whose competitors may be dropped on the tree (not owned; may be null).
    void Init(CRMListCtrl* dropSourceList);
    // Shows the event's groups at the root, and keeps the event for the menu.
    void SetFilterEvent(uint32_t eventId);
    // A merge modified while it is live has no delete in the menu (kNone: none).
    void SetLiveMerge(uint32_t mergeId) { m_liveMerge = mergeId; }
    // Whether merges are shown (the menu then offers new merges).
    void SetShowsMerges(bool merges);

    EventTreeMenu::Selection GetMenuSelection() const;
    // The menu at the point (screen coordinates), the chosen command carried out.
    void ShowContextMenu(const QPoint& at);
    // A menu command or a key's command; false when it is not the tree's.
    bool OnCommand(uint32_t command);

    bool CanStartDrag(HTREEITEM item) override;
    bool TakesDrag(QWidget* source) const override;
    bool OnDragOver(QWidget* source, int x, int y) override;
    void OnDragEnd(QWidget* source) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Runs the drop menu at the cursor; its command, 0 for none.
    uint32_t RunDropMenu(const std::vector<EventTreeDrop::MenuItem>& items);
    void DropCompetitors(HTREEITEM target);

    CRMComm* m_comm = nullptr;
    CRMListCtrl* m_dropSource = nullptr;
    uint32_t m_filterEvent = EventTreeMenu::kNone;
    uint32_t m_liveMerge = EventTreeMenu::kNone;
    uint32_t m_dragged = EventTreeMenu::kNone;
    bool m_showsMerges = true;
    class ListKeeper : public CCompetitorsObserver {
    public:
        void Release() { DetachFromAll(); }
    };
    // Keeps a drop target's competitor list mirrored while competitors are dragged over it.
    ListKeeper m_targetList;
    uint32_t m_watchedTarget = EventTreeMenu::kNone;
};
