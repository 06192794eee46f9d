/*
 * Adapts the run schedule's model to the interface the exports read. Texts, the row count and
 * heading colours are fetched from the model on each call, while column order and widths are
 * copies kept here, which the setters may replace. Negative rows are turned away before the cast
 * to size_t would make them huge indexes.
 */
#include "console/events/RunScheduleSource.h"

#include "console/events/RunScheduleModel.h"
#include "core/foundation/Languages.h"

#include <utility>

RunScheduleSource::RunScheduleSource(const RunScheduleModel& model) : m_model(model) {
    for (int column = 0; column < RunScheduleModel::kColumnCount; ++column) {
        m_order.push_back(column);
        m_widths.push_back(RunScheduleModel::ColumnWidths()[static_cast<size_t>(column)]);
    }
}

std::string RunScheduleSource::GetHeaderText(int column) const {
    if (column < 0 || column >= RunScheduleModel::kColumnCount) {
        return {};
    }
    if (column == RunScheduleModel::kImageColumn) {
        return "#";
    }
    return CLanguages::CurrentText(RunScheduleModel::HeaderKeys()[static_cast<size_t>(column)]);
}

int RunScheduleSource::GetHeaderFormat(int column) const {
    return RunScheduleModel::IsRightAligned(column) ? kAlignRight : kAlignLeft;
}

// Checked against the widths held rather than kColumnCount, since SetColumnWidths may supply a
// shorter list; a column beyond it has width 0.
int RunScheduleSource::GetColumnWidth(int column) const {
    return column >= 0 && static_cast<size_t>(column) < m_widths.size()
               ? m_widths[static_cast<size_t>(column)]
               : 0;
}

int RunScheduleSource::GetItemCount() const {
    return static_cast<int>(m_model.GetLineCount());
}

std::string RunScheduleSource::GetItemText(int row, int column) const {
    return row < 0 ? std::string() : m_model.GetText(static_cast<size_t>(row), column);
}

IListSource::CellColors RunScheduleSource::GetCellColors(int row, int /*column*/) const {
    if (row >= 0 && static_cast<size_t>(row) < m_model.GetLineCount() &&
        m_model.Lines()[static_cast<size_t>(row)].heading) {
        return {kHeadingText, kHeadingBackground};
    }
    return {};
}
