#include "core/kernel/RemotePassword.h"

#include <gtest/gtest.h>

TEST(RemotePasswordTest, HashVerifiesOnlyItsOwnPassword) {
    const std::string stored = HashRemotePassword("s3cret");
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_TRUE(IsRemotePasswordHash(stored));
    EXPECT_TRUE(VerifyRemotePassword(stored, "s3cret"));
    EXPECT_FALSE(VerifyRemotePassword(stored, "s3cres"));
    EXPECT_FALSE(VerifyRemotePassword(stored, ""));
}

TEST(RemotePasswordTest, EachHashHasItsOwnSalt) {
    EXPECT_NE(HashRemotePassword("same"), HashRemotePassword("same"));
}

TEST(RemotePasswordTest, EmptyMeansNoPassword) {
    EXPECT_EQ(HashRemotePassword(""), "");
    EXPECT_TRUE(IsRemotePasswordHash(""));
    EXPECT_TRUE(VerifyRemotePassword("", ""));
    EXPECT_FALSE(VerifyRemotePassword("", "anything"));
}

TEST(RemotePasswordTest, PlainValueIsHashedOnceAndHashesStay) {
    const std::string stored = ToStoredRemotePassword("plain");
    EXPECT_TRUE(VerifyRemotePassword(stored, "plain"));
    EXPECT_EQ(ToStoredRemotePassword(stored), stored);
    // A plain value is never accepted as a hash, even when it is typed at the prompt.
    EXPECT_FALSE(VerifyRemotePassword("plain", "plain"));
}

TEST(RemotePasswordTest, DamagedStoredValuesMatchNothing) {
    const std::string good = HashRemotePassword("x");
    const std::string hash = good.substr(good.rfind('$') + 1);
    const std::string cases[] = {
        "pbkdf2-sha256$0$00$" + hash, "pbkdf2-sha256$99999999999$00$" + hash,
        "pbkdf2-sha256$1$0g$" + hash, "pbkdf2-sha256$1$00$abcd",
        "pbkdf2-sha256$1$00",         "pbkdf2-sha256$1$00$" + hash + "$",
        "md5$1$00$" + hash,           "pbkdf2-sha256$-1$00$" + hash,
    };
    for (const std::string& stored : cases) {
        EXPECT_FALSE(IsRemotePasswordHash(stored)) << stored;
        EXPECT_FALSE(VerifyRemotePassword(stored, "x")) << stored;
    }
}
