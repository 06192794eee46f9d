/*
 * Writes the values of a print template into a byte buffer and reads them back in the same order.
 * The Put calls forward to the buffer, the fixed-size Get calls go through GetChecked, and
 * GetString and GetCount build on those. Each Put and Get returns the block so that calls chain. A
 * failure is sticky, so a caller can run a whole chain and test Failed() once at its end.
 */
#include "console/printing/PrintDatablock.h"

#include <cstring>
#include <limits>

namespace {

// The first byte of the four-byte length form.
constexpr uint8_t kLongLengthMark = 0xFF;

}  // namespace

CPrintDatablock::CPrintDatablock() : CVxBuffer(kInitialSize) {}

CPrintDatablock::~CPrintDatablock() = default;

bool CPrintDatablock::Load(const void* data, uint32_t size) {
    Rewind();
    if (!SetSize(size)) {
        return false;
    }
    if (size > 0) {
        std::memcpy(GetData(), data, size);
    }
    Rewind();
    return true;
}

CPrintDatablock& CPrintDatablock::PutUInt8(uint8_t value) {
    // The base call has to be qualified: a plain PutUInt8 would find this method again and recurse
    // without end. The same holds for the Puts below.
    CVxBuffer::PutUInt8(value);
    return *this;
}

CPrintDatablock& CPrintDatablock::PutInt16(int16_t value) {
    CVxBuffer::PutInt16(value);
    return *this;
}

CPrintDatablock& CPrintDatablock::PutUInt16(uint16_t value) {
    CVxBuffer::PutUInt16(value);
    return *this;
}

CPrintDatablock& CPrintDatablock::PutInt32(int32_t value) {
    CVxBuffer::PutInt32(value);
    return *this;
}

CPrintDatablock& CPrintDatablock::PutUInt32(uint32_t value) {
    CVxBuffer::PutUInt32(value);
    return *this;
}

CPrintDatablock& CPrintDatablock::PutFloat(float value) {
    static_assert(std::numeric_limits<float>::is_iec559, "floats travel as IEEE 754 binary32");
    // The bytes go out as they lie in memory and GetFloat copies them back the same way, with no
    // conversion in between.
    CVxBuffer::PutBytes(&value, sizeof value);
    return *this;
}

CPrintDatablock& CPrintDatablock::PutString(const std::string& value) {
    if (value.size() > kMaxStringLength) {
        Fail();
        return *this;
    }
    const auto length = static_cast<uint32_t>(value.size());
    // The prefix and the text in one step, so that a refused write leaves neither.
    const uint32_t prefix = length <= kMaxShortLength ? 1 : 4;
    if (!EnsureCapacity(prefix + length)) {
        return *this;
    }
    if (prefix == 1) {
        CVxBuffer::PutUInt8(static_cast<uint8_t>(length));
    } else {
        // A length of 300 (0x12C) becomes 0x12CFF, stored as FF 2C 01 00, so the mark is the first
        // byte GetString meets.
        CVxBuffer::PutUInt32(length << 8 | kLongLengthMark);
    }
    CVxBuffer::PutBytes(value.data(), length);
    return *this;
}

template <typename T>
CPrintDatablock& CPrintDatablock::GetChecked(T& target) {
    target = T{};
    CVxBuffer::GetBytes(&target, sizeof target);
    // Because the failure is sticky, a read that follows a failed one also yields zero, whatever
    // bytes were copied.
    if (Failed()) {
        target = T{};
    }
    return *this;
}

CPrintDatablock& CPrintDatablock::GetUInt8(uint8_t& target) {
    return GetChecked(target);
}

CPrintDatablock& CPrintDatablock::GetInt16(int16_t& target) {
    return GetChecked(target);
}

CPrintDatablock& CPrintDatablock::GetUInt16(uint16_t& target) {
    return GetChecked(target);
}

CPrintDatablock& CPrintDatablock::GetInt32(int32_t& target) {
    return GetChecked(target);
}

CPrintDatablock& CPrintDatablock::GetUInt32(uint32_t& target) {
    return GetChecked(target);
}

CPrintDatablock& CPrintDatablock::GetFloat(float& target) {
    return GetChecked(target);
}

CPrintDatablock& CPrintDatablock::GetString(std::string& target) {
    target.clear();
    const uint32_t start = GetPosition();
    uint8_t first = 0;
    GetUInt8(first);
    uint32_t length = first;
    if (first == kLongLengthMark) {
        // The mark is the low byte of a 32-bit value whose upper three bytes are the length.
        SetPosition(start);
        uint32_t word = 0;
        GetUInt32(word);
        // For the bytes FF 2C 01 00 the word is 0x12CFF, and the shift leaves 0x12C, a length of
        // 300.
        length = word >> 8;
    }
    if (Failed()) {
        return *this;
    }
    // The text must be there before anything is allocated for it.
    if (length > GetLength() - GetPosition()) {
        Fail();
        return *this;
    }
    // Passing the length keeps zero bytes inside the text instead of ending it at the first one.
    target.assign(reinterpret_cast<const char*>(GetData() + GetPosition()), length);
    SetPosition(GetPosition() + length);
    return *this;
}

CPrintDatablock& CPrintDatablock::GetCount(int32_t& target, int32_t cap) {
    GetInt32(target);
    // A read that ran past the end left 0 here, which passes this test, but its failure is already
    // set. A count equal to the cap is accepted.
    if (target < 0 || target > cap) {
        target = 0;
        Fail();
    }
    return *this;
}

void CPrintDatablock::Fail() {
    // The buffer raises its failure for a cursor moved past the length, and changes nothing else.
    SetPosition(std::numeric_limits<uint32_t>::max());
}
