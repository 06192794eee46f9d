/*
 * Writes the cells of one combined competitor row: the competitor group, the source id shown under
 * the name of its run or event, and the competitor's id. The name is looked up in the store at
 * each fill.
 */
#include "server/views/CombinedCompetitorViewRow.h"

#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"

namespace {

constexpr uint32_t kEntryName = 255;
constexpr uint32_t kRunBit = 0x40000000;

// The name of the run or event the source id names; empty when the store lacks it.
std::string SourceName(CBaseDataCommInterface* data, uint32_t sourceId) {
    if (data == nullptr) {
        return {};
    }
    // The top bit marks an event and is tested first: 0x80000005 is negative as a signed number,
    // so it goes to FindEvent whatever its other bits are.
    if (static_cast<int32_t>(sourceId) < 0) {
        const CBaseEvent* event = data->FindEvent(sourceId);
        return event != nullptr ? event->GetEventName() : std::string();
    }
    if ((sourceId & kRunBit) != 0) {
        const CBaseRun* run = data->FindRun(sourceId);
        return run != nullptr ? run->GetRunName() : std::string();
    }
    return {};
}

}  // namespace

CCombinedCompetitorViewRow::CCombinedCompetitorViewRow(uint32_t rowId, bool extended)
    : CBaseViewRow(rowId), m_extended(extended) {}

CCombinedCompetitorViewRow::~CCombinedCompetitorViewRow() = default;

void CCombinedCompetitorViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    if (m_competitor == nullptr) {
        return;
    }
    PutCompetitorCells(data, *m_competitor, m_extended, kEntryName, 0, false);
    // A source that is not found gives an empty text, not null, so the cell stays blank instead of
    // showing the number.
    PutDWordCell(m_sourceId, 0, SourceName(data, m_sourceId).c_str());
    PutDWordCell(m_competitor->GetId());
}
