/*
 * Fills the cells of one competitor row from the competitor it points to, leaving out the extended
 * cells for the competitor database.
 */
#include "server/views/CompetitorViewRow.h"

#include "core/model/BaseCompetitor.h"

namespace {

constexpr uint32_t kOwnName = 255;

}  // namespace

// The competitor must not be null: its id is read here as the row id.
CCompetitorViewRow::CCompetitorViewRow(const CParameters& parameters,
                                       const CBaseCompetitor* competitor, uint32_t sourceId)
    : CBaseViewRow(competitor->GetId(), parameters), m_competitor(competitor), m_sourceId(sourceId) {}

CCompetitorViewRow::~CCompetitorViewRow() = default;

void CCompetitorViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    // The names as entered, whatever the upper-case option says.
    PutCompetitorCells(data, *m_competitor, m_sourceId != kCompetitorDatabase, kOwnName, 0, false);
}
