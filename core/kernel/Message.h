#pragma once

#include "core/foundation/VxBuffer.h"
#include "core/kernel/ComputerId.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The one unit of communication of the kernel: a payload buffer with a header that says what
// the message is (its id, in the vocabulary of its destination), where it goes, where it comes
// from, who asked first (origin), which request it answers (request tag) and whether it belongs
// to a synchronous query. A message has exactly one holder; whoever posts it or hands it on
// gives it away (std::unique_ptr), and the last holder deletes it.
//
// A message made by new is one block: the payload starts in the room left after the object, and
// only a payload that outgrows it takes a block of its own, the smallest standard block of the
// pool that holds it. A message made any other way (on the stack, or a larger derived message)
// starts with a payload block of kInitialSize bytes.
//
// A payload written once for many destinations (a view's rows to each of its subscribers) is
// shared: each message holds its own first bytes and a reference to the shared rest, its tail.
// The link writer sends the tail from where it lies, and a module's container makes the message
// whole before the module reads it, so that a receiver in the process reads it as any other. The
// buffer's own functions (GetLength, GetData, the reads) see the own bytes only: whoever frames
// or reads a message that may have a tail uses GetPayloadLength and MakeWhole.
class CMessage : public CVxBuffer {
public:
    static constexpr uint32_t kInitialSize = 1024;
    // The block a message made by new takes, the object and the payload's first room together.
    static constexpr uint32_t kBlockSize = 256;

    // Plain form: every other header field 0.
    CMessage(uint16_t id, uint16_t destinationModule, uint32_t destinationProcess,
             ComputerId destinationComputer);
    // Reply form: addressed to the request's source, coming from its destination, carrying its
    // tag and query flag, with the request's source as origin; the payload starts empty.
    CMessage(uint16_t id, const CMessage& request);
    ~CMessage() override;

    // Messages are made on one thread and deleted on another by the million: their memory is
    // recycled between threads instead of contending for the heap.
    static void* operator new(size_t size);
    static void operator delete(void* message, size_t size) noexcept;

    // Takes the other's payload (exactly its length, cursor at the start), request tag and
    // origin; id, addresses, version word and flags stay this message's own. Used to forward a
    // payload to a new address. Nothing happens when other is this message.
    CMessage& CopyFrom(const CMessage& other);

    // The payload goes on, after the own bytes, with the shared buffer's bytes from `offset` to
    // its length; the buffer is never written again and lives as long as a message refers to it.
    // An offset past its length leaves the tail empty.
    void ShareTail(std::shared_ptr<const CVxBuffer> shared, uint32_t offset);
    // Copies the shared tail after the own bytes and lets the reference go; the cursor stays.
    // Nothing happens without a tail.
    void MakeWhole();
    bool HasSharedTail() const { return m_shared != nullptr; }
    const uint8_t* GetSharedTail() const;
    uint32_t GetSharedTailLength() const;
    // The payload's bytes as they travel: the own ones and the shared tail.
    uint32_t GetPayloadLength() const { return GetLength() + GetSharedTailLength(); }

    // Sets the source address and the version word of the own process package.
    void SetSource(uint16_t module, uint32_t process, ComputerId computer);
    void SetOrigin(uint16_t module, uint32_t process, ComputerId computer);
    // Re-addresses the message (a module sending a message to itself through its own queue).
    void SetDestination(uint16_t module, uint32_t process, ComputerId computer);
    void SetRouting(uint32_t query, uint32_t emptyAnswer, uint8_t reserved, uint32_t version);
    void SetRequestTag(int64_t tag) { m_requestTag = tag; }
    // Marks a message that arrived over a kernel link; such messages are trusted less than
    // those made inside the process. Never travels in the header.
    void SetFromLink(bool fromLink) { m_fromLink = fromLink; }

    // One line for tracing: id, source and destination (module:process@computer), payload size
    // and the flags that are set, e.g.
    // "0x1003 0000:00001234@0000A1B2C3D4E5F6 -> 0010:00000000@0000000000000000, 27 bytes, query".
    std::string Describe() const;

    uint16_t GetId() const { return m_id; }
    uint16_t GetDestinationModule() const { return m_destinationModule; }
    uint32_t GetDestinationProcess() const { return m_destinationProcess; }
    ComputerId GetDestinationComputer() const { return m_destinationComputer; }
    uint16_t GetSourceModule() const { return m_sourceModule; }
    uint32_t GetSourceProcess() const { return m_sourceProcess; }
    ComputerId GetSourceComputer() const { return m_sourceComputer; }
    uint32_t GetVersion() const { return m_version; }
    int64_t GetRequestTag() const { return m_requestTag; }
    uint32_t GetQuery() const { return m_query; }
    uint32_t GetEmptyAnswer() const { return m_emptyAnswer; }
    uint8_t GetReserved() const { return m_reserved; }
    uint16_t GetOriginModule() const { return m_originModule; }
    uint32_t GetOriginProcess() const { return m_originProcess; }
    ComputerId GetOriginComputer() const { return m_originComputer; }
    bool IsFromLink() const { return m_fromLink; }

private:
    struct Room {
        uint8_t* at = nullptr;
        uint32_t size = 0;
    };
    // The room after this object when operator new just made it in a block of its own.
    static Room TakeRoom(const void* self);
    explicit CMessage(Room room);

    // Widest first: the object and the payload's room share one block.
    // The next older message while the message waits in a queue's list of posts; the next
    // newer one while it is in a message list. First, so that it shares the cache line of the
    // buffer's fields, which whoever takes the message out reads next.
    friend class CZelMessageQueue;
    friend class CMessageList;
    CMessage* m_queueNext = nullptr;
    // While the message waits in a queue's posts as the last of a run posted at once (or alone,
    // a run of one): the run's first message and how many it holds.
    CMessage* m_runFirst = nullptr;
    ComputerId m_destinationComputer = 0;
    ComputerId m_sourceComputer = 0;
    ComputerId m_originComputer = 0;
    int64_t m_requestTag = 0;
    uint32_t m_runLength = 0;
    uint32_t m_destinationProcess = 0;
    uint32_t m_sourceProcess = 0;
    uint32_t m_originProcess = 0;
    uint32_t m_version = 0;
    uint32_t m_query = 0;
    uint32_t m_emptyAnswer = 0;
    uint16_t m_id = 0;
    uint16_t m_destinationModule = 0;
    uint16_t m_sourceModule = 0;
    uint16_t m_originModule = 0;
    uint8_t m_reserved = 0;
    bool m_fromLink = false;
    uint32_t m_sharedOffset = 0;
    std::shared_ptr<const CVxBuffer> m_shared;
};
