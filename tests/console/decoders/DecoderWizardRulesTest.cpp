// The connect wizard's rules without widgets: the actions by device kind and appliance role, the
// devices each action lists, the buttons of every page and connection state, and the progress
// line of every state.
#include "console/decoders/ConnectProgressLine.h"
#include "console/decoders/ConnectWizardButtons.h"
#include "console/decoders/DecoderActionList.h"
#include "console/decoders/DecoderConnection.h"
#include "console/decoders/DecoderFilter.h"
#include "core/foundation/Languages.h"
#include "core/model/DMDecoder.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Keys = std::vector<int>;
// The kinds and roles are written here as plain numbers, so the tables below pin the values
// themselves. Kind 1, the controller, has no constant and stands bare in its rows.
constexpr uint8_t kDecoderKind = 0;
constexpr uint8_t kQuarnetKind = 2;
constexpr int32_t kNoRole = 0;
constexpr int32_t kMaster = 1;
constexpr int32_t kSlave = 2;

// The keys are taken in list order, so a comparison with the result checks the order and the count
// of the actions as well as which ones are there.
Keys KeysOf(const DecoderActionList& list) {
    Keys keys;
    for (const DecoderActionList::Action& action : list.Actions()) {
        keys.push_back(action.key);
    }
    return keys;
}

// One row of the table. The keys, titles, descriptions and images run in parallel: entry i of each
// belongs to the same action, so an action added to a row needs an entry in all four.
struct ActionCase {
    // It becomes the last part of the test's name. googletest accepts letters, digits and
    // underscores there and wants each name once per suite.
    std::string name;
    uint8_t kind;
    int32_t role;
    Keys keys;
    // Title, description and image of each action, in list order.
    std::vector<std::string> titles;
    std::vector<std::string> descriptions;
    std::vector<int> images;
};

// googletest finds this by the argument's namespace, so it has to stay in the same namespace as
// ActionCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionTest : public ::testing::TestWithParam<ActionCase> {};

// Builds the list straight from a kind and a role and compares all that the page would show of it.
// The texts go through the language table, so a wrong text key fails here even when the action
// keys are right.
TEST_P(ActionTest, TheKindAndRoleDecideTheActions) {
    const ActionCase& c = GetParam();
    // Held until the end of the test, because the titles and descriptions below are looked up
    // while it lives and are compared with English words.
    EnglishLanguage english;
    const DecoderActionList list(c.kind, c.role);
    EXPECT_EQ(KeysOf(list), c.keys);
    std::vector<std::string> titles, descriptions;
    std::vector<int> images;
    for (const DecoderActionList::Action& action : list.Actions()) {
        // An action carries text keys, not texts. The words are looked up at the moment of the
        // call, in the language that is current then.
        titles.push_back(CLanguages::CurrentText(action.titleKey));
        descriptions.push_back(CLanguages::CurrentText(action.descriptionKey));
        images.push_back(action.image);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(descriptions, c.descriptions);
    EXPECT_EQ(images, c.images);
    // The page opens on Configured although Suggested was added first.
    EXPECT_EQ(DecoderActionList::InitialAction(), DecoderActionList::kConfigured);
    // The initial action is static and knows neither kind nor role, so each list has to contain
    // it. The shortest lists, a Quarnet without the master role, consist of that one action, key
    // 0.
    EXPECT_TRUE(list.Has(DecoderActionList::InitialAction()));
}

// Shared by two rows: a slave gets the same two actions as an appliance without a role. Keys 2 and
// 3 come with the master role.
const std::vector<std::string> kDecoderTitles = {"Configured", "Suggested"};
const std::vector<std::string> kDecoderDescriptions = {"All configured loops",
                                                       "Best guess of configured loops"};

// Kind 1 on a master gets exactly the decoder's actions, pictures and words. A Quarnet never has
// Suggested, so its master list skips key 1, and it has pictures 31 and 32 of its own, while
// Manual connection keeps picture 30 for both kinds.
INSTANTIATE_TEST_SUITE_P(
    KindsAndRoles, ActionTest,
    ::testing::Values(ActionCase{"DecoderWithoutRole",
                                 kDecoderKind,
                                 kNoRole,
                                 {0, 1},
                                 kDecoderTitles,
                                 kDecoderDescriptions,
                                 {27, 28}},
                      ActionCase{"DecoderOnAMaster",
                                 kDecoderKind,
                                 kMaster,
                                 {0, 1, 2, 3},
                                 {"Configured", "Suggested", "Not configured", "Manual connection"},
                                 {"All configured loops", "Best guess of configured loops",
                                  "All not configured decoders", "Enter IP address manually"},
                                 {27, 28, 29, 30}},
                      ActionCase{"DecoderOnASlave",
                                 kDecoderKind,
                                 kSlave,
                                 {0, 1},
                                 kDecoderTitles,
                                 kDecoderDescriptions,
                                 {27, 28}},
                      ActionCase{"ControllerOnAMaster",
                                 1,
                                 kMaster,
                                 {0, 1, 2, 3},
                                 {"Configured", "Suggested", "Not configured", "Manual connection"},
                                 {"All configured loops", "Best guess of configured loops",
                                  "All not configured decoders", "Enter IP address manually"},
                                 {27, 28, 29, 30}},
                      ActionCase{"QuarnetWithoutRole",
                                 kQuarnetKind,
                                 kNoRole,
                                 {0},
                                 {"Configured"},
                                 {"All configured Quarnets"},
                                 {31}},
                      ActionCase{"QuarnetOnAMaster",
                                 kQuarnetKind,
                                 kMaster,
                                 {0, 2, 3},
                                 {"Configured", "Not configured", "Manual connection"},
                                 {"All configured Quarnets", "All not configured Quarnets",
                                  "Enter IP address manually"},
                                 {31, 32, 30}},
                      ActionCase{"QuarnetOnASlave",
                                 kQuarnetKind,
                                 kSlave,
                                 {0},
                                 {"Configured"},
                                 {"All configured Quarnets"},
                                 {31}}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// SetRole reports whether the list changed, not whether the role did, so a caller can use the
// result to decide on a refill.
TEST(DecoderActionListTest, TheMastersActionsFollowTheRoleWhileTheWizardIsOpen) {
    DecoderActionList decoders(kDecoderKind, kSlave);
    // Slave to no role is a real change of role, yet both lack the master's actions. The list
    // stays {0, 1} and the answer is false.
    EXPECT_FALSE(decoders.SetRole(kNoRole));
    EXPECT_EQ(KeysOf(decoders), (Keys{0, 1}));
    EXPECT_TRUE(decoders.SetRole(kMaster));
    EXPECT_EQ(KeysOf(decoders), (Keys{0, 1, 2, 3}));
    EXPECT_FALSE(decoders.SetRole(kMaster)) << "appended once";
    EXPECT_EQ(KeysOf(decoders), (Keys{0, 1, 2, 3}));
    // Losing the master role takes keys 2 and 3 out again and leaves the ones from construction.
    EXPECT_TRUE(decoders.SetRole(kSlave));
    EXPECT_EQ(KeysOf(decoders), (Keys{0, 1}));

    // In a Quarnet list the master's keys sit at positions 1 and 2, not 2 and 3 as for a decoder.
    // Taking them out must still leave {0}.
    DecoderActionList quarnets(kQuarnetKind, kNoRole);
    EXPECT_TRUE(quarnets.SetRole(kMaster));
    EXPECT_EQ(KeysOf(quarnets), (Keys{0, 2, 3}));
    EXPECT_TRUE(quarnets.SetRole(kNoRole));
    EXPECT_EQ(KeysOf(quarnets), (Keys{0}));
}

// Asks for the query behind each key with the same timeline name, "Finish". The name turns up in
// the filter for a decoder's Suggested and is left out of the other queries.
TEST(DecoderActionListTest, EachActionListsItsDevices) {
    const DecoderActionList decoders(kDecoderKind, kMaster);
    const DecoderActionList quarnets(kQuarnetKind, kMaster);
    using Classes = std::vector<uint8_t>;
    // The list is held by reference, so a row can be told to be a Quarnet row by comparing
    // addresses. Both lists are declared before the rows and outlive them.
    struct Row {
        const DecoderActionList& list;
        int key;
        Classes classes;
        std::string filter;
        bool byHost;
    };
    // Devices that are not configured have classes of their own: 3 against 0 for decoders, 4
    // against 2 for Quarnets. Manual names no class and asks for a host instead. Suggested is not
    // among a Quarnet's actions, but asking for it still gives an answer: no classes, no filter
    // and no host, so nothing would be listed.
    const Row rows[] = {
        {decoders, DecoderActionList::kConfigured, {0}, "", false},
        {decoders, DecoderActionList::kSuggested, {0}, "Finish", false},
        {decoders, DecoderActionList::kNotConfigured, {3}, "", false},
        {decoders, DecoderActionList::kManual, {}, "", true},
        {quarnets, DecoderActionList::kConfigured, {2}, "", false},
        {quarnets, DecoderActionList::kSuggested, {}, "", false},
        {quarnets, DecoderActionList::kNotConfigured, {4}, "", false},
        {quarnets, DecoderActionList::kManual, {}, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.key) + (&row.list == &quarnets ? " quarnet" : " decoder"));
        const DecoderActionList::DeviceQuery query = row.list.QueryFor(row.key, "Finish");
        EXPECT_EQ(query.deviceClasses, row.classes);
        EXPECT_EQ(query.filter, row.filter);
        EXPECT_EQ(query.byHost, row.byHost);
        // With a typed host there is no list to fill, so the list kind is left unchecked for
        // Manual. The empty Quarnet query for Suggested does carry it.
        if (!row.byHost) {
            EXPECT_EQ(query.listKind, DecoderFilter::kPresentWithoutPort);
        }
    }
}

// Runs the query for Suggested against real decoder objects. With "Finish" as the timeline's name,
// "Finish 2" contains it and "Fin" is contained in it, so both match. "finish" differs in case and
// "Pit in" shares no whole name, so both drop out.
TEST(DecoderActionListTest, TheBestGuessTakesNamesWithinEachOtherInTheSameCase) {
    DecoderManagerScript script;
    std::vector<DecoderManagerScript::Decoder> decoders;
    const std::vector<std::string> names = {"Finish", "Finish 2", "Fin", "finish", "Pit in"};
    for (size_t i = 0; i < names.size(); ++i) {
        DecoderManagerScript::Decoder decoder;
        // Ids run from 1 in the order of the names, so the loop further down can find each decoder
        // again by its index plus one.
        decoder.id = static_cast<uint32_t>(i + 1);
        decoder.values.name = names[i];
        // Class, state, port and hidden mark are the same for all five decoders, so the name alone
        // decides which are listed.
        decoder.values.deviceClass = 0;
        decoder.values.state = 0;
        decoder.values.linkId = 0xFFFFFFFF;
        decoder.values.hidden = 0;
        decoders.push_back(decoder);
    }
    script.Connect({}, decoders);
    const DecoderActionList::DeviceQuery query =
        DecoderActionList(kDecoderKind, kNoRole).QueryFor(DecoderActionList::kSuggested, "Finish");
    std::vector<std::string> listed;
    for (size_t i = 0; i < names.size(); ++i) {
        const CDMDecoder* decoder = script.Comm().FindDecoder(static_cast<uint32_t>(i + 1));
        ASSERT_NE(decoder, nullptr);
        // One pass per class of the query. The query has the single class 0 here, so a decoder can
        // be listed once at most.
        for (const uint8_t deviceClass : query.deviceClasses) {
            if (MatchDecoderFilter(*decoder, deviceClass, query.listKind, query.filter)) {
                listed.push_back(decoder->GetName());
            }
        }
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Finish", "Finish 2", "Fin"}));
}

TEST(ConnectWizardButtonsTest, EveryPageAndStateHasItsButtons) {
    using B = ConnectWizardButtons::Buttons;
    struct Row {
        std::string situation;
        B buttons;
        B expected;
    };
    // Two steps in one: the first decides whether Next is allowed, the second turns that into the
    // three buttons. The rows therefore check the pair as it is used together.
    const auto general = [](bool hostShown, const std::string& host, bool selected) {
        return ConnectWizardButtons::GeneralPage(
            ConnectWizardButtons::GeneralCanGoNext(hostShown, host, selected));
    };
    // A host needs three characters, not three bytes: "\xC3\xA9" is one letter in two bytes, so
    // two of them make four bytes and still keep Next off, and an added x makes three letters.
    // While the host field is shown a selected device does not count, and while it is hidden its
    // text does not. On the finish page Back and Cancel stay off until the attempt has ended, and
    // Next needs a connection.
    const Row rows[] = {
        {"general, nothing chosen", general(false, "", false), {false, false, true}},
        {"general, a device chosen", general(false, "", true), {false, true, true}},
        {"general, host of two", general(true, "ab", true), {false, false, true}},
        {"general, host of three", general(true, "a.b", false), {false, true, true}},
        {"general, host of two letters in four bytes",
         general(true, "\xC3\xA9\xC3\xA9", false),
         {false, false, true}},
        {"general, host of three letters",
         general(true, "\xC3\xA9\xC3\xA9x", false),
         {false, true, true}},
        {"general, hidden host text", general(false, "abcdef", false), {false, false, true}},
        {"finish, idle",
         ConnectWizardButtons::FinishPage(CDecoderConnection::kIdle),
         {false, false, false}},
        {"finish, opening",
         ConnectWizardButtons::FinishPage(CDecoderConnection::kOpening),
         {false, false, false}},
        {"finish, searching",
         ConnectWizardButtons::FinishPage(CDecoderConnection::kSearching),
         {false, false, false}},
        {"finish, connected",
         ConnectWizardButtons::FinishPage(CDecoderConnection::kConnected),
         {true, true, true}},
        {"finish, failed",
         ConnectWizardButtons::FinishPage(CDecoderConnection::kFailed),
         {true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        // The buttons are compared one by one, so a failure names the button that is wrong.
        EXPECT_EQ(row.buttons.back, row.expected.back);
        EXPECT_EQ(row.buttons.next, row.expected.next);
        EXPECT_EQ(row.buttons.cancel, row.expected.cancel);
    }
}

TEST(ConnectProgressLineTest, EveryStateHasItsWordsAndPictures) {
    EnglishLanguage english;
    using Line = ConnectProgressLine;
    // The method picks the picture while a connection is opening or has failed: 1 gives the
    // network picture, -1 the serial one. While searching and once connected the kind picks it
    // instead.
    struct Row {
        int32_t state;
        uint8_t kind;
        std::string kindName;
        int32_t method;
        std::string word;
        std::string sentence;
        int image;
        int overlay;
    };
    const Row rows[] = {
        {0, kDecoderKind, "Decoder", 1, "Unknown", "Unknown", Line::kUnknownImage,
         Line::kNoOverlay},
        {1, kDecoderKind, "Decoder", 1, "Opening", "Trying to make a connection with the Decoder",
         Line::kNetworkImage, Line::kBusyOverlay},
        {1, kDecoderKind, "Decoder", -1, "Opening", "Trying to make a connection with the Decoder",
         Line::kSerialImage, Line::kBusyOverlay},
        {2, kDecoderKind, "Decoder", 1, "Searching", "Searching for a Decoder", Line::kDecoderImage,
         Line::kBusyOverlay},
        {2, kQuarnetKind, "Quarnet", 1, "Searching", "Searching for a Quarnet", Line::kQuarnetImage,
         Line::kBusyOverlay},
        {3, kDecoderKind, "Decoder", 1, "Loop A", "00:11:22:33:44:55", Line::kDecoderImage,
         Line::kConnectedOverlay},
        {3, kQuarnetKind, "Quarnet", 1, "Loop A", "00:11:22:33:44:55", Line::kQuarnetImage,
         Line::kConnectedOverlay},
        {4, kDecoderKind, "Decoder", 1, "Error", "Unable to connect to the Decoder",
         Line::kNetworkImage, Line::kFailedOverlay},
        {4, 1, "Controller", -1, "Error", "Unable to connect to the Controller", Line::kSerialImage,
         Line::kFailedOverlay},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.state) + " " + row.kindName);
        // The device's name and address are passed in for all states, though they belong to state
        // 3. The other rows so prove that neither leaks into the line before there is a
        // connection.
        const Line line =
            Line::Of(row.state, row.kind, row.kindName, row.method, "Loop A", "00:11:22:33:44:55");
        EXPECT_EQ(line.word, row.word);
        EXPECT_EQ(line.sentence, row.sentence);
        EXPECT_EQ(line.image, row.image);
        EXPECT_EQ(line.overlay, row.overlay);
    }
    // The pictures of the states are told apart.
    const std::vector<int> images = {Line::kUnknownImage, Line::kDecoderImage, Line::kSerialImage,
                                     Line::kNetworkImage, Line::kQuarnetImage};
    // The rows above name the pictures by their constants, so two constants with the same number
    // would pass there. Comparing each of the ten pairs once closes that gap.
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            EXPECT_NE(images[i], images[j]);
        }
    }
}

// Covers the other way to make a line, from a live connection. It has to look up the name and the
// address in the client, where the rows above were handed both.
TEST(ConnectProgressLineTest, AConnectedDeviceIsNamedFromTheClientByItsId) {
    EnglishLanguage english;
    DecoderManagerScript script;
    DecoderManagerScript::Decoder decoder;
    decoder.id = 7;
    decoder.values.name = "Start loop";
    decoder.values.state = 1;
    decoder.values.linkId = 0xFFFFFFFF;
    decoder.values.deviceClass = 0;
    decoder.values.timelineId = 257;
    script.Connect({}, {decoder});
    CDecoderConnection connection(&script.Comm(), kDecoderKind, nullptr, nullptr);
    // Before a device is chosen there is no id to look up, and the line shows the words of the
    // unknown state.
    EXPECT_EQ(ConnectProgressLine::Of(connection, &script.Comm()).word, "Unknown");
    // Start is not called. The device is already reported with state 1, and choosing it is enough
    // for the line to show its name.
    ASSERT_TRUE(connection.SelectDevice(7));
    const ConnectProgressLine line = ConnectProgressLine::Of(connection, &script.Comm());
    EXPECT_EQ(line.word, "Start loop");
    EXPECT_EQ(line.sentence, script.Comm().FindDecoder(7)->GetMacText());
    // Keeps the comparison above from passing on two empty texts.
    EXPECT_FALSE(line.sentence.empty());
}

}  // namespace
