#pragma once

#include "console/controls/RMListCtrl.h"

#include <cstdint>
#include <vector>

class CopyCompetitorsModel;

// The source's result rows of the copy competitors window, each with its check mark in the first
// column: qualified competitors in black, the others in grey.
class CCopyCompetitorList : public CRMListCtrl {
public:
    static constexpr int kUnmarkedImage = 0;
    static constexpr int kMarkedImage = 1;
    static constexpr COLORREF kOtherText = 0x808080;

    explicit CCopyCompetitorList(QWidget* parent = nullptr);

    // The marks come from the model; not owned.
    void SetModel(const CopyCompetitorsModel* model) { m_model = model; }

    // The view row's flag word of the list row, 0 without such a row.
    uint32_t GetRowFlags(int row) const;
    // The record ids of the selected rows, in list order.
    std::vector<uint32_t> GetSelectedIds() const;

    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    const CopyCompetitorsModel* m_model = nullptr;
};
