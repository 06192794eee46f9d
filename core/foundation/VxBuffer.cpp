/*
 * Keeps typed values in one block of bytes behind a cursor. A write that does not fit the header's
 * quick check in Reserve goes on to ReserveSlow, EnsureSpace, EnsureCapacity and Reallocate, which
 * enlarge the block or set m_failed. Counted values are read through PeekCount first. Two growth
 * policies share this path: doubling steps, or the pool's standard sizes, which may start in room
 * lent by a derived object.
 */
#include "core/foundation/VxBuffer.h"

#include "core/foundation/BlockResize.h"

#include <algorithm>
#include <utility>

namespace {

// Held in 64 bits so that the sum of a 32-bit cursor and a size can be compared before it is cut
// to 32 bits.
constexpr uint64_t kMaxBytes = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kFirstGrowthStep = 0x8000;
// Doubling stops here: twice this value would wrap to 0 in 32 bits, and EnsureCapacity would then
// divide by zero.
constexpr uint32_t kLargestGrowthStep = 0x80000000;

}  // namespace

CVxBuffer::CVxBuffer(uint32_t initialSize) : CVxBuffer(initialSize, initialSize) {}

CVxBuffer::CVxBuffer(uint32_t initialSize, uint32_t step)
    : m_data(CBlockPool::Allocate(initialSize)), m_step(step) {
    // A failed allocation leaves capacity 0 and the error flag set, so the object exists but
    // refuses reads and writes.
    if (m_data) {
        m_capacity = initialSize;
    } else {
        m_failed = true;
    }
}

CVxBuffer::CVxBuffer(uint8_t* room, uint32_t roomSize, uint32_t initialSize)
    : m_standardSizes(true), m_roomSize(room != nullptr ? roomSize : 0), m_room(room) {
    if (m_room != nullptr) {
        // The false marks the room as not owned, which is how the move assignment tells it from a
        // block that can change hands.
        m_data = CBlockPool::Block(m_room, CBlockPool::Release{m_roomSize, false});
        m_capacity = m_roomSize;
        return;
    }
    m_data = CBlockPool::Allocate(initialSize);
    if (m_data) {
        m_capacity = initialSize;
    } else {
        m_failed = true;
    }
}

CVxBuffer::~CVxBuffer() = default;

CVxBuffer::CVxBuffer(CVxBuffer&& other) noexcept
    : m_step(other.m_step), m_growable(other.m_growable), m_standardSizes(other.m_standardSizes) {
    *this = std::move(other);
}

CVxBuffer& CVxBuffer::operator=(CVxBuffer&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // An owned block is taken over as it is. Lent room ends with the other object, so taking its
    // pointer would leave this buffer pointing at memory that is gone.
    if (other.m_data.get_deleter().owned) {
        m_data = std::move(other.m_data);
        m_capacity = other.m_capacity;
        m_failed = other.m_failed;
    } else {
        // The other's room stays with the other object: its content moves into a block.
        CBlockPool::Block block = CBlockPool::Allocate(CBlockPool::StandardSizeFor(other.m_length));
        if (block) {
            std::memcpy(block.get(), other.m_data.get(), other.m_length);
            m_capacity = CBlockPool::StandardSizeFor(other.m_length);
            m_failed = other.m_failed;
        } else {
            m_capacity = 0;
            m_failed = true;
        }
        m_data = std::move(block);
        // With no block and capacity 0, the other buffer's next growing write ends in Reallocate,
        // which takes its room again if the bytes fit.
        other.m_data.reset();
    }
    m_position = std::exchange(other.m_position, 0);
    m_length = std::exchange(other.m_length, 0);
    other.m_capacity = 0;
    // Without a block, cursor and length must not cover bytes that are not there.
    if (!m_data) {
        m_position = 0;
        m_length = 0;
    }
    // The growth settings travel with the content, but m_room and m_roomSize do not: each object
    // keeps its own room.
    m_step = other.m_step;
    m_growable = other.m_growable;
    m_standardSizes = other.m_standardSizes;
    return *this;
}

bool CVxBuffer::CopyContentFrom(const CVxBuffer& other) {
    if (this == &other) {
        return true;
    }
    const uint32_t capacity =
        m_standardSizes ? StandardCapacity(other.m_length) : other.m_length;
    // The old block is let go only after the new one is filled, so a failed allocation leaves the
    // content as it was. The Rewind at the end also clears an earlier error.
    CBlockPool::Block block = NewBlock(capacity);
    if (!block) {
        m_failed = true;
        return false;
    }
    if (other.m_length > 0) {
        std::memcpy(block.get(), other.m_data.get(), other.m_length);
    }
    m_data = std::move(block);
    m_capacity = capacity;
    m_length = other.m_length;
    Rewind();
    return true;
}

CVxBuffer& CVxBuffer::PutCString(const char* value) {
    return value ? PutCounted(value, std::strlen(value)) : PutCounted(nullptr, 0);
}

void CVxBuffer::PutBytes(const void* data, size_t size) {
    if (Reserve(size) && size > 0) {
        std::memcpy(m_data.get() + m_position, data, size);
        m_position += static_cast<uint32_t>(size);
    }
}

CVxBuffer& CVxBuffer::PutCounted(const void* data, size_t count) {
    // Keeps the count within 32 bits, and the count's four bytes plus the data within the largest
    // block.
    if (count > kMaxBytes - sizeof(uint32_t)) {
        m_failed = true;
        return *this;
    }
    // Count and bytes are reserved together, so a refusal never leaves a count without its bytes.
    if (Reserve(sizeof(uint32_t) + count)) {
        const auto count32 = static_cast<uint32_t>(count);
        uint8_t* at = m_data.get() + m_position;
        std::memcpy(at, &count32, sizeof count32);
        if (count > 0) {
            std::memcpy(at + sizeof count32, data, count);
        }
        m_position += static_cast<uint32_t>(sizeof count32 + count);
    }
    return *this;
}

bool CVxBuffer::ReserveSlow(size_t n) {
    if (m_failed) {
        return false;
    }
    if (m_growable) {
        // Must come before the cast below, which would cut a larger size down to a small one.
        if (n > kMaxBytes) {
            m_failed = true;
            return false;
        }
        return EnsureSpace(static_cast<uint32_t>(n));
    }
    // A fixed buffer's content is exactly its length; a write beyond it would be lost.
    if (n > m_length - m_position) {
        m_failed = true;
        return false;
    }
    return true;
}

CVxBuffer& CVxBuffer::GetBool(bool& target) {
    if (Available(1)) {
        target = m_data[m_position++] != 0;
    }
    return *this;
}

// The cursor stays on the count; callers move it past count and bytes together. With length 10 and
// cursor 0, a count of 6 passes (10 - 0 - 4 = 6) and 7 fails. The subtraction cannot wrap, because
// Available has already found the four count bytes.
bool CVxBuffer::PeekCount(uint32_t& count) {
    if (!Available(sizeof count)) {
        return false;
    }
    uint32_t value = 0;
    std::memcpy(&value, m_data.get() + m_position, sizeof value);
    // The bytes announced must be there before anything is allocated for them.
    if (value > m_length - m_position - sizeof value) {
        m_failed = true;
        return false;
    }
    count = value;
    return true;
}

CVxBuffer& CVxBuffer::GetString(std::string& target) {
    uint32_t count = 0;
    if (PeekCount(count)) {
        const uint8_t* at = m_data.get() + m_position + sizeof count;
        target.assign(reinterpret_cast<const char*>(at), count);
        m_position += sizeof count + count;
    }
    return *this;
}

CVxBuffer& CVxBuffer::GetByteVector(std::vector<uint8_t>& target) {
    uint32_t count = 0;
    if (PeekCount(count)) {
        const uint8_t* at = m_data.get() + m_position + sizeof count;
        target.assign(at, at + count);
        m_position += sizeof count + count;
    }
    return *this;
}

size_t CVxBuffer::GetCString(char* target, size_t size) {
    uint32_t count = 0;
    if (!PeekCount(count)) {
        return 0;
    }
    // Strictly less, to leave space for the terminator. With size 4, three characters are copied
    // and 3 is returned; four leave the array empty and return 4, so a result equal to a non-zero
    // size means the text did not fit.
    if (count < size) {
        std::memcpy(target, m_data.get() + m_position + sizeof count, count);
        target[count] = '\0';
    } else if (size > 0) {
        target[0] = '\0';
    }
    m_position += sizeof count + count;
    return std::min<size_t>(count, size);
}

CVxBuffer& CVxBuffer::GetBytes(void* target, size_t size) {
    if (Available(size) && size > 0) {
        std::memcpy(target, m_data.get() + m_position, size);
        m_position += static_cast<uint32_t>(size);
    }
    return *this;
}

uint8_t* CVxBuffer::Rewind() {
    // The length stays, so what was just written can be read back from the start.
    m_position = 0;
    m_failed = false;
    return m_data.get();
}

void CVxBuffer::Clear() {
    m_position = 0;
    m_length = 0;
    m_failed = false;
}

uint32_t CVxBuffer::SetPosition(uint32_t offset) {
    const uint32_t previous = m_position;
    // An offset equal to the length is accepted: that is where appending continues.
    if (offset > m_length) {
        m_failed = true;
    } else {
        m_position = offset;
    }
    return previous;
}

bool CVxBuffer::EnsureSpace(uint32_t n) {
    if (!EnsureCapacity(n)) {
        return false;
    }
    const uint64_t needed = uint64_t{m_position} + n;
    if (needed > m_length) {
        m_length = static_cast<uint32_t>(needed);
    }
    return true;
}

void CVxBuffer::GiveBackReadBytes() noexcept {
    DiscardBlockStart(m_data.get(), m_capacity, m_position);
}

bool CVxBuffer::EnsureCapacity(uint32_t n) {
    const uint64_t needed = uint64_t{m_position} + n;
    if (needed > kMaxBytes) {
        m_failed = true;
        return false;
    }
    if (needed > m_capacity && m_standardSizes) {
        const uint32_t capacity = StandardCapacity(needed);
        if (!Reallocate(capacity, m_length)) {
            return false;
        }
    } else if (needed > m_capacity) {
        // With step 100, needing 101 bytes raises the step to 32768 and takes one such step;
        // needing 32769 later doubles the step to 65536 and the block to the same. The + 1 adds a
        // whole spare step when the need is an exact multiple.
        uint32_t step = m_step;
        if (step < kFirstGrowthStep) {
            step = kFirstGrowthStep;
        } else if (step < kLargestGrowthStep) {
            step *= 2;
        }
        const uint64_t capacity = std::min((needed / step + 1) * step, kMaxBytes);
        if (!Reallocate(static_cast<uint32_t>(capacity), m_length)) {
            return false;
        }
        // Stored only once the block has grown, so a failed attempt does not raise the step.
        m_step = step;
    }
    return true;
}

bool CVxBuffer::SetSize(uint32_t size) {
    uint64_t capacity = size;
    if (m_standardSizes) {
        capacity = size <= m_roomSize ? m_roomSize : CBlockPool::StandardSizeFor(size);
        if (capacity == m_capacity && m_data) {
            // The block held already is the one to take: nothing moves.
            m_length = size;
            m_position = std::min(m_position, size);
            m_growable = false;
            return true;
        }
    } else if (m_step > 0) {
        // With step 100, size 250 gives a block of 300 and size 300 one of 400. A step of 0 takes
        // the size as it is.
        capacity = std::min(uint64_t{size} + (m_step - size % m_step), kMaxBytes);
    }
    if (!Reallocate(static_cast<uint32_t>(capacity), std::min(m_length, size))) {
        return false;
    }
    m_length = size;
    m_position = std::min(m_position, size);
    // From here Reserve checks writes against the length instead of the capacity.
    m_growable = false;
    return true;
}

// Tries the lent room, then the pool's sizes. Past the largest of those, a full block that needs
// one more byte doubles, up to the 32-bit limit.
uint32_t CVxBuffer::StandardCapacity(uint64_t needed) const {
    if (needed <= m_roomSize) {
        return m_roomSize;
    }
    if (needed <= CBlockPool::kLargestBlockSize) {
        return CBlockPool::StandardSizeFor(static_cast<uint32_t>(needed));
    }
    // Beyond the standard sizes a buffer written piece by piece still grows geometrically.
    return static_cast<uint32_t>(std::min(std::max(needed, 2 * uint64_t{m_capacity}), kMaxBytes));
}

CBlockPool::Block CVxBuffer::NewBlock(uint32_t capacity) const {
    if (m_room != nullptr && capacity <= m_roomSize) {
        return CBlockPool::Block(m_room, CBlockPool::Release{m_roomSize, false});
    }
    return CBlockPool::Allocate(capacity);
}

// Content in the room stays there while it fits, and an owned block that remains one goes to
// ResizeBlock. Only a change between room and block, or a first block, copies the keep bytes here.
// Length and cursor are left to the caller.
bool CVxBuffer::Reallocate(uint32_t capacity, uint32_t keep) {
    if (m_room != nullptr && m_data.get() == m_room && capacity <= m_roomSize) {
        m_capacity = m_roomSize;
        return true;
    }
    const bool intoRoom = m_room != nullptr && capacity <= m_roomSize;
    if (!intoRoom && m_data && m_data.get_deleter().owned) {
        if (!ResizeBlock(m_data, capacity, keep)) {
            m_failed = true;
            return false;
        }
        m_capacity = capacity;
        return true;
    }
    CBlockPool::Block block = NewBlock(capacity);
    if (!block) {
        m_failed = true;
        return false;
    }
    // m_data can be null here, for instance after its content was moved away; the length is then 0
    // and nothing is copied.
    if (keep > 0) {
        std::memmove(block.get(), m_data.get(), keep);
    }
    m_data = std::move(block);
    m_capacity = capacity;
    return true;
}
