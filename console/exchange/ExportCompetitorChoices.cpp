/*
 * Derives the export's file name and the option page's state from plain values, using the same
 * extension test that later picks the separator.
 */
#include "console/exchange/ExportCompetitorChoices.h"

#include "console/exchange/ExportCompetitorData.h"
#include "console/exchange/ImportCompetitor.h"
#include "core/foundation/Languages.h"

std::string ExportCompetitorChoices::FileFilter() {
    return CLanguages::CurrentText("lgLabel_TXT_Files") + " (*.txt);;" +
           CLanguages::CurrentText("lgLabel_CSV_Files") + " (*.csv)";
}

std::string ExportCompetitorChoices::FileName(const std::string& path, int filter) {
    const std::string wanted = filter == kCsvFilter ? ".csv" : ".txt";
    // The extension is appended, not replaced: with the CSV filter "a.CSV" stays as it is and
    // "a.txt" becomes "a.txt.csv".
    return CExportCompetitorData::LastExtension(path) == wanted ? path : path + wanted;
}

ExportCompetitorChoices::Options ExportCompetitorChoices::For(size_t highlighted, uint32_t groupId,
                                                              bool hasList) {
    const bool database = groupId == CImportCompetitor::kDatabaseId;
    const size_t shown = hasList ? highlighted : 0;
    // One highlighted row enables "selected" but leaves "all" checked; a second one moves the
    // check.
    return {shown >= 2 ? kSelected : kAll, shown > 0, database, database};
}
