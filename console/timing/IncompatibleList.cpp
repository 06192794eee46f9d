/*
 * Keeps the reported transponder codes as rows of finished text, so that a view only has to ask
 * for cells. The running run's id and the hide flag sit beside the rows and do not affect which
 * codes are kept.
 */
#include "console/timing/IncompatibleList.h"

#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"

#include <algorithm>

// Each code goes in at index 0, so a batch ends up reversed: {5, 7} on an empty list gives 7, 5,
// and a later {5} gives 5, 7. A repeated code has its row built anew, so its competitor is the one
// found at the latest report.
void IncompatibleList::Add(const std::vector<uint32_t>& codes, const CompetitorOf& competitorOf) {
    for (const uint32_t code : codes) {
        const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                        [code](const Row& row) { return row.code == code; });
        if (found != m_rows.end()) {
            m_rows.erase(found);
        }
        Row row;
        row.code = code;
        char text[32];
        row.transponder = FormatTransponderCode(text, sizeof text, code);
        const CBaseCompetitor* competitor = competitorOf ? competitorOf(code) : nullptr;
        if (competitor != nullptr) {
            row.number = competitor->GetNumber();
            row.name = competitor->GetDriverDisplayName(kOwnName);
            row.className = competitor->GetClass();
        }
        m_rows.insert(m_rows.begin(), std::move(row));
    }
}

// A row or column out of range gives an empty text.
std::string IncompatibleList::CellText(size_t row, int column) const {
    if (row >= m_rows.size()) {
        return {};
    }
    const Row& line = m_rows[row];
    switch (column) {
        case kTransponderColumn:
            return line.transponder;
        case kNumberColumn:
            return line.number;
        case kNameColumn:
            return line.name;
        case kClassColumn:
            return line.className;
        default:
            return {};
    }
}

// The same id again leaves the hide flag as the operator set it.
bool IncompatibleList::SetRunningRun(uint32_t runId) {
    if (runId == m_runId) {
        return false;
    }
    m_runId = runId;
    m_hidden = false;
    return true;
}
