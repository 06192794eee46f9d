/*
 * Checks the list of decoders and timelines that TimelineItemsModel keeps for a track. A decoder
 * gets a line on each timeline of the track it reports to, or one line without timeline if there
 * is none, and a timeline without decoder gets a line inviting one. The script plays the server
 * and changes the records in its CDMComm; the model is told separately, through OnDecoderChanged,
 * or SyncItems and OnDecoderList. A test therefore connects, sets the track, refreshes, makes a
 * change, notifies the model and then reads the lines or the texts, menus and overlays made from
 * them.
 */
#include "console/decoders/TimelineItemsModel.h"
#include "core/comm/DMComm.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMLoopTrigger.h"
#include "core/model/DMPort.h"
#include "core/model/DMStatus.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/DecoderManagerScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Script = DecoderManagerScript;
using Model = TimelineItemsModel;

// Used both for no timeline and for no port.
constexpr uint32_t kNone = 0xFFFFFFFF;
// Port ids are the decoder id plus 100, so decoder 1 sits on port 101 and the two kinds of id
// cannot be confused.
constexpr uint32_t kPortBase = 100;
constexpr uint32_t kStartFinish = 257;
constexpr uint32_t kIntermediate = 2561;
constexpr uint32_t kPitLane = 1025;

// A loop decoder on its own port (or on none), reporting to the timelines.
Script::Decoder Loop(uint32_t id, uint32_t timeline, uint32_t second = kNone, bool connected = true,
                     bool onPort = true) {
    Script::Decoder decoder;
    decoder.id = id;
    decoder.values.name = "Loop " + std::to_string(id);
    // Class 0 is listed; the base station case below uses 2, which is not.
    decoder.values.deviceClass = 0;
    decoder.values.state = connected ? 1 : 0;
    // The port, not the connection state, decides whether a decoder is listed: one that is not
    // connected but has a port keeps its line.
    decoder.values.linkId = onPort ? kPortBase + id : kNone;
    decoder.values.timelineId = timeline;
    decoder.values.secondTimelineId = second;
    decoder.values.type = 19;
    // The first part of the address is in the lowest byte, so id 1 gives 0x0100000A, read as
    // 10.0.0.1.
    decoder.values.ipAddress = 0x0000000A | (id << 24);  // 10.0.0.id
    return decoder;
}

// Gives one port for each decoder that has one, in the order of the decoders, with the same
// address as the decoder. DecoderLineTexts relies on that order when it changes ports by index.
std::vector<Script::Port> PortsOf(const std::vector<Script::Decoder>& decoders) {
    std::vector<Script::Port> ports;
    for (const Script::Decoder& decoder : decoders) {
        if (decoder.values.linkId != kNone) {
            ports.push_back(
                {decoder.values.linkId, "10.0.0." + std::to_string(decoder.id), 5403, true});
        }
    }
    return ports;
}

// A sample with nothing wrong, from which a test spoils single values. With 255 satellites the
// status text shows no satellite count, even for a GPS decoder.
CDMStatus Status(uint32_t decoderId, uint16_t noise = 10) {
    CDMStatus status;
    status.SetDecoderId(decoderId);
    status.SetNoise(noise);
    status.SetGpsState(CDMStatus::kStateOk);
    status.SetNtpState(CDMStatus::kStateOk);
    status.SetClockState(CDMStatus::kStateOk);
    status.SetSatellites(255);
    return status;
}

class TimelineItemsModelTest : public ::testing::Test {
public:  // the cases' changes act on the fixture
    TimelineItemsModelTest() {
        // The orders 1, 2, 3 differ from the order of the ids, where 1025 would come before 2561,
        // so the expected lines show which of the two counts.
        m_track.AddTimeline(kStartFinish, "SF", "Start/Finish", 1);
        m_track.AddTimeline(kIntermediate, "I1", "Intermediate 1", 2);
        m_track.AddTimeline(kPitLane, "PSF", "Pit Start/Finish", 3);
    }

    // A fresh connection: the records of an earlier one are dropped with the server.
    void Connect(const std::vector<Script::Decoder>& decoders) {
        LoseServer();
        m_script.Connect(PortsOf(decoders), decoders);
        m_model.Attach(&m_script.Comm());
    }
    // Just the client learns of the loss. The model keeps its lines until SyncItems is called.
    void LoseServer() {
        m_script.Comm().OnServerConnection(3, Script::kProcess, Script::kComputer, false);
    }
    // What the list box does when it shows a track: every line made anew.
    void Refresh() {
        // Deleting first drops what the lines themselves hold, such as the passed mark; syncing
        // alone would work on the lines already there. The two calls after it are the pair that
        // the cases below also make for a new decoder list.
        m_model.DeleteAllItems();
        m_model.SyncItems();
        m_model.OnDecoderList();
    }
    // The decoder must be known to the client, because the result of the search is used without a
    // check.
    void Changed(uint32_t decoderId) {
        m_model.OnDecoderChanged(*m_script.Comm().FindDecoder(decoderId));
    }
    // The lines as "D<decoder>@<timeline>" ("-" for none) and "T<timeline>", in order.
    std::string Lines() const {
        std::string text;
        for (const Model::Item& item : m_model.Items()) {
            text += text.empty() ? "" : " ";
            if (item.kind == Model::Kind::kTimeline) {
                text += "T" + std::to_string(item.key);
            } else {
                text += "D" + std::to_string(item.key) + "@" +
                        (item.timelineId == kNone ? "-" : std::to_string(item.timelineId));
            }
        }
        return text;
    }
    // Returns the line itself, so the reference is good until the lines change; tests ask again
    // after a change. If no line is found the test fails, but an empty item comes back so that the
    // caller can read on.
    const Model::Item& DecoderLine(uint32_t decoderId, uint32_t timelineId) const {
        const Model::Item* item = m_model.Find(Model::Kind::kDecoder, decoderId, timelineId);
        EXPECT_NE(item, nullptr);
        static const Model::Item none;
        return item != nullptr ? *item : none;
    }

    EnglishLanguage m_english;
    Script m_script;
    TestTrack m_track;
    // Holds pointers to the client and the track, so it is declared last and destroyed first.
    Model m_model;
};

TEST_F(TimelineItemsModelTest, SyncItemsPlacesDecodersAndTimelines) {
    struct Case {
        const char* name;
        std::vector<Script::Decoder> decoders;
        // Runs after the first listing, as the notifications would reach the list.
        std::function<void(TimelineItemsModelTest&)> change;
        const char* lines;
    };
    // The expected lines have three groups: decoders without timeline, decoders by the order of
    // their timeline, then timelines without decoder. In "D3@- D1@2561 D2@1025 T257" the
    // start/finish therefore stands last although its order is lowest.
    const std::vector<Case> cases = {
        {"no decoder: every timeline invites one", {}, nullptr, "T257 T2561 T1025"},
        {"a decoder takes its timeline's line",
         {Loop(1, kStartFinish)},
         nullptr,
         "D1@257 T2561 T1025"},
        {"a decoder not connected is still listed",
         {Loop(1, kStartFinish, kNone, false)},
         nullptr,
         "D1@257 T2561 T1025"},
        {"second timeline 1025: a line on each timeline",
         {Loop(1, kStartFinish, kPitLane)},
         nullptr,
         "D1@257 D1@1025 T2561"},
        {"a decoder whose timeline is not on the track comes first",
         {Loop(1, 999)},
         nullptr,
         "D1@- T257 T2561 T1025"},
        {"a decoder without port is never listed",
         {Loop(1, kStartFinish, kNone, false, false)},
         nullptr,
         "T257 T2561 T1025"},
        {"a base station is not listed",
         {[] {
             // Differs from the decoder in the second case by its class alone, so nothing else can
             // keep it off the list.
             Script::Decoder station = Loop(1, kStartFinish);
             station.values.deviceClass = 2;
             return station;
         }()},
         nullptr,
         "T257 T2561 T1025"},
        {"a decoder moved to another timeline",
         {Loop(1, kStartFinish), Loop(2, kPitLane)},
         [](TimelineItemsModelTest& t) {
             // The timeline left behind has no decoder any more and gets its own line back.
             t.m_script.ChangeDecoder(Loop(1, kIntermediate));
             t.Changed(1);
         },
         "D1@2561 D2@1025 T257"},
        {"a decoder whose port closed leaves its timeline",
         {Loop(1, kStartFinish)},
         [](TimelineItemsModelTest& t) {
             t.m_script.ChangeDecoder(Loop(1, kStartFinish, kNone, false, false));
             t.Changed(1);
         },
         "T257 T2561 T1025"},
        {"a second timeline given later takes its line",
         {Loop(1, kStartFinish)},
         [](TimelineItemsModelTest& t) {
             t.m_script.ChangeDecoder(Loop(1, kStartFinish, kPitLane));
             t.Changed(1);
         },
         "D1@257 D1@1025 T2561"},
        {"a second timeline taken away gives its line back",
         {Loop(1, kStartFinish, kPitLane)},
         [](TimelineItemsModelTest& t) {
             t.m_script.ChangeDecoder(Loop(1, kStartFinish));
             t.Changed(1);
         },
         "D1@257 T2561 T1025"},
        {"a decoder reaching the track's timeline loses its question marks",
         {Loop(1, 999)},
         [](TimelineItemsModelTest& t) {
             // The line without timeline has to go when the new one comes; otherwise the decoder
             // would be listed twice.
             t.m_script.ChangeDecoder(Loop(1, kPitLane));
             t.Changed(1);
         },
         "D1@1025 T257 T2561"},
        {"a timeline added to the track",
         {Loop(1, kStartFinish)},
         [](TimelineItemsModelTest& t) {
             t.m_track.AddTimeline(3000, "I2", "Intermediate 2", 4);
             t.Refresh();
         },
         "D1@257 T2561 T1025 T3000"},
        {"a timeline removed from the track, its decoder without timeline",
         {Loop(1, kStartFinish), Loop(2, kIntermediate)},
         [](TimelineItemsModelTest& t) {
             // This frees the timeline, so the lines are made anew before they are read. Decoder 2
             // still names timeline 2561, which the track no longer has, and moves to the front.
             t.m_track.DeleteTimeline(kIntermediate);
             t.Refresh();
         },
         "D2@- D1@257 T1025"},
        {"a new decoder list moves, keeps and adds decoders",
         {Loop(1, kStartFinish), Loop(2, kPitLane)},
         [](TimelineItemsModelTest& t) {
             // Decoder 2 is not in the new list but keeps its line: a list adds and changes
             // decoders without removing the others.
             t.m_script.DecoderList({Loop(1, kIntermediate), Loop(3, 999)});
             t.m_model.SyncItems();
             t.m_model.OnDecoderList();
         },
         "D3@- D1@2561 D2@1025 T257"},
        {"a new decoder list takes a decoder off its port",
         {Loop(1, kStartFinish, kPitLane), Loop(2, kIntermediate)},
         [](TimelineItemsModelTest& t) {
             // Decoder 1 had a line on each of its two timelines; without a port both go, and both
             // timelines invite a decoder again.
             t.m_script.DecoderList({Loop(1, kStartFinish, kPitLane, false, false)});
             t.m_model.SyncItems();
             t.m_model.OnDecoderList();
         },
         "D2@2561 T257 T1025"},
        {"the server lost: its decoders go",
         {Loop(1, kStartFinish, kPitLane)},
         [](TimelineItemsModelTest& t) {
             t.LoseServer();
             t.m_model.SyncItems();
         },
         "T257 T2561 T1025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the three timelines; order, not insertion, decides the lines.
        m_track.DeleteTimeline(3000);
        m_track.DeleteTimeline(kIntermediate);
        m_track.AddTimeline(kIntermediate, "I1", "Intermediate 1", 2);
        Connect(c.decoders);
        m_model.SetTrack(&m_track);
        Refresh();
        // A case with nullptr has an empty function, which tests as false, and is checked right
        // after the first listing.
        if (c.change) {
            c.change(*this);
        }
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(TimelineItemsModelTest, TimelineLinesFollowTheTimelineOrder) {
    Connect({});
    m_model.SetTrack(&m_track);
    Refresh();
    // Order 1, 2, 3: start/finish, intermediate, pit lane.
    EXPECT_EQ(Lines(), "T257 T2561 T1025");
}

TEST_F(TimelineItemsModelTest, AFilterShowsOneTimelineAndItsDecoders) {
    // The filter hides decoder 1 on another timeline and also decoder 3, which has none on this
    // track.
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate), Loop(3, 999)});
    m_model.SetTrack(&m_track, kIntermediate);
    Refresh();
    EXPECT_EQ(Lines(), "D2@2561");
    // The timeline filtered for stays visible: once its decoder has left, its inviting line
    // appears. The decoder itself shows up when the filter moves to the pit lane.
    m_script.ChangeDecoder(Loop(2, kPitLane));
    Changed(2);
    EXPECT_EQ(Lines(), "T2561");
    m_model.SetTrack(&m_track, kPitLane);
    Refresh();
    EXPECT_EQ(Lines(), "D2@1025");
}

TEST_F(TimelineItemsModelTest, WithoutTrackOrClientNothingIsListed) {
    Connect({Loop(1, kStartFinish)});
    // The client is attached and has a decoder, but no track has been set. The second model below
    // has it the other way round.
    Refresh();
    EXPECT_EQ(Lines(), "");
    Model unattached;
    unattached.SetTrack(&m_track);
    unattached.SyncItems();
    EXPECT_TRUE(unattached.Items().empty());
}

TEST_F(TimelineItemsModelTest, SortKeys) {
    Connect({Loop(7, 999), Loop(5, kIntermediate)});
    m_model.SetTrack(&m_track);
    Refresh();
    ASSERT_EQ(Lines(), "D7@- D5@2561 T257 T1025");
    const std::vector<int64_t> keys = {
        m_model.SortKey(m_model.Items()[0]), m_model.SortKey(m_model.Items()[1]),
        m_model.SortKey(m_model.Items()[2]), m_model.SortKey(m_model.Items()[3])};
    // The high half holds the group times 0x10000 plus the timeline order, the low half the
    // decoder id. Decoder 5 on the intermediate is group 2, order 2, giving 0x20002 and 5. A
    // decoder without timeline has order 0, and a timeline line has 0 in the low half.
    EXPECT_EQ(keys,
              (std::vector<int64_t>{(int64_t{0x10000} << 32) | 7, (int64_t{0x20002} << 32) | 5,
                                    int64_t{0x30001} << 32, int64_t{0x30003} << 32}));
}

TEST_F(TimelineItemsModelTest, MarkTimelinePassedMarksTheNamedTimelineOnly) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate), Loop(3, kStartFinish, kPitLane)});
    m_model.SetTrack(&m_track);
    Refresh();
    ASSERT_EQ(Lines(), "D1@257 D3@257 D2@2561 D3@1025");
    // Decoders 1 and 3 both report to this timeline. One call marks a single line, the first, and
    // leaves decoder 3 at 0 on both of its lines.
    EXPECT_TRUE(m_model.MarkTimelinePassed(kStartFinish));
    EXPECT_EQ(DecoderLine(1, kStartFinish).passed, 1u);
    EXPECT_EQ(DecoderLine(3, kStartFinish).passed, 0u);
    EXPECT_EQ(DecoderLine(2, kIntermediate).passed, 0u);
    EXPECT_EQ(DecoderLine(3, kPitLane).passed, 0u);
    // No decoder on a timeline: nothing to mark.
    EXPECT_FALSE(m_model.MarkTimelinePassed(4242));
    // The mark stays through the decoder's own changes and goes when the lines are made anew.
    m_script.StatusSample(Status(1));
    Changed(1);
    EXPECT_EQ(DecoderLine(1, kStartFinish).passed, 1u);
    // The overlay shows the mark as long as the line keeps it.
    EXPECT_EQ(m_model.OverlayState(DecoderLine(1, kStartFinish), *m_script.Comm().FindDecoder(1)),
              Model::kOverlayPassed);
    Refresh();
    EXPECT_EQ(DecoderLine(1, kStartFinish).passed, 0u);
}

TEST_F(TimelineItemsModelTest, LoopTriggersStayWithTheirTimeline) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate)});
    m_model.SetTrack(&m_track);
    Refresh();
    EXPECT_FALSE(DecoderLine(1, kStartFinish).trigger.has_value());
    CDMLoopTrigger trigger;
    // The trigger's decoder id carries a timeline id here, and the model finds the line by it: 257
    // reaches decoder 1, whose own id is 1.
    trigger.SetDecoderId(kStartFinish);
    trigger.SetCode(4711);
    trigger.SetStrength(10.0);
    trigger.SetTemperature(21.5);
    // The result tells whether a decoder line took the trigger.
    EXPECT_TRUE(m_model.OnLoopTrigger(trigger));
    ASSERT_TRUE(DecoderLine(1, kStartFinish).trigger.has_value());
    EXPECT_EQ(DecoderLine(1, kStartFinish).trigger->GetCode(), 4711u);
    EXPECT_FALSE(DecoderLine(2, kIntermediate).trigger.has_value());
    // The newest trigger replaces the one kept.
    trigger.SetCode(4712);
    m_model.OnLoopTrigger(trigger);
    EXPECT_EQ(DecoderLine(1, kStartFinish).trigger->GetCode(), 4712u);
    // A trigger of a timeline nobody shows is taken by no line.
    trigger.SetDecoderId(kPitLane);
    // The pit lane has its inviting line in the list, but that is no decoder line and takes
    // nothing.
    EXPECT_FALSE(m_model.OnLoopTrigger(trigger));
    // Strength 10 on the passing scale: 10 x 2.857 + 289, cut to 317; -20 gives 231.
    trigger.SetStrength(10.0);
    // Searching backwards from position 0 gives 0 just when the text begins with this string, so
    // whatever follows the temperature is left open.
    EXPECT_EQ(Model::LoopTriggerText(trigger).rfind("4712         317        21.5", 0), 0u)
        << Model::LoopTriggerText(trigger);
    trigger.SetStrength(-20.0);
    // The spaces around 231 make sure that the strength column is meant and not digits inside
    // another number.
    EXPECT_NE(Model::LoopTriggerText(trigger).find("         231        "), std::string::npos);
}

TEST_F(TimelineItemsModelTest, ProblemsLineNamesTheProblemsInOrder) {
    struct Case {
        const char* name;
        uint8_t syncMethod;
        uint8_t clock;
        uint8_t ntp;
        uint8_t gps;
        uint32_t problems;
        const char* line;
    };
    // Sync method 1 goes with GPS and 2 with NTP; a state of 2 is healthy, 1 a warning and 0 an
    // error. The method decides which state counts: with method 0 neither NTP nor GPS is named
    // although both are 0. Problem bits 0x2F set five of the six bits, leaving out 0x10; 0x08 is
    // the noise.
    const std::vector<Case> cases = {
        {"healthy", 1, 2, 2, 2, 0, ""},
        {"clock warning", 0, 1, 0, 0, 0, "Decoder clock differs from server"},
        {"clock error", 0, 0, 0, 0, 0, "Decoder clock is drifting, times can be inaccurate"},
        {"everything wrong on NTP", 2, 1, 1, 0, 0x2F,
         "Decoder clock differs from server, There is a problem with the loop, no signal from "
         "one of the loop trigger(s), Decoder is not synchronized with the other decoders, times "
         "can be inaccurate, Decoder cannot find the time server on the network, High noise "
         "level on the loop, High temperature, Check power"},
        {"NTP lost for long", 2, 2, 0, 2, 0,
         "Decoder lost connection with the time server for a long time"},
        {"GPS lost and noise", 1, 2, 0, 0, 0x08, "Check GPS, High noise level on the loop"},
        {"GPS warning names GPS too", 1, 2, 2, 1, 0, "Check GPS"},
        {"the NTP state of a GPS decoder does not count", 1, 2, 0, 2, 0, ""},
    };
    // No track is set, since the problems line is made from the decoder alone.
    Connect({Loop(1, kStartFinish)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sync method reaches the decoder with its times, not with the status, so both
        // messages are needed for a case.
        m_script.DecoderTimes(1, {0, 0, 0, 0, 0, 0}, c.syncMethod);
        CDMStatus status = Status(1);
        status.SetClockState(c.clock);
        status.SetNtpState(c.ntp);
        status.SetGpsState(c.gps);
        // Runs over the six bits 0x01 to 0x20 and stops at 0x40.
        for (uint32_t bit = 1; bit != 0x40; bit <<= 1) {
            status.SetErrorFlag(bit, (c.problems & bit) != 0);
        }
        m_script.StatusSample(status);
        EXPECT_EQ(Model::ProblemsLine(*m_script.Comm().FindDecoder(1)), c.line);
    }
}

TEST_F(TimelineItemsModelTest, OverlayStates) {
    // One decoder for each state: healthy, not connected, on a timeline the track does not have,
    // and one that is given a problem below.
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate, kNone, false), Loop(3, 999),
             Loop(4, kPitLane)});
    m_model.SetTrack(&m_track);
    Refresh();
    CDMComm& comm = m_script.Comm();
    // Without a status a decoder counts as healthy.
    EXPECT_EQ(m_model.OverlayState(DecoderLine(1, kStartFinish), *comm.FindDecoder(1)),
              Model::kOverlayOk);
    EXPECT_EQ(m_model.OverlayState(DecoderLine(2, kIntermediate), *comm.FindDecoder(2)),
              Model::kOverlayNotConnected);
    // Its line is filed under kNone, not under 999, the timeline that the decoder names.
    EXPECT_EQ(m_model.OverlayState(DecoderLine(3, kNone), *comm.FindDecoder(3)),
              Model::kOverlayNoTimeline);
    CDMStatus status = Status(4);
    status.SetErrorFlag(CDMStatus::kHighNoiseBit, true);
    m_script.StatusSample(status);
    EXPECT_EQ(m_model.OverlayState(DecoderLine(4, kPitLane), *comm.FindDecoder(4)),
              Model::kOverlayProblem);
    // The problem is still there, but a passed mark takes precedence over it.
    m_model.MarkTimelinePassed(kPitLane);
    EXPECT_EQ(m_model.OverlayState(DecoderLine(4, kPitLane), *comm.FindDecoder(4)),
              Model::kOverlayPassed);
}

TEST_F(TimelineItemsModelTest, DecoderLineTexts) {
    Script::Decoder serial = Loop(2, kIntermediate);
    Script::Decoder battery = Loop(3, kPitLane);
    battery.values.type = Model::kBatteryType;
    Script::Decoder lost = Loop(4, 999);
    std::vector<Script::Decoder> decoders = {Loop(1, kStartFinish), serial, battery, lost};
    std::vector<Script::Port> ports = PortsOf(decoders);
    // Index 1 is the port of decoder 2, because all four decoders have a port and PortsOf keeps
    // their order.
    ports[1].kind = CDMPort::kSerial;
    ports.pop_back();  // the client knows no port of decoder 4
    // Connects through the script directly, since the fixture's Connect would make its own ports
    // and lose the two changes above.
    m_script.Connect(ports, decoders);
    m_model.Attach(&m_script.Comm());
    m_model.SetTrack(&m_track);
    Refresh();
    CDMComm& comm = m_script.Comm();
    EXPECT_EQ(m_model.ReachedAtText(*comm.FindDecoder(1)), "10.0.0.1");
    const std::string com = m_model.ReachedAtText(*comm.FindDecoder(2));
    // Just the beginning is compared; the port number behind it is left open.
    EXPECT_EQ(com.rfind("COM Port ", 0), 0u) << com;
    // With no port to ask, the text comes from the decoder's own address.
    EXPECT_EQ(m_model.ReachedAtText(*comm.FindDecoder(4)), "10.0.0.4");
    EXPECT_EQ(m_model.ShortNameText(DecoderLine(4, kNone)), "??");
    EXPECT_EQ(m_model.TimelineNameText(DecoderLine(4, kNone)), "No timeline selected");
    EXPECT_EQ(m_model.ShortNameText(DecoderLine(1, kStartFinish)), "SF");
    EXPECT_EQ(m_model.TimelineNameText(DecoderLine(1, kStartFinish)), "Start/Finish");
    // A decoder without timeline does not bring a timeline line of its own into the list.
    const Model::Item* timelineLine = m_model.Find(Model::Kind::kTimeline, kNone, kNone);
    EXPECT_EQ(timelineLine, nullptr);

    // Noise and satellites: satellites only for a GPS decoder that counts them.
    CDMStatus status = Status(1, 37);
    m_script.StatusSample(status);
    EXPECT_EQ(Model::StatusText(*comm.FindDecoder(1)), "Noise Level: 37");
    // Makes it a GPS decoder. The count of 255 still hides the satellites, and 7 then shows them.
    m_script.DecoderTimes(1, {0, 0, 0, 0, 0, 0}, 1);
    EXPECT_EQ(Model::StatusText(*comm.FindDecoder(1)), "Noise Level: 37");
    status.SetSatellites(7);
    m_script.StatusSample(status);
    EXPECT_EQ(Model::StatusText(*comm.FindDecoder(1)), "Noise Level: 37 - Satellites: 7");
    // Decoder 2 has not sent a status, which reads as noise 0.
    EXPECT_EQ(Model::StatusText(*comm.FindDecoder(2)), "Noise Level: 0");

    // Battery: only the battery-powered type; 8.1 V and above is shown.
    EXPECT_EQ(Model::BatteryText(*comm.FindDecoder(1)), "");
    EXPECT_EQ(Model::BatteryText(*comm.FindDecoder(3)), "AC: No - Battery: No");
    CDMStatus power = Status(3);
    power.SetPowerFlags(0x01);
    // The voltage is in tenths: 81 is 8.1 V and is shown, while 80 below is under the limit and
    // reads as no battery.
    power.SetVoltage(81);
    m_script.StatusSample(power);
    EXPECT_EQ(Model::BatteryText(*comm.FindDecoder(3)), "AC: Yes - Battery: 8.1");
    // Flag 0x01 stood for mains power; with 0x02 in its place the text says there is none.
    power.SetPowerFlags(0x02);
    power.SetVoltage(80);
    m_script.StatusSample(power);
    EXPECT_EQ(Model::BatteryText(*comm.FindDecoder(3)), "AC: No - Battery: No");
}

TEST_F(TimelineItemsModelTest, TimelineLineTexts) {
    Connect({});
    m_model.SetTrack(&m_track);
    Refresh();
    // A timeline line carries its id twice, as key and as timeline, so both must be given to find
    // it.
    const Model::Item* line = m_model.Find(Model::Kind::kTimeline, kPitLane, kPitLane);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(m_model.TimelineTitle(*line), "PSF - Pit Start/Finish");
    EXPECT_EQ(Model::TimelineInvitation(),
              "No decoder selected for this timeline. Double click here to select a decoder");
}

TEST_F(TimelineItemsModelTest, NoiseLevelsAreClampedOldestFirst) {
    Connect({Loop(1, kStartFinish)});
    for (uint16_t noise : {5, 100, 150, 0}) {
        m_script.StatusSample(Status(1, noise));
    }
    // 150 is cut to 100, while 100 itself passes unchanged. The levels stand in the order in which
    // the samples arrived.
    EXPECT_EQ(Model::NoiseLevels(*m_script.Comm().FindDecoder(1)),
              (std::vector<uint8_t>{5, 100, 100, 0}));
    // Enough samples to fill the history. The values stay below 90, so the cut at 100 plays no
    // part.
    for (int i = 0; i < 250; ++i) {
        m_script.StatusSample(Status(1, static_cast<uint16_t>(i % 90)));
    }
    const std::vector<uint8_t> levels = Model::NoiseLevels(*m_script.Comm().FindDecoder(1));
    ASSERT_EQ(levels.size(), CDMDecoder::kMaxStatusHistory);
    // The newest sample is kept at the end when older ones are dropped: 249 % 90 is 69.
    EXPECT_EQ(levels.back(), 249 % 90);
}

TEST_F(TimelineItemsModelTest, ContextMenuAndDoubleClick) {
    Connect({Loop(1, kStartFinish), Loop(2, kIntermediate, kNone, false)});
    m_model.SetTrack(&m_track);
    Refresh();
    // Writes a menu as one string: "|" for a separator, otherwise the command number, a "-" if the
    // entry is disabled, and the text. Texts, order and state are thus compared in one step.
    const auto describe = [](const std::vector<ZMenuItem>& items) {
        std::string text;
        for (const ZMenuItem& item : items) {
            text += item.separator ? std::string("|")
                                   : std::to_string(item.command) + (item.enabled ? "" : "-") +
                                         " " + item.text;
            text += ";";
        }
        return text;
    };
    const Model::Item& connected = DecoderLine(1, kStartFinish);
    const Model::Item& notConnected = DecoderLine(2, kIntermediate);
    const Model::Item* timeline = m_model.Find(Model::Kind::kTimeline, kPitLane, kPitLane);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(describe(m_model.ContextMenu(*timeline)), "31000 Register a new decoder;");
    // The display is one the server does not show, the reconnection one it does not carry out.
    EXPECT_EQ(describe(m_model.ContextMenu(connected)),
              "32007 Change Loop 1 settings;|;32006 Show passings;32004- Loop 1 Display;|;"
              "31002 Disconnect Loop 1;");
    EXPECT_EQ(describe(m_model.ContextMenu(notConnected)),
              "31001- Reconnect Loop 2;31002 Disconnect Loop 2;");
    // Double clicking runs a command that the line's menu also offers. For a decoder that is not
    // connected it gives 0, which means no command.
    EXPECT_EQ(m_model.DoubleClickCommand(*timeline), 31000u);
    EXPECT_EQ(m_model.DoubleClickCommand(connected), 32007u);
    EXPECT_EQ(m_model.DoubleClickCommand(notConnected), 0u);

    EXPECT_EQ(m_model.SelectedTimelineId(timeline), kPitLane);
    EXPECT_EQ(m_model.CommandTimelineId(timeline), kPitLane);
    // CommandTimelineId answers for both kinds of line, while SelectedTimelineId gives -1 for a
    // decoder line and SelectedDecoderId gives the decoder.
    EXPECT_EQ(m_model.CommandTimelineId(&notConnected), kIntermediate);
    EXPECT_EQ(m_model.SelectedDecoderId(&notConnected), 2);
    EXPECT_EQ(m_model.SelectedTimelineId(&notConnected), -1);

    // A line whose decoder the client no longer holds offers nothing and names no decoder.
    const Model::Item gone = connected;
    LoseServer();
    EXPECT_TRUE(m_model.ContextMenu(gone).empty());
    EXPECT_EQ(m_model.DoubleClickCommand(gone), 0u);
    EXPECT_EQ(m_model.SelectedDecoderId(&gone), -1);
    // The item still holds timeline 257, but without its decoder in the client it no longer
    // answers with it.
    EXPECT_EQ(m_model.CommandTimelineId(&gone), -1);
}

}  // namespace
