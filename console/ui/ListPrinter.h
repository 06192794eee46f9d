#pragma once

class CZelReport;
class IListSource;
class QWidget;
struct ZFontSpec;

// A list on paper: the shown columns in display order under a bold header row, every row or only
// the selected ones, through the report printer. User interface thread.
class ListPrinter {
public:
    // Asks for the printer (offering the selection when rows are selected) and prints; false when
    // the operator cancelled.
    static bool Print(const IListSource& list, QWidget* owner = nullptr);
    // Adds the list's table to the report. The fonts are the caller's and outlive the report.
    static void Fill(const IListSource& list, CZelReport& report, bool selectedOnly,
                     const ZFontSpec& normal, const ZFontSpec& bold);
};
