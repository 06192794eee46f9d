#include "core/kernel/RemotePassword.h"

#include "core/kernel/Message.h"

#include <gtest/gtest.h>

#include <memory>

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

namespace {

std::unique_ptr<CMessage> PasswordRequest(const std::string& password,
                                          const std::string& oldPassword) {
    auto message = std::make_unique<CMessage>(0x101C, 0, 0, 0);
    message->PutString(password).PutString(oldPassword);
    message->Rewind();
    return message;
}

}  // namespace

TEST(RemotePasswordTest, ReplacingNeedsThePasswordHeldNow) {
    std::string stored;
    ASSERT_TRUE(ApplyRemotePasswordRequest(*PasswordRequest("first", ""), stored));
    EXPECT_TRUE(VerifyRemotePassword(stored, "first"));

    const std::string kept = stored;
    EXPECT_FALSE(ApplyRemotePasswordRequest(*PasswordRequest("taken", ""), stored));
    EXPECT_FALSE(ApplyRemotePasswordRequest(*PasswordRequest("taken", "wrong"), stored));
    EXPECT_EQ(stored, kept);

    ASSERT_TRUE(ApplyRemotePasswordRequest(*PasswordRequest("second", "first"), stored));
    EXPECT_TRUE(VerifyRemotePassword(stored, "second"));
    EXPECT_FALSE(VerifyRemotePassword(stored, "first"));

    // Clearing it needs it too.
    ASSERT_TRUE(ApplyRemotePasswordRequest(*PasswordRequest("", "second"), stored));
    EXPECT_EQ(stored, "");
}

TEST(RemotePasswordTest, ShortRequestChangesNothing) {
    std::string stored;
    auto message = std::make_unique<CMessage>(0x101C, 0, 0, 0);
    message->PutString("only the new one");
    message->Rewind();
    EXPECT_FALSE(ApplyRemotePasswordRequest(*message, stored));
    EXPECT_EQ(stored, "");
}
