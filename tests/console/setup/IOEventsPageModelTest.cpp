/*
 * Runs the I/O events page against a scripted decoder manager and checks when it sends
 * VDM_SetIOEvents and with what bytes. Read asks for the mapping, the answer fills the page, and
 * Apply sends the whole mapping if something was changed. Two conditions must hold before the page
 * is enabled: the answer has arrived and the appliance is connected. The device list starts with
 * the "Not Used" entry, id -1, so terminals begin at index 1.
 */
#include "console/setup/IOEventsPageModel.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace DecoderManagerMessageIds;
using M = IOEventsPageModel;

VdmApplianceState Connected(bool on) {
    VdmApplianceState state;
    state.hostName = "j6";
    state.connected = on ? 1 : 0;
    return state;
}

// The restrict value travels in the channel field of the payload and comes back through
// GetRestrict.
VdmIOEvents Answer(int32_t terminal, int32_t restrict, std::array<uint32_t, 8> events) {
    VdmIOEvents answer;
    answer.terminalId = terminal;
    answer.channel = restrict;
    answer.events = events;
    return answer;
}

class IOEventsPageTest : public ::testing::Test {
protected:
    // A server connected to the appliance (or not), with two I/O terminals.
    void Open(bool appliance = true) {
        // State and terminals arrive before Read, so the page finds both when it opens. ClearSent
        // then drops the connection traffic, which leaves the request from Read as the first
        // recorded message.
        m_dm.Connect({}, {});
        m_dm.ApplianceState(Connected(appliance));
        m_dm.IOTerminals({{3, "Start box"}, {7, "Pit lane"}});
        m_dm.ClearSent();
        m_page.SetChangeHandler([this] { ++m_changes; });
        m_page.Read();
    }
    std::vector<int32_t> DeviceIds() const {
        std::vector<int32_t> ids;
        for (const M::Device& device : m_page.GetDevices()) {
            ids.push_back(device.id);
        }
        return ids;
    }
    // Counts since Open and is not reset between calls, so after several Apply calls in one test
    // the number is their total.
    size_t SetCount() const {
        size_t count = 0;
        for (const uint16_t id : m_dm.SentIds()) {
            count += id == VDM_SetIOEvents ? 1 : 0;
        }
        return count;
    }

    DecoderManagerScript m_dm;
    // Takes the comm from m_dm, so m_dm has to be declared first.
    M m_page{&m_dm.Comm()};
    int m_changes = 0;
};

TEST_F(IOEventsPageTest, OpeningAsksForTheMappingAndWaitsForItDisabled) {
    Open();
    EXPECT_EQ(m_dm.SentIds(), (std::vector<uint16_t>{VDM_GetIOEvents}));
    // The request has no body.
    EXPECT_TRUE(m_dm.LastSent(VDM_GetIOEvents).empty());
    EXPECT_EQ(DeviceIds(), (std::vector<int32_t>{-1, 3, 7}));
    EXPECT_FALSE(m_page.IsEnabled());
    EXPECT_STREQ(m_page.GetCaptionKey(), "lgLabel_IOEvents_Settings");
    // An OK before the answer must not overwrite the appliance's mapping with "Not Used".
    m_page.SetEvent(0, 2);
    m_page.Apply();
    EXPECT_EQ(SetCount(), 0u);
}

TEST_F(IOEventsPageTest, TheAnswerIsShownAndAChangeIsSentAsTheAppliancePayload) {
    Open();
    m_dm.IOEvents(Answer(7, 1, {2, 3, 4, 5, 1, 0, 0, 2}));
    EXPECT_TRUE(m_page.IsEnabled());
    EXPECT_EQ(m_page.GetDevices()[m_page.GetDeviceIndex()].id, 7);
    EXPECT_TRUE(m_page.GetRestrict());
    EXPECT_EQ(m_page.GetEvent(0), 2u);
    EXPECT_EQ(m_page.GetEvent(3), 5u);
    EXPECT_EQ(m_page.GetEvent(7), 2u);
    // The answer sets the terminal, the restriction and eight events, but gives a single
    // notification. Read adds none, although the handler is already set by then.
    EXPECT_EQ(m_changes, 1);

    m_page.Apply();
    EXPECT_EQ(SetCount(), 0u) << "nothing changed";

    // Index 1 is terminal 3, since index 0 is "Not Used".
    m_page.SelectDevice(1);
    m_page.SetRestrict(false);
    m_page.SetEvent(5, 4);
    m_page.Apply();
    ASSERT_EQ(SetCount(), 1u);
    // The order is terminal id, restriction, then the eight events. Only event 5 differs from the
    // answer, going from 0 to 4; the untouched events are sent along with it.
    EXPECT_EQ(
        m_dm.LastSent(VDM_SetIOEvents),
        WireBytes().I32(3).I32(0).U32(2).U32(3).U32(4).U32(5).U32(1).U32(4).U32(0).U32(2).Get());
}

TEST_F(IOEventsPageTest, NoTerminalIsSentAsMinusOne) {
    Open();
    m_dm.IOEvents(Answer(3, 0, {}));
    m_page.SelectDevice(0);
    m_page.Apply();
    EXPECT_EQ(
        m_dm.LastSent(VDM_SetIOEvents),
        WireBytes().I32(-1).I32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Get());
}

// Terminal 7 is in the list, yet it is shown as unknown while the appliance is away.
TEST_F(IOEventsPageTest, AnAnswerWithoutTheApplianceDisablesThePageAndNamesTheTerminal) {
    Open(false);
    EXPECT_STREQ(m_page.GetCaptionKey(), "lgLabel_IOEvents_Settings_Not_Available");
    m_dm.IOEvents(Answer(7, 0, {1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(m_page.IsEnabled());
    EXPECT_TRUE(m_page.ShowsUnknownTerminal());
    EXPECT_EQ(m_page.GetUnknownTerminal(), 7);
    // Apply holds this edit back while the page is disabled but doesn't discard it: once the
    // appliance connects, the next Apply sends without another edit.
    m_page.SetEvent(0, 3);
    m_page.Apply();
    EXPECT_EQ(SetCount(), 0u);

    // The appliance comes: the page can be used, and the operator's change goes out.
    m_dm.ApplianceState(Connected(true));
    EXPECT_TRUE(m_page.IsEnabled());
    EXPECT_FALSE(m_page.ShowsUnknownTerminal());
    m_page.Apply();
    EXPECT_EQ(SetCount(), 1u);
}

// Terminal 12 is not among 3 and 7, so the page falls back to index 0. This fallback must not
// count as an edit, or a plain OK would replace the appliance's terminal 12 with -1.
TEST_F(IOEventsPageTest, AnUnknownTerminalLeavesNotUsedAndAnUntouchedOkSendsNothing) {
    Open();
    m_dm.IOEvents(Answer(12, 0, {5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_page.GetDeviceIndex(), 0);
    m_page.Apply();
    EXPECT_EQ(SetCount(), 0u);
}

TEST_F(IOEventsPageTest, TerminalNotificationsKeepTheList) {
    Open();
    m_dm.IOEvents(Answer(7, 0, {}));
    m_dm.ChangeIOTerminal({7, "Pit exit"});
    EXPECT_EQ(m_page.GetDevices()[m_page.GetDeviceIndex()].name, "Pit exit") << "still chosen";
    m_dm.AddIOTerminal({9, "Finish"});
    EXPECT_EQ(DeviceIds(), (std::vector<int32_t>{-1, 3, 7, 9}));
    m_dm.RemoveIOTerminal(3);
    EXPECT_EQ(DeviceIds(), (std::vector<int32_t>{-1, 7, 9}));
    // Removing terminal 3 moves terminal 7 from index 2 to index 1, so the selection has to follow
    // the id, not the position.
    EXPECT_EQ(m_page.GetDevices()[m_page.GetDeviceIndex()].id, 7);
    m_dm.IOTerminals({{7, "Pit exit"}, {9, "Finish"}});
    EXPECT_EQ(m_page.GetDevices()[m_page.GetDeviceIndex()].id, 7) << "a list sent again";
    // Renaming, adding and removing other terminals, or receiving the list again, are not edits by
    // the operator.
    m_page.Apply();
    EXPECT_EQ(SetCount(), 0u);

    // Removing the chosen terminal chooses "Not Used", which OK then sends.
    m_dm.RemoveIOTerminal(7);
    EXPECT_EQ(m_page.GetDeviceIndex(), 0);
    m_page.Apply();
    ASSERT_EQ(SetCount(), 1u);
    const Bytes sent = m_dm.LastSent(VDM_SetIOEvents);
    // Guards the iterator arithmetic below; the first four bytes hold the terminal id.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), WireBytes().I32(-1).Get());
}

// The list still holds its "Not Used" entry. The last Apply has nothing to compare: it only has to
// return without using the missing comm.
TEST(IOEventsPageWithoutServerTest, ANullCommIsUnavailableAndSendsNothing) {
    IOEventsPageModel page(nullptr);
    page.Read();
    EXPECT_FALSE(page.IsEnabled());
    EXPECT_STREQ(page.GetCaptionKey(), "lgLabel_IOEvents_Settings_Not_Available");
    EXPECT_EQ(page.GetDevices().size(), 1u);
    page.Apply();
}

}  // namespace
