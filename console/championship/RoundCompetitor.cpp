/*
 * Holds one competitor's texts and tie value for a round and owns its outcomes, one
 * CCompetitorResult per entry. An outcome is tied to the round's result by id alone, which
 * FindResult and FindOrAddResult compare. WriteXml and ReadXml use the same attribute names and
 * store each outcome as a child element, so a name changed in one has to change in the other.
 */
#include "console/championship/RoundCompetitor.h"

#include "console/championship/PositionNumber.h"
#include "console/championship/RoundResult.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"

#include <memory>

namespace Championship {

// Worked out from the text on each call: "12" gives 12, "DNF" gives 0 and an empty place gives -1.
int32_t CRoundCompetitor::GetPositionNumber() const {
    return PositionNumber(m_position);
}

void CRoundCompetitor::CopyFrom(const CRoundCompetitor& other) {
    // Copying onto itself would otherwise delete the results before they are read.
    if (&other == this) {
        return;
    }
    m_firstName = other.m_firstName;
    m_lastName = other.m_lastName;
    m_registration = other.m_registration;
    m_driverRegistration = other.m_driverRegistration;
    m_number = other.m_number;
    m_class = other.m_class;
    m_transponder = other.m_transponder;
    m_position = other.m_position;
    m_tieSolver = other.m_tieSolver;
    m_results.DeleteAll();
    for (const auto& result : other.m_results.Items()) {
        // A new object for each result, so deleting one competitor's results leaves the other's
        // alone.
        m_results.Add(std::make_unique<CCompetitorResult>(*result));
    }
}

CCompetitorResult* CRoundCompetitor::FindResult(int32_t id) const {
    for (const auto& result : m_results.Items()) {
        if (result->GetId() == id) {
            return result.get();
        }
    }
    return nullptr;
}

// Calling it again with the same round result returns the same entry, so no second one with that
// id is made here. A new entry has just its id set; the caller fills in the rest.
CCompetitorResult* CRoundCompetitor::FindOrAddResult(const CRoundResult& roundResult) {
    if (CCompetitorResult* found = FindResult(roundResult.GetId())) {
        return found;
    }
    CCompetitorResult* added = AddResult();
    added->SetId(roundResult.GetId());
    return added;
}

CCompetitorResult* CRoundCompetitor::AddResult() {
    return m_results.Add(std::make_unique<CCompetitorResult>());
}

void CRoundCompetitor::WriteXml(CXmlDocument& document) const {
    document.SetAttributeUtf8("firstname", m_firstName);
    document.SetAttributeUtf8("lastname", m_lastName);
    document.SetAttributeUtf8("registration", m_registration);
    document.SetAttributeUtf8("driverregistration", m_driverRegistration);
    document.SetAttributeUtf8("no", m_number);
    document.SetAttributeUtf8("class", m_class);
    document.SetAttributeUtf8("transponder", m_transponder);
    // 0 means no tie value, so the attribute is left out.
    if (m_tieSolver != 0) {
        document.SetAttributeIntUtf8("tiesolver", m_tieSolver);
    }
    document.SetAttributeUtf8("position", m_position);
    // Returns before EnterElement, so that a competitor without results gets no child level.
    if (m_results.IsEmpty()) {
        return;
    }
    document.EnterElement();
    for (const auto& result : m_results.Items()) {
        document.AddElementUtf8("resultrow", std::string());
        result->WriteXml(document);
    }
    document.LeaveElement();
}

void CRoundCompetitor::ReadXml(CXmlDocument& document) {
    m_firstName = document.GetAttributeUtf8("firstname");
    m_lastName = document.GetAttributeUtf8("lastname");
    m_registration = document.GetAttributeUtf8("registration");
    m_driverRegistration = document.GetAttributeUtf8("driverregistration");
    m_number = document.GetAttributeUtf8("no");
    m_class = document.GetAttributeUtf8("class");
    m_transponder = document.GetAttributeUtf8("transponder");
    m_position = document.GetAttributeUtf8("position");
    // A text without leading digits gives 0, which is the value for no tie value.
    m_tieSolver = ParseInt(document.GetAttributeUtf8("tiesolver"));
    if (!document.EnterElement()) {
        return;
    }
    // Each pass moves on to the next result row; the entries are added to those already held.
    while (document.FindElement(u"resultrow")) {
        AddResult()->ReadXml(document);
    }
    document.LeaveElement();
}

}  // namespace Championship
