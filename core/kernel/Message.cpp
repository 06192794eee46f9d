/*
 * Gives a message its addressing, its memory and an optional payload tail shared with other
 * messages. operator new leaves a note of the block it made, and the constructor running next in
 * that block uses the space behind the object for the payload. A payload can consist of the
 * message's own bytes followed by a reference to a shared buffer, until MakeWhole joins them.
 * Copying, answering and routing each touch a different set of fields, so a new field has to be
 * considered in all of them.
 */
#include "core/kernel/Message.h"

#include "core/foundation/BlockPool.h"
#include "core/foundation/Package.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

// A message is posted on one thread and deleted on another: its blocks are ones the pool
// recycles between threads.
static_assert(CMessage::kInitialSize == CBlockPool::kBlockSize);
static_assert(CMessage::kBlockSize == CBlockPool::kSmallBlockSize);
static_assert(sizeof(CMessage) + 64 <= CMessage::kBlockSize, "a small payload fits the room");
static_assert(alignof(CMessage) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

namespace {

// The block operator new made last on this thread, and the size of the object asked for. The
// constructor that runs next in that block takes the rest of it as the payload's room.
struct MadeBlock {
    void* block = nullptr;
    size_t objectSize = 0;
};
// One record per thread, so messages being made on two threads at once cannot take each other's
// block.
constinit thread_local MadeBlock t_made;

}  // namespace

// The record is cleared whether or not it matches, so one block's room is handed out once. A
// message on the stack, or one whose record was replaced by another allocation, has a different
// address and gets an empty room.
CMessage::Room CMessage::TakeRoom(const void* self) {
    const MadeBlock made = std::exchange(t_made, MadeBlock{});
    if (made.block != self) {
        return {};
    }
    // objectSize is the size asked of operator new, so for a derived class the room starts behind
    // the derived members too.
    return {static_cast<uint8_t*>(made.block) + made.objectSize,
            static_cast<uint32_t>(kBlockSize - made.objectSize)};
}

CMessage::CMessage(Room room) : CVxBuffer(room.at, room.size, kInitialSize) {}

CMessage::CMessage(uint16_t id, uint16_t destinationModule, uint32_t destinationProcess,
                   ComputerId destinationComputer)
    : CMessage(TakeRoom(this)) {
    m_id = id;
    m_destinationModule = destinationModule;
    m_destinationProcess = destinationProcess;
    m_destinationComputer = destinationComputer;
}

// An answer goes back along the request's path: a request from module 5 to module 7 gives an
// answer from 7 to 5 with origin 5. Tag and query are carried over, but the payload is not.
CMessage::CMessage(uint16_t id, const CMessage& request) : CMessage(TakeRoom(this)) {
    m_id = id;
    m_destinationModule = request.m_sourceModule;
    m_destinationProcess = request.m_sourceProcess;
    m_destinationComputer = request.m_sourceComputer;
    m_sourceModule = request.m_destinationModule;
    m_sourceProcess = request.m_destinationProcess;
    m_sourceComputer = request.m_destinationComputer;
    m_requestTag = request.m_requestTag;
    m_query = request.m_query;
    m_originModule = request.m_sourceModule;
    m_originProcess = request.m_sourceProcess;
    m_originComputer = request.m_sourceComputer;
}

CMessage::~CMessage() = default;

void* CMessage::operator new(size_t size) {
    // Larger derived messages take the general allocator, and their payload a block of its own.
    if (size > kBlockSize) {
        // t_made is not set on this path, so TakeRoom finds no match for the object.
        return ::operator new(size);
    }
    void* memory = CBlockPool::AllocateRaw(kBlockSize);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    t_made = {memory, size};
    return memory;
}

void CMessage::operator delete(void* message, size_t size) noexcept {
    // Repeats the test of operator new, so the memory returns to the allocator it came from; both
    // must change together.
    if (size <= kBlockSize) {
        CBlockPool::Free(static_cast<uint8_t*>(message), kBlockSize);
    } else {
        ::operator delete(message);
    }
}

// Takes over the content, tag and origin, and refers to the same shared tail instead of copying
// its bytes. Id, source, destination and routing are not assigned here.
CMessage& CMessage::CopyFrom(const CMessage& other) {
    if (&other == this) {
        return *this;
    }
    CopyContentFrom(other);
    m_shared = other.m_shared;
    m_sharedOffset = other.m_sharedOffset;
    m_requestTag = other.m_requestTag;
    m_originModule = other.m_originModule;
    m_originProcess = other.m_originProcess;
    m_originComputer = other.m_originComputer;
    return *this;
}

void CMessage::ShareTail(std::shared_ptr<const CVxBuffer> shared, uint32_t offset) {
    m_shared = std::move(shared);
    m_sharedOffset = offset;
}

// A non-null result does not mean there are bytes to read; GetSharedTailLength has to be asked as
// well.
const uint8_t* CMessage::GetSharedTail() const {
    return m_shared != nullptr ? m_shared->GetData() + m_sharedOffset : nullptr;
}

uint32_t CMessage::GetSharedTailLength() const {
    // With 100 shared bytes, offset 40 leaves 60 and offset 100 leaves none. Without this test a
    // larger offset would wrap the unsigned subtraction to a huge length.
    if (m_shared == nullptr || m_sharedOffset >= m_shared->GetLength()) {
        return 0;
    }
    return m_shared->GetLength() - m_sharedOffset;
}

void CMessage::MakeWhole() {
    if (m_shared == nullptr) {
        return;
    }
    // Both lengths are taken before SetSize changes the message's own. With 20 own bytes and a
    // tail of 60, the size becomes 80 and the tail is copied to offset 20.
    const uint32_t own = GetLength();
    const uint32_t tail = GetSharedTailLength();
    // SetSize keeps the own bytes and the cursor; on failure the message keeps its own bytes
    // and the error flag tells the reader.
    if (tail > 0 && SetSize(own + tail)) {
        std::memcpy(GetData() + own, GetSharedTail(), tail);
    }
    // The tail is released even when SetSize failed, so afterwards the message consists of its own
    // bytes alone.
    m_shared.reset();
    m_sharedOffset = 0;
}

void CMessage::SetSource(uint16_t module, uint32_t process, ComputerId computer) {
    m_sourceModule = module;
    m_sourceProcess = process;
    m_sourceComputer = computer;
    const CPackage* package = CPackage::Current();
    // Also stamps this process's version, or 0 without a package. SetRouting sets the same field,
    // so whichever is called last decides.
    m_version = package != nullptr ? package->GetVersion() : 0;
}

void CMessage::SetOrigin(uint16_t module, uint32_t process, ComputerId computer) {
    m_originModule = module;
    m_originProcess = process;
    m_originComputer = computer;
}

void CMessage::SetDestination(uint16_t module, uint32_t process, ComputerId computer) {
    m_destinationModule = module;
    m_destinationProcess = process;
    m_destinationComputer = computer;
}

void CMessage::SetRouting(uint32_t query, uint32_t emptyAnswer, uint8_t reserved,
                          uint32_t version) {
    m_query = query;
    m_emptyAnswer = emptyAnswer;
    m_reserved = reserved;
    m_version = version;
}

std::string CMessage::Describe() const {
    char text[160];
    int length = std::snprintf(
        text, sizeof text, "0x%04X %04X:%08X@%016" PRIX64 " -> %04X:%08X@%016" PRIX64 ", %u bytes",
        static_cast<unsigned>(m_id), static_cast<unsigned>(m_sourceModule),
        static_cast<unsigned>(m_sourceProcess), m_sourceComputer,
        static_cast<unsigned>(m_destinationModule), static_cast<unsigned>(m_destinationProcess),
        m_destinationComputer, static_cast<unsigned>(GetPayloadLength()));
    // The text has at most 89 characters, so length is also what was stored. If the format ever
    // outgrew the array, snprintf would return the uncut length and this would read past its end.
    std::string line(text, static_cast<size_t>(length));
    if (m_query != 0)
        line += ", query";
    if (m_emptyAnswer != 0)
        line += ", empty answer";
    if (m_requestTag != 0)
        line += ", tag " + std::to_string(m_requestTag);
    if (m_fromLink)
        line += ", from a link";
    return line;
}
