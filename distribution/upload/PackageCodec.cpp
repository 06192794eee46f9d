/*
 * Turns a byte stream into a text package and back. Encoding compresses, appends zeros, enciphers,
 * writes the bytes in a 64-symbol alphabet and adds chained CRC stamps and a null character.
 * Decoding checks the stamps first, then undoes the steps in reverse, and reports which one
 * failed. Both directions need the same key words and alphabet from PackageSecrets. The zeros keep
 * the compressed data clear of the last, incomplete cipher block, which cannot be deciphered.
 */
#include "distribution/upload/PackageCodec.h"

#include "core/foundation/Compression.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace PackageCodec {

namespace {

constexpr char kPadding = '=';
// Inflating goes on in steps of this many bytes.
constexpr size_t kInflateStep = size_t{1} << 20;
// The gzip wrapper and the blocks of a tiny input take more than twice its size.
constexpr size_t kMinimumArea = 64;

// Lets the smart pointer free the context on every return path.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

std::array<unsigned char, 16> KeyBytes(const PackageSecrets& secrets) {
    std::array<unsigned char, 16> key{};
    for (size_t word = 0; word < secrets.keyWords.size(); ++word) {
        for (size_t byte = 0; byte < 4; ++byte) {
            // Each word is laid out lowest byte first: 0x04030201 becomes the bytes 01 02 03 04.
            // The key has room for four words.
            key[word * 4 + byte] = static_cast<unsigned char>(secrets.keyWords[word] >> (8 * byte));
        }
    }
    return key;
}

// Runs every complete block of `count` bytes through the cipher in place.
bool CipherCompleteBlocks(uint8_t* bytes, size_t count, const PackageSecrets& secrets,
                          bool encipher) {
    // An empty vector may have a null data pointer, so it does not reach the cipher.
    if (count == 0) {
        return true;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    const auto key = KeyBytes(secrets);
    if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(),
                                      nullptr, encipher ? 1 : 0) != 1) {
        return false;
    }
    // With padding on, EVP would hold back the last block when deciphering, and written would
    // differ from step. With it off and whole blocks given, nothing stays buffered, so no final
    // call is needed.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    int written = 0;
    for (size_t done = 0; done < count;) {
        // EVP counts in int; a step of at most 1 MiB keeps it there.
        const size_t step = std::min(count - done, kInflateStep);
        // Input and output are the same address, which EVP allows. A count that is not a multiple
        // of the cipher's block shows up as written != step and fails.
        if (EVP_CipherUpdate(context.get(), bytes + done, &written, bytes + done,
                             static_cast<int>(step)) != 1 ||
            static_cast<size_t>(written) != step) {
            return false;
        }
        done += step;
    }
    return true;
}

// The alphabet counts backwards: its first symbol stands for 63 and its last, the 64th, for 0.
// EncodeText uses the same rule, and the two must change together.
int SymbolValue(std::string_view alphabet, char symbol) {
    const size_t position = alphabet.find(symbol);
    return position == std::string_view::npos ? -1 : 63 - static_cast<int>(position);
}

void AppendStamp(std::string& text, uint32_t crc) {
    // One character more than the stamp, for the null that snprintf writes; only the digits are
    // appended. A CRC of 0x1A2B gives "00001A2B".
    char digits[kStampDigits + 1];
    std::snprintf(digits, sizeof digits, "%08X", crc);
    text.append(digits, kStampDigits);
}

void SetError(std::string* error, const char* text) {
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> Compress(const std::vector<uint8_t>& bytes, size_t area) {
    if (area == 0) {
        // An area of 0 means choose one: 10 bytes get 64, 100 bytes get 200.
        area = std::max(2 * bytes.size(), kMinimumArea);
    }
    // The sizes are narrowed to 32 bits below; a larger one would be cut silently.
    if (bytes.size() > UINT32_MAX || area > UINT32_MAX) {
        return std::nullopt;
    }
    // Not zero-filled first: only what zlib writes is kept, and the area is mostly never touched.
    const auto compressed = std::make_unique_for_overwrite<uint8_t[]>(area);
    // Goes in as the room available and comes back as the compressed length.
    uint32_t size = static_cast<uint32_t>(area);
    if (CompressBuffer(compressed.get(), size, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
        0) {
        return std::nullopt;
    }
    std::vector<uint8_t> member;
    member.reserve(size + kCipherBlock);  // room for the zeros that follow
    member.assign(compressed.get(), compressed.get() + size);
    return member;
}

std::optional<std::vector<uint8_t>> Inflate(const std::vector<uint8_t>& bytes, size_t limit) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib accept a gzip wrapper and nothing else.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    size_t consumed = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.avail_in == 0) {
            // avail_in holds 32 bits, so longer input is fed in pieces.
            const size_t take = std::min(bytes.size() - consumed, size_t{UINT32_MAX});
            if (take == 0) {
                // The result is still Z_OK here, which the test after the loop rejects, so a
                // truncated member gives nothing rather than partial data.
                break;  // the member ends early
            }
            stream.next_in = const_cast<Bytef*>(bytes.data() + consumed);
            stream.avail_in = static_cast<uInt>(take);
            consumed += take;
        }
        if (out.size() == limit) {
            // Full: one more byte means too much; the end of the member means exactly the limit.
            uint8_t probe = 0;
            stream.next_out = &probe;
            stream.avail_out = 1;
            result = inflate(&stream, Z_NO_FLUSH);
            if (stream.avail_out == 0) {
                // Serves only as a result other than Z_OK and Z_STREAM_END: it ends the loop and
                // makes the call fail.
                result = Z_MEM_ERROR;
            }
            continue;
        }
        const size_t before = out.size();
        const size_t step = std::min(kInflateStep, limit - before);
        out.resize(before + step);
        stream.next_out = out.data() + before;
        stream.avail_out = static_cast<uInt>(step);
        result = inflate(&stream, Z_NO_FLUSH);
        // Cuts off the part of the step that was not filled: with 1048000 of 1048576 bytes left
        // over, 576 stay.
        out.resize(before + step - stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_in == 0 && consumed < bytes.size()) {
            result = Z_OK;  // more input to come
        }
    }
    inflateEnd(&stream);
    // Bytes after the member's end are not examined, which is what lets the deciphered zeros
    // follow it.
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

// Keeps the size unchanged. With a block of 16, 40 bytes have 32 in complete blocks and 8 over. On
// false the bytes may already be partly enciphered, so the caller must discard them.
bool EncipherBlocks(std::vector<uint8_t>& bytes, const PackageSecrets& secrets) {
    const size_t complete = bytes.size() / kCipherBlock * kCipherBlock;
    if (!CipherCompleteBlocks(bytes.data(), complete, secrets, true)) {
        return false;
    }
    const size_t rest = bytes.size() - complete;
    if (rest == 0) {
        return true;
    }
    // The remainder is filled up with zeros and enciphered as a block, but only its own length is
    // kept. A cut block cannot be deciphered, so nothing needed later may lie there.
    std::array<uint8_t, kCipherBlock> last{};
    std::copy(bytes.begin() + static_cast<ptrdiff_t>(complete), bytes.end(), last.begin());
    if (!CipherCompleteBlocks(last.data(), last.size(), secrets, true)) {
        return false;
    }
    std::copy_n(last.begin(), rest, bytes.begin() + static_cast<ptrdiff_t>(complete));
    return true;
}

bool DecipherBlocks(std::vector<uint8_t>& bytes, const PackageSecrets& secrets) {
    // Drops the incomplete block that EncipherBlocks may have left at the end.
    bytes.resize(bytes.size() / kCipherBlock * kCipherBlock);
    return CipherCompleteBlocks(bytes.data(), bytes.size(), secrets, false);
}

std::string EncodeText(const std::vector<uint8_t>& bytes, std::string_view alphabet) {
    // The mask lets callers pass the group merely shifted, with higher bits still set. The
    // alphabet must hold at least 64 symbols.
    const auto symbol = [alphabet](uint32_t value) { return alphabet[63 - (value & 63)]; };
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const uint32_t group =
            uint32_t{bytes[at]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
        text += symbol(group >> 18);
        text += symbol(group >> 12);
        text += symbol(group >> 6);
        text += symbol(group);
    }
    const size_t rest = bytes.size() - at;
    if (rest > 0) {
        // One byte left over gives two symbols and two paddings, two bytes give three and one. The
        // byte 0x41 splits into the values 16 and 16, thus twice the symbol at position 47.
        const uint32_t group =
            uint32_t{bytes[at]} << 16 | (rest == 2 ? uint32_t{bytes[at + 1]} << 8 : 0);
        text += symbol(group >> 18);
        text += symbol(group >> 12);
        text += rest == 2 ? symbol(group >> 6) : kPadding;
        text += kPadding;
    }
    return text;
}

std::optional<std::vector<uint8_t>> DecodeText(std::string_view text, std::string_view alphabet) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    // A table by character replaces a search per symbol; -1 marks what is not in the alphabet.
    std::array<int, 256> values;
    values.fill(-1);
    for (char symbol : alphabet) {
        values[static_cast<uint8_t>(symbol)] = SymbolValue(alphabet, symbol);
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        size_t padding = 0;
        if (last) {
            // Padding counts only at the end of the last group. Anywhere else "=" is looked up
            // like any symbol and refused unless the alphabet holds it.
            padding = text[at + 3] == kPadding ? (text[at + 2] == kPadding ? 2 : 1) : 0;
        }
        uint32_t group = 0;
        for (size_t i = 0; i < 4; ++i) {
            if (i >= 4 - padding) {
                // Padded places still shift, so the group is always 24 bits wide and the byte
                // positions below hold.
                group <<= 6;
                continue;
            }
            const int value = values[static_cast<uint8_t>(text[at + i])];
            if (value < 0) {
                return std::nullopt;
            }
            group = group << 6 | static_cast<uint32_t>(value);
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) {
            bytes.push_back(static_cast<uint8_t>(group >> 8));
        }
        if (padding < 1) {
            bytes.push_back(static_cast<uint8_t>(group));
        }
    }
    return bytes;
}

// Each stamp is the CRC of everything before it, earlier stamps included, because the running CRC
// is carried on over the digits just added. Changing one character of the body therefore upsets
// the whole chain.
void AppendStamps(std::string& text) {
    uint32_t crc = ComputeCrc32(0, reinterpret_cast<const uint8_t*>(text.data()),
                                static_cast<uint32_t>(text.size()));
    for (size_t stamp = 0; stamp < kStampCount; ++stamp) {
        const size_t at = text.size();
        AppendStamp(text, crc);
        // The data pointer is fetched again after the append, which may have moved the text; the
        // offset stays valid.
        crc = ComputeCrc32(crc, reinterpret_cast<const uint8_t*>(text.data() + at),
                           static_cast<uint32_t>(kStampDigits));
    }
}

// Recomputes the same chain and returns the length of the text before the stamps. Text that
// consists of stamps alone can pass with length 0. The digits must be upper case, since they are
// compared as text.
std::optional<size_t> CheckStamps(std::string_view text) {
    constexpr size_t kStampsLength = kStampCount * kStampDigits;
    if (text.size() < kStampsLength || text.size() > UINT32_MAX) {
        return std::nullopt;
    }
    const size_t body = text.size() - kStampsLength;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    uint32_t crc = ComputeCrc32(0, bytes, static_cast<uint32_t>(body));
    std::string stamp;
    for (size_t at = body; at < text.size(); at += kStampDigits) {
        stamp.clear();
        AppendStamp(stamp, crc);
        if (text.substr(at, kStampDigits) != stamp) {
            return std::nullopt;
        }
        crc = ComputeCrc32(crc, bytes + at, static_cast<uint32_t>(kStampDigits));
    }
    return body;
}

std::optional<std::string> EncodePackage(const std::vector<uint8_t>& stream,
                                         const PackageSecrets& secrets) {
    auto bytes = Compress(stream);
    if (!bytes) {
        return std::nullopt;
    }
    // A whole block of zeros puts all compressed bytes into complete blocks. With a block of 16, a
    // member of 40 bytes becomes 56: 48 are in complete blocks, and the 8 left over are zeros.
    bytes->resize(bytes->size() + kCipherBlock, 0);
    if (!EncipherBlocks(*bytes, secrets)) {
        return std::nullopt;
    }
    std::string text = EncodeText(*bytes, secrets.alphabet);
    AppendStamps(text);
    // Added after the stamps, so they do not cover it; DecodePackage takes it off before checking
    // them.
    text += '\0';
    return text;
}

std::optional<std::vector<uint8_t>> DecodePackage(std::string_view text, std::string* error,
                                                  const PackageSecrets& secrets) {
    // The closing null is optional, and one at most is removed; a second would make the stamps
    // fail.
    if (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    const auto body = CheckStamps(text);
    if (!body) {
        SetError(error, "the ten stamps at the end do not match the text");
        return std::nullopt;
    }
    auto bytes = DecodeText(text.substr(0, *body), secrets.alphabet);
    if (!bytes) {
        SetError(error, "the text is not in the package's alphabet");
        return std::nullopt;
    }
    // A wrong key is not noticed here, since the cipher gives some bytes for any key; it normally
    // shows as an inflate failure below.
    if (!DecipherBlocks(*bytes, secrets)) {
        SetError(error, "the cipher failed");
        return std::nullopt;
    }
    auto stream = Inflate(*bytes);
    if (!stream) {
        SetError(error, "the deciphered bytes do not inflate to a table stream");
        return std::nullopt;
    }
    return stream;
}

}  // namespace PackageCodec
