#pragma once

#include "console/championship/OwnedVector.h"
#include "console/championship/RoundCompetitor.h"
#include "console/championship/RoundResult.h"

#include <cstdint>
#include <string>
#include <vector>

class CXmlDocument;

namespace Championship {

// One event of a championship (element "round"): the results whose points were imported into
// it and, for every competitor of those results, its place and outcomes.
class CRound {
public:
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // The date on which the round was added.
    const std::string& GetImportDate() const { return m_importDate; }
    void SetImportDate(const std::string& date) { m_importDate = date; }
    // The date of the event.
    const std::string& GetDate() const { return m_date; }
    void SetDate(const std::string& date) { m_date = date; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(const std::string& text) { m_description = text; }
    // The round's number in its championship, counted from 1.
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

    // Takes the other round's texts, results and competitors in place of its own; the index stays.
    void CopyFrom(const CRound& other);

    CRoundResult* AddResult();
    CRoundResult* GetFirstResult() { return m_results.GetFirst(); }
    CRoundResult* GetNextResult() { return m_results.GetNext(); }
    // The result at a position counted from 0, null beyond the end.
    CRoundResult* GetResult(size_t index) const { return m_results.GetAt(index); }
    const COwnedVector<CRoundResult>& GetResults() const { return m_results; }

    CRoundCompetitor* AddCompetitor();
    // Deletes the competitor; nothing when the round does not hold it.
    void DeleteCompetitor(const CRoundCompetitor* competitor);
    CRoundCompetitor* GetFirstCompetitor() { return m_competitors.GetFirst(); }
    CRoundCompetitor* GetNextCompetitor() { return m_competitors.GetNext(); }
    // The competitor after (before) the given one; null when it is the last (first) or not in
    // the round.
    CRoundCompetitor* GetNextCompetitor(const CRoundCompetitor* competitor) const;
    CRoundCompetitor* GetPreviousCompetitor(const CRoundCompetitor* competitor) const;
    const COwnedVector<CRoundCompetitor>& GetCompetitors() const { return m_competitors; }

    // Restricts the round to the competitors of the given classes (exact texts) and, when any
    // was removed, numbers the places again: real places first in their order, then the others
    // in the order they had; a competitor without a place (-1) keeps it, but still takes a
    // number from the count.
    void KeepClasses(const std::vector<std::string>& classes);

    // Sets the attributes of the element just added and current, then writes the results and
    // the competitors as its children.
    void WriteXml(CXmlDocument& document) const;
    // Reads the current element: its results, then the competitors after the last result.
    void ReadXml(CXmlDocument& document);

private:
    std::string m_name;
    std::string m_importDate;
    std::string m_date;
    std::string m_description;
    int32_t m_index = 0;
    COwnedVector<CRoundResult> m_results;
    COwnedVector<CRoundCompetitor> m_competitors;
};

}  // namespace Championship
