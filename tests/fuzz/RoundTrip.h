#pragma once

#include "core/foundation/VxBuffer.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>

// The property every binary reader here must have: what it read, written again, reads back into
// a fresh value that writes the same bytes.

inline std::string BufferBytes(const CVxBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

inline void FillBuffer(CVxBuffer& buffer, const std::string& bytes) {
    buffer.PutBytes(bytes.data(), bytes.size());
    buffer.Rewind();
}

// `read(value, buffer)` returns whether it succeeded; `write(value, buffer)` writes.
template <typename T, typename Make, typename Read, typename Write>
void CheckRoundTrip(const std::string& bytes, Make make, Read read, Write write) {
    CVxBuffer input(64);
    FillBuffer(input, bytes);
    T first = make();
    if (!read(first, input))
        return;
    CVxBuffer written(64);
    write(first, written);
    FUZZ_CHECK(!written.Failed());
    written.Rewind();
    T second = make();
    FUZZ_CHECK(read(second, written));
    CVxBuffer again(64);
    write(second, again);
    FUZZ_CHECK(BufferBytes(again) == BufferBytes(written));
}

// For the serialisable objects (CVxObject): Serialize in both directions.
template <typename T, typename Make>
void CheckSerializeRoundTrip(const std::string& bytes, Make make) {
    CheckRoundTrip<T>(
        bytes, make,
        [](T& object, CVxBuffer& buffer) {
            object.Serialize(buffer, true);
            return !buffer.Failed();
        },
        [](T& object, CVxBuffer& buffer) { object.Serialize(buffer, false); });
}

// For the payload structs: ReadFrom and WriteTo.
template <typename T>
void CheckPayloadRoundTrip(const std::string& bytes) {
    CheckRoundTrip<T>(
        bytes, [] { return T(); }, [](T& value, CVxBuffer& buffer) { return value.ReadFrom(buffer); },
        [](T& value, CVxBuffer& buffer) { value.WriteTo(buffer); });
}
