// Publishing championships against a scripted results service: the login, one form per checked
// championship in order, the answer check, retries of what failed, the page opened only on the
// service, and the password kept out of every setting, profile and log.
#include "console/championship/ChampionshipUploadQueue.h"

#include "console/championship/Championship.h"
#include "distribution/online/OnlineAccount.h"
#include "distribution/online/ServiceAddress.h"
#include "platform/ui/ZLog.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/championship/FakeUploadConnection.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/FakeRMComm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using State = ChampionshipUploadQueue::State;
using Answer = FakeUploadConnection::Answer;

// An unusual text, so that finding it in a setting or a log line can only mean that the password
// got there.
constexpr const char* kPassword = "s3cret-Pa55";
constexpr const char* kUser = "club-admin";

// The answer that confirms the championship of that id.
Answer Confirm(const std::string& id, const std::string& url = {}) {
    Answer answer;
    answer.general = {{"championship", id}};
    // Without a url the key is left out altogether, whereas an empty id is still sent as an empty
    // "championship" value.
    if (!url.empty()) {
        answer.general["url"] = url;
    }
    return answer;
}

Answer LoggedIn() {
    Answer answer;
    answer.loggedIn = true;
    return answer;
}

// Each test builds a queue with MakeQueue, calls Start and then plays the service by handing
// answers to m_connection.Respond. The requests recorded by the connection and the rows of the
// queue show how far it got. The online account and the log sink are shared by the whole process,
// so the fixture resets them at both ends.
class ChampionshipUploadQueueTest : public ::testing::Test {
protected:
    ChampionshipUploadQueueTest() {
        // A session password left by an earlier test would spoil the checks on when the password
        // is kept.
        COnlineAccount::Forget();
        // The lambda writes into this fixture, so the sink must not outlive it. The line is copied
        // into a string of its own.
        m_oldSink = ZLog::SetSink([this](std::string_view line) { m_zlog.emplace_back(line); });
        // The first letters differ on purpose: they yield the ids id-A, id-B and id-C that the
        // tests confirm and compare.
        for (const char* name : {"Alpha Cup", "Bravo Trophy", "Charlie Series"}) {
            m_championships.push_back(ChampionshipRounds::MakePublishable(name));
        }
    }
    ~ChampionshipUploadQueueTest() override {
        // The old sink goes back before the members are destroyed; otherwise a later log line
        // would be appended to a dead vector.
        ZLog::SetSink(m_oldSink);
        COnlineAccount::Forget();
    }

    // A queue over the three championships, the ones of the flags checked.
    std::unique_ptr<ChampionshipUploadQueue> MakeQueue(std::vector<bool> checked) {
        auto queue = std::make_unique<ChampionshipUploadQueue>(m_connection, m_settings);
        for (size_t i = 0; i < m_championships.size(); ++i) {
            // The queue gets a bare pointer while the fixture keeps ownership. The flags are
            // indexed without a check, so the caller passes one for each of the three
            // championships.
            queue->AddRow(m_championships[i].get(), checked[i]);
        }
        return queue;
    }

    // Lists the championships that were posted, confirmed or not, in the order of sending. Logins
    // are skipped. Clearing m_connection.requests restarts the list, which is how a test looks at
    // a second run alone.
    std::vector<std::string> UploadedIds() const {
        std::vector<std::string> ids;
        for (const auto& request : m_connection.requests) {
            if (request.kind == "upload") {
                for (const auto& [name, value] : request.form) {
                    if (name == "id") {
                        ids.push_back(value);
                    }
                }
            }
        }
        return ids;
    }

    static std::vector<bool> Checks(const ChampionshipUploadQueue& queue) {
        std::vector<bool> checks;
        for (const auto& row : queue.GetRows()) {
            checks.push_back(row.checked);
        }
        return checks;
    }

    // Nothing the console keeps or logs holds the password.
    void ExpectPasswordNowhere() {
        for (const auto& [key, value] : m_settings.m_texts) {
            EXPECT_EQ(value.find(kPassword), std::string::npos) << key;
        }
        EXPECT_EQ(m_settings.m_texts.count("DorvikP"), 0U);
        // The key is looked for among the writes too, whatever value was written under it.
        for (const auto& [key, value] : m_settings.m_writes) {
            EXPECT_NE(key, "DorvikP");
        }
        for (const auto& line : m_settings.m_log) {
            EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
        }
        for (const auto& line : m_zlog) {
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        }
        // The profile is searched as text, so the password would be found under any section or
        // key.
        EXPECT_EQ(m_profile.FileText().find(kPassword), std::string::npos);
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeRMComm m_settings;
    FakeUploadConnection m_connection;
    std::vector<std::unique_ptr<CChampionship>> m_championships;
    std::vector<std::string> m_zlog;
    ZLog::Sink m_oldSink;
};

// Follows a whole run: login, post of row 0, post of row 2, page opened. The unchecked row in the
// middle shows that the queue steps over it.
TEST_F(ChampionshipUploadQueueTest, TwoChampionshipsArePublishedInRowOrderAndThePageOpened) {
    auto queue = MakeQueue({true, false, true});
    std::vector<std::string> statusesAtSecondPost;
    ASSERT_TRUE(queue->Start(kUser, kPassword, true));
    // Start has sent the login but no answer has come yet, so the queue waits here with OK
    // disabled until Respond is called.
    EXPECT_EQ(queue->GetState(), State::kLogin);
    EXPECT_FALSE(queue->IsOkEnabled());
    EXPECT_EQ(queue->GetMessage(), "Verifying Username and Password");
    ASSERT_EQ(m_connection.requests.size(), 1U);
    EXPECT_EQ(m_connection.requests[0].kind, "login");
    EXPECT_EQ(m_connection.requests[0].user, kUser);
    EXPECT_EQ(m_connection.requests[0].password, kPassword);
    // The account name is stored before the answer; the password is not.
    EXPECT_EQ(m_settings.m_texts["DorvikU"], kUser);

    m_connection.Respond(LoggedIn());
    EXPECT_EQ(queue->GetState(), State::kUploading);
    EXPECT_EQ(queue->GetMessage(), "");
    // The session takes the password only once the login is confirmed; the failure cases below
    // expect it empty after a refused login.
    EXPECT_EQ(COnlineAccount::GetPassword(), kPassword);
    ASSERT_EQ(m_connection.requests.size(), 2U);
    // Request 0 was the login. This reference is read only before the next Respond, which adds
    // another request to the same container and could move its elements.
    const FakeUploadConnection::Request& first = m_connection.requests[1];
    EXPECT_EQ(first.address, "servlet/championshipUpload");
    std::vector<std::string> names;
    for (const auto& [name, value] : first.form) {
        names.push_back(name);
    }
    // The order of the fields is part of the check, and the indexes used below rely on it: 3 is
    // the id, 6 the standings as XML, 7 the page and 8 the backup.
    EXPECT_EQ(names, (std::vector<std::string>{"encoding", "appname", "version", "id", "name",
                                               "season", "xml", "html", "backupxml"}));
    EXPECT_EQ(first.form[0].second, "UTF-8");
    EXPECT_EQ(first.form[1].second, "Tramox");
    EXPECT_EQ(first.form[2].second, "5.9");
    EXPECT_EQ(first.form[3].second, "id-A");
    EXPECT_EQ(first.form[4].second, "Alpha Cup");
    EXPECT_EQ(first.form[5].second, "2026");
    // The expected documents are generated again from the same championship, so this comparison
    // holds only while nothing changes it after the post.
    EXPECT_EQ(first.form[6].second, m_championships[0]->GetStandingsXml());
    EXPECT_EQ(first.form[7].second, m_championships[0]->GetStandingsHtml(false, false));
    EXPECT_EQ(first.form[7].second.find("?action="), std::string::npos);
    EXPECT_NE(first.form[8].second.find("<championship"), std::string::npos);
    EXPECT_NE(first.form[8].second.find("id-A"), std::string::npos);
    EXPECT_EQ(queue->GetRows()[0].status, "Uploading data");

    // This answer carries no url. The one page opened at the end therefore comes from the answer
    // to the last upload.
    m_connection.Respond(Confirm("id-A"));
    // The first row is done before the second request goes.
    EXPECT_EQ(queue->GetRows()[0].status, "Done");
    EXPECT_FALSE(queue->GetRows()[0].checked);
    EXPECT_EQ(queue->GetRows()[2].status, "Uploading data");
    EXPECT_EQ(UploadedIds(), (std::vector<std::string>{"id-A", "id-C"}));

    m_connection.Respond(Confirm("id-C", "results/champ?id=id-C"));
    EXPECT_EQ(queue->GetState(), State::kFinished);
    EXPECT_EQ(Checks(*queue), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(queue->GetRows()[2].status, "Done");
    // A row that was not checked at the start goes through the run without a status.
    EXPECT_EQ(queue->GetRows()[1].status, "");
    EXPECT_EQ(m_services.urlOpener.opened,
              (std::vector<std::string>{"https://base/results/champ?id=id-C"}));
    // The default of 7 is neither of the stored values, so a missing entry cannot pass for a saved
    // choice.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Dorvik", "OpenChampionship", 7), 1);
    ExpectPasswordNowhere();
}

// Runs the same steps for each way a run can fail, at the login or at an upload. In all of them
// the queue must return to idle with OK enabled, and a row loses its check only if its own
// championship was confirmed.
TEST_F(ChampionshipUploadQueueTest, FailuresShowTheirTextAndKeepTheUnsentRowsChecked) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::string message;
        std::vector<std::string> uploaded;
        std::vector<bool> checked;
        // Whether the password stays in the session after the failure: true where the login
        // succeeded and only an upload failed.
        bool sessionPassword;
    };
    Answer wrongPassword;
    wrongPassword.failure = "INVALIDPASSWORD";
    Answer racer;
    racer.failure = "NOTANORGANIZATION";
    // The failure text is matched exactly: with a trailing blank it is no longer the racer case
    // and gets the general password message.
    Answer racerWithBlank;
    racerWithBlank.failure = "NOTANORGANIZATION ";
    // Sent as the answer to the second upload. By then id-A and id-B have been posted but only
    // id-A confirmed, so rows B and C stay checked and id-C is not posted at all.
    Answer refusedRequest;
    refusedRequest.success = false;
    refusedRequest.loggedIn = true;  // a failed request's flag counts in the upload phase
    // With no failure text to go by, a login request that fails shows the same message as a wrong
    // password.
    Answer networkDown;
    networkDown.success = false;
    const std::string publishFailed =
        "Publishing failed. The championships still checked are sent again with OK.";
    const Case cases[] = {
        {"wrong password",
         {wrongPassword},
         "Invalid Password specified",
         {},
         {true, true, true},
         false},
        {"racer account",
         {racer},
         "You are logged in as a Racer and can therefore not upload results. If you would like to "
         "upload results, please log in as a Race Organization.",
         {},
         {true, true, true},
         false},
        {"failure text with a blank",
         {racerWithBlank},
         "Invalid Password specified",
         {},
         {true, true, true},
         false},
        {"login request failed",
         {networkDown},
         "Invalid Password specified",
         {},
         {true, true, true},
         false},
        {"answer for another championship",
         {LoggedIn(), Confirm("id-X")},
         publishFailed,
         {"id-A"},
         {true, true, true},
         true},
        {"answer without a championship",
         {LoggedIn(), Confirm("")},
         publishFailed,
         {"id-A"},
         {true, true, true},
         true},
        {"second of three fails",
         {LoggedIn(), Confirm("id-A"), refusedRequest},
         publishFailed,
         {"id-A", "id-B"},
         {false, true, true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection and the account outlive a case, so both are reset; otherwise UploadedIds
        // would include the posts of the case before. The checks need no reset because they belong
        // to the queue, which is new each time.
        m_connection.requests.clear();
        COnlineAccount::Forget();
        auto queue = MakeQueue({true, true, true});
        ASSERT_TRUE(queue->Start(kUser, kPassword, true));
        for (const Answer& answer : c.answers) {
            m_connection.Respond(answer);
        }
        EXPECT_EQ(queue->GetState(), State::kIdle);
        EXPECT_TRUE(queue->IsOkEnabled());
        EXPECT_EQ(queue->GetMessage(), c.message);
        EXPECT_EQ(UploadedIds(), c.uploaded);
        EXPECT_EQ(Checks(*queue), c.checked);
        EXPECT_EQ(COnlineAccount::GetPassword(), c.sessionPassword ? kPassword : "");
        EXPECT_TRUE(m_services.urlOpener.opened.empty());
        // The account name is kept even when the login fails.
        EXPECT_EQ(m_settings.m_texts["DorvikU"], kUser);
        // A late or repeated answer after the failure changes nothing.
        m_connection.Respond(Confirm("id-B"));
        EXPECT_EQ(queue->GetState(), State::kIdle);
        EXPECT_EQ(Checks(*queue), c.checked);
    }
    // Makes sure that there are log lines to search; with an empty log the password check would
    // prove nothing about it.
    ASSERT_FALSE(m_settings.m_log.empty());
    ExpectPasswordNowhere();
}

// Confirms the first of three championships, fails the second and starts the same queue again. The
// second run must post id-B and id-C but not id-A, which the service already has.
TEST_F(ChampionshipUploadQueueTest, OkAfterAFailureSendsExactlyTheRowsStillChecked) {
    auto queue = MakeQueue({true, true, true});
    ASSERT_TRUE(queue->Start(kUser, kPassword, false));
    m_connection.Respond(LoggedIn());
    m_connection.Respond(Confirm("id-A"));
    Answer failed;
    failed.success = false;
    m_connection.Respond(failed);
    ASSERT_EQ(Checks(*queue), (std::vector<bool>{false, true, true}));
    // From here on the recorded requests belong to the second run alone.
    m_connection.requests.clear();

    ASSERT_TRUE(queue->Start(kUser, kPassword, false));
    ASSERT_EQ(m_connection.requests.size(), 1U);
    // The second run logs in again instead of relying on the login of the first.
    EXPECT_EQ(m_connection.requests[0].kind, "login");
    m_connection.Respond(LoggedIn());
    m_connection.Respond(Confirm("id-B"));
    // This address is one that would be opened if the box were set, so the empty list below is due
    // to the choice and not to a refused address.
    m_connection.Respond(Confirm("id-C", "https://base/x"));
    EXPECT_EQ(UploadedIds(), (std::vector<std::string>{"id-B", "id-C"}));
    EXPECT_EQ(queue->GetState(), State::kFinished);
    // The box was cleared: nothing opened, and the choice is remembered.
    EXPECT_TRUE(m_services.urlOpener.opened.empty());
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Dorvik", "OpenChampionship", 7), 0);
    ExpectPasswordNowhere();
}

// Start returns false before it does anything: no request goes out and not even the account name
// is stored.
TEST_F(ChampionshipUploadQueueTest, NothingCheckedStartsNoLogin) {
    auto queue = MakeQueue({false, false, false});
    EXPECT_FALSE(queue->Start(kUser, kPassword, true));
    EXPECT_TRUE(m_connection.requests.empty());
    EXPECT_EQ(queue->GetState(), State::kIdle);
    EXPECT_TRUE(m_settings.m_texts.empty());
}

TEST_F(ChampionshipUploadQueueTest, ARequestThatCannotStartIsAFailureNotAWait) {
    m_connection.refuseRequests = true;
    auto queue = MakeQueue({true, false, false});
    // Start still returns true, since a row was checked. The refusal shows in the state, which is
    // idle again at once, with the row still checked for another try.
    ASSERT_TRUE(queue->Start(kUser, kPassword, true));
    EXPECT_EQ(queue->GetState(), State::kIdle);
    EXPECT_TRUE(queue->IsOkEnabled());
    EXPECT_EQ(Checks(*queue), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(COnlineAccount::GetPassword(), "");
    ExpectPasswordNowhere();
}

TEST_F(ChampionshipUploadQueueTest, OnlyAPageOnTheServiceIsOpened) {
    struct Case {
        std::string url;
        std::string opened;  // empty: not opened
    };
    const Case cases[] = {
        {"https://base/x", "https://base/x"},
        {"results/7", "https://base/results/7"},
        {"javascript:alert(document.cookie)", ""},
        {"file:///etc/passwd", ""},
        {"http://other/results", ""},
        {"http://base/x", ""},  // another scheme than the service's
        {"https://base.evil.example/x", ""},
        {"https://base@evil.example/x", ""},
        {"HTTPS://BASE/y", "HTTPS://BASE/y"},
        {"https://base/a b", ""},
        {"", "https://base/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        m_services.urlOpener.opened.clear();
        auto queue = MakeQueue({true, false, false});
        ASSERT_TRUE(queue->Start(kUser, kPassword, true));
        m_connection.Respond(LoggedIn());
        m_connection.Respond(Confirm("id-A", c.url));
        // The championship is published by now, so an address that is refused does not turn the
        // run into a failure.
        EXPECT_EQ(queue->GetState(), State::kFinished);
        if (c.opened.empty()) {
            EXPECT_TRUE(m_services.urlOpener.opened.empty());
            // The refusal has to be the last line logged in the run.
            EXPECT_NE(m_settings.m_log.back().text.find("not opened"), std::string::npos);
        } else {
            EXPECT_EQ(m_services.urlOpener.opened, (std::vector<std::string>{c.opened}));
        }
    }
}

// Tests the address check directly, with bases that have a port, a path or no closing slash, and
// then the joining of a base with the address from an answer.
TEST_F(ChampionshipUploadQueueTest, AddressesUnderTheServiceBase) {
    struct Case {
        const char* address;
        const char* base;
        bool on;
    };
    // The path of the base must end at a segment boundary: "/svc" admits "/svc/c" but not
    // "/svcx/c". A port must match, and a parent step is refused both as ".." and as "%2E%2E".
    // Backslashes, line breaks, a scheme without its slashes, ftp and an empty base are refused
    // too, even where the texts begin alike.
    const Case cases[] = {
        {"https://results.example/c/1", "https://results.example/", true},
        {"https://results.example", "https://results.example/", true},
        {"https://results.example:8443/c", "https://results.example:8443/", true},
        {"https://results.example:8443/c", "https://results.example/", false},
        {"https://results.example/svc/c", "https://results.example/svc", true},
        {"https://results.example/svcx/c", "https://results.example/svc", false},
        {"https://results.example/svc/../admin", "https://results.example/svc/", false},
        {"https://results.example/svc/%2E%2E/admin", "https://results.example/svc/", false},
        {"https://results.example\\@evil/", "https://results.example/", false},
        {"https://results.example/c\n", "https://results.example/", false},
        {"ftp://results.example/c", "ftp://results.example/", false},
        {"https:results.example/c", "https://results.example/", false},
        {"https://results.example/c", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsServiceAddress(c.address, c.base), c.on) << c.address << " on " << c.base;
    }
    EXPECT_EQ(ChampionshipUploadQueue::ResultAddress("https://b/", "x/1"), "https://b/x/1");
    // A base without its closing slash (as the service address is set) gets one.
    EXPECT_EQ(ChampionshipUploadQueue::ResultAddress("https://b", "x/1"), "https://b/x/1");
    // The slash that begins the relative address is not doubled.
    EXPECT_EQ(ChampionshipUploadQueue::ResultAddress("https://b/", "/x/1"), "https://b/x/1");
    // An address with a scheme of its own passes through unchanged, so joining alone does not
    // decide whether a page may be opened; that is left to the check on the service base.
    EXPECT_EQ(ChampionshipUploadQueue::ResultAddress("https://b/", "mailto:a@b"), "mailto:a@b");
}

TEST_F(ChampionshipUploadQueueTest, TheUploadAddressComesFromTheProfile) {
    // With no entry in the profile the built-in address applies.
    EXPECT_EQ(ChampionshipUploadQueue::UploadAddress(), "servlet/championshipUpload");
    // Written before the queue is made and started, so the upload that follows the login has to
    // use it.
    m_profile.Profile().WriteProfileString("Modules\\Distribution", "UploadChampionshipURL",
                                           "upload/v2");
    auto queue = MakeQueue({true, false, false});
    ASSERT_TRUE(queue->Start(kUser, kPassword, true));
    m_connection.Respond(LoggedIn());
    ASSERT_EQ(m_connection.requests.size(), 2U);
    EXPECT_EQ(m_connection.requests[1].address, "upload/v2");
}

}  // namespace
