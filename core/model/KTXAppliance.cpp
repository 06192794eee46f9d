/*
 * Moves an appliance to and from a buffer; Write starts with the id, which the caller must take
 * before Read.
 */
#include "core/model/KTXAppliance.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

CKTXAppliance::CKTXAppliance(int64_t id) : m_id(id) {}

CKTXAppliance::~CKTXAppliance() = default;

void CKTXAppliance::Write(CVxBuffer& buffer) const {
    buffer.PutInt64(m_id).PutString(m_name).PutUInt32(m_value).PutUInt8(m_state);
}

void CKTXAppliance::Read(CVxBuffer& buffer) {
    // Locals hold the fields until all three have been read.
    std::string name;
    uint32_t value = 0;
    uint8_t state = 0;
    buffer.GetString(name).GetUInt32(value).GetUInt8(state);
    if (!buffer.Failed()) {
        m_name = std::move(name);
        m_value = value;
        m_state = state;
    }
}
