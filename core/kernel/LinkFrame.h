#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CMessage;

// The frame of one kernel message on a kernel link: a 63-byte header with the message's header
// fields, little-endian, then the payload. There is no marker, padding or checksum.

constexpr size_t kLinkFrameHeaderSize = 63;
// The largest payload a link carries; the bulk load of the data store is the largest message.
constexpr int32_t kMaxLinkPayload = 256 * 1024 * 1024;

// Writes the header of the message's frame; the payload length is the message's payload length,
// its shared tail included.
void EncodeLinkFrameHeader(const CMessage& message, uint8_t* header);
// The payload length a received header announces, unchecked.
int32_t LinkFramePayloadLength(const uint8_t* header);
// The message that a received header describes, with an empty payload and the header's version
// word; payloadLength receives the length the header announces, unchecked.
std::unique_ptr<CMessage> DecodeLinkFrameHeader(const uint8_t* header, int32_t& payloadLength);
