/*
 * Packs a kernel's identity into a fixed-size greeting, unpacks it, and judges a peer's greeting.
 * Encode and Decode share one set of offsets, with numbers stored lowest byte first whatever the
 * processor. Judge builds on IsWellFormed, which builds on Decode; Decode itself checks no ranges,
 * so its result means something only once the bytes have been judged.
 */
#include "core/kernel/LinkHandshake.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kPackageWordOffset = 0;
constexpr size_t kProductNumberOffset = 4;
constexpr size_t kProcessKindOffset = 5;
constexpr size_t kComputerIdOffset = 9;
constexpr size_t kProcessIdOffset = 17;
constexpr size_t kHostNameOffset = 21;
// Process kinds run from the server (0) to the console (3).
constexpr int32_t kHighestProcessKind = 3;
// Computer ids fit in 48 bits; an id with a higher bit set makes the greeting malformed.
constexpr ComputerId kComputerIdLimit = ComputerId{1} << 48;

template <typename T>
void Put(LinkHandshake::Bytes& bytes, size_t offset, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

template <typename T>
T Get(const LinkHandshake::Bytes& bytes, size_t offset) {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
    }
    return static_cast<T>(value);
}

}  // namespace

LinkHandshake::Bytes LinkHandshake::Encode() const {
    // All bytes start at zero, which supplies the name's terminator and the zero padding that
    // IsWellFormed demands.
    Bytes bytes{};
    Put(bytes, kPackageWordOffset, packageWord);
    Put(bytes, kProductNumberOffset, productNumber);
    Put(bytes, kProcessKindOffset, processKind);
    Put(bytes, kComputerIdOffset, computerId);
    Put(bytes, kProcessIdOffset, processId);
    // One byte is kept for the terminator. If the first byte dropped is the second of a two-byte
    // character, the loop steps back by one and leaves out the whole character.
    size_t length = std::min(hostName.size(), kHostNameSize - 1);
    // A UTF-8 continuation byte after the cut means the cut splits a character.
    while (length > 0 && length < hostName.size() &&
           (static_cast<uint8_t>(hostName[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(bytes.data() + kHostNameOffset, hostName.data(), length);
    return bytes;
}

LinkHandshake LinkHandshake::Decode(const Bytes& bytes) {
    LinkHandshake handshake;
    handshake.packageWord = Get<uint32_t>(bytes, kPackageWordOffset);
    handshake.productNumber = Get<uint8_t>(bytes, kProductNumberOffset);
    handshake.processKind = Get<int32_t>(bytes, kProcessKindOffset);
    handshake.computerId = Get<ComputerId>(bytes, kComputerIdOffset);
    handshake.processId = Get<uint32_t>(bytes, kProcessIdOffset);
    const auto* name = reinterpret_cast<const char*>(bytes.data() + kHostNameOffset);
    handshake.hostName.assign(name, strnlen(name, kHostNameSize - 1));
    return handshake;
}

bool LinkHandshake::IsWellFormed(const Bytes& bytes) {
    const LinkHandshake handshake = Decode(bytes);
    if (handshake.processKind < 0 || handshake.processKind > kHighestProcessKind ||
        handshake.computerId >= kComputerIdLimit) {
        return false;
    }
    const auto name = bytes.begin() + kHostNameOffset;
    const auto terminator = std::find(name, bytes.end(), uint8_t{0});
    // A name that fills its field without a zero is refused, and so is a stray byte behind the
    // terminator: a, b, 0, 0 passes, a, b, 0, c does not.
    return terminator != bytes.end() &&
           std::all_of(terminator, bytes.end(), [](uint8_t byte) { return byte == 0; });
}

LinkFailure LinkHandshake::Judge(const Bytes& bytes, size_t received, uint32_t ownPackageWord) {
    const bool ownWord =
        received >= sizeof(uint32_t) && Get<uint32_t>(bytes, kPackageWordOffset) == ownPackageWord;
    // The size is tested first, so a partly received greeting is not checked as if it were whole.
    // Four bytes holding the own word give kGreetingNotUnderstood; three bytes give kNotOurServer,
    // as the word itself is incomplete.
    if (received < kSize || !IsWellFormed(bytes)) {
        return ownWord ? LinkFailure::kGreetingNotUnderstood : LinkFailure::kNotOurServer;
    }
    return ownWord ? LinkFailure::kNone : LinkFailure::kVersionConflict;
}

PeerIdentity LinkHandshake::Identity(uint32_t address) const {
    return {productNumber, processKind, hostName, computerId, address, processId};
}
