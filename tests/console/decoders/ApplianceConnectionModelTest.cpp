/*
 * Drives an ApplianceConnectionModel without a window or a network and checks what it shows, asks
 * and sends. A DecoderManagerScript plays the server, a scripted resolver answers host lookups,
 * and FakeServices holds the answers to message boxes and records the boxes shown. Server data
 * takes two steps: the script receives it, then the test calls UpdateLoginFields, UpdateStatus or
 * FillApplianceList so that the model takes it over. The tests then compare the outcome of a click
 * with the model's getters and the messages the script recorded.
 */
#include "console/decoders/ApplianceConnectionModel.h"
#include "console/decoders/IHostResolver.h"
#include "core/comm/CommMessages.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Model = ApplianceConnectionModel;

// Answers from a table of names; records every name it was asked.
class ScriptedResolver : public IHostResolver {
public:
    std::map<std::string, uint32_t> names;
    std::vector<std::string> asked;

    // The name is noted before the lookup, so a failed one is recorded too. The match is exact,
    // case included, and address stays untouched when the name is unknown.
    bool Resolve(const std::string& host, uint32_t& address) override {
        asked.push_back(host);
        const auto found = names.find(host);
        if (found == names.end()) {
            return false;
        }
        address = found->second;
        return true;
    }
};

// 10.1.2.3 in network byte order.
constexpr uint32_t kApplianceAddress = 0x0302010A;
constexpr uint32_t kLoopback = 0x0100007F;

// Builds the expected payload of VDM_ConnectAppliance for a byte-by-byte comparison, so field
// order and widths here must match what the model sends: four texts, one byte for the claimed
// role, four bytes for the allow flag. ConnectFlow pairs claim 255 with allow 0, and claim 1 with
// allow 1.
Bytes ConnectBytes(const std::string& host, const std::string& address, const std::string& user,
                   const std::string& password, uint8_t claim, int32_t allow) {
    return WireBytes()
        .Text(host)
        .Text(address)
        .Text(user)
        .Text(password)
        .U8(claim)
        .I32(allow)
        .Get();
}

VdmApplianceState LoginState(int32_t connected, const std::string& host, const std::string& user,
                             int32_t allow, const std::string& password = "") {
    VdmApplianceState state;
    state.hostName = host;
    state.hostAddress = "10.1.2.3";
    state.userName = user;
    state.password = password;
    state.connected = connected;
    state.allowServerChanges = allow;
    return state;
}

class ApplianceConnectionModelTest : public ::testing::Test {
protected:
    ApplianceConnectionModelTest() {
        m_script.Connect({}, {});
        // 0x0505A8C0 read from its lowest byte up is 192, 168, 5, 5, the address ConnectFlow
        // expects for timing-pc.
        m_resolver.names = {{"localhost", kLoopback}, {"timing-pc", 0x0505A8C0}};
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    DecoderManagerScript m_script;
    ScriptedResolver m_resolver;
    // Must stay below m_script and m_resolver: members are built in declaration order and this
    // initializer uses both. Connect, called in the constructor body, runs after the model exists.
    Model m_model{m_script.Comm(), m_resolver};
};

// Walks status numbers 0 to 8 from the same start: a connect request has just been sent and the
// inputs are locked. Without that start, the rows that expect the inputs back would pass even if
// UpdateStatus did nothing.
TEST_F(ApplianceConnectionModelTest, NineStatesWithTheirTextsAndColours) {
    struct Case {
        uint32_t state;
        std::string text;
        COLORREF textColour;
        COLORREF background;
        bool inputsAgain;
    };
    const std::vector<Case> cases = {
        {0, "Not connected", Model::kWhite, Model::kRed, false},
        {1, "Trying to connect", Model::kWhite, Model::kRed, false},
        {2, "Connection failed", Model::kWhite, Model::kRed, true},
        {3, "Trying to authenticate", Model::kBlack, Model::kYellow, false},
        {4, "Authentication failed", Model::kWhite, Model::kRed, true},
        {5, "Connected", Model::kWhite, Model::kGreen, false},
        {6, "Disconnected", Model::kWhite, Model::kRed, true},
        {7, "Reconnecting", Model::kBlack, Model::kYellow, false},
        {8, "Disconnect forced", Model::kWhite, Model::kRed, true},
    };
    // Pins the colours to numbers, because the table above compares the model with its own
    // constants and would not notice a changed value.
    EXPECT_EQ(Model::kGreen, RGB(84, 177, 39));
    EXPECT_EQ(Model::kYellow, RGB(255, 231, 15));
    EXPECT_EQ(Model::kRed, RGB(222, 50, 50));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_model.SetUserText("operator");
        m_model.SetPassword("pw");
        ASSERT_EQ(m_model.OnConnectClicked(), Model::ConnectOutcome::kConnectSent);
        ASSERT_FALSE(m_model.AreInputsEnabled());
        m_script.ClearSent();

        m_model.UpdateStatus(c.state);
        EXPECT_EQ(m_model.GetShownState(), c.state);
        EXPECT_EQ(LanguageText(m_model.GetStatusKey()), c.text);
        ASSERT_NE(m_model.GetStatusLook(), nullptr);
        EXPECT_EQ(m_model.GetStatusLook()->text, c.textColour);
        EXPECT_EQ(m_model.GetStatusLook()->background, c.background);
        EXPECT_EQ(m_model.AreInputsEnabled(), c.inputsAgain);
        // State 5 leaves the button off here, while a connected login state taken over by
        // UpdateLoginFields locks the inputs but keeps the button usable for disconnecting.
        EXPECT_EQ(m_model.IsConnectEnabled(), c.inputsAgain);
        // Connected: the server is asked for the appliance's track picture.
        EXPECT_EQ(m_script.SentIds(), c.state == Model::kConnected
                                          ? std::vector<uint16_t>{VDM_GetSystemSetupPicture}
                                          : std::vector<uint16_t>{});
        // Ends the pending attempt, as the row for state 2 shows, so the next round starts with
        // the inputs enabled again.
        m_model.UpdateStatus(Model::kConnectionFailed);
    }
}

// 9 is one past the last state in the table. The number is stored as it came, the key stays that
// of Reconnecting, and the look is null, so GetStatusLook has to be tested before use.
TEST_F(ApplianceConnectionModelTest, AStateOutsideTheTableKeepsTheTextWithDefaultColours) {
    m_model.UpdateStatus(Model::kReconnecting);
    m_model.UpdateStatus(9);
    EXPECT_EQ(m_model.GetShownState(), 9u);
    EXPECT_EQ(m_model.GetStatusKey(), "lgLabel_Reconnecting");
    EXPECT_EQ(m_model.GetStatusLook(), nullptr);
}

TEST_F(ApplianceConnectionModelTest, OneEntryPerNameWhateverItsCase) {
    m_script.Appliances({{3, "Host", kApplianceAddress, 1}, {1, "host", 0x0402010A, 2}});
    m_model.FillApplianceList(true);
    m_script.AddAppliance({7, "HOST", 0x0502010A, 3});
    m_script.AddAppliance({5, "appliance-b", 0x0602010A, 4});
    m_model.FillApplianceList(false);
    ASSERT_EQ(m_model.GetHosts().size(), 2u);
    EXPECT_EQ(m_model.GetHosts()[0].name, "appliance-b");
    // The map is walked in id order: the first of the name is the one with the lowest id.
    EXPECT_EQ(m_model.GetHosts()[1].name, "host");
    EXPECT_EQ(m_model.GetHosts()[1].applianceId, 1);
    EXPECT_EQ(m_model.FindHost("HoSt"), 1);

    // Removing any appliance of the name removes the entry.
    const CKTXAppliance* third = m_script.Comm().FindAppliance(7);
    ASSERT_NE(third, nullptr);
    // The appliance passed in has id 7 while the entry holds id 1, so the match must go by name
    // without regard to case, not by id.
    m_model.RemoveAppliance(*third);
    EXPECT_EQ(m_model.FindHost("host"), -1);
    EXPECT_EQ(m_model.GetHosts().size(), 1u);
    m_model.RemoveAppliance(*third);
    EXPECT_EQ(m_model.GetHosts().size(), 1u);
}

// Follows a click from the typed fields to the message sent. The rows fix the order of the checks:
// with the user or the password missing, the resolver has already been asked, so the host is
// settled first. The question appears in the two rows that ask for changes.
TEST_F(ApplianceConnectionModelTest, ConnectFlow) {
    struct Case {
        std::string name;
        std::string host;
        std::string user;
        std::string password;
        bool allow;
        std::vector<int> answers;  // to the allow-changes question
        Model::ConnectOutcome outcome;
        std::string hostAfter;
        std::vector<std::string> resolved;
        Bytes sent;  // empty: nothing sent
        size_t questions;
    };
    const std::vector<Case> cases = {
        {"an empty host connects to localhost",
         "",
         "op",
         "pw",
         false,
         {},
         Model::ConnectOutcome::kConnectSent,
         "localhost",
         {"localhost"},
         ConnectBytes("localhost", "127.0.0.1", "op", "pw", 255, 0),
         0},
        {"a typed name is resolved",
         "timing-pc",
         "op",
         "pw",
         false,
         {},
         Model::ConnectOutcome::kConnectSent,
         "timing-pc",
         {"timing-pc"},
         ConnectBytes("timing-pc", "192.168.5.5", "op", "pw", 255, 0),
         0},
        {"a listed appliance needs no resolution, whatever the case typed",
         "KTX-Main",
         "op",
         "pw",
         false,
         {},
         Model::ConnectOutcome::kConnectSent,
         "KTX-Main",
         {},
         ConnectBytes("KTX-Main", "10.1.2.3", "op", "pw", 255, 0),
         0},
        {"a name that does not resolve",
         "nowhere",
         "op",
         "pw",
         false,
         {},
         Model::ConnectOutcome::kHostNotFound,
         "nowhere",
         {"nowhere"},
         {},
         0},
        {"no user",
         "timing-pc",
         "",
         "pw",
         false,
         {},
         Model::ConnectOutcome::kUserMissing,
         "timing-pc",
         {"timing-pc"},
         {},
         0},
        {"no password",
         "timing-pc",
         "op",
         "",
         false,
         {},
         Model::ConnectOutcome::kPasswordMissing,
         "timing-pc",
         {"timing-pc"},
         {},
         0},
        {"changes allowed claim the master role",
         "ktx-main",
         "op",
         "pw",
         true,
         {IDYES},
         Model::ConnectOutcome::kConnectSent,
         "ktx-main",
         {},
         ConnectBytes("ktx-main", "10.1.2.3", "op", "pw", 1, 1),
         1},
        {"No to the question still connects, without changes",
         "ktx-main",
         "op",
         "pw",
         true,
         {IDNO},
         Model::ConnectOutcome::kConnectSent,
         "ktx-main",
         {},
         ConnectBytes("ktx-main", "10.1.2.3", "op", "pw", 255, 0),
         1},
    };
    m_script.Appliances({{4, "ktx-main", kApplianceAddress, 7}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh set per case takes the place of the fixture's m_services, so the boxes counted
        // below belong to this case alone.
        FakeServices services;
        services.messageBox.answers = {c.answers.begin(), c.answers.end()};
        m_resolver.asked.clear();
        m_script.ClearSent();
        Model model(m_script.Comm(), m_resolver);
        // Done before the fields are set: a first call can fill host and user from the login
        // state, which would replace what the case types.
        model.UpdateLoginFields();
        model.FillApplianceList(true);
        model.SetHostText(c.host);
        model.SetUserText(c.user);
        model.SetPassword(c.password);
        model.SetAllowChanges(c.allow);

        EXPECT_EQ(model.OnConnectClicked(), c.outcome);
        EXPECT_EQ(model.GetHostText(), c.hostAfter);
        EXPECT_EQ(m_resolver.asked, c.resolved);
        EXPECT_EQ(services.messageBox.shown.size(), c.questions);
        const bool sent = !c.sent.empty();
        EXPECT_EQ(m_script.SentIds(),
                  sent ? std::vector<uint16_t>{VDM_ConnectAppliance} : std::vector<uint16_t>{});
        // For rows that send nothing this expects empty bytes, so it relies on ClearSent having
        // dropped the message of an earlier row.
        EXPECT_EQ(m_script.LastSent(VDM_ConnectAppliance), c.sent);
        // A request under way leaves nothing to press until the server answers.
        EXPECT_EQ(model.AreInputsEnabled(), !sent);
        EXPECT_EQ(model.IsConnectEnabled(), !sent);
        if (c.outcome == Model::ConnectOutcome::kHostNotFound) {
            EXPECT_EQ(LanguageText(model.GetStatusKey()), "The server could not be found");
        }
        if (c.questions > 0) {
            EXPECT_EQ(services.messageBox.shown[0].text,
                      "Are you sure you want to allow J6 Server changes to be made by Tramox?");
            EXPECT_EQ(services.messageBox.shown[0].style,
                      unsigned{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2});
            EXPECT_EQ(model.GetAllowChanges(), c.answers[0] == IDYES);
        }
    }
}

// The same click serves both ways: a login state with connected set to 1 turns the button into
// Disconnect, and OnConnectClicked then asks before sending.
TEST_F(ApplianceConnectionModelTest, DisconnectAsksFirst) {
    m_script.ApplianceState(LoginState(1, "ktx-main", "op", 0));
    m_model.UpdateLoginFields();
    EXPECT_STREQ(m_model.GetConnectCaptionKey(), "lgButton_Disconnect");

    m_services.messageBox.answers = {IDNO};
    EXPECT_EQ(m_model.OnConnectClicked(), Model::ConnectOutcome::kNothing);
    EXPECT_TRUE(m_script.SentIds().empty());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Are you sure you want to disconnect from this server?");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Confirm Disconnect");

    m_services.messageBox.answers = {IDYES};
    EXPECT_EQ(m_model.OnConnectClicked(), Model::ConnectOutcome::kDisconnectSent);
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DisconnectAppliance});
    // The message has no payload. LastSent is also empty when nothing was sent, so the id check
    // above is what proves the sending.
    EXPECT_TRUE(m_script.LastSent(VDM_DisconnectAppliance).empty());
}

TEST_F(ApplianceConnectionModelTest, ThePasswordIsNeverTakenFromTheLoginState) {
    // An older server, or a damaged message, carrying the password: it is not shown.
    m_script.ApplianceState(LoginState(0, "ktx-main", "op", 0, "secret"));
    m_model.UpdateLoginFields();
    EXPECT_EQ(m_model.GetHostText(), "ktx-main");
    EXPECT_EQ(m_model.GetUserText(), "op");
    EXPECT_EQ(m_model.GetPassword(), "");

    m_model.SetPassword("typed");
    m_script.ApplianceState(LoginState(1, "ktx-main", "op", 0, "secret"));
    m_model.UpdateLoginFields();
    // The state just delivered is a connected one, the kind that overwrites host and user, yet the
    // typed password has to survive it.
    EXPECT_EQ(m_model.GetPassword(), "typed");
}

// Three login states in a row: the first fills the fields although not connected, the second finds
// typed text and leaves it alone, the third is connected and replaces it.
TEST_F(ApplianceConnectionModelTest, TheServersLoginOverwritesTheFieldsOnlyWhileConnected) {
    m_script.ApplianceState(LoginState(0, "first", "u1", 0));
    m_model.UpdateLoginFields();
    EXPECT_EQ(m_model.GetHostText(), "first");
    EXPECT_TRUE(m_model.AreInputsEnabled());
    EXPECT_STREQ(m_model.GetConnectCaptionKey(), "lgButton_Connect");

    m_model.SetHostText("typed-host");
    m_model.SetUserText("typed-user");
    m_script.ApplianceState(LoginState(0, "second", "u2", 1));
    m_model.UpdateLoginFields();
    EXPECT_EQ(m_model.GetHostText(), "typed-host");
    EXPECT_EQ(m_model.GetUserText(), "typed-user");
    // The allow flag is not protected like the texts: it follows the server's 1 even while not
    // connected.
    EXPECT_TRUE(m_model.GetAllowChanges());

    m_script.ApplianceState(LoginState(1, "third", "u3", 0));
    m_model.UpdateLoginFields();
    EXPECT_EQ(m_model.GetHostText(), "third");
    EXPECT_EQ(m_model.GetUserText(), "u3");
    EXPECT_FALSE(m_model.AreInputsEnabled());
    EXPECT_TRUE(m_model.IsConnectEnabled());
    EXPECT_FALSE(m_model.GetAllowChanges());
}

// A notice is due when the attempt asked for changes, the connection stands, and the first role to
// arrive is slave. The calls below break these conditions in turn.
TEST_F(ApplianceConnectionModelTest, TheSlaveNoticeOncePerAttempt) {
    m_script.Appliances({{4, "ktx-main", kApplianceAddress, 7}});
    m_model.FillApplianceList(true);
    // Plays one login to its end: fields, click, the server's login state, then status 5. The
    // prepared Yes answers the allow-changes question; with allow false no question comes and the
    // answer is left unused.
    const auto attempt = [this](bool allow) {
        m_model.SetHostText("ktx-main");
        m_model.SetUserText("op");
        m_model.SetPassword("pw");
        m_model.SetAllowChanges(allow);
        m_services.messageBox.answers = {IDYES};
        ASSERT_EQ(m_model.OnConnectClicked(), Model::ConnectOutcome::kConnectSent);
        m_script.ApplianceState(LoginState(1, "ktx-main", "op", allow ? 1 : 0));
        m_model.UpdateLoginFields();
        m_model.UpdateStatus(Model::kConnected);
    };
    // Has to run between attempts, since a click while connected would take the disconnect path
    // and fail the check for kConnectSent.
    const auto disconnect = [this] {
        m_script.ApplianceState(LoginState(0, "ktx-main", "op", 0));
        m_model.UpdateLoginFields();
        m_model.UpdateStatus(Model::kDisconnected);
    };

    // Not connected yet: the role is no answer to an attempt.
    EXPECT_FALSE(m_model.OnApplianceRole(Model::kSlaveRole));

    attempt(true);
    EXPECT_TRUE(m_model.OnApplianceRole(Model::kSlaveRole));
    EXPECT_FALSE(m_model.OnApplianceRole(Model::kSlaveRole));
    disconnect();

    attempt(true);
    EXPECT_TRUE(m_model.OnApplianceRole(Model::kSlaveRole));
    disconnect();

    // The master role granted, or changes not asked for: no notice.
    attempt(true);
    EXPECT_FALSE(m_model.OnApplianceRole(1));
    EXPECT_FALSE(m_model.OnApplianceRole(Model::kSlaveRole));
    disconnect();
    attempt(false);
    EXPECT_FALSE(m_model.OnApplianceRole(Model::kSlaveRole));

    // The attempts that allowed changes left their questions in the record, so it is emptied
    // before the notice is counted.
    m_services.messageBox.shown.clear();
    m_model.ShowSlaveNotice();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Tramox Dozeze Console");
    // rfind with position 0 returns 0 just when the text starts with these words; the rest of the
    // notice is not compared.
    EXPECT_EQ(m_services.messageBox.shown[0].text.rfind(
                  "You are connected as a slave to the J6 Server and not as a master", 0),
              0u);
}

}  // namespace
