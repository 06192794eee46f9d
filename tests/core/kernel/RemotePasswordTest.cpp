/*
 * Checks how a remote password is stored and how it is changed. The first tests cover the stored
 * form, a salted hash in text fields, and a request that carries the new and the old password in
 * one message. The later ones run an exchange between a console and a server: the console asks,
 * the server answers with a challenge, and the console sends a change built on it. In both ways
 * the server's stored string is passed by reference and replaced only when the change is accepted.
 */
#include "core/kernel/RemotePassword.h"

#include "core/kernel/Message.h"
#include "core/kernel/RemotePasswordExchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(RemotePasswordTest, HashVerifiesOnlyItsOwnPassword) {
    const std::string stored = HashRemotePassword("s3cret");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_TRUE(IsRemotePasswordHash(stored));
    EXPECT_TRUE(VerifyRemotePassword(stored, "s3cret"));
    // Differs from the right password in the last letter alone.
    EXPECT_FALSE(VerifyRemotePassword(stored, "s3cres"));
    EXPECT_FALSE(VerifyRemotePassword(stored, ""));
}

// Because of the salt, two stored values cannot be compared to see whether the passwords are
// equal; that takes VerifyRemotePassword.
TEST(RemotePasswordTest, EachHashHasItsOwnSalt) {
    EXPECT_NE(HashRemotePassword("same"), HashRemotePassword("same"));
}

// The empty string counts as a valid stored form, and then only the empty password matches.
TEST(RemotePasswordTest, EmptyMeansNoPassword) {
    EXPECT_EQ(HashRemotePassword(""), "");
    EXPECT_TRUE(IsRemotePasswordHash(""));
    EXPECT_TRUE(VerifyRemotePassword("", ""));
    EXPECT_FALSE(VerifyRemotePassword("", "anything"));
}

TEST(RemotePasswordTest, PlainValueIsHashedOnceAndHashesStay) {
    const std::string stored = ToStoredRemotePassword("plain");
    EXPECT_TRUE(VerifyRemotePassword(stored, "plain"));
    // Converting twice changes nothing, so a value may pass through ToStoredRemotePassword again
    // without being hashed a second time.
    EXPECT_EQ(ToStoredRemotePassword(stored), stored);
    // A plain value is never accepted as a hash, even when it is typed at the prompt.
    EXPECT_FALSE(VerifyRemotePassword("plain", "plain"));
}

TEST(RemotePasswordTest, DamagedStoredValuesMatchNothing) {
    const std::string good = HashRemotePassword("x");
    // The digest is the part after the last separator. It is a full-length one, so in the cases
    // that use it the fault lies in another field.
    const std::string hash = good.substr(good.rfind('$') + 1);
    // The faults in turn: count zero, count too large, salt not hex, digest too short, digest
    // missing, a separator too many, unknown scheme, negative count.
    const std::string cases[] = {
        "pbkdf2-sha256$0$00$" + hash, "pbkdf2-sha256$99999999999$00$" + hash,
        "pbkdf2-sha256$1$0g$" + hash, "pbkdf2-sha256$1$00$abcd",
        "pbkdf2-sha256$1$00",         "pbkdf2-sha256$1$00$" + hash + "$",
        "md5$1$00$" + hash,           "pbkdf2-sha256$-1$00$" + hash,
    };
    for (const std::string& stored : cases) {
        // This check pins the form. The digest was made with another salt, so failing to verify
        // alone would not show that the damage was noticed.
        EXPECT_FALSE(IsRemotePasswordHash(stored)) << stored;
        EXPECT_FALSE(VerifyRemotePassword(stored, "x")) << stored;
    }
}

namespace {

// The new password goes first and the old one second, the order in which
// ApplyRemotePasswordRequest takes them.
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
    // With no password held, an empty old password is the right one.
    ASSERT_TRUE(ApplyRemotePasswordRequest(*PasswordRequest("first", ""), stored));
    EXPECT_TRUE(VerifyRemotePassword(stored, "first"));

    // Comparing the strings is stricter than verifying: hashing the same password again would
    // already give a different string.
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

// The old password is absent, not empty. As nothing is stored yet, an empty one would have been
// accepted, so the refusal must come from the missing field.
TEST(RemotePasswordTest, ShortRequestChangesNothing) {
    std::string stored;
    auto message = std::make_unique<CMessage>(0x101C, 0, 0, 0);
    message->PutString("only the new one");
    message->Rewind();
    EXPECT_FALSE(ApplyRemotePasswordRequest(*message, stored));
    EXPECT_EQ(stored, "");
}

namespace {

using Process = CRemotePasswordExchange::Process;
using Outcome = CRemotePasswordExchange::Outcome;

constexpr Process kServer{0x0000A1B2C3D4E5F6, 4100};
constexpr Process kConsole{0x0000112233445566, 4242};

// The message as the other end reads it: from `from`, rewound.
std::unique_ptr<CMessage> Arrived(const CMessage& sent, Process from) {
    auto message = std::make_unique<CMessage>(sent.GetId(), 0, 0, 0);
    message->CopyFrom(sent);
    // Set after the copy, so the given sender stands. The receiver tells its peers apart by this
    // source.
    message->SetSource(0, from.process, from.computer);
    message->Rewind();
    return message;
}

// A console and a server exchanging 0x101C over a link, as their kernels do.
struct PasswordExchange {
    CRemotePasswordExchange console{kConsole};
    CRemotePasswordExchange server{kServer};
    std::string consoleStored;  // a console keeps none
    // The password the server holds; OnLinkMessage changes it in place.
    std::string stored;

    // Steps 1 and 2; the console's step 3, not yet delivered.
    std::unique_ptr<CMessage> ChangeFor(const std::string& password, const std::string& old) {
        Outcome outcome = Outcome::kNone;
        // The ask holds no password, so the console object has to remember both until the
        // challenge arrives.
        const std::unique_ptr<CMessage> ask = console.Request(password, old);
        const std::unique_ptr<CMessage> challenge =
            server.OnLinkMessage(*Arrived(*ask, kConsole), true, stored, outcome);
        EXPECT_EQ(outcome, Outcome::kChallenged);
        // ASSERT macros work only in functions returning void, so a missing challenge is reported
        // as null and the callers assert on the result.
        if (!challenge)
            return nullptr;
        EXPECT_EQ(challenge->GetDestinationProcess(), kConsole.process);
        EXPECT_EQ(challenge->GetDestinationComputer(), kConsole.computer);
        return console.OnLinkMessage(*Arrived(*challenge, kServer), false, consoleStored, outcome);
    }

    // The last step gets no reply, whether accepted or refused; the outcome is the sole sign. A
    // different sender can be given to misdirect a change.
    Outcome Deliver(const CMessage& change, Process from = kConsole) {
        Outcome outcome = Outcome::kNone;
        EXPECT_EQ(server.OnLinkMessage(*Arrived(change, from), true, stored, outcome), nullptr);
        return outcome;
    }
};

// Built from pointer and length, so zero bytes in the payload do not end the search early.
std::string PayloadText(const CMessage& message) {
    return std::string(reinterpret_cast<const char*>(message.GetData()), message.GetLength());
}

}  // namespace

TEST(RemotePasswordExchangeTest, PasswordsChangeWithoutCrossingTheLink) {
    PasswordExchange link;
    std::unique_ptr<CMessage> change = link.ChangeFor("first", "");
    ASSERT_TRUE(change);
    EXPECT_EQ(PayloadText(*change).find("first"), std::string::npos);
    EXPECT_EQ(link.Deliver(*change), Outcome::kChanged);
    EXPECT_TRUE(VerifyRemotePassword(link.stored, "first"));

    change = link.ChangeFor("second", "first");
    ASSERT_TRUE(change);
    // Both passwords are looked for, as this change depends on the old one as well as the new one.
    const std::string sent = PayloadText(*change);
    EXPECT_EQ(sent.find("first"), std::string::npos);
    EXPECT_EQ(sent.find("second"), std::string::npos);
    EXPECT_EQ(link.Deliver(*change), Outcome::kChanged);
    EXPECT_TRUE(VerifyRemotePassword(link.stored, "second"));

    // Clearing it needs it too.
    change = link.ChangeFor("", "second");
    ASSERT_TRUE(change);
    EXPECT_EQ(link.Deliver(*change), Outcome::kChanged);
    EXPECT_EQ(link.stored, "");
}

TEST(RemotePasswordExchangeTest, WrongReplayedOrMisdirectedProofsChangeNothing) {
    PasswordExchange link;
    ASSERT_EQ(link.Deliver(*link.ChangeFor("first", "")), Outcome::kChanged);
    const std::string kept = link.stored;

    // The console cannot tell that the old password is wrong and still produces a change; it is
    // the server that refuses it.
    std::unique_ptr<CMessage> change = link.ChangeFor("taken", "wrong");
    ASSERT_TRUE(change);
    EXPECT_EQ(link.Deliver(*change), Outcome::kRefused);
    EXPECT_EQ(link.stored, kept);

    // A challenge serves once.
    change = link.ChangeFor("second", "first");
    ASSERT_TRUE(change);
    EXPECT_EQ(link.Deliver(*change), Outcome::kChanged);
    const std::string second = link.stored;
    // The very same message from the same sender, delivered a second time.
    EXPECT_EQ(link.Deliver(*change), Outcome::kRefused);
    EXPECT_EQ(link.stored, second);

    // Another process may not use the challenge a console was given.
    change = link.ChangeFor("third", "second");
    ASSERT_TRUE(change);
    // Same computer, but the next process id: the challenge is bound to both parts of the address.
    EXPECT_EQ(link.Deliver(*change, Process{kConsole.computer, kConsole.process + 1}),
              Outcome::kRefused);
    EXPECT_EQ(link.stored, second);

    // A new stored value that is no stored form is refused even with a good proof.
    change = link.ChangeFor("third", "second");
    ASSERT_TRUE(change);
    RemotePasswordStep step;
    ASSERT_TRUE(step.ReadFrom(*Arrived(*change, kConsole)));
    // Only the new stored value is swapped, for plain text; the other fields stay as the console
    // made them.
    step.newStored = "third";
    CMessage forged(0x101C, 0, 0, 0);
    step.WriteTo(forged);
    EXPECT_EQ(link.Deliver(forged), Outcome::kRefused);
    EXPECT_EQ(link.stored, second);
}

TEST(RemotePasswordExchangeTest, StepsOnTheWire) {
    PasswordExchange link;
    const std::unique_ptr<CMessage> ask = link.console.Request("new", "old");
    EXPECT_EQ(ask->GetId(), 0x101C);
    // Four bytes starting with 1: the step number as a little-endian integer, with neither
    // password behind it.
    EXPECT_EQ(ask->GetLength(), 4u);
    EXPECT_EQ(ask->GetData()[0], 1);

    // Short or unknown steps are refused and change nothing.
    for (const std::vector<uint8_t>& payload :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{3, 0, 0, 0}, std::vector<uint8_t>{9, 0, 0, 0},
          std::vector<uint8_t>{3, 0, 0, 0, 'n', 'e', 'w', 3, 0, 0, 0, 'o', 'l', 'd'}}) {
        // The payloads are empty, step 3 without its fields, an unknown step 9, and two
        // length-prefixed strings, "new" and "old", whose first length of 3 reads as step 3.
        CMessage message(0x101C, 0, 0, 0);
        message.PutBytes(payload.data(), payload.size());
        Outcome outcome = Outcome::kNone;
        // Just a marker that must survive; it is not a valid stored form.
        std::string stored = "kept";
        EXPECT_EQ(link.server.OnLinkMessage(*Arrived(message, kConsole), true, stored, outcome),
                  nullptr);
        // Whether such a message is refused or ignored is left open; it must not count as a
        // change.
        EXPECT_NE(outcome, Outcome::kChanged);
        EXPECT_EQ(stored, "kept");
    }
}
