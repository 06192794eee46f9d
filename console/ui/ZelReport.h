#pragma once

#include "console/ui/ReportPaginator.h"
#include "console/ui/ZelReportTable.h"

#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QWidget;
class ZDC;
struct ZFontSpec;

// Prints simple tabular reports: a column of tables, one below the other, cut into pages with a
// page number footer ("Page n/m") at the bottom right of each, on the printer the operator chose
// or into a PDF file on the same paper. All lengths are report units of 1/83 inch. A report
// lives for one print or export. User interface thread.
class CZelReport {
public:
    // The default font is the caller's and outlives the report.
    explicit CZelReport(const ZFontSpec* defaultFont);
    ~CZelReport();
    CZelReport(const CZelReport&) = delete;
    CZelReport& operator=(const CZelReport&) = delete;

    CZelReportTable* AddTable();

    // The printer dialog, with "selection" offered and preselected when there is one. On OK
    // keeps landscape (the argument) and whether the operator chose the selection.
    bool ShowPrintDialog(bool selectionAvailable, bool landscape, QWidget* owner = nullptr);
    void Print();
    // Asks for a PDF file and writes the pages into it; tells the operator when it could not be
    // written. False when cancelled or not written.
    bool ExportPdf(QWidget* owner = nullptr);
    // The pages into the PDF file, written whole; false when it could not be written.
    bool WritePdf(const std::string& path);

    // Cuts the tables into pages of the chosen paper and counts them.
    ReportPaginator::Grid Layout();
    // Draws page (i, j): the cells that meet its area and the footer below it, in report units
    // of the whole report (the device's window is moved onto the page).
    void DrawPage(int i, int j, int number, int total, ZDC& dc) const;

    bool IsSelectionChosen() const { return m_selectionChosen; }
    bool IsLandscape() const { return m_landscape; }
    ZSize GetPageSize() const { return m_pageSize; }
    // The paper of the chosen printer as ReportPaginator numbers papers.
    int GetPaperSize() const;
    // The printer and its paper, as chosen.
    QPrinter& Printer() { return *m_printer; }
    const std::vector<std::unique_ptr<CZelReportTable>>& Tables() const { return m_tables; }

private:
    void PaintPages(QPagedPaintDevice& device);
    void DrawCell(const ZRect& rect, const CZelReportColumn& column, const CZelReportRow& row,
                  const CZelReportCell& cell, ZDC& dc) const;

    std::vector<std::unique_ptr<CZelReportTable>> m_tables;
    std::unique_ptr<QPrinter> m_printer;
    const ZFontSpec* m_defaultFont;
    bool m_landscape = false;
    bool m_selectionChosen = false;
    ZSize m_pageSize;
};
