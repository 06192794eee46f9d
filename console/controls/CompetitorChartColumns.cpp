/*
 * Turns five column keys of a results view into indices; the result is a snapshot, so it has to be
 * taken again when the view is replaced.
 */
#include "console/controls/CompetitorChartColumns.h"

#include "core/comm/VxView.h"

CompetitorChartColumns CompetitorChartColumns::Of(const CVxView* view) {
    CompetitorChartColumns columns;
    if (view == nullptr) {
        return columns;
    }
    columns.marker = view->FindColumnIndex("lgHeader_Marker");
    columns.position = view->FindColumnIndex("lgHeader_Pos");
    columns.timeOfDay = view->FindColumnIndex("lgHeader_TimeOfDay");
    columns.lastTime = view->FindColumnIndex("lgHeader_LastTm");
    columns.flags = view->FindColumnIndex("lgHeader_RMFlags");
    return columns;
}
