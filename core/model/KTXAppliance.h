#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// A timing appliance of the J6 platform as the server sees it.
class CKTXAppliance {
public:
    explicit CKTXAppliance(int64_t id);
    virtual ~CKTXAppliance();

    // Id first, then the rest.
    void Write(CVxBuffer& buffer) const;
    // Everything but the id, which the reader takes first. Changes nothing when the buffer
    // fails.
    void Read(CVxBuffer& buffer);

    int64_t GetId() const { return m_id; }
    void SetId(int64_t id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uint32_t GetValue() const { return m_value; }
    void SetValue(uint32_t value) { m_value = value; }
    uint8_t GetState() const { return m_state; }
    void SetState(uint8_t state) { m_state = state; }

private:
    int64_t m_id;
    std::string m_name;
    uint32_t m_value = 0;
    uint8_t m_state = 255;
};
