/*
 * Keeps a map from class names to numbers, filled by walking an event's competitors when the event
 * is set or its competitors change, and by GetClassNumber itself for names it does not find.
 */
#include "core/comm/RMClassInfo.h"

#include "core/foundation/Compression.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"

CRMClassInfo::~CRMClassInfo() = default;

void CRMClassInfo::SetEvent(CBaseEvent* event) {
    if (event == nullptr) {
        return;
    }
    Attach(event);
    AddClasses(*event);
}

void CRMClassInfo::AddClasses(CBaseEvent& event) {
    CCompetitorContainer* competitors = event.GetCompetitors();
    if (competitors == nullptr) {
        return;
    }
    CObjectMap<uint32_t, CBaseCompetitor>& map = competitors->GetCompetitors();
    for (CBaseCompetitor* competitor = map.GetFirst(); competitor != nullptr;
         competitor = map.GetNext()) {
        AddClass(*competitor);
    }
}

// Correction laps of 1 give number 0 and 4 give 3; zero or less would give a negative number and
// is ignored.
void CRMClassInfo::AddClass(const CBaseCompetitor& competitor) {
    if (competitor.GetLastName() != kClassEntryName || competitor.GetCorrectionLaps() <= 0) {
        return;
    }
    // Assignment lets a class entry replace a number GetClassNumber derived earlier, and the last
    // of two entries for one class wins.
    m_classes[competitor.GetClass()] = competitor.GetCorrectionLaps() - 1;
}

void CRMClassInfo::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject, int64_t) {
    if (kind != kChangeReloaded && kind != kChangeAdded && kind != kChangeModified) {
        return;
    }
    // The call names no competitor, so the event's whole list is read again.
    if (auto* event = dynamic_cast<CBaseEvent*>(subject)) {
        AddClasses(*event);
    }
}

int32_t CRMClassInfo::GetClassNumber(const std::string& name) {
    const auto it = m_classes.find(name);
    if (it != m_classes.end()) {
        return it->second;
    }
    const uint32_t crc = ComputeCrc32(0, reinterpret_cast<const uint8_t*>(name.data()),
                                      static_cast<uint32_t>(name.size()));
    // The low three bits count: a CRC ending in hex D gives 5. Different names can share a number.
    const auto number = static_cast<int32_t>(crc & 7);
    m_classes.emplace(name, number);
    return number;
}
