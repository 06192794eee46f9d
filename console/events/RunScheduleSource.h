#pragma once

#include "console/ui/IListSource.h"

#include <string>
#include <vector>

class RunScheduleModel;

// The schedule as its list shows it, for the exports: the four columns with their captions, in
// the order and at the widths the list has them, and every line, headings included, with the
// headings' white text on grey. The image column gives an empty text. User interface thread;
// the model must not change while a writer reads it.
class RunScheduleSource : public IListSource {
public:
    static constexpr COLORREF kHeadingText = RGB(255, 255, 255);
    static constexpr COLORREF kHeadingBackground = RGB(154, 156, 166);

    explicit RunScheduleSource(const RunScheduleModel& model);

    // The list's display order of the columns and their widths; the defaults are the columns
    // in their own order at their first widths.
    void SetColumnOrder(std::vector<int> order) { m_order = std::move(order); }
    void SetColumnWidths(std::vector<int> widths) { m_widths = std::move(widths); }

    std::vector<int> GetColumnOrderArray() const override { return m_order; }
    std::string GetHeaderText(int column) const override;
    int GetHeaderFormat(int column) const override;
    int GetColumnWidth(int column) const override;
    int GetItemCount() const override;
    std::string GetItemText(int row, int column) const override;
    std::string GetRowCaption(int) const override { return {}; }
    CellColors GetCellColors(int row, int column) const override;
    bool IsRowSelected(int) const override { return false; }

private:
    const RunScheduleModel& m_model;
    std::vector<int> m_order;
    std::vector<int> m_widths;
};
