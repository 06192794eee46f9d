#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The rules of the competitor export wizard's pages that need no window: the name the chosen
// file gets, and which of the three choices (the highlighted rows, all rows, the whole database)
// the option page offers and preselects. User interface thread.
class ExportCompetitorChoices {
public:
    enum Choice : int { kSelected, kAll, kDatabase };
    // The file chooser's filters, in order.
    enum Filter : int { kTextFilter, kCsvFilter };

    struct Options {
        Choice checked;
        bool selectedEnabled;
        bool databaseShown;
        // "all" reads "visible": the database window lists only what it shows.
        bool allReadsVisible;
    };

    // The chooser's filter, "Text file (*.txt);;CSV files (*.csv)" in the current language.
    static std::string FileFilter();
    // The path with the filter's extension appended unless its last extension is that one in any
    // letter case; the path keeps its own case.
    static std::string FileName(const std::string& path, int filter);
    // Two or more highlighted rows preselect "selected"; otherwise "all", and "selected" is
    // disabled with none highlighted. Without a list there is nothing to highlight.
    static Options For(size_t highlighted, uint32_t groupId, bool hasList);
};
