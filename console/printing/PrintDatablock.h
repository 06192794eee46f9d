#pragma once

#include "core/foundation/VxBuffer.h"

#include <cstdint>
#include <string>

// The value layer of a print template: the template file is exactly the bytes of one datablock,
// the values one after another with nothing between them, so writer and reader agree value by
// value. Integers and floats are little-endian; a text is its length (one byte up to 254, else
// the byte 0xFF and the length in three bytes, low byte first) followed by its bytes.
//
// Every read is checked against the length. A read that would run past it yields 0 or the empty
// text and sets the buffer's sticky failure, which the template's reader tests; nothing is read
// out of bounds and nothing is allocated for a length the data cannot hold. A text of 16 MiB or
// more has no encoding: writing one fails the block.
class CPrintDatablock : public CVxBuffer {
public:
    static constexpr uint32_t kInitialSize = 1024;
    // The longest text the three-byte length can carry.
    static constexpr uint32_t kMaxStringLength = 0xFFFFFF;
    // The longest length that fits the one-byte form.
    static constexpr uint32_t kMaxShortLength = 254;

    CPrintDatablock();
    ~CPrintDatablock() override;
    CPrintDatablock(CPrintDatablock&&) noexcept = default;
    CPrintDatablock& operator=(CPrintDatablock&&) noexcept = default;

    // Takes a template's bytes to be read: the block becomes exactly their size and fixed, the
    // cursor at the start. False (the block failed) when the room cannot be had.
    bool Load(const void* data, uint32_t size);

    CPrintDatablock& PutUInt8(uint8_t value);
    CPrintDatablock& PutInt16(int16_t value);
    CPrintDatablock& PutUInt16(uint16_t value);
    CPrintDatablock& PutInt32(int32_t value);
    CPrintDatablock& PutUInt32(uint32_t value);
    CPrintDatablock& PutFloat(float value);
    CPrintDatablock& PutString(const std::string& value);

    CPrintDatablock& GetUInt8(uint8_t& target);
    CPrintDatablock& GetInt16(int16_t& target);
    CPrintDatablock& GetUInt16(uint16_t& target);
    CPrintDatablock& GetInt32(int32_t& target);
    CPrintDatablock& GetUInt32(uint32_t& target);
    CPrintDatablock& GetFloat(float& target);
    CPrintDatablock& GetString(std::string& target);
    // A count of records that follow: a negative count or one above the cap fails the block, so
    // that a damaged count never makes the reader allocate or loop for it.
    CPrintDatablock& GetCount(int32_t& target, int32_t cap);

    // Sets the failure: the reader found a value it cannot take (an unknown kind, a count over
    // its cap).
    void Fail();

private:
    template <typename T>
    CPrintDatablock& GetChecked(T& target);
};
