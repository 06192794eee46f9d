// Publishing championships through the real connection against the online-service stand-in:
// the login, one post per championship, each confirmed by its own answer only, and the page of
// the service opened at the end.
#include "console/championship/DorvikChampionshipConnection.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipUploadQueue.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "distribution/online/OnlineAccount.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/FakeRMComm.h"
#include "tests/support/QueueExecutor.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/online/OnlineLoginScripts.h"
#include "tests/support/online/OnlineServiceStandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Endpoint = OnlineServiceStandIn::Endpoint;
using State = ChampionshipUploadQueue::State;

// The text is unusual enough that finding it in the stored settings or the profile file can only
// mean that the password was written there, which the searches at the end of the first test rely
// on.
constexpr const char* kPassword = "s3cret-Pa55";

// Holds what the tests share: two championships, the online service they are posted to and the
// executor whose queued work the tests run by hand. Connections and queues are locals of the
// tests, so they are destroyed before the members they refer to.
class DorvikChampionshipConnectionTest : public ::testing::Test {
protected:
    DorvikChampionshipConnectionTest() {
        // The account is reached through static calls, so what it keeps outlives a fixture. It is
        // cleared here and again in the destructor, so that one test's password does not reach the
        // next.
        COnlineAccount::Forget();
        for (const char* name : {"Alpha Cup", "Bravo Trophy"}) {
            m_championships.push_back(ChampionshipRounds::MakePublishable(name));
        }
        // Accepting the login is the default; a test that needs another answer sets its own script
        // for the same path before it starts the queue.
        m_standIn.SetScript(OnlineLoginScripts::kLoginPath,
                            OnlineLoginScripts::LoginScript(OnlineLoginScripts::Login::kAccept));
    }
    ~DorvikChampionshipConnectionTest() override { COnlineAccount::Forget(); }

    // Takes the path without a leading slash: "servlet/cupA" is requested as "/servlet/cupA". A
    // change made between two posts counts for the later one, which the first test uses to tell
    // the posts apart.
    void SetUploadPath(const std::string& path) {
        m_profile.Profile().WriteProfileString("Modules\\Distribution", "UploadChampionshipURL",
                                               path);
    }

    // The form field of the request; empty when it has none.
    static std::string Field(const OnlineServiceStandIn::Request& request,
                             const std::string& name) {
        for (const auto& [field, value] : OnlineServiceStandIn::DecodeForm(request.body)) {
            if (field == name) {
                return value;
            }
        }
        return {};
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    FakeServices m_services;
    FakeRMComm m_settings;
    OnlineServiceStandIn m_standIn;
    QueueExecutor m_executor;
    std::vector<std::unique_ptr<CChampionship>> m_championships;
};

TEST_F(DorvikChampionshipConnectionTest, TwoChampionshipsArePublishedEachByItsOwnAnswer) {
    using OnlineLoginScripts::IniAnswer;
    // The login and first answers come last because they have defaults, so a case that differs
    // only in the second answer can leave them out.
    struct Case {
        const char* name;
        OnlineServiceStandIn::Script second;
        State state;
        // The expected check mark of each row afterwards: a confirmed championship loses its mark,
        // an unconfirmed one keeps it.
        std::vector<bool> checked;
        std::vector<std::string> opened;
        // The login's answer; the first championship's.
        OnlineServiceStandIn::Script login =
            OnlineLoginScripts::LoginScript(OnlineLoginScripts::Login::kAccept);
        OnlineServiceStandIn::Script first =
            IniAnswer({{"general", {{"championship", "id-A"}, {"url", "a"}}}});
    };
    const std::string host = m_standIn.Url(Endpoint::Http, "");
    // A post is confirmed when its own answer names, under "championship" in "general", the id the
    // post carried. In the last case id-A stands only in the login's answer, so the first row
    // stays checked, the queue stops and the second championship is not posted at all.
    const Case cases[] = {
        {"both confirmed",
         IniAnswer({{"general", {{"championship", "id-B"}, {"url", "cups/2026"}}}}),
         State::kFinished,
         {false, false},
         {host + "/cups/2026"}},
        // The first answer named a championship; the second's silence does not confirm.
        {"second answer names none",
         IniAnswer({{"general", {{"url", "cups/2026"}}}}),
         State::kIdle,
         {false, true},
         {}},
        // Section names keep their case: "General" is not the championship answer's section.
        {"second answer in another section",
         IniAnswer({{"General", {{"championship", "id-B"}}}}),
         State::kIdle,
         {false, true},
         {}},
        // A value of an earlier answer never confirms a later post.
        {"only the login's answer named the first",
         IniAnswer({{"general", {{"championship", "id-B"}}}}),
         State::kIdle,
         {true, true},
         {},
         IniAnswer({{"General", {{"LoggedIn", "1"}}}, {"general", {{"championship", "id-A"}}}}),
         IniAnswer({{"general", {{"url", "a"}}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The services live as long as the fixture, so the pages opened by the previous case have
        // to be dropped before this one is compared.
        m_services.urlOpener.opened.clear();
        m_standIn.SetScript(OnlineLoginScripts::kLoginPath, c.login);
        m_standIn.SetScript("/servlet/cupA", c.first);
        m_standIn.SetScript("/servlet/cupB", c.second);
        SetUploadPath("servlet/cupA");
        COnlineServiceSettings settings;
        settings.serverName = host;
        DorvikChampionshipConnection connection(m_executor.Executor(), settings);
        ChampionshipUploadQueue queue(connection, m_settings);
        queue.AddRow(m_championships[0].get(), true);
        queue.AddRow(m_championships[1].get(), true);
        // The service counts requests over all cases, so this case's login is at index before, its
        // first post at before + 1 and its second at before + 2.
        const size_t before = m_standIn.RequestCount();
        ASSERT_TRUE(queue.Start("club-admin", kPassword, true));
        // The first championship's post goes out when the login's answer is read; the second
        // goes to another page, so that each answer names only its own.
        ASSERT_TRUE(WaitUntil([&] {
            // The executor must rest as soon as the first post has arrived. Running it further
            // could read that answer and send the second post while the upload path still says
            // cupA.
            if (m_standIn.RequestCount() < before + 2) {
                m_executor.RunAll();
            }
            return m_standIn.RequestCount() == before + 2;
        }));
        SetUploadPath("servlet/cupB");
        ASSERT_TRUE(WaitUntil([&] {
            m_executor.RunAll();
            // Either end state ends the wait, so that a wrong outcome shows up in the state
            // comparison below and not as a timeout.
            return queue.GetState() == State::kIdle || queue.GetState() == State::kFinished;
        }));
        EXPECT_EQ(queue.GetState(), c.state);
        std::vector<bool> checked;
        for (const auto& row : queue.GetRows()) {
            checked.push_back(row.checked);
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(m_services.urlOpener.opened, c.opened);
        // An accepted login keeps the password even when a championship was not confirmed
        // afterwards.
        EXPECT_EQ(COnlineAccount::GetPassword(), kPassword);

        const auto requests = m_standIn.Requests();
        // An unconfirmed first championship leaves two requests, the login and its post; otherwise
        // the second post makes three.
        ASSERT_EQ(requests.size(), before + (c.checked[0] ? 2 : 3));
        EXPECT_EQ(requests[before].path, "/upload/login.jsp");
        EXPECT_EQ(Field(requests[before], "loginPass"), kPassword);
        EXPECT_EQ(requests[before + 1].path, "/servlet/cupA");
        EXPECT_EQ(Field(requests[before + 1], "id"), "id-A");
        // Without a second post there is no element at before + 2, so the checks below must not
        // run.
        if (c.checked[0]) {
            continue;
        }
        EXPECT_EQ(requests[before + 2].path, "/servlet/cupB");
        EXPECT_EQ(Field(requests[before + 2], "id"), "id-B");
        EXPECT_EQ(requests[before + 2].method, "POST");
    }
    // The password may stay in memory but must not reach anything stored, so both the settings'
    // texts and the profile file are searched for it.
    for (const auto& [key, value] : m_settings.m_texts) {
        EXPECT_EQ(value.find(kPassword), std::string::npos) << key;
    }
    EXPECT_EQ(m_profile.FileText().find(kPassword), std::string::npos);
}

TEST_F(DorvikChampionshipConnectionTest, ARefusedLoginPublishesNothingAndForgetsThePassword) {
    m_standIn.SetScript(
        OnlineLoginScripts::kLoginPath,
        OnlineLoginScripts::LoginScript(OnlineLoginScripts::Login::kNotAnOrganisation));
    // A password is kept beforehand, so that the empty one expected at the end shows that the
    // refusal cleared it and not merely that none was ever stored.
    COnlineAccount::KeepPassword("earlier");
    COnlineServiceSettings settings;
    settings.serverName = m_standIn.Url(Endpoint::Http, "");
    DorvikChampionshipConnection connection(m_executor.Executor(), settings);
    ChampionshipUploadQueue queue(connection, m_settings);
    queue.AddRow(m_championships[0].get(), true);
    ASSERT_TRUE(queue.Start("club-admin", kPassword, true));
    ASSERT_TRUE(WaitUntil([&] {
        m_executor.RunAll();
        return queue.GetState() == State::kIdle;
    }));
    EXPECT_EQ(queue.GetMessage(), CLanguages::CurrentText("lgLabel_No_Organization"));
    EXPECT_EQ(COnlineAccount::GetPassword(), "");
    // The single request is the login itself: the checked championship was not posted.
    EXPECT_EQ(m_standIn.RequestCount(), 1U);
}

}  // namespace
