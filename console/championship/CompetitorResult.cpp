/*
 * Moves one result between its fields and the attributes of an XML element that the caller has
 * already made current; both directions use the same six attribute names. The place stays text,
 * and its number is worked out at each call.
 */
#include "console/championship/CompetitorResult.h"

#include "console/championship/PositionNumber.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"

namespace Championship {

int32_t CCompetitorResult::GetPositionNumber() const {
    return PositionNumber(m_position);
}

void CCompetitorResult::WriteXml(CXmlDocument& document) const {
    document.SetAttributeUtf8("name", m_name);
    document.SetAttributeIntUtf8("id", m_id);
    document.SetAttributeUtf8("points", FormatDoubleStored(m_points));
    document.SetAttributeUtf8("position", m_position);
    document.SetAttributeUtf8("comments", m_comments);
    document.SetAttributeIntUtf8("qualified", m_qualified);
}

void CCompetitorResult::ReadXml(const CXmlDocument& document) {
    m_name = document.GetAttributeUtf8("name");
    m_id = ParseInt(document.GetAttributeUtf8("id"));
    m_points = ParseDouble(document.GetAttributeUtf8("points"));
    m_position = document.GetAttributeUtf8("position");
    m_comments = document.GetAttributeUtf8("comments");
    // Missing, empty and -1 all mean an ordinary result, one that may be dropped.
    const std::string qualified = document.GetAttributeUtf8("qualified");
    // An absent attribute is settled before parsing, because 0 has a meaning of its own here: a
    // result that is never dropped.
    m_qualified = qualified.empty() ? 1 : ParseInt(qualified);
    if (m_qualified == -1) {
        m_qualified = 1;
    }
}

}  // namespace Championship
