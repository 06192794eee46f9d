#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <vector>

class CBaseCompetitor;
class CRMListCtrl;
class QContextMenuEvent;

// What the run result list and the report lists do alike as widgets: their look, their
// selection as record ids and their context menu.
class ResultListSupport {
public:
    // The list's background in the style of result lists.
    static void ApplyBackground(CRMListCtrl& list);
    // The record ids of the selected rows, in list order.
    static std::vector<int32_t> SelectedIds(const CRMListCtrl& list);
    // The point of the event on the screen; a menu asked for from the keyboard opens by the
    // first selected row.
    static ZPoint MenuPoint(const CRMListCtrl& list, const QContextMenuEvent& event);
    // What a context menu of a run's list is built from: where it opens (a keyboard request by
    // the first selected row), the selected rows' record ids and the run's competitor of the
    // only selected row (null with none, several, or when the run lacks it).
    struct MenuContext {
        ZPoint point;
        std::vector<int32_t> selected;
        const CBaseCompetitor* single = nullptr;
    };
    static MenuContext PrepareMenu(const CRMListCtrl& list, uint32_t runId, ZPoint point);
    // Shows the items and returns the command chosen, 0 for none.
    static uint32_t RunMenu(CRMListCtrl& list, const std::vector<ZMenuItem>& items, ZPoint point);
};
