/*
 * Copies, filters and stores one event with its results and competitors. The round owns both
 * lists, so a pointer to an entry is good only until that entry is deleted, CopyFrom replaces the
 * lists or KeepClasses drops its class. WriteXml and ReadXml mirror each other: attributes, then
 * results, then competitors, each child handling its own element while that is the document's
 * current one.
 */
#include "console/championship/Round.h"

#include "core/foundation/XmlDocument.h"

#include <algorithm>
#include <memory>

namespace Championship {

void CRound::CopyFrom(const CRound& other) {
    // Without this test, copying a round onto itself would empty the lists it is about to read.
    if (&other == this) {
        return;
    }
    m_name = other.m_name;
    m_importDate = other.m_importDate;
    m_date = other.m_date;
    m_description = other.m_description;
    m_results.DeleteAll();
    for (const auto& result : other.m_results.Items()) {
        m_results.Add(std::make_unique<CRoundResult>(*result));
    }
    m_competitors.DeleteAll();
    for (const auto& competitor : other.m_competitors.Items()) {
        // The competitor is added empty and then clones the other's results itself.
        AddCompetitor()->CopyFrom(*competitor);
    }
}

CRoundResult* CRound::AddResult() {
    return m_results.Add(std::make_unique<CRoundResult>());
}

CRoundCompetitor* CRound::AddCompetitor() {
    return m_competitors.Add(std::make_unique<CRoundCompetitor>());
}

void CRound::DeleteCompetitor(const CRoundCompetitor* competitor) {
    m_competitors.Delete(competitor);
}

CRoundCompetitor* CRound::GetNextCompetitor(const CRoundCompetitor* competitor) const {
    const std::ptrdiff_t index = m_competitors.Find(competitor);
    return index < 0 ? nullptr : m_competitors.GetAt(static_cast<size_t>(index) + 1);
}

CRoundCompetitor* CRound::GetPreviousCompetitor(const CRoundCompetitor* competitor) const {
    const std::ptrdiff_t index = m_competitors.Find(competitor);
    // Index 0 is caught together with "not found", as 0 - 1 would wrap round in size_t.
    return index <= 0 ? nullptr : m_competitors.GetAt(static_cast<size_t>(index) - 1);
}

void CRound::KeepClasses(const std::vector<std::string>& classes) {
    auto& competitors = m_competitors.Items();
    const size_t before = competitors.size();
    // Destroys the competitors it drops; an empty list of classes drops them all.
    std::erase_if(competitors, [&classes](const auto& competitor) {
        return std::find(classes.begin(), classes.end(), competitor->GetClass()) == classes.end();
    });
    // With nobody removed, order and places stay as they are, even where the places have gaps.
    if (competitors.size() == before) {
        return;
    }
    // Stable, so that competitors without a real place keep the order they had.
    std::stable_sort(competitors.begin(), competitors.end(), [](const auto& a, const auto& b) {
        const int32_t first = a->GetPositionNumber();
        const int32_t second = b->GetPositionNumber();
        if (first > 0 && second > 0) {
            return first < second;
        }
        return first > 0 && second <= 0;
    });
    // Places "3", "", "DNF", "1" are now sorted as "1", "3", "", "DNF" and become "1", "2", "",
    // "4": the empty one uses up 3, and the status word gives way to its number.
    int32_t counter = 1;
    for (const auto& competitor : competitors) {
        if (competitor->GetPositionNumber() != -1) {
            competitor->SetPosition(std::to_string(counter));
        }
        ++counter;
    }
}

void CRound::WriteXml(CXmlDocument& document) const {
    document.SetAttributeUtf8("name", m_name);
    document.SetAttributeUtf8("importdate", m_importDate);
    document.SetAttributeUtf8("date", m_date);
    document.SetAttributeUtf8("description", m_description);
    if (m_results.IsEmpty() && m_competitors.IsEmpty()) {
        return;
    }
    document.EnterElement();
    for (const auto& result : m_results.Items()) {
        // The new element becomes the current one, so the attributes that follow land on it and
        // not on the round.
        document.AddElementUtf8("result", std::string());
        result->WriteXml(document);
    }
    for (const auto& competitor : m_competitors.Items()) {
        document.AddElementUtf8("competitor", std::string());
        competitor->WriteXml(document);
    }
    document.LeaveElement();
}

// Children are added to those already held, so only a round with empty lists ends up with just the
// document's content.
void CRound::ReadXml(CXmlDocument& document) {
    m_name = document.GetAttributeUtf8("name");
    m_importDate = document.GetAttributeUtf8("importdate");
    m_date = document.GetAttributeUtf8("date");
    m_description = document.GetAttributeUtf8("description");
    // No level was entered here, so there is none to leave.
    if (!document.EnterElement()) {
        return;
    }
    while (document.FindElement(u"result")) {
        AddResult()->ReadXml(document);
    }
    while (document.FindElement(u"competitor")) {
        AddCompetitor()->ReadXml(document);
    }
    document.LeaveElement();
}

}  // namespace Championship
