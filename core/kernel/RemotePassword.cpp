/*
 * Turns a remote-access password into a salted PBKDF2 text, checks passwords against that text,
 * and proves knowledge of a password by a keyed hash over a challenge. ParseStored checks the
 * stored text before its iterations, salt or hash are used, and Derive makes a key from a
 * password. For a proof, RemotePasswordParameters gives out the stored text without its hash,
 * ProveRemotePassword rebuilds the key from that and the password, and CheckRemotePasswordProof
 * takes the stored hash as the key, so both ends reach the same proof.
 */
#include "core/kernel/RemotePassword.h"

#include "core/foundation/HexText.h"
#include "core/kernel/Message.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kIterations = 200'000;
// Bounds on what a stored value may ask for, so that a damaged file can't stall the kernel.
constexpr int kMaxIterations = 10'000'000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

struct StoredHash {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

// Splits "scheme$iterations$salt$hash"; nothing for any other text.
std::optional<StoredHash> ParseStored(std::string_view stored) {
    std::array<std::string_view, 4> fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        size_t end = stored.find('$');
        // Exactly three '$' must be there: one has to follow each of the first three fields and
        // none the last. "a$b$c" fails at i = 2, where no '$' is left although a fourth field is
        // due.
        if ((end == std::string_view::npos) != (i == fields.size() - 1))
            return std::nullopt;
        fields[i] = stored.substr(0, end);
        stored = end == std::string_view::npos ? std::string_view() : stored.substr(end + 1);
    }
    if (fields[0] != kScheme)
        return std::nullopt;
    StoredHash result;
    auto [end, error] =
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), result.iterations);
    // from_chars stops at the first character that is no digit, so the end pointer is compared
    // too: "200000x" is refused. A number too large for an int comes back as an error.
    if (error != std::errc() || end != fields[1].data() + fields[1].size() ||
        result.iterations < 1 || result.iterations > kMaxIterations) {
        return std::nullopt;
    }
    auto salt = FromHexText(fields[2]);
    auto hash = FromHexText(fields[3]);
    // The hash size is settled here because VerifyRemotePassword compares kHashBytes of it without
    // looking at its length.
    if (!salt || !hash || hash->size() != kHashBytes)
        return std::nullopt;
    result.salt = std::move(*salt);
    result.hash = std::move(*hash);
    return result;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(kHashBytes), out) == 1;
}

// The key's HMAC-SHA256 over the challenge, in hex; empty when it cannot be computed.
std::string Mac(const unsigned char* key, size_t keyLength, std::string_view challenge) {
    std::array<unsigned char, kHashBytes> mac{};
    unsigned int length = 0;
    static const unsigned char kNoKey = 0;
    // The no-password case comes with a null key and length 0; a pointer to a real byte is passed
    // so that HMAC sees an empty key rather than none.
    if (HMAC(EVP_sha256(), keyLength > 0 ? key : &kNoKey, static_cast<int>(keyLength),
             reinterpret_cast<const unsigned char*>(challenge.data()), challenge.size(), mac.data(),
             &length) == nullptr ||
        length != kHashBytes) {
        return {};
    }
    return ToHexText(mac.data(), mac.size());
}

}  // namespace

std::string HashRemotePassword(std::string_view password) {
    if (password.empty())
        return {};
    std::vector<unsigned char> salt(kSaltBytes);
    std::array<unsigned char, kHashBytes> hash{};
    // Without randomness or a hash there is no safe stored form, and an empty one would mean
    // "no password": refuse loudly instead.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !Derive(password, salt, kIterations, hash.data())) {
        throw std::runtime_error("The remote-access password could not be hashed");
    }
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
           ToHexText(salt.data(), salt.size()) + "$" + ToHexText(hash.data(), hash.size());
}

bool IsRemotePasswordHash(std::string_view stored) {
    return stored.empty() || ParseStored(stored).has_value();
}

std::string ToStoredRemotePassword(std::string_view value) {
    // A value already in stored form passes through, so applying this to its own result changes
    // nothing.
    if (IsRemotePasswordHash(value))
        return std::string(value);
    return HashRemotePassword(value);
}

bool VerifyRemotePassword(std::string_view stored, std::string_view password) {
    if (stored.empty())
        return password.empty();
    auto parsed = ParseStored(stored);
    if (!parsed)
        return false;
    std::array<unsigned char, kHashBytes> hash{};
    // The iterations come from the stored value, not from kIterations, so hashes made with another
    // count still verify.
    if (!Derive(password, parsed->salt, parsed->iterations, hash.data()))
        return false;
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so the timing does not
    // tell how much of the hash matched.
    return CRYPTO_memcmp(hash.data(), parsed->hash.data(), kHashBytes) == 0;
}

bool ApplyRemotePasswordRequest(CMessage& message, std::string& stored) {
    std::string password;
    std::string oldPassword;
    message.GetString(password).GetString(oldPassword);
    if (message.Failed() || !VerifyRemotePassword(stored, oldPassword))
        return false;
    // An empty new password gives an empty value, which removes the password. If hashing throws,
    // the assignment is not reached and the old value stays.
    stored = HashRemotePassword(password);
    return true;
}

std::string RemotePasswordParameters(std::string_view stored) {
    if (!ParseStored(stored))
        return {};
    // Cutting at the last '$' leaves scheme, iterations and salt. The hash must not go along,
    // since it is the key that makes a proof.
    return std::string(stored.substr(0, stored.rfind('$')));
}

std::string ProveRemotePassword(std::string_view parameters, std::string_view password,
                                std::string_view challenge) {
    if (parameters.empty())
        return password.empty() ? Mac(nullptr, 0, challenge) : std::string();
    // The parameters with any hash of the right size read as a stored value.
    const auto parsed =
        ParseStored(std::string(parameters) + "$" + std::string(kHashBytes * 2, '0'));
    std::array<unsigned char, kHashBytes> key{};
    if (!parsed || !Derive(password, parsed->salt, parsed->iterations, key.data()))
        return {};
    return Mac(key.data(), key.size(), challenge);
}

bool CheckRemotePasswordProof(std::string_view stored, std::string_view challenge,
                              std::string_view proof) {
    std::string expected;
    if (stored.empty()) {
        expected = Mac(nullptr, 0, challenge);
    } else if (const auto parsed = ParseStored(stored)) {
        expected = Mac(parsed->hash.data(), parsed->hash.size(), challenge);
    }
    // The expected proof stays empty for a malformed stored value or a failed HMAC; without the
    // first test an empty proof would then pass.
    return !expected.empty() && proof.size() == expected.size() &&
           CRYPTO_memcmp(proof.data(), expected.data(), expected.size()) == 0;
}
