// The session's account: the user name in the server settings, the password in memory only.
#include "distribution/online/OnlineAccount.h"

#include "tests/fakes/FakeRMComm.h"

#include <gtest/gtest.h>

namespace {

// Searched for in every stored text and log line below, so it must be a text that none of them
// would hold by chance.
constexpr const char* kPassword = "Pa55-w0rd";

// The password is reached through static methods and outlives any account object, so it is
// forgotten before and after each test; otherwise one test's password would be there in the next.
class OnlineAccountTest : public ::testing::Test {
protected:
    OnlineAccountTest() { COnlineAccount::Forget(); }
    ~OnlineAccountTest() override { COnlineAccount::Forget(); }
};

TEST_F(OnlineAccountTest, PasswordFollowsTheLoginOutcome) {
    struct Case {
        LoginOutcome outcome;
        // With a password kept from an earlier login: what is left.
        std::string kept;
    };
    // A login replaces the earlier password and a clear refusal drops it. The two outcomes that
    // settle nothing leave it as it was.
    const Case cases[] = {
        {LoginOutcome::kLoggedIn, "new"},       {LoginOutcome::kRefused, ""},
        {LoginOutcome::kNotAnOrganisation, ""}, {LoginOutcome::kNoLoginState, "earlier"},
        {LoginOutcome::kNoAnswer, "earlier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // Set again for each row, because the row before may have replaced or emptied it.
        COnlineAccount::KeepPassword("earlier");
        COnlineAccount::TakeOutcome(c.outcome, "new");
        EXPECT_EQ(COnlineAccount::GetPassword(), c.kept);
    }
}

TEST_F(OnlineAccountTest, UserNameGoesToTheServerSettingsAndThePasswordNowhere) {
    FakeRMComm settings;
    COnlineAccount account(settings);
    account.SetUserName("club-admin");
    COnlineAccount::TakeOutcome(LoginOutcome::kLoggedIn, kPassword);
    EXPECT_EQ(settings.m_texts[COnlineAccount::kUserSetting], "club-admin");
    EXPECT_EQ(COnlineAccount::GetPassword(), kPassword);
    // Goes through all texts, so a password stored under an unexpected key is found too.
    for (const auto& [key, value] : settings.m_texts) {
        EXPECT_EQ(value.find(kPassword), std::string::npos) << key;
        EXPECT_NE(key, "DorvikP");
    }
    for (const auto& line : settings.m_log) {
        EXPECT_EQ(line.text.find(kPassword), std::string::npos);
    }
}

}  // namespace
