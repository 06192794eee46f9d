/*
 * Packs a whole buffer into one gzip stream, unpacks it again and continues a CRC-32, using zlib.
 * Both buffer functions go the same way: they set up a stream on the stack, run it in a single
 * call with Z_FINISH, turn zlib's result into the documented codes and end the stream. The target
 * size goes in as the room available and comes out as the bytes produced, changed on success
 * alone.
 */
#include "core/foundation/Compression.h"

#include <zlib.h>

namespace {

// 15 window bits with the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 8;

}  // namespace

int CompressBuffer(uint8_t* target, uint32_t& targetSize, const uint8_t* source,
                   uint32_t sourceSize) {
    z_stream stream{};
    int result = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                              kMemoryLevel, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        return result;
    }
    // zlib may declare its input pointer without const; deflate only reads through it.
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = sourceSize;
    stream.next_out = target;
    stream.avail_out = targetSize;
    result = deflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END) {
        targetSize = static_cast<uint32_t>(stream.total_out);
        result = Z_OK;
    } else if (result == Z_OK) {
        result = Z_BUF_ERROR;  // the stream did not fit
    }
    deflateEnd(&stream);
    return result;
}

int UncompressBuffer(uint8_t* target, uint32_t& targetSize, const uint8_t* source,
                     uint32_t sourceSize) {
    z_stream stream{};
    // inflateInit2 expects the input fields to be set before it is called.
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = sourceSize;
    int result = inflateInit2(&stream, kGzipWindowBits);
    if (result != Z_OK) {
        return result;
    }
    stream.next_out = target;
    stream.avail_out = targetSize;
    result = inflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END) {
        targetSize = static_cast<uint32_t>(stream.total_out);
        // Z_NEED_DICT can't be met here, and Z_BUF_ERROR with all input consumed counts as a
        // stream that ended early. With input left over, Z_BUF_ERROR stays and tells that the
        // target was full.
        result = Z_OK;
    } else if (result == Z_NEED_DICT || (result == Z_BUF_ERROR && stream.avail_in == 0)) {
        result = Z_DATA_ERROR;
    }
    inflateEnd(&stream);
    return result;
}

uint32_t ComputeCrc32(uint32_t crc, const uint8_t* bytes, uint32_t count) {
    return static_cast<uint32_t>(crc32(crc, bytes, count));
}
