/*
 * Checks the decoder list box and its rules over a scripted decoder manager: which devices Fill
 * takes, how later messages add, reorder or drop lines, what a line draws and what its menu sends.
 * Device and OnPort describe devices, Connect has the script send them with their ports, and a
 * filled box then follows the comm without another Fill. The kind given to Fill sets the rules:
 * here 1 also takes devices not present, 2 present ones without a port, 3 those waiting on a port
 * and 4 connected ones. Drawing is compared as recorded calls, commands as the bytes sent.
 */
#include "console/decoders/DMDecoderItem.h"
#include "console/decoders/DMDecoderListBox.h"
#include "console/decoders/DecoderListBoxModel.h"
#include "console/decoders/VekImages.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/BaseTimeline.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZSysColors.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

using Script = DecoderManagerScript;
using Rules = DecoderListBoxModel;

// The link id of a device that is on no port; Connect makes no port for it.
constexpr uint32_t kNoPort = 0xFFFFFFFF;
constexpr uint32_t kFinish = 257;

// A device as the network reports it: of a class, present, not hidden, on no port, at the
// address given as its four numbers.
Script::Decoder Device(uint32_t id, uint8_t deviceClass,
                       std::array<uint8_t, 4> address = {10, 0, 0, 1}) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = "Device " + std::to_string(id);
    decoder.values.deviceClass = deviceClass;
    decoder.values.type = 3;
    decoder.values.state = 0;
    decoder.values.linkId = kNoPort;
    decoder.values.present = 1;
    decoder.values.hidden = 0;
    decoder.values.timelineId = 0xFFFFFFFF;
    // Lines draw this name as it is, even though the timeline id above names no timeline; an empty
    // name is drawn as "Start/Finish".
    decoder.values.timelineName = "Finish";
    decoder.values.sideBoxNumber = 0xFFFFFFFF;
    decoder.values.ipAddress = uint32_t{address[0]} | (uint32_t{address[1]} << 8) |
                               (uint32_t{address[2]} << 16) | (uint32_t{address[3]} << 24);
    return decoder;
}

// Works on its own copy, so the device passed in stays off the port. The port number comes from
// the id, 101 for device 1, which keeps devices on ports of their own; a device not connected is
// one waiting on its port.
Script::Decoder OnPort(Script::Decoder decoder, bool connected) {
    decoder.values.linkId = 100 + decoder.id;
    decoder.values.state = connected ? 1 : 0;
    return decoder;
}

class DMDecoderListBoxTest : public ::testing::Test {
protected:
    DMDecoderListBoxTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        // The table in use is a member of this fixture, so the destructor has to take it out of
        // use again before the member goes.
        CZelStyleTable::SetCurrent(&m_styles);
    }
    ~DMDecoderListBoxTest() override { CZelStyleTable::SetCurrent(nullptr); }

    void Connect(const std::vector<Script::Decoder>& decoders) {
        std::vector<Script::Port> ports;
        for (const Script::Decoder& decoder : decoders) {
            // Devices on no port contribute none. The ports share one address and are told apart
            // by their ids.
            if (decoder.values.linkId != kNoPort) {
                ports.push_back({decoder.values.linkId, "10.0.0.9", 5403, true});
            }
        }
        m_script.Connect(ports, decoders);
    }
    // The server is lost and a new one sends its lists: every record is a new one.
    void Reconnect(const std::vector<Script::Decoder>& decoders) {
        // The loss comes first because Connect alone does not drop decoders missing from the new
        // list; after the loss the client starts with no decoders.
        m_script.Comm().OnServerConnection(3, Script::kProcess, Script::kComputer, false);
        Connect(decoders);
    }
    // The keys are decoder ids, read from the top line down, so a comparison covers both what is
    // listed and in which order.
    static std::vector<int> Lines(const CDMDecoderListBox& box) {
        std::vector<int> keys;
        for (int i = 0; i < box.GetItemCount(); ++i) {
            keys.push_back(box.GetItemKey(i));
        }
        return keys;
    }
    // The bold font of the style table as the recording writes it down.
    std::string BoldFont() {
        ZRecordingDC dc;
        dc.SelectFont(m_styles.GetBoldFont());
        const std::string call = dc.Calls().front();
        // Cuts the font out of "SelectFont(...)": the prefix is 11 characters long and one more
        // goes for the closing bracket. Expectations built with it do not depend on how a font is
        // written down.
        return call.substr(std::string("SelectFont(").size(),
                           call.size() - std::string("SelectFont(").size() - 1);
    }
    // Opens the context menu on the decoder's line.
    void RightClick(CDMDecoderListBox& box, int decoderId) {
        const int row = box.FindDecoderIndex(decoderId);
        // A failed ASSERT leaves this helper and not the test, so the checks after the call still
        // run.
        ASSERT_GE(row, 0);
        // The point comes from the laid-out line, which is why the tests that click give the box a
        // size first.
        const QRect rect = box.visualItemRect(box.item(row));
        box.ShowContextMenu({rect.center().x(), rect.center().y()}, {0, 0});
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    Script m_script;
};

TEST_F(DMDecoderListBoxTest, LinesAreOrderedByAddressOrByTheTimelineInTheNotConfiguredList) {
    Script::Decoder onFinish = Device(1, 0, {10, 0, 0, 200});
    onFinish.values.timelineId = kFinish;
    Script::Decoder elsewhere = Device(2, 0, {10, 0, 0, 3});
    elsewhere.values.timelineId = 1025;
    // Numbered by address, not by the bytes as they lie in memory: 10.0.1.2 after 10.0.0.5.
    const Script::Decoder farUnit = Device(3, 3, {10, 0, 1, 2});
    const Script::Decoder nearUnit = Device(4, 3, {10, 0, 0, 5});
    Connect({onFinish, elsewhere, farUnit, nearUnit});
    CBaseTimeline finish;
    finish.SetId(kFinish);

    CDMDecoderListBox box;
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0, 3}, 2, &finish, ""));
    // Decoder 1 leads although its address is the highest of the 10.0.0 ones, because it is on the
    // timeline asked for. The two units of class 3 follow by address, and the loop on another
    // timeline comes last despite its low address.
    EXPECT_EQ(Lines(box), (std::vector<int>{1, 4, 3, 2}));
    const auto key = [&box](int id) { return box.FindItem(id)->GetSortKey(); };
    EXPECT_EQ(key(1), Rules::kOnTimelineSortKey);
    EXPECT_EQ(key(2), Rules::kOtherSortKey);
    EXPECT_EQ(key(4), 0x0A000005);

    // Without a timeline every line goes by its address.
    CDMDecoderListBox byAddress;
    ASSERT_TRUE(byAddress.Fill(&m_script.Comm(), {0, 3}, 2, nullptr, ""));
    EXPECT_EQ(Lines(byAddress), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(byAddress.FindItem(1)->GetSortKey(), 0x0A0000C8);
}

TEST_F(DMDecoderListBoxTest, FillTakesTheClassesKindAndFilterText) {
    Script::Decoder quarnet = Device(2, 2);
    quarnet.values.name = "Finish Quarnet";
    Script::Decoder hidden = Device(3, 0);
    hidden.values.hidden = 1;
    Script::Decoder finishLoop = Device(4, 0);
    finishLoop.values.name = "Finish";
    Connect({Device(1, 0), quarnet, hidden, finishLoop, OnPort(Device(5, 0), true)});

    CDMDecoderListBox box;
    // With no class to list, Fill fails and does not attach the box either, which is why the
    // decoder added below does not show up.
    EXPECT_FALSE(box.Fill(&m_script.Comm(), std::vector<uint8_t>{}, 2, nullptr, ""));
    EXPECT_EQ(box.GetItemCount(), 0);
    m_script.AddDecoder(Device(6, 0));
    EXPECT_EQ(box.GetItemCount(), 0);  // not attached

    ASSERT_TRUE(box.Fill(&m_script.Comm(), uint8_t{0}, 2, nullptr, ""));
    // Decoder 2 is of another class, 3 is hidden and 5 is on a port. Decoder 6 was added while the
    // box was unattached and is found now.
    EXPECT_EQ(Lines(box), (std::vector<int>{1, 4, 6}));
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0, 2}, 2, nullptr, "Finish"));
    EXPECT_EQ(Lines(box), (std::vector<int>{2, 4}));  // names containing the text, or within it
    ASSERT_TRUE(box.Fill(&m_script.Comm(), uint8_t{0}, 4, nullptr, ""));
    EXPECT_EQ(Lines(box), std::vector<int>{5});
    EXPECT_EQ(box.GetSelectedDecoderId(), -1);
    box.SelectItem(5);
    EXPECT_EQ(box.GetSelectedDecoderId(), 5);
    EXPECT_EQ(box.FindDecoderIndex(5), 0);
    // Decoder 1 is known to the comm but not listed under kind 4, and the search covers the lines
    // of the box.
    EXPECT_EQ(box.FindDecoderIndex(1), -1);
}

// A listed decoder goes only when hidden, or when it leaves the port list it was taken for; any
// other change keeps it, even one that the filter would no longer take.
TEST_F(DMDecoderListBoxTest, ChangesRemoveALineOnlyForTheKindsReasons) {
    struct Case {
        const char* what;
        int listKind;
        Script::Decoder before;
        Script::Decoder after;
        bool listedAfter;
    };
    Script::Decoder hiddenLater = Device(1, 0);
    hiddenLater.values.hidden = 1;
    Script::Decoder gone = Device(1, 0);
    gone.values.present = 0;
    Script::Decoder renamed = Device(1, 0);
    renamed.values.name = "Back straight";
    // Kind 3 loses a line both when the decoder connects and when its port closes. Kind 4 loses it
    // when the port closes, but not when the decoder merely disconnects. Kinds 2 and 5 keep a
    // decoder that has since connected, although a new Fill of kind 2 would not take it.
    const std::vector<Case> cases = {
        {"kind 2, hidden", 2, Device(1, 0), hiddenLater, false},
        {"kind 2, no longer present", 2, Device(1, 0), gone, true},
        {"kind 2, renamed past the filter", 2, Device(1, 0), renamed, true},
        {"kind 2, connected", 2, Device(1, 0), OnPort(Device(1, 0), true), true},
        {"kind 3, connected again", 3, OnPort(Device(1, 0), false), OnPort(Device(1, 0), true),
         false},
        {"kind 3, port closed", 3, OnPort(Device(1, 0), false), Device(1, 0), false},
        {"kind 3, still waiting", 3, OnPort(Device(1, 0), false), OnPort(gone, false), true},
        {"kind 4, port closed", 4, OnPort(Device(1, 0), true), Device(1, 0), false},
        {"kind 4, disconnected", 4, OnPort(Device(1, 0), true), OnPort(Device(1, 0), false), true},
        {"kind 5, connected", 5, Device(1, 0), OnPort(Device(1, 0), true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Decoder 9 starts in class 1, which the Fill below does not ask for, so it is known to
        // the comm but not listed until it changes.
        Connect({c.before, Device(9, 1)});
        CDMDecoderListBox box;
        ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, c.listKind, nullptr, "Device"));
        ASSERT_EQ(Lines(box), std::vector<int>{1});
        m_script.ChangeDecoder(c.after);
        EXPECT_EQ(Lines(box), c.listedAfter ? std::vector<int>{1} : std::vector<int>{});
        // A change of a decoder not listed is filtered afresh.
        Script::Decoder joining = c.before;
        // Apart from the id this is the state that got decoder 1 listed, name and port included: a
        // link of 101 stays 101, a port that Connect opened. It therefore passes the kind and the
        // filter "Device".
        joining.id = 9;
        m_script.ChangeDecoder(joining);
        // The newcomer makes one line, and decoder 1 a second where the change left it listed.
        EXPECT_EQ(Lines(box).size(), c.listedAfter ? 2u : 1u);
    }
}

// The host takes the selected line's decoder for the operator's choice: lines coming and going
// around it must not put another decoder in its place.
TEST_F(DMDecoderListBoxTest, TheSelectedDecoderStaysSelectedWhileLinesComeAndGo) {
    Connect(
        {Device(1, 0, {10, 0, 0, 1}), Device(2, 0, {10, 0, 0, 2}), Device(3, 0, {10, 0, 0, 3})});
    CDMDecoderListBox box;
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, 1, nullptr, ""));
    box.SelectItem(2);
    ASSERT_EQ(box.GetSelectedDecoderId(), 2);
    m_script.AddDecoder(Device(4, 0, {10, 0, 0, 0}));  // sorted before it
    EXPECT_EQ(Lines(box), (std::vector<int>{4, 1, 2, 3}));
    // Decoder 2 moved from row 1 to row 2, so a selection kept by row number would now point at
    // decoder 1.
    EXPECT_EQ(box.GetSelectedDecoderId(), 2);
    Script::Decoder hidden = Device(4, 0, {10, 0, 0, 0});
    hidden.values.hidden = 1;
    m_script.ChangeDecoder(hidden);
    EXPECT_EQ(Lines(box), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(box.GetSelectedDecoderId(), 2);
    // This list comes without the server having been lost. Decoder 3 is not in it and still stays
    // listed, as the check of the lines below shows; the point here is that the selection survives
    // the list.
    m_script.Connect({}, {Device(1, 0, {10, 0, 0, 1}), Device(2, 0, {10, 0, 0, 2})});
    EXPECT_EQ(box.GetSelectedDecoderId(), 2);
    hidden = Device(2, 0, {10, 0, 0, 2});
    hidden.values.hidden = 1;
    m_script.ChangeDecoder(hidden);
    EXPECT_EQ(Lines(box), (std::vector<int>{1, 3}));
    EXPECT_EQ(box.GetSelectedDecoderId(), -1);  // nothing, rather than its neighbour
}

TEST_F(DMDecoderListBoxTest, ADecoderListReplacesTheLines) {
    Connect({Device(1, 0), Device(2, 0)});
    CDMDecoderListBox box;
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, 2, nullptr, ""));
    m_script.AddDecoder(Device(3, 0, {10, 0, 0, 0}));
    // The added decoder has the lowest address and goes to the top; 1 and 2 share the default
    // address.
    EXPECT_EQ(Lines(box), (std::vector<int>{3, 1, 2}));
    // Decoder 1 is gone with the old server; 2 comes back as a new record, 4 is new.
    Reconnect({Device(2, 0, {10, 0, 0, 7}), Device(4, 0, {10, 0, 0, 4})});
    EXPECT_EQ(Lines(box), (std::vector<int>{4, 2}));
    // Every line draws from the record the client holds now.
    box.resize(400, 200);
    EXPECT_FALSE(box.grab().isNull());
    ZRecordingDC dc;
    box.GetItem(1)->Draw(dc, 0, 0, 400, 60, false, 0, true);
    EXPECT_EQ(dc.CallsOf("TextOut(")[2], "TextOut(280,5,\"10.0.0.7\")");
    m_script.Comm().OnServerConnection(3, Script::kProcess, Script::kComputer, false);
    // Losing the server empties the box at once, without waiting for another list.
    EXPECT_EQ(box.GetItemCount(), 0);
}

TEST_F(DMDecoderListBoxTest, ALineIsDrawnPerDeviceClass) {
    Script::Decoder loop = Device(1, 0, {10, 0, 0, 21});
    loop.values.type = 4;
    loop.values.state = 1;  // seen connected: marked
    loop.values.name = "Loop 1";
    loop.values.timelineName = "";
    Script::Decoder controller = Device(2, 1, {10, 0, 0, 22});
    controller.values.type = 32;
    Script::Decoder quarnet = Device(3, 2, {10, 0, 0, 23});
    quarnet.values.type = 38;
    // Keeps the Quarnet out of the kind 2 list further down, while kind 1 still takes it.
    quarnet.values.present = 0;
    quarnet.values.state = 0;
    quarnet.values.linkId = kNoPort;
    Script::Decoder unit = Device(4, 3, {10, 0, 0, 24});
    unit.values.type = 23;
    Connect({loop, controller, quarnet, unit});
    CVekImages images;
    CDMDecoderListBox box;
    box.SetImages(&images);
    // Kind 1 lists the Quarnet that the network does not see.
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0, 1, 2, 3}, 1, nullptr, ""));
    ASSERT_EQ(Lines(box), (std::vector<int>{1, 2, 3, 4}));
    struct Expected {
        int image;
        int mark;
    };
    // Kind 1 marks nothing; the picture follows the type and, without a port, connected or seen.
    const std::vector<Expected> kindOne = {{3, 0}, {0, 0}, {38, 0}, {25, 0}};
    for (int row = 0; row < 4; ++row) {
        auto* item = static_cast<CDMDecoderItem*>(box.GetItem(row));
        EXPECT_EQ(item->GetImage(), kindOne[static_cast<size_t>(row)].image) << row;
        EXPECT_EQ(item->GetMark(), kindOne[static_cast<size_t>(row)].mark) << row;
        EXPECT_EQ(item->GetHeight(), 60);
    }

    // Kind 2 marks the connected loop with the green tick, drawn over its picture.
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0, 1, 2, 3}, 2, nullptr, ""));
    // The Quarnet is missing because it is not present, so row 2 is now the unit, decoder 4.
    ASSERT_EQ(Lines(box), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(static_cast<CDMDecoderItem*>(box.GetItem(0))->GetMark(), 2);
    EXPECT_EQ(static_cast<CDMDecoderItem*>(box.GetItem(1))->GetMark(), 0);

    ZRecordingDC selected;
    box.GetItem(0)->Draw(selected, 10, 100, 410, 160, true, 0, false);
    // The selected line is filled with the system's highlight colour first, then its separator is
    // drawn over the bottom row, from 159 to 160.
    EXPECT_EQ(selected.CallsOf("FillSolidRect("),
              (std::vector<std::string>{"FillSolidRect(10,100,410,160," +
                                            ZRecordingDC::Color(GetSysColor(COLOR_HIGHLIGHT)) + ")",
                                        "FillSolidRect(10,159,410,160,0xC0C0C0)"}));
    // The unit and the tick over it, both at the picture's place.
    const std::vector<std::string> pictures = selected.CallsOf("DrawBitmap(");
    ASSERT_EQ(pictures.size(), 2u);
    for (const std::string& call : pictures) {
        // Both bitmaps lie 5 to the right of and 5 below the line's corner at 10,100. The same
        // place for both is what puts the tick over the picture.
        EXPECT_NE(call.find(",15,105,"), std::string::npos) << call;
    }
    // The name in the bold font, the other lines in the normal one.
    const std::vector<std::string> drawn = selected.Calls();
    const auto name = std::find(drawn.begin(), drawn.end(), "TextOut(75,105,\"Loop 1\")");
    ASSERT_NE(name, drawn.begin());
    ASSERT_NE(name, drawn.end());
    // The bold font has to be selected somewhere before the name is drawn.
    EXPECT_NE(std::find(drawn.begin(), name, "SelectFont(" + BoldFont() + ")"), name);
    // From the name on it must not be selected again, or the remaining texts would come out bold.
    EXPECT_EQ(std::find(name, drawn.end(), "SelectFont(" + BoldFont() + ")"), drawn.end());
    // The left column starts 65 from the left edge, 10 + 65 = 75, and the right one 120 before the
    // right edge, 410 - 120 = 290; texts step down by 15. The timeline name was empty, so
    // "Start/Finish" appears in its place.
    EXPECT_EQ(selected.CallsOf("TextOut("),
              (std::vector<std::string>{
                  "TextOut(75,105,\"Loop 1\")", "TextOut(75,120,\"Start/Finish\")",
                  "TextOut(290,105,\"10.0.0.21\")", "TextOut(290,120,\"255.255.255.0\")",
                  "TextOut(290,135,\"0A-5C-E1-12-34-56\")"}));
    // Unselected, the right column is grey; the last line has no separator.
    ZRecordingDC last;
    box.GetItem(2)->Draw(last, 0, 0, 400, 60, false, 0, true);
    // One fill is the background alone. The last argument of Draw marks the final line, which gets
    // no separator.
    EXPECT_EQ(last.CallsOf("FillSolidRect(").size(), 1u);
    // One bitmap is the picture without a mark over it.
    EXPECT_EQ(last.CallsOf("DrawBitmap(").size(), 1u);
    const std::vector<std::string> calls = last.Calls();
    const auto grey = std::find(calls.begin(), calls.end(), "SetTextColor(0x808080)");
    const auto address = std::find(calls.begin(), calls.end(), "TextOut(280,5,\"10.0.0.24\")");
    ASSERT_NE(grey, calls.end());
    ASSERT_NE(address, calls.end());
    // Iterators into the list of calls compare by position, so this says that the grey was set
    // before the address was drawn.
    EXPECT_LT(grey, address);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(65,20,\"Finish\")"), calls.end());
}

TEST_F(DMDecoderListBoxTest, ControllerDevicesAreIndentedInThePortList) {
    Script::Decoder own = OnPort(Device(1, 0, {10, 0, 0, 1}), true);
    Script::Decoder belonging = OnPort(Device(2, 0, {10, 0, 0, 2}), true);
    // This number is the difference that matters between the two devices, and it is what has the
    // second one indented below.
    belonging.values.sideBoxNumber = 0x000401;
    Connect({own, belonging});
    CVekImages images;
    CDMDecoderListBox box;
    box.SetImages(&images);
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, 4, nullptr, ""));
    ASSERT_EQ(Lines(box), (std::vector<int>{1, 2}));
    ZRecordingDC first;
    box.GetItem(0)->Draw(first, 0, 0, 400, 60, false, 0, false);
    ZRecordingDC second;
    box.GetItem(1)->Draw(second, 0, 60, 400, 120, false, 0, true);
    EXPECT_EQ(first.CallsOf("TextOut(")[0], "TextOut(65,5,\"Device 1\")");
    // Indented by 20, 85 against 65 for the first device; the 65 for the height is the line's top
    // at 60 plus 5.
    EXPECT_EQ(second.CallsOf("TextOut(")[0], "TextOut(85,65,\"Device 2\")");
    // The right column keeps its place at 400 - 120 = 280, so the addresses stay in line whatever
    // the indentation.
    EXPECT_EQ(second.CallsOf("TextOut(")[2], "TextOut(280,65,\"10.0.0.2\")");
}

TEST_F(DMDecoderListBoxTest, TheMenuPerDecoder) {
    Script::Decoder quarnet = Device(2, 2);
    quarnet.values.name = "Quarnet A";
    Script::Decoder controller = OnPort(Device(3, 1), true);
    controller.values.name = "Controller";
    Connect({Device(1, 0), quarnet, controller, OnPort(Device(4, 0), false)});
    const Rules rules({0, 1, 2}, 1, std::nullopt, "");
    // Looks the decoder up afresh for each call and gathers command and text as pairs, so that one
    // comparison covers the items and their order.
    const auto menu = [&](uint32_t id) {
        std::vector<std::pair<uint32_t, std::string>> items;
        for (const ZMenuItem& item : rules.ContextMenu(*m_script.Comm().FindDecoder(id))) {
            EXPECT_TRUE(item.enabled);
            items.emplace_back(item.command, item.text);
        }
        return items;
    };
    using Items = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(menu(1), (Items{{Rules::kChangeSettings, "Change Device 1 settings"},
                              {Rules::kDeleteDevice, "Delete loop"}}));
    EXPECT_EQ(menu(2), (Items{{Rules::kChangeSettings, "Change Quarnet A settings"},
                              {Rules::kDeleteDevice, "Delete Quarnet"}}));
    // The connected controller can be changed but not deleted, unlike the two devices on no port.
    EXPECT_EQ(menu(3), (Items{{Rules::kChangeSettings, "Change Controller settings"}}));
    // Waiting on its port: its reconnection is no command of this box, so there is no menu.
    EXPECT_EQ(menu(4), Items{});

    CDMDecoderListBox box;
    box.resize(400, 300);
    // Kind 1 takes decoder 1, which is on no port, as well as decoder 4, which is waiting on its
    // port, so both menus can be tried in one box.
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, 1, nullptr, ""));
    RightClick(box, 4);
    EXPECT_TRUE(m_services.menuRunner.shown.empty());
    EXPECT_EQ(box.GetSelectedDecoderId(), 4);  // the line under the cursor is selected
    RightClick(box, 1);
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(box.GetSelectedDecoderId(), 1);
    // Below the last line there is nothing to act on.
    box.ShowContextMenu({5, 290}, {0, 0});
    // Two lines of height 60 end at 120 and the click was at 290, so the count stays at the one
    // menu shown before.
    EXPECT_EQ(m_services.menuRunner.shown.size(), 1u);
}

TEST_F(DMDecoderListBoxTest, DeletingADeviceAsksFirst) {
    Script::Decoder loop = Device(7, 0);
    loop.values.name = "Pit exit";
    Connect({loop});
    CDMDecoderListBox box;
    box.resize(400, 300);
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, 2, nullptr, ""));
    m_services.menuRunner.choices = {Rules::kDeleteDevice};
    m_services.messageBox.answers = {IDNO};
    RightClick(box, 7);
    // The answer was no, so the question was shown but nothing went to the server.
    EXPECT_TRUE(m_script.SentIds().empty());
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(
        m_services.messageBox.shown[0].text,
        "Are you sure you want to delete Pit exit?\r\n\r\nThe device is removed from the system.");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Delete Device");
    // The second button of a yes/no box is No, so pressing Enter without reading does not delete.
    EXPECT_EQ(m_services.messageBox.shown[0].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);

    m_services.menuRunner.choices = {Rules::kDeleteDevice};
    m_services.messageBox.answers = {IDYES};
    RightClick(box, 7);
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DeleteDevice});
    // The message body is nothing but the decoder's id in 32 bits.
    EXPECT_EQ(m_script.LastSent(VDM_DeleteDevice), WireBytes().U32(7).Get());

    // The command sent to the box acts on the selected line alike.
    m_script.ClearSent();
    // The command is sent without a menu this time, and the question still has to be answered.
    m_services.messageBox.answers = {IDYES};
    EXPECT_TRUE(box.OnCommand(Rules::kDeleteDevice));
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DeleteDevice});
    box.setCurrentRow(-1);
    m_script.ClearSent();
    // The command counts as handled even with no line selected; it just has nothing to delete, and
    // nothing is sent.
    EXPECT_TRUE(box.OnCommand(Rules::kDeleteDevice));
    EXPECT_TRUE(m_script.SentIds().empty());
}

TEST_F(DMDecoderListBoxTest, ADecoderListWhileTheMenuIsOpen) {
    Connect({Device(1, 0, {10, 0, 0, 1}), Device(2, 0, {10, 0, 0, 2})});
    CDMDecoderListBox box;
    box.resize(400, 300);
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0}, 2, nullptr, ""));
    // Decoder 1 goes with the old server while its menu is open: the command acts on nothing.
    m_services.menuRunner.whileShown = [this] { Reconnect({Device(2, 0, {10, 0, 0, 2})}); };
    m_services.menuRunner.choices = {Rules::kDeleteDevice};
    // The first click asks no question, so this answer is still there for the second one, which
    // does not set its own.
    m_services.messageBox.answers = {IDYES};
    RightClick(box, 1);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    // The menu was opened for decoder 1, which is gone by the time the command arrives. Decoder 2
    // now stands in its row and must not be deleted in its place.
    EXPECT_TRUE(m_script.SentIds().empty());
    EXPECT_EQ(Lines(box), std::vector<int>{2});
    // Decoder 2 comes back as a new record: the command acts on it by id.
    m_services.menuRunner.whileShown = [this] { Reconnect({Device(2, 0, {10, 0, 0, 2})}); };
    m_services.menuRunner.choices = {Rules::kDeleteDevice};
    RightClick(box, 2);
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);
    // The record the menu was opened for has been replaced in the meantime, so acting on a kept
    // record would fail here; the id finds the new one.
    EXPECT_EQ(m_script.SentIds(), std::vector<uint16_t>{VDM_DeleteDevice});
    EXPECT_EQ(m_script.LastSent(VDM_DeleteDevice), WireBytes().U32(2).Get());
}

TEST_F(DMDecoderListBoxTest, TheNotConfiguredDevicesOfATimeline) {
    std::vector<Script::Decoder> decoders;
    const char* names[] = {"Finish", "Finish 2", "Pit lane", "Sector 1", "Back straight"};
    for (uint32_t i = 0; i < 5; ++i) {
        Script::Decoder decoder = Device(i + 1, 0, {10, 0, 0, static_cast<uint8_t>(11 + i)});
        decoder.values.name = names[i];
        decoder.values.type = i % 2 == 0 ? 4 : 1;
        // Only the first loop is on the timeline passed to Fill; the rest are on another, which
        // decides their place in the list.
        decoder.values.timelineId = i == 0 ? kFinish : 1025;
        decoder.values.timelineName = i == 0 ? "" : "Pit Start/Finish";
        decoder.values.state = i == 0 ? 1 : 0;
        // The fourth device, "Sector 1", is not present, so kind 2 leaves it out.
        decoder.values.present = i == 3 ? 0 : 1;
        decoders.push_back(decoder);
    }
    Script::Decoder unit = Device(6, 3, {10, 0, 0, 40});
    unit.values.name = "Loop without timeline";
    unit.values.type = 23;
    unit.values.timelineName = "";
    decoders.push_back(unit);
    Connect(decoders);
    CBaseTimeline finish;
    finish.SetId(kFinish);
    CDMDecoderListBox box;
    box.resize(420, 330);
    ASSERT_TRUE(box.Fill(&m_script.Comm(), {0, 3}, 2, &finish, ""));
    // Loop 1 comes first as the one on the timeline, then unit 6 by its address, then the loops of
    // the other timeline. Decoder 4 is the one not present.
    EXPECT_EQ(Lines(box), (std::vector<int>{1, 6, 2, 3, 5}));
    // Selected so that the picture also shows a highlighted line.
    box.SelectItem(3);
    box.show();
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(box, "decoders", "listbox")));
}

}  // namespace
