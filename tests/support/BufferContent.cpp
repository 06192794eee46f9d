/*
 * Turns a buffer's content into a byte vector and a byte vector into a buffer ready to be read.
 */
#include "tests/support/BufferContent.h"

#include <cstring>

Bytes Content(const CVxBuffer& buffer) {
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

CVxBuffer Received(const Bytes& bytes) {
    CVxBuffer buffer(64);
    buffer.SetSize(static_cast<uint32_t>(bytes.size()));
    // An empty vector may give a null data pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
    }
    buffer.Rewind();
    return buffer;
}
