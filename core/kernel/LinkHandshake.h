#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/LinkFailure.h"
#include "core/kernel/PeerIdentity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What each side of a kernel link tells the other first: 53 bytes, little-endian, field by field.
// Two kernels link only when their package words are equal; the rest is taken as it comes.
struct LinkHandshake {
    static constexpr size_t kSize = 53;
    // Room for the host name: at most 31 bytes and a terminating zero.
    static constexpr size_t kHostNameSize = 32;

    using Bytes = std::array<uint8_t, kSize>;

    uint32_t packageWord = 0;
    uint8_t productNumber = 0;
    int32_t processKind = 0;
    ComputerId computerId = 0;
    uint32_t processId = 0;
    std::string hostName;

    // A longer host name is cut to its first 31 bytes (never inside a UTF-8 character); the
    // bytes after the terminator are zero.
    Bytes Encode() const;
    // The host name is taken up to the first zero, and is at most the 31 bytes that Encode
    // writes: a peer that fills the field's last byte has it ignored, as its zero belongs there.
    static LinkHandshake Decode(const Bytes& bytes);

    // What the first `received` bytes a peer answered mean, the answer cut short when fewer than
    // kSize came: kNone for a greeting of the own package word; kVersionConflict for a whole and
    // well-formed greeting of another; kGreetingNotUnderstood for one of the own word that is
    // cut short or malformed; kNotOurServer for anything else, no byte at all included.
    static LinkFailure Judge(const Bytes& bytes, size_t received, uint32_t ownPackageWord);
    // A greeting as a kernel writes it: a known process kind, a 48-bit computer id and a host
    // name field with its terminator and zeros after it.
    static bool IsWellFormed(const Bytes& bytes);

    // The process this handshake describes, reached at the address.
    PeerIdentity Identity(uint32_t address) const;
};
