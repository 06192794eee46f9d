/*
 * Encrypts secrets with AES-256-GCM under a key kept in a file, and decrypts them again. Seal
 * reads the key, making the file when it is missing, and returns the prefix, the nonce in hex, a
 * colon, and the ciphertext followed by its tag in hex. Open takes the same layout apart and
 * returns the secret once the tag has been verified. The context is authenticated but not stored
 * in the result, so Open must be given the same one that Seal had.
 */
#include "core/kernel/SecretSealer.h"

#include "core/foundation/HexText.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// A key file is 64 hex digits and a line end; anything much longer is not one.
constexpr size_t kMaxKeyFileBytes = 256;

using Key = std::array<unsigned char, kKeyBytes>;

// Closes the descriptor at the end of its scope, which covers the early returns in ReadKey and
// lets MakeKey close the file before linking it.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Missing is kept apart from unusable because Seal makes a new key for a missing file and for
// nothing else.
enum class KeyRead { kRead, kMissing, kUnusable };

// Reads the key file; a file others may read is narrowed to its owner first.
KeyRead ReadKey(const std::string& path, Key& key) {
    // With O_NOFOLLOW a symbolic link as the last part of the path makes open fail with an error
    // other than ENOENT, so it counts as unusable, not missing.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno == ENOENT ? KeyRead::kMissing : KeyRead::kUnusable;
    }
    FdCloser closer{fd};
    struct stat status {};
    // The check is made on the open descriptor, so it speaks of the very file that is read below.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return KeyRead::kUnusable;
    }
    if ((status.st_mode & 077) != 0) {
        fchmod(fd, 0600);
    }
    std::string text(kMaxKeyFileBytes, '\0');
    size_t filled = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the file ends or the
    // 256 bytes are full.
    while (filled < text.size()) {
        const ssize_t got = read(fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return KeyRead::kUnusable;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    text.resize(filled);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // Exactly 64 digits are asked for, so the decoded bytes fill the 32-byte key.
    const auto bytes = text.size() == 2 * kKeyBytes ? FromHexText(text) : std::nullopt;
    if (!bytes) {
        return KeyRead::kUnusable;
    }
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return KeyRead::kRead;
}

bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t put = write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write that makes no progress counts as a failure, which keeps the loop from running
        // forever.
        if (put <= 0) {
            return false;
        }
        written += static_cast<size_t>(put);
    }
    return true;
}

// Makes a new key file, whole or not at all: written to a temporary owner-only file, synced and
// linked to its name only if no other process made one meanwhile (whose key is then used).
KeyRead MakeKey(const std::string& path, Key& key) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty()) {
        // An error here is left to mkstemp, which fails when the folder does not exist.
        std::filesystem::create_directories(folder, error);
    }
    Key made{};
    if (RAND_bytes(made.data(), static_cast<int>(made.size())) != 1) {
        return KeyRead::kUnusable;
    }
    // The temporary file lies beside the final one because a hard link cannot cross file systems.
    // mkstemp replaces the six X in place, so the string then holds the real name.
    std::string temporary = path + ".XXXXXX";
    // mkstemp makes the file readable and writable by its owner only.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return KeyRead::kUnusable;
    }
    bool written = false;
    {
        FdCloser closer{fd};
        fchmod(fd, 0600);
        // The content is synced before the file gets its final name, so that a crash does not
        // leave that name on a partly written key.
        written = WriteAll(fd, ToHexText(made.data(), made.size()) + "\n") && fsync(fd) == 0;
    }
    // Unlike rename, link fails when the name exists, so of two processes making a key at once one
    // wins and the other reads the winner's.
    const bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
    // Saved before unlink can change errno; it has a meaning only if the write succeeded, which
    // the test below checks first.
    const int linkError = errno;
    // Removes just the temporary name: after a successful link the file lives on under its final
    // one.
    unlink(temporary.c_str());
    if (!linked) {
        // Another process made the key first: its key is the data folder's.
        return written && linkError == EEXIST ? ReadKey(path, key) : KeyRead::kUnusable;
    }
    // Syncing the folder makes the new directory entry itself last through a crash. The key is in
    // place by now, so a folder that cannot be opened does not fail the call.
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    key = made;
    return KeyRead::kRead;
}

// Lets unique_ptr free the OpenSSL context on every early return of Seal and Open.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

}  // namespace

CSecretSealer::CSecretSealer(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

std::string CSecretSealer::KeyPathIn(const std::string& dataFolder) {
    return (std::filesystem::path(dataFolder) / kKeyFileName).lexically_normal().string();
}

bool CSecretSealer::IsSealed(std::string_view value) {
    // substr shortens its count at the end of the text, so a value shorter than the prefix simply
    // compares unequal.
    return value.substr(0, kPrefix.size()) == kPrefix;
}

std::optional<std::string> CSecretSealer::Seal(std::string_view secret,
                                               std::string_view context) const {
    if (m_keyPath.empty()) {
        return std::nullopt;
    }
    Key key{};
    KeyRead read = ReadKey(m_keyPath, key);
    if (read == KeyRead::kMissing) {
        read = MakeKey(m_keyPath, key);
    }
    // A key file that can't be read is never replaced: it may seal other secrets.
    if (read != KeyRead::kRead) {
        return std::nullopt;
    }
    // GCM must not use a nonce twice with the same key, so each call draws a new one. It need not
    // be secret and travels with the result, and sealing the same secret again gives another text.
    std::array<unsigned char, kNonceBytes> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
        return std::nullopt;
    }
    CipherContext cipher(EVP_CIPHER_CTX_new());
    // GCM ciphertext is as long as its plain text, so a 10-byte secret needs 26 bytes with the
    // tag.
    std::vector<unsigned char> sealed(secret.size() + kTagBytes);
    int length = 0;
    int total = 0;
    // The order matters to OpenSSL: the cipher, then the nonce length, then key and nonce, then
    // the context, then the secret. The update with a null output is what makes the context
    // authenticated data instead of text to encrypt.
    if (!cipher ||
        EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                            nullptr) != 1 ||
        EVP_EncryptInit_ex(cipher.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(cipher.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_EncryptUpdate(cipher.get(), sealed.data(), &length,
                          reinterpret_cast<const unsigned char*>(secret.data()),
                          static_cast<int>(secret.size())) != 1) {
        return std::nullopt;
    }
    total = length;
    // The tag can be fetched only after the final step. That step adds no bytes in GCM, so the tag
    // lands right behind the ciphertext.
    if (EVP_EncryptFinal_ex(cipher.get(), sealed.data() + total, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            sealed.data() + total + length) != 1) {
        return std::nullopt;
    }
    total += length;
    return std::string(kPrefix) + ToHexText(nonce.data(), nonce.size()) + ":" +
           ToHexText(sealed.data(), static_cast<size_t>(total) + kTagBytes);
}

std::optional<std::string> CSecretSealer::Open(std::string_view sealed,
                                               std::string_view context) const {
    if (!IsSealed(sealed) || m_keyPath.empty()) {
        return std::nullopt;
    }
    const std::string_view body = sealed.substr(kPrefix.size());
    const size_t colon = body.find(':');
    // The 12 nonce bytes are 24 hex digits, so the colon must stand at index 24; a text without a
    // colon fails the same test.
    if (colon != kNonceBytes * 2) {
        return std::nullopt;
    }
    const auto nonce = FromHexText(body.substr(0, colon));
    const auto data = FromHexText(body.substr(colon + 1));
    // Sixteen bytes are the least possible: the tag alone, as an empty secret gives. This also
    // keeps the subtraction below from wrapping.
    if (!nonce || !data || data->size() < kTagBytes) {
        return std::nullopt;
    }
    Key key{};
    // A missing key file is a failure here and no key is made, since a new one could not open what
    // another key sealed.
    if (ReadKey(m_keyPath, key) != KeyRead::kRead) {
        return std::nullopt;
    }
    const size_t textBytes = data->size() - kTagBytes;
    // Seal put the tag last, so 26 bytes of data split into 10 of ciphertext and 16 of tag.
    std::vector<unsigned char> tag(data->end() - kTagBytes, data->end());
    std::string secret(textBytes, '\0');
    CipherContext cipher(EVP_CIPHER_CTX_new());
    int length = 0;
    int total = 0;
    if (!cipher ||
        EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                            nullptr) != 1 ||
        EVP_DecryptInit_ex(cipher.get(), nullptr, nullptr, key.data(), nonce->data()) != 1 ||
        EVP_DecryptUpdate(cipher.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(context.data()),
                          static_cast<int>(context.size())) != 1 ||
        EVP_DecryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(secret.data()), &length,
                          data->data(), static_cast<int>(textBytes)) != 1) {
        return std::nullopt;
    }
    total = length;
    // The update above already wrote plain text that is not yet verified. The final step compares
    // the tag and fails when the key, nonce, context or data differ, so the secret must not be
    // returned before it succeeds.
    if (EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                            tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), reinterpret_cast<unsigned char*>(secret.data()) + total,
                            &length) != 1) {
        return std::nullopt;
    }
    secret.resize(static_cast<size_t>(total + length));
    return secret;
}
