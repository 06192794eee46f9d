/*
 * Writes the two cells of a legend row, a short label and the source's event and name. A bit in
 * the row id tells whether the source is looked up as a merge or as a run.
 */
#include "server/views/MergeInfoViewRow.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"

#include <string>

namespace {

// Set in the id of a source that is itself a merge: 0x20000005 is a merge, 5 a run.
constexpr uint32_t kMergeSource = 0x20000000;

std::string EventName(CBaseDataCommInterface* data, uint32_t eventId) {
    const CBaseEvent* event = data != nullptr ? data->FindEvent(eventId) : nullptr;
    return event != nullptr ? event->GetEventName() : std::string();
}

}  // namespace

CMergeInfoViewRow::CMergeInfoViewRow(uint32_t sourceId, uint32_t sourceNumber)
    : CBaseViewRow(sourceId), m_sourceNumber(sourceNumber) {}

CMergeInfoViewRow::~CMergeInfoViewRow() = default;

void CMergeInfoViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    const uint32_t source = GetRowId();
    const bool merge = (source & kMergeSource) != 0;
    // The number counts both kinds together: a run, a merge and a run become R1., M2. and R3.
    PutStringCell((merge ? "M" : "R") + std::to_string(m_sourceNumber) + ".");
    // Stays empty when the record is not found, so the row still gets its second cell.
    std::string name;
    if (merge) {
        const CBaseMerge* record = data != nullptr ? data->FindMerge(source) : nullptr;
        if (record != nullptr) {
            name = EventName(data, record->GetEventId()) + " - " + record->GetName();
        }
    } else {
        const CBaseRun* record = data != nullptr ? data->FindRun(source) : nullptr;
        if (record != nullptr) {
            name = EventName(data, record->GetEventId()) + " - " + record->GetRunName();
        }
    }
    PutStringCell(name);
}
