#pragma once

#include "console/championship/CompetitorResult.h"
#include "console/championship/OwnedVector.h"

#include <cstdint>
#include <string>

class CXmlDocument;

namespace Championship {

class CRoundResult;

// One competitor as a round lists it (element "competitor"): who it is, its place in the round,
// the manual tie value and its outcome in each of the round's results.
class CRoundCompetitor {
public:
    const std::string& GetFirstName() const { return m_firstName; }
    void SetFirstName(const std::string& text) { m_firstName = text; }
    const std::string& GetLastName() const { return m_lastName; }
    void SetLastName(const std::string& text) { m_lastName = text; }
    const std::string& GetRegistration() const { return m_registration; }
    void SetRegistration(const std::string& text) { m_registration = text; }
    const std::string& GetDriverRegistration() const { return m_driverRegistration; }
    void SetDriverRegistration(const std::string& text) { m_driverRegistration = text; }
    const std::string& GetNumber() const { return m_number; }
    void SetNumber(const std::string& text) { m_number = text; }
    const std::string& GetClass() const { return m_class; }
    void SetClass(const std::string& text) { m_class = text; }
    const std::string& GetTransponder() const { return m_transponder; }
    void SetTransponder(const std::string& text) { m_transponder = text; }
    // The place in the round, normally digits.
    const std::string& GetPosition() const { return m_position; }
    void SetPosition(const std::string& text) { m_position = text; }
    int32_t GetPositionNumber() const;
    // The manual tie value; 0 for none.
    int32_t GetTieSolver() const { return m_tieSolver; }
    void SetTieSolver(int32_t value) { m_tieSolver = value; }

    // Takes the other competitor's texts, tie value and results in place of its own.
    void CopyFrom(const CRoundCompetitor& other);

    // The first result with the round result's id, else null.
    CCompetitorResult* FindResult(int32_t id) const;
    // FindResult with the round result's id; when there is none, a new result with that id.
    CCompetitorResult* FindOrAddResult(const CRoundResult& roundResult);
    CCompetitorResult* AddResult();
    CCompetitorResult* GetFirstResult() { return m_results.GetFirst(); }
    CCompetitorResult* GetNextResult() { return m_results.GetNext(); }
    const COwnedVector<CCompetitorResult>& GetResults() const { return m_results; }

    // Sets the attributes of the element just added and current, then writes the results as
    // its children.
    void WriteXml(CXmlDocument& document) const;
    // Reads the current element and its results.
    void ReadXml(CXmlDocument& document);

private:
    std::string m_firstName;
    std::string m_lastName;
    std::string m_registration;
    std::string m_driverRegistration;
    std::string m_number;
    std::string m_class;
    std::string m_transponder;
    std::string m_position;
    int32_t m_tieSolver = 0;
    COwnedVector<CCompetitorResult> m_results;
};

}  // namespace Championship
