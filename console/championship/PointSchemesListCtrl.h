#pragma once

#include "console/ui/ZelListCtrl.h"

namespace Championship {
class PointSchemesModel;
}

// The rows of the points scheme list: name and the first points of each scheme, asked of the
// list's rules; the points drawn in the list's blue.
class CPointSchemesListCtrl : public CZelListCtrl {
public:
    static constexpr COLORREF kPointsColor = RGB(23, 145, 217);

    explicit CPointSchemesListCtrl(QWidget* parent = nullptr);

    // Not owned; null shows nothing.
    void SetModel(const Championship::PointSchemesModel* model) { m_model = model; }
    // Counts and draws the model's rows again.
    void Refresh();
    // The selected row, -1 for none.
    int GetSelectedRow() const;

    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    const Championship::PointSchemesModel* m_model = nullptr;
};
