/*
 * Turns a championship's standings into XML text. GetText first lists the rounds and their results
 * under "events", then walks the standings and repeats the same rounds and results under each
 * competitor, with the points scored there. Both walks use one round list, so the entries
 * correspond by order.
 */
#include "console/championship/StandingsXml.h"

#include "console/championship/Championship.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"

namespace Championship {

std::string CStandingsXml::GetText() const {
    CXmlDocument document;
    // An attribute goes to the element added last, and EnterElement makes the elements that follow
    // its children, so an element's attributes are set before it is entered.
    document.AddElementUtf8("championship", std::string());
    document.SetAttributeUtf8("id", m_championship.GetId());
    document.SetAttributeUtf8("name", m_championship.GetName());
    document.SetAttributeUtf8("season", m_championship.GetSeason());
    document.SetAttributeUtf8("class", m_championship.GetClass());

    const auto& rounds = m_championship.GetRounds().Items();
    document.AddElementUtf8("events", std::string());
    document.EnterElement();
    for (const auto& round : rounds) {
        document.AddElementUtf8("event", std::string());
        document.SetAttributeUtf8("name", round->GetName());
        document.SetAttributeUtf8("date", round->GetDate());
        document.EnterElement();
        for (const auto& result : round->GetResults().Items()) {
            document.AddElementUtf8("result", std::string());
            document.SetAttributeUtf8("name", result->GetName());
            document.SetAttributeUtf8("shortname", result->GetShortName());
        }
        document.LeaveElement();
    }
    document.LeaveElement();

    // The "dropped" attribute appears for every competitor or for none; under kValidAll it is left
    // out.
    const bool dropColumn = m_championship.GetValidMethod() != kValidAll;
    document.AddElementUtf8("competitors", std::string());
    document.EnterElement();
    for (const auto& standing : m_championship.GetStandings().Items()) {
        document.AddElementUtf8("competitor", std::string());
        document.SetAttributeUtf8("no", standing->GetNumber());
        document.SetAttributeUtf8("firstname", standing->GetFirstName());
        document.SetAttributeUtf8("lastname", standing->GetLastName());
        document.SetAttributeUtf8("class", standing->GetClass());
        document.SetAttributeIntUtf8("position", standing->GetPosition());
        document.SetAttributeUtf8("total", FormatDoubleShort(standing->GetTotal(true)));
        if (dropColumn) {
            document.SetAttributeUtf8("dropped", FormatDoubleShort(standing->GetDropped()));
        }
        document.SetAttributeUtf8("diff", FormatDoubleShort(standing->GetDiff()));
        document.SetAttributeUtf8("gap", FormatDoubleShort(standing->GetGap()));
        document.EnterElement();
        for (const auto& round : rounds) {
            // A round without a group for this standing still gets its "event" element, only
            // without points and position. These inner elements carry no name, so a reader can
            // match them with the list under "events" by order alone; leaving one out would shift
            // the rest.
            const CPointsGroup* group = standing->FindGroup(*round);
            document.AddElementUtf8("event", std::string());
            if (group != nullptr) {
                document.SetAttributeUtf8("points", FormatDoubleShort(group->GetSum()));
                document.SetAttributeUtf8("position", group->GetPositionText());
            }
            document.EnterElement();
            for (const auto& result : round->GetResults().Items()) {
                // No group means no item either, but the "result" element is still written, one
                // for each result of the round.
                const CPointsItem* item = group != nullptr ? group->FindItem(*result) : nullptr;
                document.AddElementUtf8("result", std::string());
                if (item != nullptr) {
                    document.SetAttributeUtf8("points", FormatDoubleShort(item->GetPoints()));
                    document.SetAttributeUtf8("position", item->GetPositionText());
                }
            }
            document.LeaveElement();
        }
        document.LeaveElement();
    }
    document.LeaveElement();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + document.GetDocumentUtf8();
}

}  // namespace Championship
