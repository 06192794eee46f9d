#include "console/championship/RoundResult.h"

#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"

#include <cstddef>

namespace Championship {

namespace {

constexpr size_t kShortNameCharacters = 2;

// The first `count` characters of a UTF-8 text, a character being a lead byte with its
// continuation bytes: a character beyond the 16-bit range is never cut in two.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t characters = 0; end < text.size(); ++end) {
        const bool continuation = (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80;
        if (!continuation && characters++ == count) {
            break;
        }
    }
    return text.substr(0, end);
}

}  // namespace

void CRoundResult::WriteXml(CXmlDocument& document) const {
    document.SetAttributeUtf8("name", m_name);
    document.SetAttributeUtf8("shortname", m_shortName);
    document.SetAttributeIntUtf8("id", m_id);
}

void CRoundResult::ReadXml(const CXmlDocument& document) {
    m_id = ParseInt(document.GetAttributeUtf8("id"));
    m_name = document.GetAttributeUtf8("name");
    m_shortName = document.GetAttributeUtf8("shortname");
    if (m_shortName.empty()) {
        m_shortName = FirstCharacters(m_name, kShortNameCharacters);
    }
}

}  // namespace Championship
