/*
 * Checks how a version check judges a server's answer and how it moves through its states. The
 * pure rules for answers, version words and dotted numbers are called directly, without a network.
 * The fixture then runs whole checks against a local HTTP server: Start sends the request, the
 * outcome comes back through a queued executor that the test must drain, and every reported state
 * is recorded. Comparing the recorded list as a whole shows the order of the states as well as the
 * absence of extra ones.
 */
#include "console/app/VersionCheck.h"

#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/support/QueueExecutor.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One answer body and the state it must lead to. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits or underscores.
struct AnswerCase {
    const char* name;
    std::string text;
    CVersionCheck::State state;
};

class VersionAnswer : public ::testing::TestWithParam<AnswerCase> {};

// The running version is fixed at 5.9.0, so each case's number is to be read against that.
TEST_P(VersionAnswer, LeadsToItsState) {
    CVersionCheck::Answer answer;
    EXPECT_EQ(CVersionCheck::EvaluateAnswer(GetParam().text, "5.9.0", answer), GetParam().state);
}

// Parts compare as numbers, so 5.10.0 is newer than 5.9.0 although it sorts lower as text, and a
// missing part counts as zero, so 5.9 equals 5.9.0. 99999999999 is beyond the 32-bit limit of
// 4294967295 and fails instead of wrapping. An answer needs both a number given as text and an
// https address with something after the scheme, whose letters may be in either case. The 5000
// open brackets must end in a failure, not in exhausted recursion.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionAnswer,
    ::testing::Values(
        AnswerCase{"Same", R"({"number":"5.9.0","url":"https://dl.example/u"})",
                   CVersionCheck::kUpToDate},
        AnswerCase{"HigherMinorByNumber", R"({"number":"5.10.0","url":"https://dl.example/u"})",
                   CVersionCheck::kNewVersion},
        AnswerCase{"Lower", R"({"number":"5.8.9","url":"https://dl.example/u"})",
                   CVersionCheck::kUpToDate},
        AnswerCase{"ShorterEqual", R"({"number":"5.9","url":"https://dl.example/u"})",
                   CVersionCheck::kUpToDate},
        AnswerCase{"NextMajor", R"({"number":"6","url":"HTTPS://dl.example/u"})",
                   CVersionCheck::kNewVersion},
        AnswerCase{"TrailingBlank", R"({"number":"5.9.0 ","url":"https://dl.example/u"})",
                   CVersionCheck::kFailed},
        AnswerCase{"EmptyPart", R"({"number":"5..9","url":"https://dl.example/u"})",
                   CVersionCheck::kFailed},
        AnswerCase{"TooLargePart", R"({"number":"5.99999999999","url":"https://dl.example/u"})",
                   CVersionCheck::kFailed},
        AnswerCase{"NumberNotText", R"({"number":5.9,"url":"https://dl.example/u"})",
                   CVersionCheck::kFailed},
        AnswerCase{"NoUrl", R"({"number":"5.10.0"})", CVersionCheck::kFailed},
        AnswerCase{"NoNumber", R"({"url":"https://dl.example/u"})", CVersionCheck::kFailed},
        AnswerCase{"NotJson", "<html>down for maintenance</html>", CVersionCheck::kFailed},
        AnswerCase{"DeeperThanTheReaderGoes", R"({"number":)" + std::string(5000, '['),
                   CVersionCheck::kFailed},
        AnswerCase{"NotAnObject", R"(["5.10.0","https://dl.example/u"])", CVersionCheck::kFailed},
        AnswerCase{"HttpUrl", R"({"number":"5.10.0","url":"http://dl.example/u"})",
                   CVersionCheck::kFailed},
        AnswerCase{"FileUrl", R"({"number":"5.10.0","url":"file:///bin/sh"})",
                   CVersionCheck::kFailed},
        AnswerCase{"BareScheme", R"({"number":"5.10.0","url":"https://"})",
                   CVersionCheck::kFailed}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(VersionCheckRules, ReadsTheThreeMembers) {
    CVersionCheck::Answer answer;
    // The checksum is optional: the cases above reach kNewVersion without one, and here it is only
    // passed through.
    CVersionCheck::EvaluateAnswer(
        R"({"number":"5.10.0","url":"https://dl.example/u","md5sum":"0123abcd"})", "5.9.0", answer);
    EXPECT_EQ(answer.number, "5.10.0");
    EXPECT_EQ(answer.url, "https://dl.example/u");
    EXPECT_EQ(answer.md5sum, "0123abcd");
}

TEST(VersionCheckRules, RunningVersionFromTheVersionWord) {
    // The top byte is the major number, the next byte the minor, and the low 16 bits are the last
    // part: 05, 09, 0000.
    EXPECT_EQ(CVersionCheck::FormatVersionWord(0x05090000), "5.9.0");
    // 0A is 10, and the low half 0102 is 1 * 256 + 2 = 258, so the last part is one 16-bit number
    // and not two bytes.
    EXPECT_EQ(CVersionCheck::FormatVersionWord(0x050A0102), "5.10.258");
}

TEST(VersionCheckRules, ComparesDottedNumbers) {
    // Starts at 2, which is no valid result, so the first check can't pass unless the call writes
    // the order.
    int order = 2;
    ASSERT_TRUE(CVersionCheck::CompareVersions("5.10.0", "5.9.0", order));
    EXPECT_EQ(order, 1);
    ASSERT_TRUE(CVersionCheck::CompareVersions("5.9.0", "5.9.1", order));
    EXPECT_EQ(order, -1);
    ASSERT_TRUE(CVersionCheck::CompareVersions("5.9.0.0", "5.9", order));
    EXPECT_EQ(order, 0);
    // False means that a text isn't a dotted number at all, which is separate from the order.
    // Empty texts, suffixes, signs and a trailing dot are all turned down.
    EXPECT_FALSE(CVersionCheck::CompareVersions("", "5.9", order));
    EXPECT_FALSE(CVersionCheck::CompareVersions("5.9-beta", "5.9", order));
    EXPECT_FALSE(CVersionCheck::CompareVersions("-5.9", "5.9", order));
    EXPECT_FALSE(CVersionCheck::CompareVersions("5.9.", "5.9", order));
}

// A check against the test's version service.
class VersionCheckTest : public ::testing::Test {
protected:
    // Replaces any earlier check, so a reference from a previous call is no longer valid. The
    // state callback writes into the fixture, which therefore has to outlive the check.
    CVersionCheck& MakeCheck(const std::string& service) {
        m_check = std::make_unique<CVersionCheck>(
            [this](uint32_t state) { m_states.push_back(state); }, m_executor.Executor(), service,
            m_services.urlOpener);
        return *m_check;
    }
    // The queue is drained on each poll before the state is read, because nothing else in the
    // fixture runs the check's queued work. Waiting on the state alone would never see the result
    // arrive.
    bool RunUntilState(uint32_t state) {
        return WaitUntil([&] {
            m_executor.RunAll();
            return m_check->GetState() == state;
        });
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    TestHttpServer m_server;
    QueueExecutor m_executor;
    std::vector<uint32_t> m_states;
    // Declared last and so destroyed first, while the state list, executor, server and opener it
    // was given still exist.
    std::unique_ptr<CVersionCheck> m_check;
};

TEST_F(VersionCheckTest, NewVersionOffersTheDownload) {
    m_server.SetAnswer("/version/Tramox/windows", 200,
                       R"({"number":"5.10.0","url":"https://dl.example/t.exe","md5sum":"ab"})");
    CVersionCheck& check = MakeCheck(m_server.Url(""));
    // Before a check has found a newer version there is nothing to download, so the call is
    // refused.
    EXPECT_FALSE(check.Download());
    ASSERT_TRUE(check.Start("Tramox", "5.9.0"));
    EXPECT_EQ(check.GetState(), CVersionCheck::kChecking);
    EXPECT_FALSE(check.Start("Tramox", "5.9.0"));  // one check at a time
    ASSERT_TRUE(RunUntilState(CVersionCheck::kNewVersion));
    // rfind with position 0 only matches at the start, so this checks the first line of the
    // request, including the path built from product and platform.
    EXPECT_EQ(m_server.LastRequest().rfind("GET /version/Tramox/windows HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(check.GetStateText(check.GetState()), "A new version of Tramox (5.10.0) is available.");

    ASSERT_TRUE(check.Download());
    EXPECT_EQ(m_services.urlOpener.opened, std::vector<std::string>{"https://dl.example/t.exe"});
    EXPECT_EQ(check.GetState(), CVersionCheck::kDownloadStarted);
    EXPECT_FALSE(check.Start("Tramox", "5.9.0"));  // no new check after the download
    // The refused Download and the two refused Start calls left no trace: only the three real
    // steps were reported.
    EXPECT_EQ(m_states, (std::vector<uint32_t>{CVersionCheck::kChecking,
                                               CVersionCheck::kNewVersion,
                                               CVersionCheck::kDownloadStarted}));
}

TEST_F(VersionCheckTest, SameVersionIsUpToDate) {
    m_server.SetAnswer("/version/Tramox/mac", 200, R"({"number":"5.9.0","url":"https://x/u"})");
    CVersionCheck& check = MakeCheck(m_server.Url(""));
    // The platform selects the last part of the path. Without this argument the other tests'
    // requests go to the windows path.
    ASSERT_TRUE(check.Start("Tramox", "5.9.0", CVersionCheck::kMac));
    ASSERT_TRUE(RunUntilState(CVersionCheck::kUpToDate));
    EXPECT_EQ(check.GetStateText(check.GetState()), "This version of Tramox is up to date.");
    EXPECT_FALSE(check.Download());
    EXPECT_TRUE(m_services.urlOpener.opened.empty());
}

TEST_F(VersionCheckTest, HttpFailureFailsAndMayBeTriedAgain) {
    CVersionCheck& check = MakeCheck(m_server.Url(""));  // nothing answers: 404
    ASSERT_TRUE(check.Start("Tramox", "5.9.0"));
    ASSERT_TRUE(RunUntilState(CVersionCheck::kFailed));
    EXPECT_EQ(check.GetStateText(check.GetState()).rfind("An error occurred", 0), 0u);

    // A failure isn't final: the same object accepts another Start, reports kChecking again and
    // picks up the new answer.
    m_server.SetAnswer("/version/Tramox/windows", 200, R"({"number":"5.9.0","url":"https://x"})");
    ASSERT_TRUE(check.Start("Tramox", "5.9.0"));
    ASSERT_TRUE(RunUntilState(CVersionCheck::kUpToDate));
    EXPECT_EQ(m_states, (std::vector<uint32_t>{CVersionCheck::kChecking, CVersionCheck::kFailed,
                                               CVersionCheck::kChecking,
                                               CVersionCheck::kUpToDate}));
}

TEST_F(VersionCheckTest, EmptyAnswerFails) {
    m_server.SetAnswer("/version/Tramox/windows", 200, "");
    CVersionCheck& check = MakeCheck(m_server.Url(""));
    ASSERT_TRUE(check.Start("Tramox", "5.9.0"));
    ASSERT_TRUE(RunUntilState(CVersionCheck::kFailed));
}

TEST_F(VersionCheckTest, NoServiceInTheBuildFails) {
    CVersionCheck& check = MakeCheck("");
    ASSERT_TRUE(check.Start("Tramox", "5.9.0"));
    // No RunAll is needed here. Without a service address, Start still returns true but reports
    // both states before it returns.
    EXPECT_EQ(m_states, (std::vector<uint32_t>{CVersionCheck::kChecking, CVersionCheck::kFailed}));
}

TEST_F(VersionCheckTest, ClosedWhileCheckingTellsNothingMore) {
    // The last argument makes the server hold its answer until Release, which keeps the request
    // open while the check is destroyed.
    m_server.SetAnswer("/version/Tramox/windows", 200, R"({"number":"6.0","url":"https://x"})",
                       true);
    MakeCheck(m_server.Url("")).Start("Tramox", "5.9.0");
    // Waiting for the request first makes sure that the check is destroyed in mid-flight and not
    // before it has sent anything.
    ASSERT_TRUE(WaitUntil([&] { return m_server.Received() == 1; }));
    m_check.reset();
    m_server.Release();
    ASSERT_TRUE(WaitUntil([&] { return m_server.Answered() == 1; }));
    // Runs whatever the late answer may have queued. If that still reached the callback, a second
    // state would show up in the list.
    m_executor.RunAll();
    EXPECT_EQ(m_states, std::vector<uint32_t>{CVersionCheck::kChecking});
}

}  // namespace
