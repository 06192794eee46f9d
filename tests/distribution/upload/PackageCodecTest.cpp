// Each step of the package text and the whole round trip: the cipher against the published
// AES-128 vector, the encoding against standard Base64, the stamps, and the refusals.
#include "core/foundation/Compression.h"
#include "distribution/online/HttpForm.h"
#include "distribution/upload/PackageCodec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace PackageCodec;

// Key bytes 00 01 02 ... 0F.
const PackageSecrets kCountingKey{{0x03020100, 0x07060504, 0x0B0A0908, 0x0F0E0D0C},
                                  kPackageSecrets.alphabet};

// Reads two digits at a time. Comparing at + 1 with the size copes with empty text and leaves out
// an odd last digit instead of reading past the end.
Bytes Hex(const std::string& digits) {
    Bytes bytes;
    for (size_t at = 0; at + 1 < digits.size(); at += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(at, 2), nullptr, 16)));
    }
    return bytes;
}

// The standard fixes the sequence of mt19937, so the same count and seed give the same bytes on
// each run and platform, and a failure can be repeated.
Bytes RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    // Bytes from a small range: compressible, like a table stream, but not trivially.
    for (auto& byte : bytes) {
        byte = static_cast<uint8_t>(random() % 20);
    }
    return bytes;
}

// One block through the cipher on its own, as a reference for the block-by-block step.
Bytes EncipherOne(Bytes block, const PackageSecrets& secrets) {
    // Each key word supplies four bytes, lowest first: 0x03020100 becomes 00 01 02 03. The block
    // passed in must hold 16 bytes, since that many are read and overwritten in place.
    std::array<unsigned char, 16> key{};
    for (size_t i = 0; i < 16; ++i) {
        key[i] = static_cast<unsigned char>(secrets.keyWords[i / 4] >> (8 * (i % 4)));
    }
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    // Exactly one full block goes in and comes out of the update call, so no padding is wanted and
    // no final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    int written = 0;
    EVP_EncryptUpdate(context, block.data(), &written, block.data(), 16);
    EVP_CIPHER_CTX_free(context);
    return block;
}

TEST(PackageCodecTest, EnciphersThePublishedAesVector) {
    // Both functions work in place, so the same buffer goes to the ciphertext and back.
    Bytes bytes = Hex("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(EncipherBlocks(bytes, kCountingKey));
    EXPECT_EQ(bytes, Hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
    ASSERT_TRUE(DecipherBlocks(bytes, kCountingKey));
    EXPECT_EQ(bytes, Hex("00112233445566778899aabbccddeeff"));
}

TEST(PackageCodecTest, EnciphersEveryBlockThatStartsBeforeTheEnd) {
    // 40 bytes are two whole blocks and a partial one of 8; 48 are three whole blocks.
    for (const size_t length : {40u, 48u}) {
        const Bytes plain = RandomBytes(length, 7);
        Bytes bytes = plain;
        ASSERT_TRUE(EncipherBlocks(bytes, kPackageSecrets));
        ASSERT_EQ(bytes.size(), length);
        for (size_t start = 0; start < length; start += 16) {
            Bytes block(16, 0);  // the last, partial block zero-padded
            const size_t count = std::min<size_t>(16, length - start);
            std::copy_n(plain.begin() + start, count, block.begin());
            const Bytes expected = EncipherOne(block, kPackageSecrets);
            // The buffer does not grow, so of a partial block's 16 enciphered bytes only the first
            // count are kept and compared. The rest are gone, which is why that block cannot be
            // deciphered again.
            EXPECT_TRUE(
                std::equal(expected.begin(), expected.begin() + count, bytes.begin() + start))
                << length << " bytes, block at " << start;
        }
        // The reader deciphers the complete blocks only.
        ASSERT_TRUE(DecipherBlocks(bytes, kPackageSecrets));
        // The integer division rounds down to whole blocks: 40 becomes 32, while 48 stays 48.
        EXPECT_EQ(bytes, Bytes(plain.begin(), plain.begin() + length / 16 * 16));
    }
}

TEST(PackageCodecTest, EncodesLikeBase64WithTheAlphabetReversed) {
    // With the standard alphabet reversed, the symbols are standard Base64.
    std::string reversed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The codec takes the symbol for a six-bit value v from position 63 - v of its alphabet.
    // Reversing the standard alphabet cancels that out.
    std::reverse(reversed.begin(), reversed.end());
    // The position in this list is the number of leading bytes encoded: entry 4, Zm9vYg==, stands
    // for "foob". Lengths 0 to 5 meet each possible remainder of a division by 3 twice.
    const std::vector<std::string> standard = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE="};
    const std::string foobar = "fooba";
    for (size_t length = 0; length < standard.size(); ++length) {
        const Bytes bytes(foobar.begin(), foobar.begin() + length);
        EXPECT_EQ(EncodeText(bytes, reversed), standard[length]);
        const std::string text = EncodeText(bytes, kPackageSecrets.alphabet);
        EXPECT_EQ(DecodeText(text, kPackageSecrets.alphabet), bytes) << length << " bytes";
    }
    // Zero bits select the last symbol and set bits the first, which shows the reversed order
    // directly.
    EXPECT_EQ(EncodeText(Bytes{0, 0, 0}, kPackageSecrets.alphabet),
              std::string(4, kPackageSecrets.alphabet[63]));
    EXPECT_EQ(EncodeText(Bytes{0xFF, 0xFF, 0xFF}, kPackageSecrets.alphabet),
              std::string(4, kPackageSecrets.alphabet[0]));

    // Four bytes give eight symbols, the last two of them padding. The variants have a wrong
    // length, a symbol outside the alphabet, padding at the start of a group, three padding
    // symbols, or nothing but padding.
    const std::string good = EncodeText(Bytes{1, 2, 3, 4}, kPackageSecrets.alphabet);
    for (const std::string& bad : {good.substr(1), good + "A", "+" + good.substr(1),
                                   good.substr(0, 4) + "=" + good.substr(5),
                                   good.substr(0, 5) + "===", std::string("====")}) {
        EXPECT_FALSE(DecodeText(bad, kPackageSecrets.alphabet)) << bad;
    }
}

TEST(PackageCodecTest, TheAlphabetTravelsUnchangedInFormsAndPages) {
    const std::string_view alphabet = kPackageSecrets.alphabet;
    ASSERT_EQ(alphabet.size(), 64u);
    // A symbol that occurred twice would stand for two values and make decoding ambiguous.
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 64u);
    for (const char symbol : alphabet) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(symbol)) || symbol == '-' ||
                    symbol == '_')
            << symbol;
    }
    CHttpForm form;
    form.AddField("uploadData", std::string(alphabet));
    // The field's value must come out with no percent escapes, or the text sent would differ from
    // the text that was stamped.
    EXPECT_EQ(form.Encode(), "uploadData=" + std::string(alphabet));
}

TEST(PackageCodecTest, EveryStampIsTheCrcOfTheTextBeforeIt) {
    std::string text = "Tq-9_z";
    AppendStamps(text);
    ASSERT_EQ(text.size(), 6u + 80u);
    // Ten stamps of eight digits follow the six symbols. Each covers the stamps before it as well:
    // the first is the CRC of 6 characters, the second, at 14, of 14. They can therefore only be
    // made in order.
    for (size_t at = 6; at < text.size(); at += 8) {
        char expected[9];
        std::snprintf(expected, sizeof expected, "%08lX",
                      crc32(0, reinterpret_cast<const Bytef*>(text.data()), at));
        EXPECT_EQ(text.substr(at, 8), expected) << "stamp at " << at;
    }
    // The result is the length of the text in front of the stamps.
    EXPECT_EQ(CheckStamps(text), 6u);
    // These positions are the first symbol of the text, the first digit of the first stamp and the
    // last digit of the last one. The replacement depends on the old character, so it is always a
    // real change.
    for (const size_t changed : {0u, 6u, 85u}) {
        std::string wrong = text;
        wrong[changed] = wrong[changed] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(CheckStamps(wrong)) << "changed at " << changed;
    }
    EXPECT_FALSE(CheckStamps(text.substr(1)));
    // 79 characters are too few to hold ten stamps.
    EXPECT_FALSE(CheckStamps(text.substr(0, 79)));
}

TEST(PackageCodecTest, DecodesWhatItEncodes) {
    // No bytes, a single byte, a moderate size and a mebibyte.
    for (const size_t length : {size_t{0}, size_t{1}, size_t{4096}, size_t{1} << 20}) {
        const Bytes stream = RandomBytes(length, static_cast<unsigned>(length));
        const auto text = EncodePackage(stream);
        ASSERT_TRUE(text) << length << " bytes";
        // The zero byte is part of the string and counts in its size, so code that cuts from the
        // end must allow for it.
        EXPECT_EQ(text->back(), '\0');
        // The compressed member and its 16 zeros, in whole symbols.
        std::string error;
        EXPECT_EQ(DecodePackage(*text, &error), stream) << length << " bytes: " << error;
        // Without its zero byte, as a form field carries it.
        EXPECT_EQ(DecodePackage(text->substr(0, text->size() - 1)), stream);
    }
}

TEST(PackageCodecTest, CompressesIntoOneGzipMember) {
    const Bytes stream = RandomBytes(4096, 3);
    const auto member = Compress(stream);
    ASSERT_TRUE(member);
    ASSERT_GE(member->size(), 3u);
    // The two identifying bytes of gzip, then 8 for the deflate method.
    EXPECT_EQ((Bytes{(*member)[0], (*member)[1], (*member)[2]}), (Bytes{0x1F, 0x8B, 8}));
    Bytes inflated(stream.size());
    uint32_t size = static_cast<uint32_t>(inflated.size());
    ASSERT_EQ(UncompressBuffer(inflated.data(), size, member->data(),
                               static_cast<uint32_t>(member->size())),
              0);
    EXPECT_EQ(inflated, stream);
    // An area too small for the member fails instead of cutting it.
    EXPECT_FALSE(Compress(stream, 16));
}

TEST(PackageCodecTest, InflatesInStepsUpToItsLimit) {
    // Three mebibytes of zeros shrink to very little, so the output is far larger than the input
    // and its size cannot be judged from the member's.
    const Bytes stream(3 << 20, 0);
    const auto member = Compress(stream);
    ASSERT_TRUE(member);
    EXPECT_EQ(Inflate(*member, stream.size()), stream);
    // The limit is inclusive: exactly the stream's size passes above, one byte less is refused
    // rather than returning a shortened stream.
    EXPECT_FALSE(Inflate(*member, stream.size() - 1));
    Bytes padded = *member;
    padded.resize(padded.size() + 40, 0);
    EXPECT_EQ(Inflate(padded), stream);  // the first member; zeros after it
    // Cuts off the eight-byte trailer and one byte of the compressed data, leaving the member
    // unfinished.
    EXPECT_FALSE(Inflate(Bytes(member->begin(), member->end() - 9)));
    EXPECT_FALSE(Inflate(Bytes{}));
}

TEST(PackageCodecTest, RefusesDamagedPackages) {
    const auto text = EncodePackage(RandomBytes(100, 5));
    ASSERT_TRUE(text);
    // The 81 characters removed are the ten stamps, 80 digits, and the closing zero byte.
    const std::string body = text->substr(0, text->size() - 81);
    // Stamps the altered text afresh, so the damage gets past the stamp check and reaches the step
    // the case is about.
    const auto stamped = [](std::string changed) {
        AppendStamps(changed);
        return changed;
    };
    std::string wrongStamp = *text;
    // The last character is the zero byte, so this one is the final digit of the last stamp.
    // Flipping a bit always changes it.
    wrongStamp[wrongStamp.size() - 2] ^= 1;
    // Valid symbols and four whole cipher blocks, but not made from a compressed member, so only
    // inflating can fail.
    std::string garbage = EncodeText(RandomBytes(64, 9), kPackageSecrets.alphabet);
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"a wrong stamp", wrongStamp, "stamps"},
        {"no stamps", body, "stamps"},
        {"a symbol outside the alphabet", stamped("+" + body.substr(1)), "alphabet"},
        {"a length no multiple of 4", stamped(body.substr(1)), "alphabet"},
        {"bytes that do not inflate", stamped(garbage), "inflate"},
        {"another key", stamped(body), nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        // A null error marks the case with a different key. Its text is undamaged and the alphabet
        // is the same, so the refusal comes from the key alone; the wording of the error is not
        // checked.
        if (c.error == nullptr) {
            const PackageSecrets other{{1, 2, 3, 4}, kPackageSecrets.alphabet};
            EXPECT_FALSE(DecodePackage(c.text, &error, other)) << c.what;
            continue;
        }
        EXPECT_FALSE(DecodePackage(c.text, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
