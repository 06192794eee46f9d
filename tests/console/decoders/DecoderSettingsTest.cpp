/*
 * Checks the decoder settings model and its dialog, from the device record they open on to the
 * bytes that OK sends. A test describes a device with Device(), Connect() plays it through the
 * scripted decoder manager and returns the mirrored record, and a model or dialog is built on that
 * record. Choices are made by combo line, and OnOK() or accept() then puts one VDM_DecoderChanged
 * message on the script, which is compared with Settings() or read back field by field. Connecting
 * has to come first, because the record is looked up in the script's connection.
 */
#include "console/decoders/DecoderSettingsDialog.h"
#include "console/decoders/DecoderSettingsModel.h"
#include "console/decoders/DecoderSettingsPage.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/ZelStyleTable.h"
#include "console/ui/ZelTabCtrl.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/DMDecoder.h"
#include "core/model/ModifyDecoder.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Model = DecoderSettingsModel;
using Script = DecoderManagerScript;
constexpr uint32_t kDecoder = 4;
// Stands for no timeline: a device without a second timeline carries it, and choosing the line
// "Not used" sends it.
constexpr uint32_t kNone = 0xFFFFFFFF;

// The arguments are the values that steer pages, labels and timeline combos; the rest is fixed so
// that Settings() can state it. The inputs are photocell 1, photocell 2, external start and a
// fourth one without a combo in these tests. The Quarnet values are mode, slot and slot-count
// code.
Script::Decoder Device(int32_t state, uint8_t deviceClass, int32_t type, uint32_t timeline,
                       uint32_t second = kNone) {
    Script::Decoder decoder;
    decoder.id = kDecoder;
    decoder.values.state = state;
    decoder.values.deviceClass = deviceClass;
    decoder.values.type = type;
    decoder.values.timelineId = timeline;
    decoder.values.secondTimelineId = second;
    decoder.values.name = "Finish 1";
    decoder.values.inputs = {1, 0, 2, 3};
    decoder.values.quarnet = {1, 0, 2};
    return decoder;
}

// Flattens a combo to its line texts, so that one comparison covers wording, order and count.
std::vector<std::string> Texts(const Model::Combo& combo) {
    std::vector<std::string> texts;
    for (const Model::ComboItem& item : combo.items) {
        texts.push_back(item.text);
    }
    return texts;
}

// The settings the console sends for Device(): the record as DecoderRecord() writes it, with
// the timeline fields and inputs given.
Bytes Settings(uint32_t timeline, uint32_t second, const std::string& name,
               std::array<uint32_t, 3> inputs) {
    return WireBytes()
        .U32(kDecoder)
        .U32(timeline)
        .U32(second)
        .U32(15)  // timeline id copy
        .Text(name)
        .U32(250)         // gate time
        .I16(-24)         // squelch
        .U32(41)          // photocell 1 hold-off
        .U32(42)          // photocell 2 hold-off
        .U32(5001)        // fifth timing value
        .I8(28)           // network mode
        .U32(0x0500000A)  // 10.0.0.5
        .U32(0x00FFFFFF)  // 255.255.255.0
        .U32(0x0100000A)  // gateway
        .U32(0x0200A8C0)  // DNS server
        .I8(3)            // track-sensor count
        .I8(4)            // the further byte
        .U32(inputs[0])
        .U32(inputs[1])
        .U32(inputs[2])
        .U32(3)    // fourth input
        .I32(-25)  // wireless photocells
        .I8(1)     // Quarnet mode
        .I8(0)     // Quarnet slot
        .Get();
}

class DecoderSettingsTest : public ::testing::Test {
protected:
    DecoderSettingsTest() {
        m_track.AddTimeline(257, "SF", "Start/Finish");
        m_track.AddTimeline(1025, "PSF", "Pit Start/Finish");
        m_track.AddTimeline(2561, "I1", "Intermediate 1");
    }
    // Returns the record held by the script's connection, so the reference is good only while
    // m_script lives. The lookup succeeds because Device() gives kDecoder to whatever it builds.
    const CDMDecoder& Connect(const Script::Decoder& decoder) {
        m_script.Connect({}, {decoder});
        return *m_script.Comm().FindDecoder(kDecoder);
    }
    EnglishLanguage m_english;
    FakeServices m_services;
    Script m_script;
    TestTrack m_track;
};

struct PagesCase {
    std::string name;
    int32_t state;
    uint8_t deviceClass;
    // In tab order, because the first one must also be the page shown on opening.
    std::vector<Model::Page> pages;
};

// Connection state and device class decide the pages. Class 0 gets Timeline, Timing and Network
// when connected but only Network when not; class 2, the Quarnet, gets Network and Details either
// way. A new model starts on tab 0 with the first page of its list.
TEST_F(DecoderSettingsTest, TheDeviceDecidesThePages) {
    const std::vector<PagesCase> cases = {
        {"connected decoder",
         1,
         0,
         {Model::kTimelinePage, Model::kTimingPage, Model::kNetworkPage}},
        {"decoder not connected", 0, 0, {Model::kNetworkPage}},
        {"connected Quarnet", 1, 2, {Model::kNetworkPage, Model::kDetailsPage}},
        {"Quarnet not connected", 0, 2, {Model::kNetworkPage, Model::kDetailsPage}},
    };
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDMDecoder record;
        record.SetConnectionStateValue(c.state);
        record.SetKind(c.deviceClass);
        Model model(record, &m_track, true);
        EXPECT_EQ(model.GetPages(), c.pages);
        EXPECT_EQ(model.GetSelectedTab(), 0);
        EXPECT_EQ(model.GetShownPage(), c.pages.front());
    }
}

// While the device is not connected, picking a tab does not change the page. Of the Quarnet's two
// tabs the last, index 1, ends up selected whether tab 1 or tab 0 was picked, and the Network page
// stays. Once the record says connected, a new model lets tab 1 show Details.
TEST_F(DecoderSettingsTest, ADeviceNotConnectedKeepsItsPageAndSelectsTheLastTab) {
    CDMDecoder record;
    record.SetKind(2);
    Model quarnet(record, nullptr, true);
    quarnet.SelectTab(1);
    EXPECT_EQ(quarnet.GetSelectedTab(), 1);
    EXPECT_EQ(quarnet.GetShownPage(), Model::kNetworkPage);
    quarnet.SelectTab(0);
    EXPECT_EQ(quarnet.GetSelectedTab(), 1);

    record.SetConnectionStateValue(1);
    Model connected(record, nullptr, true);
    connected.SelectTab(1);
    EXPECT_EQ(connected.GetShownPage(), Model::kDetailsPage);
}

TEST_F(DecoderSettingsTest, ADecoderWithAThirdLoopShowsBothTimelines) {
    const Model model(Connect(Device(1, 0, 4, 257, 1025)), &m_track, true);
    EXPECT_EQ(model.GetTitle(), "Settings of Finish 1 4.2 t2");
    EXPECT_EQ(model.GetAddress(), "10.0.0.5");
    EXPECT_EQ(model.GetTimelineLabel(), "Timeline (loop 1 and 2)");
    EXPECT_EQ(model.GetLoop3Label(), "Timeline (loop 3):");
    const std::vector<std::string> lines = {"SF - Start/Finish", "PSF - Pit Start/Finish",
                                            "I1 - Intermediate 1", "Not used"};
    // The combos are shown but disabled. That does not stop Select() on the model: the OK cases
    // choose lines in these same combos and the choices are sent.
    for (Model::ComboId id : {Model::kTimelineCombo, Model::kLoop3Combo}) {
        const Model::Combo& combo = model.GetCombo(id);
        EXPECT_EQ(Texts(combo), lines);
        EXPECT_TRUE(combo.shown);
        EXPECT_FALSE(combo.enabled);
    }
    EXPECT_EQ(model.GetCombo(Model::kTimelineCombo).selection, 0);
    EXPECT_EQ(model.GetCombo(Model::kLoop3Combo).selection, 1);
}

// Type 2 has one timeline for both loops, so the loop 3 combo is hidden and the list has no "Not
// used" line. Timeline 2561 was added third and is therefore selection 2.
TEST_F(DecoderSettingsTest, ADecoderOfTwoLoopsShowsOneTimeline) {
    const Model model(Connect(Device(1, 0, 2, 2561)), &m_track, true);
    EXPECT_EQ(model.GetTimelineLabel(), "Timeline:");
    EXPECT_EQ(Texts(model.GetCombo(Model::kTimelineCombo)),
              (std::vector<std::string>{"SF - Start/Finish", "PSF - Pit Start/Finish",
                                        "I1 - Intermediate 1"}));
    EXPECT_EQ(model.GetCombo(Model::kTimelineCombo).selection, 2);
    EXPECT_FALSE(model.GetCombo(Model::kLoop3Combo).shown);

    // The timeline names come from the track; with a null track neither timeline combo is shown,
    // although the record still holds an id.
    const Model withoutTrack(*m_script.Comm().FindDecoder(kDecoder), nullptr, true);
    EXPECT_FALSE(withoutTrack.GetCombo(Model::kTimelineCombo).shown);
    EXPECT_FALSE(withoutTrack.GetCombo(Model::kLoop3Combo).shown);
}

TEST_F(DecoderSettingsTest, TheInputsShowTheRecordsAuxiliaryInputs) {
    const Model model(Connect(Device(1, 0, 2, 257)), &m_track, true);
    const std::vector<std::string> inputs = {"Not Used", "Auxillary 1", "Auxillary 2",
                                             "Auxillary 3"};
    EXPECT_EQ(Texts(model.GetCombo(Model::kPhotocell1Combo)), inputs);
    EXPECT_EQ(model.GetCombo(Model::kPhotocell1Combo).selection, 1);
    EXPECT_EQ(model.GetCombo(Model::kPhotocell2Combo).selection, 0);
    EXPECT_EQ(model.GetCombo(Model::kExternalStartCombo).selection, 2);
}

// The code is not simply the number of slots: 0 and 1 both give one slot, 3 gives eight and 4
// gives four, while the unlisted value 255 also falls to eight.
TEST_F(DecoderSettingsTest, TheSlotCountCodeGivesTheSlots) {
    const std::vector<std::pair<uint8_t, size_t>> cases = {{0, 1}, {1, 1}, {2, 2},
                                                           {3, 8}, {4, 4}, {255, 8}};
    for (const auto& [code, count] : cases) {
        CDMDecoder record;
        record.SetKind(2);
        record.SetQuarnetGroupValue(code);
        record.SetQuarnetValue(1);
        const Model model(record, nullptr, true);
        const Model::Combo& combo = model.GetCombo(Model::kSlotCombo);
        // Stops the test before front() and back() could be called on an empty list.
        ASSERT_EQ(combo.items.size(), count) << "code " << int{code};
        EXPECT_EQ(combo.items.front().text, "Slot 1");
        EXPECT_EQ(combo.items.back().text, "Slot " + std::to_string(count));
        // Slots count from zero in the record but from one on screen, so value 1 means "Slot 2".
        // With a single slot there is no such line and the selection is -1.
        EXPECT_EQ(combo.selection, count > 1 ? 1 : -1);
    }
}

// The role affects only whether the combos can be used; the mode is selected from the record even
// without it. SetMasterRole() takes effect on the existing model, so a role change needs no
// reopening.
TEST_F(DecoderSettingsTest, OnlyTheMasterMayChangeTheQuarnet) {
    CDMDecoder record;
    record.SetKind(2);
    record.SetQuarnetMode(1);
    Model model(record, nullptr, false);
    EXPECT_EQ(model.GetCombo(Model::kModeCombo).selection, 1);
    EXPECT_FALSE(model.GetCombo(Model::kModeCombo).enabled);
    EXPECT_FALSE(model.GetCombo(Model::kSlotCombo).enabled);
    model.SetMasterRole(true);
    EXPECT_TRUE(model.GetCombo(Model::kModeCombo).enabled);
    EXPECT_TRUE(model.GetCombo(Model::kSlotCombo).enabled);
}

// The change OK sends, for the operator's choices.
struct OkCase {
    std::string name;
    Script::Decoder device;
    bool withTrack;
    // Pairs of combo and line index, applied in order. The index is not a timeline id:
    // {kTimelineCombo, 2} means timeline 2561.
    std::vector<std::pair<Model::ComboId, int>> choices;
    Bytes sent;
};

// Whatever the operator did not touch must go out as the record had it. The text before the gate
// time belongs to the timeline, not to the device: it stays "Finish" while the timeline is
// untouched and becomes "Intermediate 1" when only the third loop is given 2561.
TEST_F(DecoderSettingsTest, OkSendsOneChangeWithOnlyTheOperatorsChoices) {
    // Two cases leave a page out. Timeline 1537 is not on the track, so its combo has no selection
    // and the timeline fields stay, while photocell 1 still changes to 3. A decoder that is not
    // connected has no Timing page, so the choice of 3 is dropped and the record's 1 is sent.
    const std::vector<OkCase> cases = {
        {"nothing changed",
         Device(1, 0, 2, 257),
         true,
         {},
         Settings(257, kNone, "Finish", {1, 0, 2})},
        {"photocell 1 on auxiliary 2",
         Device(1, 0, 2, 257),
         true,
         {{Model::kPhotocell1Combo, 2}},
         Settings(257, kNone, "Finish", {2, 0, 2})},
        {"every input",
         Device(1, 0, 2, 257),
         true,
         {{Model::kPhotocell1Combo, 0},
          {Model::kPhotocell2Combo, 3},
          {Model::kExternalStartCombo, 1}},
         Settings(257, kNone, "Finish", {0, 3, 1})},
        {"both timelines not used",
         Device(1, 0, 4, 257, 1025),
         true,
         {{Model::kTimelineCombo, 3}, {Model::kLoop3Combo, 3}},
         Settings(kNone, kNone, "", {1, 0, 2})},
        {"only the third loop used",
         Device(1, 0, 6, 257, 1025),
         true,
         {{Model::kTimelineCombo, 3}, {Model::kLoop3Combo, 2}},
         Settings(kNone, 2561, "Intermediate 1", {1, 0, 2})},
        {"without a track the timelines stay",
         Device(1, 0, 4, 257, 1025),
         false,
         {{Model::kPhotocell2Combo, 1}},
         Settings(257, 1025, "Finish", {1, 1, 2})},
        {"a timeline not on the track stays, the inputs go",
         Device(1, 0, 2, 1537),
         true,
         {{Model::kPhotocell1Combo, 3}},
         Settings(1537, kNone, "Finish", {3, 0, 2})},
        {"not connected: the record as it is",
         Device(0, 0, 2, 257),
         true,
         {{Model::kPhotocell1Combo, 3}},
         Settings(257, kNone, "Finish", {1, 0, 2})},
    };
    for (const OkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is shared by the cases, so its sent list is cleared to let the id check below
        // count this case's messages alone.
        m_script.ClearSent();
        Model model(Connect(c.device), c.withTrack ? &m_track : nullptr, true);
        for (const auto& [combo, index] : c.choices) {
            model.Select(combo, index);
        }
        const Model::OkResult result = model.OnOK(m_script.Comm());
        EXPECT_TRUE(result.close);
        EXPECT_FALSE(result.refusal);
        // Comparing the whole id list, not just the last message, catches a second or an unrelated
        // message.
        EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DecoderChanged});
        EXPECT_EQ(m_script.LastSent(VDM_DecoderChanged), c.sent);
    }
}

// Timeline 1537 matches no line, which leaves the combo without a selection. Apply() hands back
// that combo's id instead of writing a timeline that nobody chose.
TEST_F(DecoderSettingsTest, AComboWithoutSelectionIsReportedAndItsPageLeftOut) {
    Model model(Connect(Device(1, 0, 2, 1537)), &m_track, true);
    CModifyDecoder change;
    EXPECT_EQ(model.Apply(change), Model::kTimelineCombo);
}

// Reads the message back instead of comparing bytes, since only two of its fields matter here.
TEST_F(DecoderSettingsTest, TheQuarnetsModeAndSlotGoOutWhenChosen) {
    Script::Decoder quarnet = Device(1, 2, 30, 1);
    quarnet.values.quarnet = {0, 0, 4};
    Model model(Connect(quarnet), nullptr, true);
    model.Select(Model::kModeCombo, 1);
    model.Select(Model::kSlotCombo, 3);
    model.OnOK(m_script.Comm());
    CVxBuffer sent = Received(m_script.LastSent(VDM_DecoderChanged));
    uint32_t id = 0;
    // The id stands before the settings and has to be taken off first, or ReadSettingsFrom() would
    // start four bytes too early.
    sent.GetUInt32(id);
    CDMDecoder read;
    read.ReadSettingsFrom(sent);
    ASSERT_FALSE(sent.Failed());
    EXPECT_EQ(read.GetQuarnetMode(), 1);
    EXPECT_EQ(read.GetQuarnetValue(), 3);
}

TEST_F(DecoderSettingsTest, AnAddressThatDoesNotParseIsRefusedAndNothingIsQueued) {
    // Among these are an octet above 255, an address of three parts, one with letters and one with
    // a trailing space; the parser does not trim.
    for (const std::string text : {"10.0.0.256", "10.0.0", "ten.0.0.5", "", "10.0.0.5 "}) {
        SCOPED_TRACE(text);
        m_script.ClearSent();
        Model model(Connect(Device(1, 0, 2, 257)), &m_track, true);
        model.SetAddressText(text);
        const Model::OkResult result = model.OnOK(m_script.Comm());
        EXPECT_FALSE(result.close);
        ASSERT_TRUE(result.refusal);
        EXPECT_EQ(result.refusal->text, "The address \"" + text + "\" is not a valid IP address.");
        EXPECT_EQ(result.refusal->caption, "Invalid IP Address");
        // Committing would send a change that was left waiting, so the bare list afterwards shows
        // that the refusal came before anything was queued.
        m_script.Comm().CommitChanges();
        EXPECT_TRUE(m_script.SentIds().empty());
    }
}

TEST_F(DecoderSettingsTest, AnEditedAddressGoesOutInNetworkOrder) {
    Model model(Connect(Device(1, 0, 2, 257)), &m_track, true);
    model.SetAddressText("192.168.1.20");
    model.SetMaskText("255.255.0.0");
    model.OnOK(m_script.Comm());
    CVxBuffer sent = Received(m_script.LastSent(VDM_DecoderChanged));
    uint32_t id = 0;
    sent.GetUInt32(id);
    CDMDecoder read;
    read.ReadSettingsFrom(sent);
    ASSERT_FALSE(sent.Failed());
    EXPECT_EQ(read.GetIpAddress(), 0x1401A8C0u);
    EXPECT_EQ(read.GetSubnetMask(), 0x0000FFFFu);
}

// Fixes what a change record sends when nothing but its id was set. Not all defaults are zero: the
// second timeline is kNone, the gate time 240, both hold-offs 40 and the inputs 1, 0, 2, 3. Mode
// and slot 255 are single bytes, hence -1 as signed values.
TEST(DecoderChangeBytesTest, ANewRecordCarriesTheDefaults) {
    CModifyDecoder change;
    change.SetId(7);
    CVxBuffer buffer(128);
    change.WriteSettings(buffer);
    EXPECT_EQ(Content(buffer), WireBytes()
                                   .U32(7)
                                   .U32(0)      // timeline id
                                   .U32(kNone)  // second timeline id
                                   .U32(0)      // timeline id copy
                                   .Text("")
                                   .U32(240)  // gate time
                                   .I16(0)    // squelch
                                   .U32(40)
                                   .U32(40)
                                   .U32(5000)  // fifth timing value
                                   .I8(0)      // network mode
                                   .U32(0)
                                   .U32(0)
                                   .U32(0)
                                   .U32(0)
                                   .I8(0)  // track-sensor count
                                   .I8(0)  // the further byte
                                   .U32(1)
                                   .U32(0)
                                   .U32(2)
                                   .U32(3)  // fourth input
                                   .I32(0)  // wireless photocells
                                   .I8(-1)  // Quarnet mode 255
                                   .I8(-1)  // Quarnet slot 255
                                   .Get());
    CVxBuffer received = Received(Content(buffer));
    uint32_t id = 0;
    received.GetUInt32(id);
    CDMDecoder read;
    // The message has no field for the device type, so the reading record is given one beforehand.
    read.SetDeviceType(4);
    read.ReadSettingsFrom(received);
    ASSERT_FALSE(received.Failed());
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(read.GetGate(), 240u);
    EXPECT_EQ(read.GetPhotocell1Input(), 1u);
    EXPECT_EQ(read.GetStartPulseInput(), 2u);
    // The byte written as -1 has to come back as 255, without its sign.
    EXPECT_EQ(read.GetQuarnetMode(), 255);
}

// The dialog on the offscreen platform.
class DecoderSettingsDialogTest : public DecoderSettingsTest {
protected:
    // Qt needs the application object before the first widget is created. The style table is
    // shared through a static pointer, so it is filled and made current before a test builds its
    // dialog.
    DecoderSettingsDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // Runs before m_styles is destroyed, so the static pointer is not left on a dead table for the
    // next test.
    ~DecoderSettingsDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    CZelStyleTable m_styles;
};

std::vector<std::string> TabTexts(CZelTabCtrl& tabs) {
    std::vector<std::string> texts;
    for (int i = 0; i < tabs.count(); ++i) {
        texts.push_back(tabs.GetItemTextUtf8(i));
    }
    return texts;
}

// Follows one dialog through its tabs and then through OK, using a device with a third loop so
// that both timelines are in the message.
TEST_F(DecoderSettingsDialogTest, EveryTabShowsItsPageAndOkSendsOneChange) {
    CDecoderSettingsDialog dialog(&m_script.Comm(), Connect(Device(1, 0, 4, 257, 1025)), &m_track);
    dialog.show();
    dialog.InitDialog();
    EXPECT_EQ(dialog.GetWindowTextUtf8(), "Settings of Finish 1 4.2 t2");
    EXPECT_EQ(TabTexts(dialog.Tabs()), (std::vector<std::string>{"Timeline", "Dozeze", "Network"}));
    const char* names[] = {"settings", "settings-timing", "settings-network"};
    for (int tab = 0; tab < 3; ++tab) {
        dialog.Tabs().setCurrentIndex(tab);
        // Lets Qt work off pending events from the tab change before visibility and picture are
        // checked.
        QApplication::processEvents();
        for (Model::Page page : {Model::kTimelinePage, Model::kTimingPage, Model::kNetworkPage}) {
            // Comparing page with tab works because this device's three pages have the values 0, 1
            // and 2 in tab order. It would not hold for a Quarnet, whose Details page is on tab 1.
            EXPECT_EQ(dialog.GetPage(page)->isVisible(), page == tab) << "tab " << tab;
        }
        EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "decoders", names[tab])));
    }
    CDecoderSettingsPage& timing = *dialog.GetPage(Model::kTimingPage);
    // Set on the widget, not on the model, so the 2 in the expected message shows that the combo
    // passes its selection on.
    timing.Combo(Model::kPhotocell1Combo)->SetCurSel(2);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DecoderChanged});
    EXPECT_EQ(m_script.LastSent(VDM_DecoderChanged), Settings(257, 1025, "Finish", {2, 0, 2}));
}

// The dialog opens without the master role, so the mode combo starts disabled.
TEST_F(DecoderSettingsDialogTest, TheQuarnetPageFollowsTheRole) {
    Script::Decoder quarnet = Device(1, 2, 30, 1);
    quarnet.values.quarnet = {1, 0, 2};
    CDecoderSettingsDialog dialog(&m_script.Comm(), Connect(quarnet), nullptr);
    dialog.show();
    dialog.InitDialog();
    EXPECT_EQ(TabTexts(dialog.Tabs()), (std::vector<std::string>{"Network", "Details"}));
    dialog.Tabs().setCurrentIndex(1);
    QApplication::processEvents();
    CDecoderSettingsPage& details = *dialog.GetPage(Model::kDetailsPage);
    ASSERT_TRUE(details.isVisible());
    EXPECT_FALSE(details.Combo(Model::kModeCombo)->isEnabled());
    m_script.MasterState(1);
    EXPECT_TRUE(details.Combo(Model::kModeCombo)->isEnabled());
    EXPECT_EQ(details.Combo(Model::kModeCombo)->GetCurSel(), 1);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "decoders", "settings-details")));
}

// The refusal has to reach the operator as one message box, send nothing and leave the dialog open
// for a correction.
TEST_F(DecoderSettingsDialogTest, ARefusedAddressKeepsTheDialogOpen) {
    CDecoderSettingsDialog dialog(&m_script.Comm(), Connect(Device(1, 0, 2, 257)), &m_track);
    dialog.show();
    dialog.InitDialog();
    dialog.Model().SetAddressText("10.0.0.300");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // Asserted, not just expected, because the next line reads the first box.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Invalid IP Address");
    EXPECT_TRUE(m_script.SentIds().empty());
    dialog.reject();
}

}  // namespace
