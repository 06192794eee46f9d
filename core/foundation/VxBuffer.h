#pragma once

#include "core/foundation/BlockPool.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Values are copied as they lie in memory; that is the wire's little-endian form only on a
// little-endian processor with IEEE doubles.
static_assert(std::endian::native == std::endian::little,
              "the byte encoding assumes little-endian");
static_assert(std::numeric_limits<double>::is_iec559, "doubles travel as IEEE 754 binary64");

// A growable block of bytes with a cursor. Typed values are written at the cursor and read back
// in the same order: integers and doubles little-endian, texts and byte vectors as an unsigned
// 32-bit count followed by the bytes. There are no type tags and no padding.
//
// A new buffer is growable: writers make room and the length follows the furthest byte written.
// After SetSize the buffer is fixed: its length is the size set, and a write that does not end
// inside the length is refused.
//
// Every read is checked against the length. A read that would run past it, a refused write, a
// cursor move past the length and a failed allocation set a sticky error flag: the operation
// changes nothing (the target of a read keeps its value, the cursor stays where the operation
// began) and every later read and write does nothing either, until ClearError or Rewind. Callers
// that take content from outside check Failed() once after reading what they expect.
//
// Buffers move but do not copy implicitly; CopyContentFrom copies the content explicitly.
// A buffer belongs to one thread at a time.
class CVxBuffer {
public:
    // Allocates initialSize bytes (not cleared); the first growth step is the same size.
    explicit CVxBuffer(uint32_t initialSize);
    virtual ~CVxBuffer();

    CVxBuffer(CVxBuffer&& other) noexcept;
    CVxBuffer& operator=(CVxBuffer&& other) noexcept;
    CVxBuffer(const CVxBuffer&) = delete;
    CVxBuffer& operator=(const CVxBuffer&) = delete;

    // Replaces the block by one of exactly the other's length holding its content, and rewinds
    // (a buffer that grows by standard sizes takes its own room or the smallest standard block
    // that holds the content). The growth step and the growable state stay this buffer's own. Returns false (error flag
    // set, nothing changed) when the allocation fails.
    bool CopyContentFrom(const CVxBuffer& other);

    CVxBuffer& PutBool(bool value) { return PutValue(static_cast<uint8_t>(value ? 1 : 0)); }
    CVxBuffer& PutInt8(int8_t value) { return PutValue(value); }
    CVxBuffer& PutUInt8(uint8_t value) { return PutValue(value); }
    CVxBuffer& PutInt16(int16_t value) { return PutValue(value); }
    CVxBuffer& PutUInt16(uint16_t value) { return PutValue(value); }
    CVxBuffer& PutInt32(int32_t value) { return PutValue(value); }
    CVxBuffer& PutUInt32(uint32_t value) { return PutValue(value); }
    CVxBuffer& PutInt64(int64_t value) { return PutValue(value); }
    CVxBuffer& PutUInt64(uint64_t value) { return PutValue(value); }
    CVxBuffer& PutDouble(double value) { return PutValue(value); }
    CVxBuffer& PutString(const std::string& value) {
        return PutCounted(value.data(), value.size());
    }
    // A null pointer is written as the empty text.
    CVxBuffer& PutCString(const char* value);
    CVxBuffer& PutByteVector(const std::vector<uint8_t>& value) {
        return PutCounted(value.data(), value.size());
    }
    // The bytes alone, without a count.
    void PutBytes(const void* data, size_t size);
    void PutRawVector(const std::vector<uint8_t>& value) { PutBytes(value.data(), value.size()); }

    // Any non-zero byte reads as true.
    CVxBuffer& GetBool(bool& target);
    CVxBuffer& GetInt8(int8_t& target) { return GetValue(target); }
    CVxBuffer& GetUInt8(uint8_t& target) { return GetValue(target); }
    CVxBuffer& GetInt16(int16_t& target) { return GetValue(target); }
    CVxBuffer& GetUInt16(uint16_t& target) { return GetValue(target); }
    CVxBuffer& GetInt32(int32_t& target) { return GetValue(target); }
    CVxBuffer& GetUInt32(uint32_t& target) { return GetValue(target); }
    CVxBuffer& GetInt64(int64_t& target) { return GetValue(target); }
    CVxBuffer& GetUInt64(uint64_t& target) { return GetValue(target); }
    CVxBuffer& GetDouble(double& target) { return GetValue(target); }
    // Replaces the whole content of the target.
    CVxBuffer& GetString(std::string& target);
    // Replaces the whole content of the target; a count of 0 leaves it empty.
    CVxBuffer& GetByteVector(std::vector<uint8_t>& target);
    // Reads a text into a character array of the given size. A text shorter than the size is
    // copied with a terminator; a longer one leaves the array as the empty text and is skipped.
    // Returns the smaller of the text's length and the size (0 when the read fails).
    size_t GetCString(char* target, size_t size);
    // The bytes alone, without a count.
    CVxBuffer& GetBytes(void* target, size_t size);

    uint8_t* GetData() { return m_data.get(); }
    const uint8_t* GetData() const { return m_data.get(); }
    uint32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetPosition() const { return m_position; }

    // Moves the cursor to the start, clears the error flag and returns the start of the block.
    uint8_t* Rewind();
    // Empties the buffer for new content in the block it holds: cursor and length back to 0, the
    // error flag cleared. A fixed buffer stays fixed, with nothing left to write into.
    void Clear();
    // Moves the cursor to an offset from the start and returns the previous offset. An offset
    // past the length is refused: the cursor stays and the error flag is set.
    uint32_t SetPosition(uint32_t offset);
    // Makes room for n bytes at the cursor and raises the length to cover them. The block grows
    // by whole steps; the step becomes 32 KiB at the first growth and doubles at every later
    // one. Returns false (error flag set) when the bytes would pass 4 GiB or memory runs out.
    bool EnsureSpace(uint32_t n);
    // Room for n bytes at the cursor as EnsureSpace makes it, the length staying: a writer that
    // knows how much it may write at most takes the room in one step, and writes only what it
    // has.
    bool EnsureCapacity(uint32_t n);
    // Gives the whole huge pages before the cursor back to the system, where the block is one
    // mapped beyond the block pool's standard sizes; they read as zeros afterwards. A list of a
    // hundred megabytes read once, from end to end, into other memory gives up what it has read
    // as it goes, and that memory takes the pages again while they are warm.
    void GiveBackReadBytes() noexcept;
    // Prepares the buffer to receive size bytes of content (to be copied to GetData), and makes
    // it fixed. The block becomes size rounded up to the next multiple of the growth step, a
    // whole extra step when size already is a multiple (a buffer that grows by standard sizes
    // keeps its block when that is the smallest that holds size, and otherwise takes that one). Content up to the new size is kept; the
    // cursor keeps its offset, or moves back to the new length when that is shorter. Returns
    // false (error flag set, nothing changed) when the allocation fails.
    bool SetSize(uint32_t size);

    bool Failed() const { return m_failed; }
    void ClearError() { m_failed = false; }

protected:
    // A buffer of initialSize bytes whose first growth step, and the step to which SetSize rounds,
    // is `step` rather than the initial size.
    CVxBuffer(uint32_t initialSize, uint32_t step);
    // A buffer sized to its content, for objects made and deleted by the million (kernel
    // messages): it starts in the room that the derived object lends (roomSize bytes that live as
    // long as the object), or, without room, in a block of initialSize bytes, and grows to the
    // smallest standard block of the pool that holds what is written (CBlockPool::StandardSizeFor;
    // beyond the largest, at least doubling). Content that fits the room again goes back there.
    CVxBuffer(uint8_t* room, uint32_t roomSize, uint32_t initialSize);

private:
    template <typename T>
    CVxBuffer& PutValue(T value) {
        if (Reserve(sizeof(T))) {
            std::memcpy(m_data.get() + m_position, &value, sizeof(T));
            m_position += sizeof(T);
        }
        return *this;
    }

    template <typename T>
    CVxBuffer& GetValue(T& target) {
        if (Available(sizeof(T))) {
            std::memcpy(&target, m_data.get() + m_position, sizeof(T));
            m_position += sizeof(T);
        }
        return *this;
    }

    // True when n bytes may be written at the cursor; the length then covers them.
    bool Reserve(size_t n) {
        const uint32_t limit = m_growable ? m_capacity : m_length;
        if (!m_failed && n <= limit - m_position) {
            if (m_position + n > m_length) {
                m_length = static_cast<uint32_t>(m_position + n);
            }
            return true;
        }
        return ReserveSlow(n);
    }
    bool ReserveSlow(size_t n);

    // True when n bytes may be read at the cursor; otherwise sets the error flag.
    bool Available(size_t n) {
        if (!m_failed && n <= m_length - m_position) {
            return true;
        }
        m_failed = true;
        return false;
    }

    CVxBuffer& PutCounted(const void* data, size_t count);
    // Checks a count and the bytes it announces without consuming anything; false (error flag
    // set) when they run past the length.
    bool PeekCount(uint32_t& count);
    bool Reallocate(uint32_t capacity, uint32_t keep);
    // The block a buffer that grows by standard sizes takes for at least `needed` bytes.
    uint32_t StandardCapacity(uint64_t needed) const;
    // The room lent by the derived object when capacity fits it, else a new block.
    CBlockPool::Block NewBlock(uint32_t capacity) const;

    CBlockPool::Block m_data;  // m_capacity bytes
    uint32_t m_position = 0;   // cursor offset; never past the length
    uint32_t m_capacity = 0;
    uint32_t m_step = 0;
    uint32_t m_length = 0;  // never past the capacity
    bool m_growable = true;
    bool m_failed = false;
    bool m_standardSizes = false;
    uint32_t m_roomSize = 0;
    uint8_t* m_room = nullptr;  // lent by the derived object; not owned
};
