#include "server/views/RunViewRow.h"

#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"

#include <unordered_set>

namespace {

// The bits of the run's flag word that the columns show, as the consoles read them.
constexpr uint32_t kRunningBit = 0x02;
constexpr uint32_t kHasDataBit = 0x04;
constexpr uint32_t kCountFirstPassingBit = 0x08;
constexpr uint32_t kCountDuringYellowBit = 0x10;
constexpr uint32_t kStartOnGreenBit = 0x20;
constexpr uint32_t kStaggeredStartBit = 0x40;

}  // namespace

CRunViewRow::CRunViewRow(CBaseRun* run, const CParameters& parameters)
    : CBaseViewRow(run->GetId(), parameters), m_run(run) {}

CRunViewRow::~CRunViewRow() = default;

void CRunViewRow::FillCells(CBaseDataCommInterface* data) {
    const auto bit = [this](uint32_t flag) { return m_run->HasFlag(flag) ? 1 : 0; };
    ClearCells();
    PutDWordCell(m_run->GetId());
    PutDWordCell(m_run->GetEventId());
    PutStringCell(m_run->GetRunName());
    PutIntegerCell(bit(kRunningBit));
    PutIntegerCell(bit(kHasDataBit));
    PutIntegerCell(m_run->GetType());
    PutIntegerCell(bit(kCountFirstPassingBit));
    PutIntegerCell(bit(kCountDuringYellowBit));
    // The staggered start comes before the start on green, whose bit is the lower one.
    PutIntegerCell(bit(kStaggeredStartBit));
    PutIntegerCell(bit(kStartOnGreenBit));
    PutTimeCell(m_run->GetMinimumLapTime());
    PutDateTimeCell(m_run->GetDateTime());
    PutIntegerCell(m_run->GetRaceDistance());
    PutTimeCell(m_run->GetRaceTime());
    PutStringCell(m_run->GetShortName());
    PutStringCell(GetEventChainText(data, m_run->GetEventId()));
    PutFieldCells(data, kFieldKind, m_run->GetTextLines());
}

std::string CRunViewRow::GetEventChainText(CBaseDataCommInterface* data, uint32_t eventId) {
    std::string text;
    if (data == nullptr) {
        return text;
    }
    CBaseEvent* const first = data->FindEvent(eventId);
    std::unordered_set<const CBaseEvent*> seen;
    for (CBaseEvent* event = first; event != nullptr;
         event = data->FindEvent(event->GetParentId())) {
        if (!seen.insert(event).second) {
            // The store's own walk to the top meets the same loop and reports it, once.
            data->GetTopEvent(first);
            break;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += event->GetEventName();
    }
    return text;
}
