/*
 * Fixes the byte layout of the payloads that kernels, modules and applications exchange. Cases
 * builds a table in which each entry pairs a value with bytes assembled by hand and hides the
 * payload's type behind two functions, so that the same loops serve all types. One loop compares
 * writing and reading with those bytes, another feeds every shortened form to the reader. As the
 * expected bytes do not come from the payloads' own writing, an error made alike in WriteTo and
 * ReadFrom still shows.
 */
#include "core/foundation/VxBuffer.h"
#include "core/kernel/ConnectionAnnouncement.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/KernelTopology.h"
#include "core/kernel/LinkNotification.h"
#include "core/kernel/ModuleDescriptor.h"
#include "core/kernel/ModuleState.h"
#include "core/kernel/OpenConnectionRequest.h"
#include "core/kernel/ProcessAddress.h"
#include "core/kernel/ProcessLinkChange.h"
#include "core/kernel/ProcessNotification.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Little-endian pieces of the expected bytes.
void Put(Bytes& bytes, uint64_t value, int size) {
    // Takes the lowest byte first: 0x1234 with size 4 gives 34 12 00 00. The size may be at most
    // 8, as a shift by 64 bits or more is undefined.
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The length counts bytes and no terminator follows, so "Timing" takes 4 + 6 bytes.
void PutText(Bytes& bytes, const std::string& text) {
    Put(bytes, text.size(), 4);
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Two bytes of id, the name with its length, then two four-byte flags: 20 bytes for "Timing".
Bytes DescriptorBytes(uint16_t id, const std::string& name, int32_t withoutThread, int32_t active) {
    Bytes bytes;
    Put(bytes, id, 2);
    PutText(bytes, name);
    Put(bytes, static_cast<uint32_t>(withoutThread), 4);
    Put(bytes, static_cast<uint32_t>(active), 4);
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// PeerBytes spells out the same values by hand, so the two must be changed together. Its form
// takes 1 + 4 + (4 + 9) + 8 + 4 + 4 = 34 bytes.
const PeerIdentity kPeer{22, 0, "timing-pc", 0x0000A1B2C3D4E5F6, 0x0A00000A, 0x1234};

Bytes PeerBytes() {
    Bytes bytes;
    Put(bytes, 22, 1);
    Put(bytes, 0, 4);
    PutText(bytes, "timing-pc");
    Put(bytes, 0x0000A1B2C3D4E5F6, 8);
    Put(bytes, 0x0A00000A, 4);
    Put(bytes, 0x1234, 4);
    return bytes;
}

// Covers empty lists at two levels: the second process has no modules and the second computer no
// processes.
KernelTopology TwoComputers() {
    KernelTopology topology;
    topology.computers.push_back(
        {0x0000AABBCCDDEEFF,
         0x0A00000A,
         {{0x10, 22, {{7, "Timing", 0, 1}, {8, "Results", 1, 0}}}, {0x20, 22, {}}}});
    topology.computers.push_back({0x0000112233445566, 0x0A00000B, {}});
    return topology;
}

// Each count stands directly before its list, and an entry is written with all its contents before
// the next one begins. The two descriptors of process 0x10 therefore lie between head, which ends
// with their count, and tail, which starts with process 0x20.
Bytes TwoComputersBytes() {
    Bytes head;
    Put(head, 2, 4);
    Put(head, 0x0000AABBCCDDEEFF, 8);
    Put(head, 0x0A00000A, 4);
    Put(head, 2, 4);
    Put(head, 0x10, 4);
    Put(head, 22, 1);
    Put(head, 2, 4);
    Bytes tail;
    Put(tail, 0x20, 4);
    Put(tail, 22, 1);
    Put(tail, 0, 4);
    Put(tail, 0x0000112233445566, 8);
    Put(tail, 0x0A00000B, 4);
    Put(tail, 0, 4);
    return Join(
        {head, DescriptorBytes(7, "Timing", 0, 1), DescriptorBytes(8, "Results", 1, 0), tail});
}

// One payload type: a value, the bytes it is written as, and a check that a read gives the value
// back.
struct PayloadCase {
    const char* name;
    std::function<void(CVxBuffer&)> write;
    Bytes bytes;
    // Reads the bytes; true when the read succeeds and gives the written value.
    std::function<bool(CVxBuffer&)> readsBack;
};

// Needs a payload that can be default-constructed and compared with ==. Both functions hold their
// own copy of the value, because the temporaries passed in by Cases are gone when the tests call
// them.
template <typename Payload>
PayloadCase Case(const char* name, const Payload& value, Bytes bytes) {
    return {name, [value](CVxBuffer& buffer) { value.WriteTo(buffer); }, std::move(bytes),
            [value](CVxBuffer& buffer) {
                Payload read;
                // The comparison runs only after a successful read, so a refused payload counts as
                // not read back.
                return read.ReadFrom(buffer) && read == value;
            }};
}

std::vector<PayloadCase> Cases() {
    Bytes linkHead;
    Put(linkHead, 0x31, 4);
    Put(linkHead, 0x00050009, 4);
    Bytes announcementHead;
    Put(announcementHead, 0x00050009, 4);
    Bytes socket;
    Put(socket, 17, 4);
    Bytes change;
    Put(change, 22, 1);
    Put(change, 0xAB, 8);
    Put(change, 0x0A000001, 4);
    Put(change, 300, 4);
    Bytes state;
    Put(state, 0x0000AABBCCDDEEFF, 8);
    Put(state, 0x0A00000A, 4);
    Put(state, 0x10, 4);

    std::vector<PayloadCase> cases = {
        Case("peer identity", kPeer, PeerBytes()),
        Case("module descriptor", ModuleDescriptor{7, "Timing", 0, 1},
             DescriptorBytes(7, "Timing", 0, 1)),
        Case("module state (0x0002, 0x1015)",
             ModuleState{0x0000AABBCCDDEEFF, 0x0A00000A, 0x10, {8, "Results", 1, 0}},
             Join({state, DescriptorBytes(8, "Results", 1, 0)})),
        // The same bytes as the modules' table of kernel calls sends them.
        Case("process link change (0x1003, 0x1005)", ProcessLinkChange{22, 0xAB, 0x0A000001, 300},
             change),
        Case("open connection (0x1002)", OpenConnectionRequest{0x0100007F, 51738},
             Bytes{0x7F, 0, 0, 1, 0x1A, 0xCA}),
        Case("close connection (0x1006)", ProcessAddress{0x0000A1B2C3D4E5F6, 1234},
             Bytes{0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0xD2, 0x04, 0, 0}),
        Case("connection failure (0x1004)",
             ConnectionFailure{0x0A000001, 0x1D71A, LinkFailure::kNotOurServer},
             Bytes{0x01, 0, 0, 0x0A, 0x1A, 0xD7, 0x01, 0, 0x03, 0, 0, 0}),
        Case("topology (0x0001)", TwoComputers(), TwoComputersBytes()),
    };
    // Payloads that wrap the peer identity.
    LinkNotification link{0x31, 0x00050009, kPeer};
    // Built by hand and compared field by field, as are the two entries after it. The bytes are
    // two four-byte words followed by the unchanged form of the peer identity.
    cases.push_back({"link notification", [link](CVxBuffer& buffer) { link.WriteTo(buffer); },
                     Join({linkHead, PeerBytes()}),
                     [link](CVxBuffer& buffer) {
                         LinkNotification read;
                         return read.ReadFrom(buffer) && read.linkId == link.linkId &&
                                read.packageWord == link.packageWord && read.peer == link.peer;
                     }});
    ConnectionAnnouncement announcement{0x00050009, kPeer, 17};
    cases.push_back({"connection announcement (0x1001)",
                     [announcement](CVxBuffer& buffer) { announcement.WriteTo(buffer); },
                     Join({announcementHead, PeerBytes(), socket}),
                     [](CVxBuffer& buffer) {
                         ConnectionAnnouncement read;
                         return read.ReadFrom(buffer) && read.packageWord == 0x00050009 &&
                                read.peer == kPeer && read.socket == 17;
                     }});
    cases.push_back({"process notification (3, 5)",
                     [](CVxBuffer& buffer) { ProcessNotification{kPeer}.WriteTo(buffer); },
                     PeerBytes(),
                     [](CVxBuffer& buffer) {
                         ProcessNotification read;
                         return read.ReadFrom(buffer) && read.process == kPeer;
                     }});
    return cases;
}

TEST(KernelPayloadTest, EachPayloadIsWrittenByteForByteAndReadsBack) {
    for (const PayloadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CVxBuffer written(16);
        c.write(written);
        EXPECT_EQ(Content(written), c.bytes);
        CVxBuffer received = Received(c.bytes);
        EXPECT_TRUE(c.readsBack(received));
        // The reader must use up the payload exactly; bytes left over would mean that it expects a
        // shorter layout than the writer produces.
        EXPECT_EQ(received.GetPosition(), received.GetLength());
    }
}

TEST(KernelPayloadTest, EveryShortenedPayloadIsRefused) {
    for (const PayloadCase& c : Cases()) {
        // Runs from no bytes at all to one byte short. The six-byte open connection request is
        // thus tried with 0 to 5 bytes, which cuts inside fields as well as between them.
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(length) + " bytes");
            CVxBuffer received = Received(Bytes(c.bytes.begin(), c.bytes.begin() + length));
            EXPECT_FALSE(c.readsBack(received));
        }
    }
}

TEST(KernelPayloadTest, TopologyCountsThatCannotFitAreRefusedBeforeReading) {
    struct CountCase {
        const char* name;
        Bytes bytes;
    };
    // Claims 0x7FFFFFFF computers with no byte behind the count.
    Bytes hugeComputers;
    Put(hugeComputers, 0x7FFFFFFF, 4);
    Bytes hugeProcesses;
    Put(hugeProcesses, 1, 4);
    Put(hugeProcesses, 0xAB, 8);
    Put(hugeProcesses, 0x0A000001, 4);
    Put(hugeProcesses, 0xFFFFFFFF, 4);
    Bytes hugeModules = hugeProcesses;
    // Drops the process count of 0xFFFFFFFF so that a count of 1 can take its place and the reader
    // gets as far as the modules.
    hugeModules.resize(hugeModules.size() - 4);
    Put(hugeModules, 1, 4);
    Put(hugeModules, 0x10, 4);
    Put(hugeModules, 22, 1);
    Put(hugeModules, 0x10000000, 4);
    // Twenty zero bytes hold one whole descriptor with an empty name (2 + 4 + 4 + 4 = 14), so a
    // first module could be read; the count of 0x10000000 has to be refused all the same.
    hugeModules.resize(hugeModules.size() + 20, 0);
    const CountCase cases[] = {
        {"computers", hugeComputers}, {"processes", hugeProcesses}, {"modules", hugeModules}};
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVxBuffer received = Received(c.bytes);
        KernelTopology topology;
        EXPECT_FALSE(topology.ReadFrom(received));
    }
}

TEST(KernelPayloadTest, DescriptorReadFailureLeavesTheDescriptorAsItWas) {
    ModuleDescriptor held{7, "Timing", 0, 1};
    Bytes cut = DescriptorBytes(9, "Other", 1, 0);
    // Only the last byte is missing, so id, name and first flag are complete when the read fails.
    // None of them may have reached the held descriptor by then.
    cut.resize(cut.size() - 1);
    CVxBuffer received = Received(cut);
    EXPECT_FALSE(held.ReadFrom(received));
    EXPECT_EQ(held, (ModuleDescriptor{7, "Timing", 0, 1}));
}

}  // namespace
