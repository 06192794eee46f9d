#pragma once

#include "core/foundation/VxBuffer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Message payloads list their fields once, in wire order, in a member template
// `template <typename F> void Fields(F& f)` that calls f(field) for each; a writer and a reader
// walk that one list, so sender and reader cannot drift. A counted list of records travels as a
// 32-bit count and the records (f.List(vector)); its reader caps the count by the bytes left
// before it allocates anything.

inline bool ReadCappedCount(CVxBuffer& buffer, uint32_t& count, uint32_t minRecordSize);

class CPayloadWriter {
public:
    explicit CPayloadWriter(CVxBuffer& buffer) : m_buffer(buffer) {}

    void operator()(const int8_t& v) { m_buffer.PutInt8(v); }
    void operator()(const uint8_t& v) { m_buffer.PutUInt8(v); }
    void operator()(const int16_t& v) { m_buffer.PutInt16(v); }
    void operator()(const uint16_t& v) { m_buffer.PutUInt16(v); }
    void operator()(const int32_t& v) { m_buffer.PutInt32(v); }
    void operator()(const uint32_t& v) { m_buffer.PutUInt32(v); }
    void operator()(const int64_t& v) { m_buffer.PutInt64(v); }
    void operator()(const double& v) { m_buffer.PutDouble(v); }
    void operator()(const std::string& v) { m_buffer.PutString(v); }
    void operator()(const std::vector<uint8_t>& v) { m_buffer.PutByteVector(v); }
    void List(const std::vector<uint32_t>& values) {
        m_buffer.PutUInt32(static_cast<uint32_t>(values.size()));
        for (uint32_t value : values) {
            m_buffer.PutUInt32(value);
        }
    }
    template <typename Record>
    void List(const std::vector<Record>& records) {
        m_buffer.PutUInt32(static_cast<uint32_t>(records.size()));
        for (const Record& record : records) {
            const_cast<Record&>(record).Fields(*this);
        }
    }

private:
    CVxBuffer& m_buffer;
};

class CPayloadReader {
public:
    explicit CPayloadReader(CVxBuffer& buffer) : m_buffer(buffer) {}

    void operator()(int8_t& v) { m_buffer.GetInt8(v); }
    void operator()(uint8_t& v) { m_buffer.GetUInt8(v); }
    void operator()(int16_t& v) { m_buffer.GetInt16(v); }
    void operator()(uint16_t& v) { m_buffer.GetUInt16(v); }
    void operator()(int32_t& v) { m_buffer.GetInt32(v); }
    void operator()(uint32_t& v) { m_buffer.GetUInt32(v); }
    void operator()(int64_t& v) { m_buffer.GetInt64(v); }
    void operator()(double& v) { m_buffer.GetDouble(v); }
    void operator()(std::string& v) { m_buffer.GetString(v); }
    void operator()(std::vector<uint8_t>& v) { m_buffer.GetByteVector(v); }
    void List(std::vector<uint32_t>& values) {
        values.clear();
        uint32_t count = 0;
        if (!ReadCappedCount(m_buffer, count, sizeof(uint32_t))) {
            return;
        }
        values.resize(count);
        for (uint32_t& value : values) {
            m_buffer.GetUInt32(value);
        }
    }
    template <typename Record>
    void List(std::vector<Record>& records) {
        records.clear();
        uint32_t count = 0;
        // Every record takes at least one byte.
        if (!ReadCappedCount(m_buffer, count, 1)) {
            return;
        }
        records.reserve(count);
        for (uint32_t i = 0; i < count && !m_buffer.Failed(); ++i) {
            records.emplace_back();
            records.back().Fields(*this);
        }
    }

    // Marks the buffer failed by reading past its end.
    static void FailRead(CVxBuffer& buffer) {
        buffer.SetPosition(buffer.GetLength());
        uint8_t past = 0;
        buffer.GetUInt8(past);
    }

private:
    CVxBuffer& m_buffer;
};

// Reads a 32-bit count of records that take at least minRecordSize bytes each; a count that the
// bytes left cannot hold fails the buffer (false), so nothing is allocated for a lie.
inline bool ReadCappedCount(CVxBuffer& buffer, uint32_t& count, uint32_t minRecordSize) {
    count = 0;
    buffer.GetUInt32(count);
    if (buffer.Failed()) {
        return false;
    }
    const uint64_t left = buffer.GetLength() - buffer.GetPosition();
    if (static_cast<uint64_t>(count) * std::max<uint32_t>(minRecordSize, 1) > left) {
        CPayloadReader::FailRead(buffer);
        count = 0;
        return false;
    }
    return true;
}

// The writer and reader of a payload type that lists its fields.
template <typename Payload>
void WritePayload(const Payload& payload, CVxBuffer& buffer) {
    CPayloadWriter writer(buffer);
    const_cast<Payload&>(payload).Fields(writer);
}

// Reads the whole payload into `payload`; on a short or corrupt buffer it returns false and
// leaves `payload` as it was.
template <typename Payload>
bool ReadPayload(Payload& payload, CVxBuffer& buffer) {
    Payload read;
    CPayloadReader reader(buffer);
    read.Fields(reader);
    if (buffer.Failed()) {
        return false;
    }
    payload = std::move(read);
    return true;
}

// A payload type derives from it to get WriteTo and ReadFrom.
template <typename Payload>
struct CPayload {
    void WriteTo(CVxBuffer& buffer) const { WritePayload(static_cast<const Payload&>(*this), buffer); }
    bool ReadFrom(CVxBuffer& buffer) { return ReadPayload(static_cast<Payload&>(*this), buffer); }
};
