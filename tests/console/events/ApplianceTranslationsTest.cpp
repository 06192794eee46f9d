// The club transponders written to and read from the timing appliance through a real decoder
// manager client over a scripted server: the bytes of the write, the answers written and not
// written, no answer within the time-out on a manual clock, a connection that goes while
// waiting, short numbers that are no numbers, and no client or no server at all.
#include "console/events/ApplianceTranslations.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/foundation/ManualClock.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyTxTranslation.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Notice = ApplianceTranslations::Notice;

// Joins two scripted servers: the result manager holds the club transponders, and the decoder
// manager stands before the timing appliance. The notices an appliance object reports are
// collected in m_notices in the order they arrive.
class ApplianceTranslationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_echo.Load();
        std::vector<uint32_t> loaded;
        // The ids are collected first and deleted afterwards, since deleting during the walk would
        // change the very list that first and next are stepping through.
        for (CBaseTxTranslation* t = Comm().GetFirstTxTranslation(); t != nullptr;
             t = Comm().GetNextTxTranslation()) {
            loaded.push_back(t->GetId());
        }
        for (uint32_t id : loaded) {
            Comm().DeleteTxTranslation(id);
        }
        // The codes are given out of order, 3000000 before 0x4000 (16384) and 2000000, so that a
        // write has something to sort. The commit in Store also sends the deletions above.
        Store({{"12", 3000000}, {"-5", 0x4000}, {"7", 2000000}});
        m_server.Connect({}, {});
    }
    CRMComm& Comm() { return m_echo.Comm(); }
    // The transponder code becomes the id and the short number the text. Entries add to those
    // already stored.
    void Store(const std::vector<std::pair<std::string, uint32_t>>& entries) {
        for (const auto& [number, code] : entries) {
            CModifyTxTranslation* added = Comm().NewTxTranslation();
            added->SetId(code);
            added->SetText(number);
        }
        ASSERT_TRUE(Comm().CommitChanges(0, 0));
        m_echo.Answer();
    }
    // The listener writes into the fixture, so the appliance must not outlive it; the tests keep
    // theirs as local objects.
    void Listen(ApplianceTranslations& appliance) {
        appliance.SetListener([this](Notice notice) { m_notices.push_back(notice); });
    }

    EnglishLanguage m_english;
    CManualClock m_clock{1'000'000'000};
    ResultManagerEcho m_echo;
    DecoderManagerScript m_server;
    std::vector<Notice> m_notices;
};

TEST_F(ApplianceTranslationsTest, AWriteSendsTheNumbersInCodeOrderAndEndsWithTheAnswer) {
    // The message is a count followed by pairs of code and number, four bytes each: 3, then 16384
    // with -5, 2000000 with 7 and 3000000 with 12. Negative numbers go as signed values.
    const Bytes expected =
        WireBytes().U32(3).U32(0x4000).I32(-5).U32(2000000).U32(7).U32(3000000).U32(12).Get();
    struct Case {
        int32_t answer;
        Notice notice;
    };
    for (const Case& c : {Case{1, Notice::kWritten}, Case{0, Notice::kNotWritten}}) {
        SCOPED_TRACE(c.answer);
        m_notices.clear();
        // SentIds is compared as a whole, so the messages of the round before must be cleared.
        m_server.ClearSent();
        ApplianceTranslations appliance(Comm(), &m_server.Comm());
        Listen(appliance);
        ASSERT_TRUE(appliance.Available());
        const ApplianceTranslations::Numbers numbers = appliance.Write();
        EXPECT_TRUE(numbers.notNumbers.empty());
        EXPECT_EQ(m_server.SentIds(), std::vector<uint16_t>{0x0130});
        EXPECT_EQ(m_server.LastSent(0x0130), expected);
        EXPECT_TRUE(appliance.Waiting());
        // Sending alone reports nothing; the notice comes with the answer, where 1 means written
        // and 0 not written.
        EXPECT_TRUE(m_notices.empty());
        m_server.TranspondersWritten(c.answer);
        EXPECT_FALSE(appliance.Waiting());
        EXPECT_EQ(m_notices, std::vector<Notice>{c.notice});
    }
    EXPECT_EQ(ApplianceTranslations::Text(Notice::kWritten),
              "Exported club transponders successfully.");
    EXPECT_EQ(ApplianceTranslations::Text(Notice::kNotWritten),
              "Failed to export club transponders.");
}

TEST_F(ApplianceTranslationsTest, AWriteWithoutAnAnswerEndsAfterTenSeconds) {
    ApplianceTranslations appliance(Comm(), &m_server.Comm());
    Listen(appliance);
    appliance.Write();
    // One microsecond short of the time-out the wait goes on; reaching it exactly ends it. The
    // time-out is noticed only in Poll, so moving the clock is not enough.
    m_clock.Advance(ApplianceTranslations::kAnswerTimeoutUs - 1);
    appliance.Poll();
    EXPECT_TRUE(appliance.Waiting());
    EXPECT_TRUE(m_notices.empty());
    m_clock.Advance(1);
    appliance.Poll();
    EXPECT_FALSE(appliance.Waiting());
    EXPECT_EQ(m_notices, std::vector<Notice>{Notice::kNoAnswer});
    appliance.Poll();
    EXPECT_EQ(m_notices.size(), 1u) << "the wait ends once";
    EXPECT_NE(ApplianceTranslations::Text(Notice::kNoAnswer).find("10 seconds"), std::string::npos);
}

TEST_F(ApplianceTranslationsTest, AConnectionThatGoesEndsTheWait) {
    ApplianceTranslations appliance(Comm(), &m_server.Comm());
    Listen(appliance);
    // A lost connection is reported only while an answer is awaited, so this first loss stays
    // silent.
    m_server.LoseServer();
    EXPECT_TRUE(m_notices.empty()) << "nothing was awaited";
    m_server.Connect({}, {});
    appliance.Write();
    m_server.LoseServer();
    EXPECT_FALSE(appliance.Waiting());
    EXPECT_EQ(m_notices, std::vector<Notice>{Notice::kDisconnected});
    // The time-out of the abandoned write passes here. Ending the wait must also have dropped it,
    // or a second notice would follow.
    m_clock.Advance(ApplianceTranslations::kAnswerTimeoutUs);
    appliance.Poll();
    EXPECT_EQ(m_notices.size(), 1u);

    // Now nothing can go out: the operator hears it at once.
    appliance.Write();
    EXPECT_FALSE(appliance.Waiting());
    EXPECT_EQ(m_notices.back(), Notice::kNotSent);
    EXPECT_FALSE(appliance.Read());
}

TEST_F(ApplianceTranslationsTest, ShortNumbersThatAreNoNumbersAreReportedNotWrittenAsZero) {
    // Five entries are now stored, three with numbers and two without.
    Store({{"A1", 2500000}, {"1x", 2600000}});
    ApplianceTranslations appliance(Comm(), &m_server.Comm());
    const ApplianceTranslations::Numbers numbers = appliance.Write();
    std::vector<std::string> notNumbers = numbers.notNumbers;
    // Sorted because the order in which they are reported is not part of this check.
    std::sort(notNumbers.begin(), notNumbers.end());
    EXPECT_EQ(notNumbers, (std::vector<std::string>{"1x", "A1"}));
    const Bytes sent = m_server.LastSent(0x0130);
    ASSERT_GE(sent.size(), 4u);
    // Four bytes of count and eight for each of three entries make 28. An entry without a number
    // is left out, and writing it as 0 would give the transponder a wrong number.
    EXPECT_EQ(sent.size(), 4u + 3u * 8u) << "only the three numbers went";
    EXPECT_EQ(numbers.values.count(2500000), 0u);
    EXPECT_EQ(ApplianceTranslations::NotNumbersText({"A1", "1x"}),
              "These short numbers are no numbers and were not written to the timing appliance: "
              "\"A1\", \"1x\"");
}

TEST_F(ApplianceTranslationsTest, AReadAsksOnceAndAwaitsNothing) {
    ApplianceTranslations appliance(Comm(), &m_server.Comm());
    Listen(appliance);
    // A read is a bare request with no content. Its result says only whether it was sent, and no
    // wait or time-out starts.
    EXPECT_TRUE(appliance.Read());
    EXPECT_EQ(m_server.SentIds(), std::vector<uint16_t>{0x0131});
    EXPECT_TRUE(m_server.LastSent(0x0131).empty());
    EXPECT_FALSE(appliance.Waiting());
}

TEST_F(ApplianceTranslationsTest, WithoutADecoderManagerClientNothingIsOffered) {
    ApplianceTranslations appliance(Comm(), nullptr);
    Listen(appliance);
    EXPECT_FALSE(appliance.Available());
    // The write is still allowed and ends at once with a notice, so the caller needs no check of
    // its own. The server is connected, yet nothing reaches it.
    appliance.Write();
    EXPECT_EQ(m_notices, std::vector<Notice>{Notice::kNotSent});
    EXPECT_FALSE(appliance.Read());
    EXPECT_TRUE(m_server.SentIds().empty());
}

TEST(ApplianceTranslationsNumberTest, OnlyWholeNumbersAreNumbers) {
    struct Case {
        const char* text;
        std::optional<int32_t> number;
    };
    const Case cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"0", 0},
        {"0012", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"99999999999", {}},
        {"", {}},
        {"-", {}},
        {"12a", {}},
        {"A1", {}},
        {" 1", {}},
        {"1 ", {}},
    };
    // The whole text must be an optional sign and decimal digits, with no spaces around them.
    // Leading zeros do not make it octal, so "0012" is 12. 2147483648 is one above the largest
    // 32-bit value and gives no number instead of wrapping round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ApplianceTranslations::ReadNumber(c.text), c.number);
    }
}

}  // namespace
