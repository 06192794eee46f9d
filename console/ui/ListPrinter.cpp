/*
 * Turns a list into one report table and sends it to the printer. The print dialog comes first,
 * because its answer decides whether the table takes every row or just the selected ones; then the
 * table is filled and printed. The report works with pointers to fonts and borders, so the fonts
 * are locals that outlive it and the borders are constants of this namespace.
 */
#include "console/ui/ListPrinter.h"

#include "console/ui/IListSource.h"
#include "console/ui/ZelReport.h"
#include "console/ui/ZelReportBorder.h"
#include "platform/ui/ZFontSpec.h"

#include <string>
#include <vector>

namespace {

// Shared by the header row and the data rows, so the printed lines are evenly spaced.
constexpr int kRowHeight = 18;
constexpr int kFontHeight = 12;

CZelReportBorder HeaderBorder() {
    CZelReportBorder border;
    border.Set(0, 0, 2, RGB(0, 0, 0), 0, 0, 2, RGB(0, 0, 0));
    return border;
}

CZelReportBorder CellBorder() {
    CZelReportBorder border;
    border.Set(0, 0, 0, 0, 0, 0, 1, RGB(0xC0, 0xC0, 0xC0));
    return border;
}

// The report keeps pointers to its borders; these live as long as the program.
const CZelReportBorder kHeaderBorder = HeaderBorder();
const CZelReportBorder kCellBorder = CellBorder();

// Every text but the last gets a blank after it, which keeps neighbouring texts apart.
std::string Spaced(std::string text, size_t index, size_t count) {
    // With three texts, those at index 0 and 1 get the blank and the one at 2 does not; a single
    // text stays as it is.
    if (index + 1 < count) {
        text += ' ';
    }
    return text;
}

}  // namespace

// Takes the columns in display order: `i` is the place on paper, `columns[i]` the list's own
// column number, and the header and cell loops must use the same pairing or texts land under the
// wrong heading.
void ListPrinter::Fill(const IListSource& list, CZelReport& report, bool selectedOnly,
                       const ZFontSpec& normal, const ZFontSpec& bold) {
    const std::vector<int> columns = list.GetColumnOrderArray();
    CZelReportTable* table = report.AddTable();
    table->AddRow(kRowHeight, nullptr);
    for (size_t i = 0; i < columns.size(); ++i) {
        // Two alignments exist on paper: exactly kAlignLeft prints left, any other format prints
        // right.
        const int format = list.GetHeaderFormat(columns[i]);
        table->AddHeaderColumn(Spaced(list.GetHeaderText(columns[i]), i, columns.size()),
                               list.GetColumnWidth(columns[i]),
                               format == IListSource::kAlignLeft ? CZelReportColumn::kLeft
                                                                 : CZelReportColumn::kRight,
                               &bold, &kHeaderBorder);
    }
    const int rows = list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        // With selectedOnly and no row selected, the table keeps its header and gets no data rows.
        if (selectedOnly && !list.IsRowSelected(row)) {
            continue;
        }
        CZelReportRow* reportRow = table->AddRow(&normal);
        reportRow->SetHeight(kRowHeight);
        for (size_t i = 0; i < columns.size(); ++i) {
            reportRow->AddCell(Spaced(list.GetItemText(row, columns[i]), i, columns.size()),
                               &kCellBorder);
        }
    }
}

bool ListPrinter::Print(const IListSource& list, QWidget* owner) {
    // Declared before the report, so they are destroyed after it; moving them below it would leave
    // the report with dangling font pointers.
    const ZFontSpec normal = ZFontSpec::Pixels("", kFontHeight);
    const ZFontSpec bold = ZFontSpec::Pixels("", kFontHeight, 700);
    CZelReport report(&normal);
    bool selection = false;
    // Stops at the first selected row, since the dialog needs to know just whether there is a
    // selection.
    for (int row = 0, rows = list.GetItemCount(); row < rows && !selection; ++row) {
        selection = list.IsRowSelected(row);
    }
    if (!report.ShowPrintDialog(selection, false, owner)) {
        return false;
    }
    // The operator's choice can be read only after the dialog has closed, and a cancelled dialog
    // has returned before any table is built.
    Fill(list, report, report.IsSelectionChosen(), normal, bold);
    report.Print();
    return true;
}
