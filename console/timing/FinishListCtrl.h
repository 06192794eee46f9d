#pragma once

#include "console/controls/RMListCtrl.h"
#include "platform/ui/ZImageList.h"

#include <functional>

// The finish photos' list of the run's finished competitors: position, number, name and total
// time from the run's results, the corrected finishes marked. When the first finisher arrives
// and nothing is selected, it selects that one and tells its window. User interface thread.
class CFinishListCtrl : public CRMListCtrl {
public:
    static constexpr int kCorrectedImage = 15;

    explicit CFinishListCtrl(QWidget* parent = nullptr);

    // Opens the run's results with the finished competitors only, by total time.
    void OpenRun(uint32_t runId);
    // Hears that the list selected its first finisher by itself.
    void SetSelectedListener(std::function<void()> listener) { m_selected = std::move(listener); }

    bool FillItem(ZListItem& item) const override;
    void OnViewColumnsChanged(CVxView* view) override;
    void OnViewRowsChanged(int32_t kind, CVxView* view) override;

private:
    ZImageList m_images;
    std::function<void()> m_selected;
};
