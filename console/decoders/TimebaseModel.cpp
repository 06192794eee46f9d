/*
 * Holds the dialog's choices between the values it starts from and those that OK sends. The
 * constructor copies the mirrored values and builds the zone lines, the Select methods change only
 * the two selections, and GetOkValues combines both for OnOK.
 */
#include "console/decoders/TimebaseModel.h"

#include "core/comm/CommMessages.h"
#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerPayloads.h"

namespace {

constexpr int32_t kHourSeconds = 3600;
constexpr int kHoursEachWay = 12;

}  // namespace

TimebaseModel::TimebaseModel(const VdmTimebase& mirrored)
    : m_timebaseLines{LanguageText("lgCombo_Auto_Timebase_Selection"),
                      LanguageText("lgCombo_Manual_Timebase_Selection")},
      m_timebaseSelection(mirrored.automatic != 0 ? kAutomaticLine : kManualLine),
      m_decoderId(mirrored.value),
      m_offsetSeconds(mirrored.zoneValue),
      m_zoneName(mirrored.zoneText) {
    for (int hours = -kHoursEachWay; hours <= kHoursEachWay; ++hours) {
        const int32_t offset = hours * kHourSeconds;
        // The size before the push is the index of the line about to be added. An offset of 19800,
        // five and a half hours, matches no line and leaves the selection at -1.
        if (offset == mirrored.zoneValue) {
            m_zoneSelection = static_cast<int>(m_zoneLines.size());
        }
        m_zoneLines.push_back({std::to_string(hours) + " GMT", offset});
    }
}

void TimebaseModel::SelectTimebase(int line) {
    if (line == kAutomaticLine || line == kManualLine) {
        m_timebaseSelection = line;
    }
}

void TimebaseModel::SelectZone(int line) {
    m_zoneSelection = line >= 0 && line < static_cast<int>(m_zoneLines.size()) ? line : -1;
}

VdmTimebase TimebaseModel::GetOkValues() const {
    VdmTimebase values;
    values.automatic = m_timebaseSelection == kAutomaticLine ? 1 : 0;
    values.value = m_decoderId;
    values.zoneValue = m_offsetSeconds;
    values.zoneText = m_zoneName;
    // Without a selected zone line the mirrored offset and name go back unchanged, so an offset
    // outside the list survives OK.
    if (m_timebaseSelection == kManualLine && m_zoneSelection >= 0) {
        const ZoneLine& zone = m_zoneLines[static_cast<size_t>(m_zoneSelection)];
        values.zoneValue = zone.offsetSeconds;
        values.zoneText = zone.text;
    }
    return values;
}

void TimebaseModel::OnOK(CDMComm& comm) const {
    const VdmTimebase values = GetOkValues();
    comm.SetDecoderTimebase(values.automatic, values.value, values.zoneValue, values.zoneText);
}
