#pragma once

#include <cstdint>

class CVxView;

// The indices of the results view's columns that competitor tiles read; -1 for a column the view
// lacks.
struct CompetitorChartColumns {
    int32_t marker = -1;
    int32_t position = -1;
    int32_t timeOfDay = -1;
    int32_t lastTime = -1;
    int32_t flags = -1;

    // Looks the columns up by their keys; all -1 without a view.
    static CompetitorChartColumns Of(const CVxView* view);
};
