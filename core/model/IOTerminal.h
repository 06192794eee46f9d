#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// An I/O terminal of the appliance, as the virtual decoder manager reports it.
class CIOTerminal {
public:
    CIOTerminal() = default;

    // Name and description, the reader of the message having taken the id. A short read leaves
    // the terminal unchanged.
    void Read(CVxBuffer& buffer);
    // Id, name, description.
    void Write(CVxBuffer& buffer) const;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetDescription() const { return m_description; }
    void SetDescription(const std::string& description) { m_description = description; }

private:
    uint32_t m_id = 0;
    std::string m_name;
    std::string m_description;
};
