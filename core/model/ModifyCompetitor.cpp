/*
 * Fills and empties a pending competitor. CopyAll leaves the work to the base assignment, while
 * CopyFrom names its fields one by one so that the others keep their pending values.
 */
#include "core/model/ModifyCompetitor.h"

CModifyCompetitor::CModifyCompetitor() = default;

CModifyCompetitor::~CModifyCompetitor() = default;

void CModifyCompetitor::CopyAll(const CBaseCompetitor& competitor) {
    CBaseCompetitor::operator=(competitor);
}

// A field without a line here is not taken over, so a new registration field has to be added by
// hand.
void CModifyCompetitor::CopyFrom(const CBaseCompetitor& competitor) {
    m_registration = competitor.m_registration;
    m_number = competitor.m_number;
    m_class = competitor.m_class;
    m_driverRegistration = competitor.m_driverRegistration;
    m_firstName = competitor.m_firstName;
    m_lastName = competitor.m_lastName;
    m_fullName = competitor.m_fullName;
    m_selectedTransponder = competitor.m_selectedTransponder;
    m_texts = competitor.m_texts;
    m_transponders = competitor.m_transponders;
    m_driverNames = competitor.m_driverNames;
}

// The index is reset with the list, because the old one would refer to an entry that is gone.
void CModifyCompetitor::ClearTransponders() {
    m_transponders.clear();
    m_selectedTransponder = 0;
}

// The transponders, the selected index and the driver names stay; ClearTransponders resets the
// first two.
void CModifyCompetitor::ClearFields() {
    m_registration.clear();
    m_number.clear();
    m_class.clear();
    m_driverRegistration.clear();
    m_firstName.clear();
    m_lastName.clear();
    m_fullName.clear();
    m_points = 0.0;
    for (std::string& text : m_texts) {
        text.clear();
    }
}
