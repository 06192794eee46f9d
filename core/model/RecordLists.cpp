/*
 * Writes and reads counted lists of texts and numbers in a buffer. The readers take the count
 * through GetListCount, collect the elements in a local vector and move it to the target only if
 * the buffer has not failed. A bad count is turned into a buffer error by RefuseRest, so callers
 * need to test only one flag.
 */
#include "core/model/RecordLists.h"

#include "core/foundation/VxBuffer.h"

#include <utility>

namespace {

// Sets the buffer's error flag through a read that cannot succeed: one byte more than is left.
void RefuseRest(CVxBuffer& buffer) {
    uint8_t unused[1];
    buffer.GetBytes(unused, static_cast<size_t>(buffer.GetLength() - buffer.GetPosition()) + 1);
}

}  // namespace

bool GetListCount(CVxBuffer& buffer, int32_t& count) {
    int32_t read = 0;
    buffer.GetInt32(read);
    if (!buffer.Failed() && read < 0) {
        RefuseRest(buffer);
    }
    if (buffer.Failed()) {
        return false;
    }
    // Set only on success; a refused count leaves the caller's value alone.
    count = read;
    return true;
}

bool GetCappedListCount(CVxBuffer& buffer, int32_t& count, uint32_t minElementBytes) {
    int32_t read = 0;
    if (!GetListCount(buffer, read)) {
        return false;
    }
    const uint64_t left = buffer.GetLength() - buffer.GetPosition();
    // Multiplied in 64 bits, since 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
    // pass the test.
    if (uint64_t{static_cast<uint32_t>(read)} * minElementBytes > left) {
        RefuseRest(buffer);
        return false;
    }
    count = read;
    return true;
}

void PutTextList(CVxBuffer& buffer, const std::vector<std::string>& texts) {
    buffer.PutInt32(static_cast<int32_t>(texts.size()));
    for (const std::string& text : texts) {
        buffer.PutString(text);
    }
}

void GetTextList(CVxBuffer& buffer, std::vector<std::string>& texts) {
    int32_t count = 0;
    if (!GetListCount(buffer, count)) {
        return;
    }
    std::vector<std::string> read;
    // The failure test ends the loop at the first missing element, however large the count.
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        std::string text;
        buffer.GetString(text);
        read.push_back(std::move(text));
    }
    if (!buffer.Failed()) {
        texts = std::move(read);
    }
}

void PutUInt32List(CVxBuffer& buffer, const std::vector<uint32_t>& values) {
    buffer.PutInt32(static_cast<int32_t>(values.size()));
    for (const uint32_t value : values) {
        buffer.PutUInt32(value);
    }
}

void GetUInt32List(CVxBuffer& buffer, std::vector<uint32_t>& values) {
    int32_t count = 0;
    if (!GetListCount(buffer, count)) {
        return;
    }
    std::vector<uint32_t> read;
    for (int32_t i = 0; i < count && !buffer.Failed(); ++i) {
        uint32_t value = 0;
        buffer.GetUInt32(value);
        read.push_back(value);
    }
    if (!buffer.Failed()) {
        values = std::move(read);
    }
}
