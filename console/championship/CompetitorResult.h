#pragma once

#include <cstdint>
#include <string>

class CXmlDocument;

namespace Championship {

// A competitor's outcome in one result of a round (element "resultrow"): the points the round
// holds for it, ready-made, and the place or status word.
class CCompetitorResult {
public:
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // The id of the round result this belongs to.
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    double GetPoints() const { return m_points; }
    void SetPoints(double points) { m_points = points; }
    const std::string& GetPosition() const { return m_position; }
    void SetPosition(const std::string& position) { m_position = position; }
    int32_t GetPositionNumber() const;
    const std::string& GetComments() const { return m_comments; }
    void SetComments(const std::string& comments) { m_comments = comments; }
    // 0 marks a result that is never dropped when only the best results count.
    int32_t GetQualified() const { return m_qualified; }
    void SetQualified(int32_t qualified) { m_qualified = qualified; }

    // Sets the attributes of the element just added and current.
    void WriteXml(CXmlDocument& document) const;
    // Reads the current element.
    void ReadXml(const CXmlDocument& document);

private:
    std::string m_name;
    int32_t m_id = 0;
    double m_points = 0.0;
    std::string m_position;
    std::string m_comments;
    int32_t m_qualified = 1;
};

}  // namespace Championship
