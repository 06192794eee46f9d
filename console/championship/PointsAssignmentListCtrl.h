#pragma once

#include "console/ui/ZelListCtrl.h"

#include <functional>
#include <string>

namespace Championship {
class PointsAssignmentRows;
}

// The points wizard's list of classes and their schemes: class, scheme and the hidden class key,
// asked of the rows' rules. The row for all classes and the heading are bold, and the scheme of
// a row without one stands out in the list's blue.
class CPointsAssignmentListCtrl : public CZelListCtrl {
public:
    static constexpr COLORREF kWithoutSchemeColor = RGB(23, 145, 217);

    explicit CPointsAssignmentListCtrl(QWidget* parent = nullptr);

    // Not owned; null shows nothing. `imageOf` gives a class's picture index.
    void SetRows(const Championship::PointsAssignmentRows* rows,
                 std::function<int(const std::string& className)> imageOf);
    // Counts and draws the rows again.
    void Refresh();

    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;
    bool IsBoldRow(int row) const;

private:
    const Championship::PointsAssignmentRows* m_rows = nullptr;
    std::function<int(const std::string&)> m_imageOf;
};
