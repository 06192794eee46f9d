// The results service's account connection against the stand-in: logins and their outcomes,
// where forms go, what the owner hears, and what a later answer may and may not keep.
#include "distribution/online/DorvikConnStatus.h"
#include "distribution/online/DorvikConnection.h"
#include "distribution/online/HttpForm.h"
#include "distribution/online/HttpSession.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/QueueExecutor.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/online/OnlineLoginScripts.h"
#include "tests/support/online/OnlineServiceStandIn.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Endpoint = OnlineServiceStandIn::Endpoint;
using Login = OnlineLoginScripts::Login;

class Owner : public CDorvikConnStatus {
public:
    void OnStatus(uint32_t code) override { statuses.push_back(code); }
    void OnProgress(uint32_t, uint32_t) override { ++progress; }
    // Besides the result, this notes whether the connection already counted as logged in at the
    // moment of the call. Checking IsLoggedIn only after the wait could not show that order.
    void OnRequestDone(bool success) override {
        done.push_back(success);
        // The answer is read before the owner hears of it.
        loggedInWhenDone = connection != nullptr && connection->IsLoggedIn();
    }
    void OnRequestStart() override { ++starts; }

    // Not owned. Connect points it at the newest connection, so with several connections on one
    // owner loggedInWhenDone speaks of the last one made.
    const CDorvikConnection* connection = nullptr;
    std::vector<uint32_t> statuses;
    std::vector<bool> done;
    int progress = 0;
    int starts = 0;
    bool loggedInWhenDone = false;
};

class DorvikConnectionTest : public ::testing::Test {
protected:
    DorvikConnectionTest() { HttpSession::SetTrustedAuthorities(m_standIn.AuthorityFile()); }
    ~DorvikConnectionTest() override { HttpSession::SetTrustedAuthorities(std::string()); }

    COnlineServiceSettings Settings(const std::string& server) const {
        COnlineServiceSettings settings;
        settings.serverName = server;
        return settings;
    }

    // The connection gets the fixture's owner and executor, so calls queued on that executor reach
    // the owner only when a test runs it. The owner's back pointer can be set only after
    // construction.
    std::unique_ptr<CDorvikConnection> Connect(const COnlineServiceSettings& settings) {
        auto connection =
            std::make_unique<CDorvikConnection>(&m_owner, m_executor.Executor(), settings);
        m_owner.connection = connection.get();
        return connection;
    }

    // Runs the owner's thread until the owner heard the end of one more request.
    bool RunUntilDone() {
        // Counting from here keeps the ends of earlier requests from satisfying the wait. It works
        // because the end is delivered by RunAll below: call this after the request was sent and
        // before anything else runs the executor.
        const size_t before = m_owner.done.size();
        return WaitUntil([&] {
            m_executor.RunAll();
            return m_owner.done.size() > before;
        });
    }

    OnlineServiceStandIn m_standIn;
    QueueExecutor m_executor;
    Owner m_owner;
};

// Separates two questions: whether an answer came, and what it says about the login. A refusal, a
// web page or an answer without a state are all answers, while a server error and a closed port
// both count as kNoAnswer.
TEST_F(DorvikConnectionTest, LoginAnswersGiveTheirOutcome) {
    struct Case {
        const char* name;
        std::optional<Login> script;  // none: nothing listens at the address
        LoginOutcome outcome;
        bool loggedIn;
        std::string failure;
    };
    const Case cases[] = {
        {"accepted", Login::kAccept, LoginOutcome::kLoggedIn, true, ""},
        {"refused", Login::kRefuse, LoginOutcome::kRefused, false, "WRONGPASSWORD"},
        {"not an organisation", Login::kNotAnOrganisation, LoginOutcome::kNotAnOrganisation, false,
         "NOTANORGANIZATION"},
        {"last line without line feed", Login::kNoTrailingLineFeed, LoginOutcome::kNoLoginState,
         false, ""},
        {"html page", Login::kHtmlPage, LoginOutcome::kNoLoginState, false, ""},
        {"no login state", Login::kNoLoginState, LoginOutcome::kNoLoginState, false, ""},
        {"server error", Login::kServerError, LoginOutcome::kNoAnswer, false, ""},
        {"closed port", std::nullopt, LoginOutcome::kNoAnswer, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string server = OnlineLoginScripts::ClosedPortAddress();
        if (c.script) {
            m_standIn.SetScript(OnlineLoginScripts::kLoginPath,
                                OnlineLoginScripts::LoginScript(*c.script));
            server = m_standIn.Url(Endpoint::Http, "");
        }
        auto connection = Connect(Settings(server));
        const size_t requestsBefore = m_standIn.RequestCount();
        // The password holds the characters that would break a form body if sent raw. The body
        // checked below shows them encoded: & as %26, the blank as %20, = as %3D and the two bytes
        // of the accented letter as %C3%A9.
        ASSERT_EQ(connection->Login("club admin", "p&ss w=rd\xc3\xa9"), 1);
        ASSERT_TRUE(RunUntilDone());
        EXPECT_EQ(connection->GetLoginOutcome(), c.outcome);
        EXPECT_EQ(connection->IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(m_owner.loggedInWhenDone, c.loggedIn);
        EXPECT_EQ(connection->GetFailure(), c.failure);
        // Done reports success whenever an answer was received, so a refused login also ends with
        // true. The owner must look at the outcome to learn whether it is logged in.
        EXPECT_EQ(m_owner.done.back(), c.outcome != LoginOutcome::kNoAnswer);
        if (c.outcome == LoginOutcome::kNoAnswer) {
            EXPECT_TRUE(connection->GetAnswers().IsEmpty());
        }
        if (c.script) {
            // One login makes exactly one request, which also ensures that the last recorded
            // request belongs to this case and not to an earlier one.
            ASSERT_EQ(m_standIn.RequestCount(), requestsBefore + 1);
            const auto request = m_standIn.Requests().back();
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.path, "/upload/login.jsp");
            EXPECT_EQ(request.query, "acp=65001");
            EXPECT_EQ(request.body, "loginName=club%20admin&loginPass=p%26ss%20w%3Drd%C3%A9");
        }
    }
}

TEST_F(DorvikConnectionTest, ALoginReadsOnlyItsOwnAnswer) {
    auto connection = Connect(Settings(m_standIn.Url(Endpoint::Http, "")));
    m_standIn.SetScript(OnlineLoginScripts::kLoginPath,
                        OnlineLoginScripts::LoginScript(Login::kAccept));
    ASSERT_EQ(connection->Login("a", "b"), 1);
    ASSERT_TRUE(RunUntilDone());
    ASSERT_EQ(connection->GetLoginOutcome(), LoginOutcome::kLoggedIn);
    ASSERT_EQ(connection->IsConnected(), 1);

    // The earlier "LoggedIn=1" no longer passes a login whose answer does not say so.
    m_standIn.SetScript(OnlineLoginScripts::kLoginPath,
                        OnlineLoginScripts::LoginScript(Login::kNoLoginState));
    ASSERT_EQ(connection->Login("a", "wrong"), 1);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(connection->GetLoginOutcome(), LoginOutcome::kNoLoginState);
    EXPECT_FALSE(connection->IsLoggedIn());

    // Other pages' answers merge with the login's until the owner clears them.
    m_standIn.SetScript("/upload/progress",
                        OnlineLoginScripts::IniAnswer({{"Upload", {{"Percent", "40"}}}}));
    // The page is given without a leading slash and still arrives at /upload/progress. A null form
    // is allowed.
    ASSERT_EQ(connection->SendForm("upload/progress", nullptr), 0);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(connection->GetValue("Upload", "Percent"), "40");
    // IsConnected goes by the merged answers and not by the last login: it is 1 here although
    // IsLoggedIn was false after that login, and it drops to 0 once ClearAnswers has run.
    EXPECT_EQ(connection->IsConnected(), 1);
    EXPECT_NE(connection->GetResponse().find("Percent=40"), std::string::npos);
    // A failed request leaves the values as they were.
    m_standIn.SetScript("/upload/progress", {500, "[Upload]\r\nPercent=99\r\n"});
    ASSERT_EQ(connection->SendForm("upload/progress", nullptr), 0);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(connection->GetValue("Upload", "Percent"), "40");
    // The failed request was no login, yet the outcome now reads kNoAnswer, while the merged
    // values, Percent=40 among them, are kept. The 99 in the error answer must not get in.
    EXPECT_EQ(connection->GetLoginOutcome(), LoginOutcome::kNoAnswer);
    connection->ClearAnswers();
    EXPECT_EQ(connection->GetValue("Upload", "Percent"), "");
    EXPECT_EQ(connection->IsConnected(), 0);
}

TEST_F(DorvikConnectionTest, FormsGoToTheirAddressAsPosts) {
    m_standIn.SetScript("/upload.php", {200, "ok"});
    m_standIn.SetScript("/x/y", {200, "ok"});
    const std::string host = m_standIn.Url(Endpoint::Http, "");
    struct Case {
        std::string base;
        std::string page;
        std::string path;
        std::string query;
    };
    // Base and page are joined with exactly one slash, whichever of them brings it. A page that is
    // a full address is used as it stands and the base is ignored; the .invalid name is reserved
    // and never resolves, so a request to the base could not succeed.
    const Case cases[] = {
        {host, "upload.php?file=a.xml", "/upload.php", "file=a.xml"},
        {host + "/", "upload.php?file=a.xml", "/upload.php", "file=a.xml"},
        {host + "/", "/upload.php?file=a.xml", "/upload.php", "file=a.xml"},
        {"https://elsewhere.invalid", host + "/x/y", "/x/y", ""},
        {"", host + "/x/y", "/x/y", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.page);
        auto connection = Connect(Settings(c.base));
        CHttpForm form;
        form.AddField("name", "a b");
        ASSERT_EQ(connection->SendForm(c.page, &form), 0);
        ASSERT_TRUE(RunUntilDone());
        const auto request = m_standIn.Requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
        EXPECT_EQ(request.body, "name=a%20b");
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(DorvikConnectionTest, NoServiceAddressSendsNothing) {
    DebugCapture log;
    auto connection = Connect(Settings(""));
    // The two calls report in opposite ways: SendForm gives 0 when the request was started and a
    // negative value when not, whereas Login gives 1 when started and 0 when not.
    EXPECT_LT(connection->SendForm("upload.php?file=a.xml", nullptr), 0);
    EXPECT_EQ(connection->Login("user", "secret-password"), 0);
    // Runs whatever might have been queued, so that the empty records below prove that no call was
    // made rather than that it is still waiting.
    m_executor.RunAll();
    EXPECT_EQ(m_owner.starts, 0);
    EXPECT_TRUE(m_owner.done.empty());
    EXPECT_EQ(m_standIn.RequestCount(), 0U);
    EXPECT_EQ(connection->GetLoginOutcome(), LoginOutcome::kNoAnswer);
    // One line for each of the two refused calls.
    EXPECT_EQ(log.Count("Online results service: no service address is set; nothing was sent\r\n"),
              2U);
    EXPECT_EQ(log.Text().find("secret-password"), std::string::npos);
}

TEST_F(DorvikConnectionTest, OwnerHearsTheStagesAndTheEndOnly) {
    auto connection = Connect(Settings("http://h"));
    // The codes are fed in by hand and no request runs, so the address is not contacted. Of these
    // ten only 1, 2, 4, 11 and 100 may pass; the failure code 101 and the large code 12045 are
    // among those held back.
    for (const uint32_t code : {1U, 2U, 3U, 4U, 5U, 10U, 11U, 100U, 101U, 12045U}) {
        connection->OnStatus(code);
    }
    // Must leave no trace in the owner's statuses or in its list of ends.
    connection->OnSecurityProblem(CHttpConnStatus::kProblemInvalidCertificate);
    connection->OnProgress(3, 9);
    connection->OnRequestStart();
    EXPECT_EQ(m_owner.statuses, (std::vector<uint32_t>{1, 2, 4, 11, 100}));
    EXPECT_EQ(m_owner.progress, 1);
    EXPECT_EQ(m_owner.starts, 1);
    EXPECT_TRUE(m_owner.done.empty());

    // A whole request: its start, stages and end reach the owner, a failure code never does.
    m_standIn.SetScript(OnlineLoginScripts::kLoginPath,
                        OnlineLoginScripts::LoginScript(Login::kAccept));
    auto live = Connect(Settings(m_standIn.Url(Endpoint::Http, "")));
    // Drops the codes fed in by hand above, so that the list holds only those of the real request.
    m_owner.statuses.clear();
    ASSERT_EQ(live->Login("a", "b"), 1);
    ASSERT_TRUE(RunUntilDone());
    EXPECT_EQ(m_owner.statuses, (std::vector<uint32_t>{11, 4, 100}));
    m_owner.statuses.clear();
    auto failing = Connect(Settings(OnlineLoginScripts::ClosedPortAddress()));
    ASSERT_EQ(failing->Login("a", "b"), 1);
    ASSERT_TRUE(RunUntilDone());
    // Nothing follows the first stage when the port is closed. The owner learns of the failure
    // from the end call alone.
    EXPECT_EQ(m_owner.statuses, (std::vector<uint32_t>{11}));
    EXPECT_FALSE(m_owner.done.back());
}

}  // namespace
