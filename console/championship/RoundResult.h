#pragma once

#include <cstdint>
#include <string>

class CXmlDocument;

namespace Championship {

// One run or merge result whose points a round holds (element "result").
class CRoundResult {
public:
    // The key by which the competitors' results refer to this one.
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // The result's column heading in the standings.
    const std::string& GetShortName() const { return m_shortName; }
    void SetShortName(const std::string& shortName) { m_shortName = shortName; }

    // Sets the attributes of the element just added and current.
    void WriteXml(CXmlDocument& document) const;
    // Reads the current element; an empty short name becomes the first two characters of the
    // name.
    void ReadXml(const CXmlDocument& document);

private:
    int32_t m_id = -1;
    std::string m_name;
    std::string m_shortName;
};

}  // namespace Championship
