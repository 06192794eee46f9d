#pragma once

#include "core/model/BaseDisplay.h"

#include <cstdint>
#include <vector>

class CVxBuffer;

// A display with the data the display manager last sent to it.
class CDisplay : public CBaseDisplay {
public:
    explicit CDisplay(uint32_t id) : CBaseDisplay(id) {}

    // One byte vector, replacing the data; a short read leaves it unchanged (false).
    bool ReadData(CVxBuffer& buffer);
    void WriteData(CVxBuffer& buffer) const;

    const std::vector<uint8_t>& GetData() const { return m_data; }
    void SetData(const std::vector<uint8_t>& data) { m_data = data; }

private:
    std::vector<uint8_t> m_data;
};
