/*
 * Checks that CSecretSealer turns a secret into text that opens again only with the same key file
 * and the same context. Each test has its own data folder, where the first sealing creates the key
 * under Config and later calls reuse it. Both Seal and Open return an optional, and having no
 * value is how they report failure. The tests also look at the key file directly: its content, its
 * mode, and that an unusable one is left as it was.
 */
#include "core/kernel/SecretSealer.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSecret = "Lx9-quarp-ZT4";
constexpr const char* kContext = "KTX/Password";

// A file that cannot be opened reads as empty text.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
    // The Config folder does not exist until a key is made, so a test that writes the file first
    // has to create it.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on file
    // before the next call reads it.
    std::ofstream(path, std::ios::binary) << text;
}

mode_t Mode(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // Drops the file type bits and keeps the permissions along with the set-id and sticky bits, so
    // a stray special bit fails the comparison too.
    return status.st_mode & 07777;
}

class SecretSealerTest : public ::testing::Test {
protected:
    // Spelled out here instead of calling KeyPathIn, so that the path can be checked against it.
    std::filesystem::path KeyPath() const { return m_data.Path() / "Config" / "Secrets.key"; }

    // Must stay above m_sealer, whose initialiser needs the folder's path.
    TempDir m_data;
    CSecretSealer m_sealer{CSecretSealer::KeyPathIn(m_data.Path().string())};
};

}  // namespace

TEST_F(SecretSealerTest, TheKeyLiesInTheDataFoldersConfigFolder) {
    EXPECT_EQ(m_sealer.GetKeyPath(), KeyPath().string());
    // A trailing slash on the data folder must not end up doubled in the path.
    EXPECT_EQ(CSecretSealer::KeyPathIn(m_data.Path().string() + "/"), KeyPath().string());
}

TEST_F(SecretSealerTest, ASealedSecretOpensWithItsKeyAndContextOnly) {
    const auto sealed = m_sealer.Seal(kSecret, kContext);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(CSecretSealer::IsSealed(*sealed));
    EXPECT_EQ(sealed->find(kSecret), std::string::npos);
    EXPECT_EQ(m_sealer.Open(*sealed, kContext), std::optional<std::string>(kSecret));
    // Moved to another setting, it no longer opens.
    EXPECT_EQ(m_sealer.Open(*sealed, "KTX/Username"), std::nullopt);
    // Another data folder's key does not open it.
    TempDir other;
    const CSecretSealer elsewhere(CSecretSealer::KeyPathIn(other.Path().string()));
    // Sealing makes the other folder's key. Without it, Open would fail for want of a key and not
    // because the key is a different one.
    ASSERT_TRUE(elsewhere.Seal("x", kContext));
    EXPECT_EQ(elsewhere.Open(*sealed, kContext), std::nullopt);
}

TEST_F(SecretSealerTest, AnEmptySecretIsSealedToo) {
    const auto sealed = m_sealer.Seal("", kContext);
    ASSERT_TRUE(sealed);
    // An empty secret comes back as a value holding an empty string, distinct from the nullopt of
    // a failure.
    EXPECT_EQ(m_sealer.Open(*sealed, kContext), std::optional<std::string>(""));
}

TEST_F(SecretSealerTest, EachSealingOfTheSameSecretDiffers) {
    const auto first = m_sealer.Seal(kSecret, kContext);
    const auto second = m_sealer.Seal(kSecret, kContext);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(m_sealer.Open(*second, kContext), std::optional<std::string>(kSecret));
}

TEST_F(SecretSealerTest, TheKeyIsMadeOnceOwnerOnlyAndKept) {
    // Constructing the sealer writes nothing; the key appears with the first sealing.
    ASSERT_FALSE(std::filesystem::exists(KeyPath()));
    ASSERT_TRUE(m_sealer.Seal(kSecret, kContext));
    ASSERT_TRUE(std::filesystem::exists(KeyPath()));
    EXPECT_EQ(Mode(KeyPath()), 0600);
    const std::string key = ReadAll(KeyPath());
    // 64 hex digits and a newline make 65 characters, so the first character that is no hex digit
    // is at index 64.
    ASSERT_EQ(key.size(), 65u) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), 64u);
    EXPECT_EQ(key.back(), '\n');
    ASSERT_TRUE(m_sealer.Seal(kSecret, kContext));
    EXPECT_EQ(ReadAll(KeyPath()), key);
    // Nothing is left beside it.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(KeyPath().parent_path())) {
        ++files;
    }
    // Counts everything in the folder, so a temporary file left over from making the key would
    // show.
    EXPECT_EQ(files, 1u);
}

TEST_F(SecretSealerTest, AKeyFileOthersCouldReadIsNarrowedToItsOwner) {
    const auto sealed = m_sealer.Seal(kSecret, kContext);
    ASSERT_TRUE(sealed);
    // Makes the key readable for group and others; opening must still work and set the mode back
    // to 0600.
    ASSERT_EQ(chmod(KeyPath().c_str(), 0644), 0);
    EXPECT_EQ(m_sealer.Open(*sealed, kContext), std::optional<std::string>(kSecret));
    EXPECT_EQ(Mode(KeyPath()), 0600);
}

// Only sealing may create a key, as a fresh one could not open what the lost one sealed.
TEST_F(SecretSealerTest, OpeningWithoutAKeyMakesNone) {
    const auto sealed = m_sealer.Seal(kSecret, kContext);
    ASSERT_TRUE(sealed);
    std::filesystem::remove(KeyPath());
    EXPECT_EQ(m_sealer.Open(*sealed, kContext), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(KeyPath()));
}

// A key file that is not a key is never replaced: it may seal other secrets.
TEST_F(SecretSealerTest, AnUnusableKeyFileSealsNothingAndStays) {
    // Too short, right length but not hex, one digit short, and far too long.
    for (const std::string& text : {std::string("short\n"), std::string(64, 'g'),
                                    std::string(63, 'a'), std::string(300, 'a')}) {
        SCOPED_TRACE(text);
        WriteAll(KeyPath(), text);
        EXPECT_EQ(m_sealer.Seal(kSecret, kContext), std::nullopt);
        EXPECT_EQ(ReadAll(KeyPath()), text);
    }
    std::filesystem::remove(KeyPath());
    // A folder in place of the key file cannot be read as a key, nor may it be replaced by one.
    std::filesystem::create_directory(KeyPath());
    EXPECT_EQ(m_sealer.Seal(kSecret, kContext), std::nullopt);
}

TEST_F(SecretSealerTest, NoKeyPathSealsNothing) {
    const CSecretSealer nowhere{std::string()};
    EXPECT_EQ(nowhere.Seal(kSecret, kContext), std::nullopt);
}

TEST_F(SecretSealerTest, AnAlteredOrForeignValueDoesNotOpen) {
    const auto sealed = m_sealer.Seal(kSecret, kContext);
    ASSERT_TRUE(sealed);
    // After the prefix come 24 hex digits of nonce, a colon, the cipher text and a tag of 32
    // digits. So body + 3 lies in the nonce and body + 25 is the first digit of the cipher text.
    const size_t body = CSecretSealer::kPrefix.size();
    auto flipped = [&](size_t at) {
        std::string text = *sealed;
        // A 0 becomes 1 and any other digit becomes 0, so the text always changes and stays valid
        // hex. The flipped cases thus fail on the content, not on the form.
        text[at] = text[at] == '0' ? '1' : '0';
        return text;
    };
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"nonce digit", flipped(body + 3)},
        {"cipher text digit", flipped(body + 25)},
        {"tag digit", flipped(sealed->size() - 1)},
        {"tag cut off", sealed->substr(0, sealed->size() - 32)},
        {"odd length", sealed->substr(0, sealed->size() - 1)},
        {"short nonce", std::string(CSecretSealer::kPrefix) + sealed->substr(body + 2)},
        {"no separator", std::string(CSecretSealer::kPrefix) + "00"},
        {"not hex",
         std::string(CSecretSealer::kPrefix) + std::string(24, 'z') + ":" + std::string(40, '0')},
        {"prefix only", std::string(CSecretSealer::kPrefix)},
        {"plain", kSecret},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_sealer.Open(c.value, kContext), std::nullopt) << c.name << ": " << c.value;
    }
}

// IsSealed goes by the prefix alone: the bare prefix counts as sealed here, although Open refuses
// it in the test above.
TEST_F(SecretSealerTest, OnlyTheSealedFormCountsAsSealed) {
    EXPECT_FALSE(CSecretSealer::IsSealed("quarp"));
    EXPECT_FALSE(CSecretSealer::IsSealed(""));
    EXPECT_FALSE(CSecretSealer::IsSealed("sealed:v"));
    EXPECT_TRUE(CSecretSealer::IsSealed("sealed:v1:"));
}
