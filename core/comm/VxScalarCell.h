#pragma once

#include "core/comm/VxViewCell.h"
#include "core/foundation/VxBuffer.h"

#include <cstddef>
#include <cstdint>

// The cells that travel as one value, the style byte and the text, in that order. Capacity is the
// text size of the type including its terminator, so a cell holds at most Capacity - 1 bytes.
template <typename T, size_t Capacity>
class CVxScalarCell : public CVxViewCell {
public:
    static constexpr size_t kMaxTextBytes = Capacity - 1;

    explicit CVxScalarCell(T value = T{}) : m_value(value) {}

    void Serialize(CVxBuffer& buffer, bool read) override {
        if (read) {
            T value = m_value;
            Get(buffer, value);
            if (!buffer.Failed()) {
                m_value = value;
            }
        } else {
            Put(buffer, m_value);
        }
        SerializeStyle(buffer, read);
        SerializeText(buffer, read, kMaxTextBytes);
    }

protected:
    T m_value;

private:
    static void Get(CVxBuffer& buffer, uint32_t& value) { buffer.GetUInt32(value); }
    static void Get(CVxBuffer& buffer, int32_t& value) { buffer.GetInt32(value); }
    static void Get(CVxBuffer& buffer, int64_t& value) { buffer.GetInt64(value); }
    static void Get(CVxBuffer& buffer, double& value) { buffer.GetDouble(value); }
    static void Put(CVxBuffer& buffer, uint32_t value) { buffer.PutUInt32(value); }
    static void Put(CVxBuffer& buffer, int32_t value) { buffer.PutInt32(value); }
    static void Put(CVxBuffer& buffer, int64_t value) { buffer.PutInt64(value); }
    static void Put(CVxBuffer& buffer, double value) { buffer.PutDouble(value); }
};
