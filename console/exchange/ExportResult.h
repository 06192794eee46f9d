#pragma once

#include "console/exchange/ExportTarget.h"

#include <cstddef>
#include <string>
#include <vector>

class ExportSubject;

// The result export: the result list of a run or merge as its window shows it, written to a CSV,
// text, HTML or XML file by the list's own writers. Unless the list's current columns are asked
// for, the columns of the run's type or the merge's kind are shown for the writing, and the
// list gets its own columns, order and widths back afterwards, written or not. User interface
// thread; the list must outlive the export.
class CExportResult : public ExportTarget {
public:
    enum ColumnSet : int {
        kRaceSet,
        kQualifySet,
        kMergeBestSet,
        kMergeLapSet,
        kMergePointSet,
        kNoSet
    };
    // The column set the list's columns wait in while the export shows its own.
    static constexpr const char* kTempColumns = "TempColumns";

    void SetShowClass(bool show) { m_showClass = show; }
    void SetShowPoints(bool show) { m_showPoints = show; }

    // Writes the file of the type its name's extension says; nothing is written without a
    // list or when the run or merge is gone.
    Outcome Export();

    void ShowRaceColumns();
    void ShowQualifyColumns();
    void ShowMergeBestTimeColumns();
    void ShowMergeLapColumns();
    void ShowMergePointColumns();

    // The set for a run of its type or a merge of its kind; kNoSet for another kind.
    static ColumnSet SetFor(const ExportSubject& subject);
    // The view column keys of a set, in order; the numbered ones for runs 1 to runCount.
    static std::vector<std::string> ColumnKeys(ColumnSet set, size_t runCount, bool showClass,
                                               bool showPoints);

private:
    void ShowSet(ColumnSet set);

    bool m_showPoints = true;
    bool m_showClass = true;
};
