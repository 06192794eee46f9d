#pragma once

#include "console/ui/ZelListCtrl.h"

#include <vector>

// A report list of texts set cell by cell whose first column ("#") shows a picture per row
// instead, from the list's image list: the track wizard's summary of the timelines it applies.
class CTimelineSummaryList : public CZelListCtrl {
public:
    explicit CTimelineSummaryList(QWidget* parent = nullptr) : CZelListCtrl(parent) {}

    // One picture index per row, -1 for none.
    void SetRowImages(std::vector<int> images) { m_images = std::move(images); }

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;

private:
    std::vector<int> m_images;
};
