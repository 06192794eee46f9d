/*
 * Writes an existing passing list to a file, borrowing the list on screen instead of building its
 * own. For an export of all columns, Export saves the list's column set under a temporary name,
 * shows every column, writes, and loads the saved set again.
 */
#include "console/exchange/ExportPassing.h"

#include "console/exchange/ExportFileChoice.h"
#include "console/exchange/ExportResult.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/ZelHeaderColumn.h"
#include "console/ui/ZelListCtrl.h"

#include <algorithm>
#include <vector>

void CExportPassing::ShowAllColumns() {
    if (m_list == nullptr) {
        return;
    }
    m_list->HideAllColumns();
    std::vector<int> ids;
    for (const CZelHeaderColumn* column : m_list->Columns().GetColumns()) {
        // The ids are collected and sorted before any column is shown: columns 7, 2, 5 appear as
        // 2, 5, 7.
        ids.push_back(column->m_id);
    }
    std::sort(ids.begin(), ids.end());
    for (const int id : ids) {
        m_list->ShowColumn(id);
    }
}

CExportPassing::Outcome CExportPassing::Export() {
    const ExportSubject subject = ExportSubject::Of(m_comm, m_id);
    if (m_list == nullptr || !subject.found) {
        return Outcome::kSubjectMissing;
    }
    if (!m_currentColumns) {
        m_list->SaveColumnSet(CExportResult::kTempColumns);
        ShowAllColumns();
    }
    const ExportFileChoice choice(ExportFileChoice::kPassings);
    const bool written = choice.Write(*m_list, m_fileName, subject, "lgHeader_Passings_of");
    // Runs after a failed write too, so the operator's columns come back either way.
    if (!m_currentColumns) {
        m_list->HideAllColumns();
        m_list->LoadColumnSet(CExportResult::kTempColumns);
    }
    return written ? Outcome::kWritten : Outcome::kNotWritten;
}
