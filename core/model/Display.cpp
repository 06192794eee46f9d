/*
 * Reads and writes a display's data as one byte vector, replacing the held data after a whole
 * read.
 */
#include "core/model/Display.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

bool CDisplay::ReadData(CVxBuffer& buffer) {
    std::vector<uint8_t> data;
    buffer.GetByteVector(data);
    if (buffer.Failed()) {
        return false;
    }
    m_data = std::move(data);
    return true;
}

void CDisplay::WriteData(CVxBuffer& buffer) const {
    buffer.PutByteVector(m_data);
}
