/*
 * Gives a result list its background and carries a context menu from the event to the chosen
 * command. MenuPoint turns the Qt event into a screen point, PrepareMenu adds the selection and
 * the single competitor, and RunMenu shows the items built from them. The functions are static and
 * keep no state between these steps.
 */
#include "console/controls/ResultListSupport.h"

#include "console/controls/RMListCtrl.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/RMComm.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZServices.h"

#include <QContextMenuEvent>
#include <QPalette>

namespace {

constexpr uint32_t kListBackgroundStyle = 0x101;

}  // namespace

void ResultListSupport::ApplyBackground(CRMListCtrl& list) {
    CZelStyleTable* table = CZelStyleTable::Current();
    if (table == nullptr) {
        return;
    }
    // The palette is copied, changed and set back, so its other colours stay as they were.
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, ZQtDC::ToQColor(table->GetStyle(kListBackgroundStyle)));
    list.setPalette(palette);
}

std::vector<int32_t> ResultListSupport::SelectedIds(const CRMListCtrl& list) {
    std::vector<int32_t> ids;
    for (int row : list.GetSelectedRows()) {
        ids.push_back(list.GetRowID(row));
    }
    return ids;
}

ZPoint ResultListSupport::MenuPoint(const CRMListCtrl& list, const QContextMenuEvent& event) {
    ZPoint point{event.globalPos().x(), event.globalPos().y()};
    if (event.reason() == QContextMenuEvent::Keyboard) {
        // (-1, -1) marks a keyboard request, the same mark PrepareMenu tests for, so a caller may
        // also pass that point on directly.
        point = {-1, -1};
        list.GetContextMenuPoint(point);
    }
    return point;
}

ResultListSupport::MenuContext ResultListSupport::PrepareMenu(const CRMListCtrl& list,
                                                              uint32_t runId, ZPoint point) {
    MenuContext context;
    context.point = point;
    if (point.x == -1 && point.y == -1) {
        list.GetContextMenuPoint(context.point);
    }
    context.selected = SelectedIds(list);
    // The count is tested first, since front() needs a non-empty vector.
    if (context.selected.size() == 1 && list.GetComm() != nullptr) {
        context.single =
            list.GetComm()->FindCompetitor(runId, static_cast<uint32_t>(context.selected.front()));
    }
    return context;
}

uint32_t ResultListSupport::RunMenu(CRMListCtrl& list, const std::vector<ZMenuItem>& items,
                                    ZPoint point) {
    return ZServices::MenuRunner().TrackPopupMenu(&list, items, point);
}
