#pragma once

#include "core/foundation/VxBuffer.h"

#include <cstdint>

// One field of a K5 record: its data bytes, read and written with the buffer's readers and
// writers, and its field type. The buffer's length is the field's data length.
class CK5Field : public CVxBuffer {
public:
    static constexpr uint32_t kInitialSize = 32;
    static constexpr uint8_t kNoType = 255;

    CK5Field();
    ~CK5Field() override;

    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }

private:
    uint8_t m_type = kNoType;
};
