/*
 * Checks the Sorvane output stream from its stored settings and settings payload to the records it
 * sends over TCP and a serial line, and then the smaller app feed stream. A stream takes its
 * settings from the host or from a payload, and these decide whether the server and the line are
 * open. SendRecord then gives an accepted record a number from the stream's counter; kind and
 * number together form the key that orders the records waiting for the line. The serial tests hold
 * the line up first, since only waiting records can overtake or replace one another.
 */
#include "feeds/sorvane/OutputStreamSorvane.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "feeds/sorvane/OutputStreamAppFeedLocal.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/HeldSerialLine.h"
#include "tests/feeds/sorvane/ScoreboardClient.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// The kind fills the top four bits of a record's key: 1 for a heartbeat, 2 for a change, 3 for a
// resend. Lower keys leave first, so these values set the priority.
constexpr uint32_t kHeartbeat = COutputStreamSorvane::kKindHeartbeat;
constexpr uint32_t kChanged = COutputStreamSorvane::kKindChanged;
constexpr uint32_t kResend = COutputStreamSorvane::kKindResend;

// A stream whose record counter a test can set, to reach the end of its 28 bits.
class TestStream : public COutputStreamSorvane {
public:
    using COutputStreamSorvane::COutputStreamSorvane;
    void SetSequence(uint32_t sequence) { m_sequence = sequence; }
};

// Copies the whole buffer whatever its read position, so a buffer just written can be compared
// without a rewind.
std::vector<uint8_t> Bytes(const CVxBuffer& buffer) {
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

class OutputStreamSorvaneTest : public testing::Test {
protected:
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
};

TEST_F(OutputStreamSorvaneTest, KeepsItsSettingsUnderBothNames) {
    TestStream stream(m_host, "DataFeed", "Sorvane", 50000);
    stream.LoadSettings();
    EXPECT_EQ(stream.GetNumberOfLines(), 75);
    EXPECT_FALSE(stream.GetEnableSP());
    EXPECT_FALSE(stream.GetEnableSR());
    EXPECT_FALSE(stream.GetCorEnable());
    EXPECT_FALSE(stream.IsListening());
    stream.SaveSettings();
    // The whole map is compared, so a missing key fails the test and so does an extra one.
    EXPECT_EQ(m_host.Settings(), (std::map<std::string, std::string>{
                                     {"DataFeed/Sorvane/Enable", "0"},
                                     {"DataFeed/Sorvane/ComPort", "0"},
                                     {"DataFeed/Sorvane/Baudrate", "9600"},
                                     {"DataFeed/Sorvane/Parity", "0"},
                                     {"DataFeed/Sorvane/Databits", "8"},
                                     {"DataFeed/Sorvane/Stopbits", "0"},
                                     {"DataFeed/Sorvane/TCPIPPort", "50000"},
                                     {"DataFeed/Sorvane/VersionInfo", "5.9.0"},
                                     {"DataFeed/Sorvane/EnableSP", "0"},
                                     {"DataFeed/Sorvane/EnableSR", "0"},
                                     {"DataFeed/Sorvane/CorEnable", "0"},
                                     {"DataFeed/Sorvane/NumberOfLines", "75"},
                                 }));

    m_host.SetSettings({{"DataFeed/Sorvane/EnableSP", "1"},
                        {"DataFeed/Sorvane/EnableSR", "1"},
                        {"DataFeed/Sorvane/CorEnable", "1"},
                        {"DataFeed/Sorvane/NumberOfLines", "20"}});
    stream.LoadSettings();
    EXPECT_TRUE(stream.GetEnableSP());
    EXPECT_TRUE(stream.GetEnableSR());
    EXPECT_TRUE(stream.GetCorEnable());
    EXPECT_EQ(stream.GetNumberOfLines(), 20);
}

TEST_F(OutputStreamSorvaneTest, TheSettingsPayloadIsTheCommonOneAndFourNumbers) {
    TestStream stream(m_host, "DataFeed", "Sorvane", 50000);
    CVxBuffer payload(128);
    FeedCommonSettings common;
    common.tcpPort = 50000;
    common.versionInfo = "v";
    common.WriteTo(payload);
    // The four numbers follow the common part directly. The single 0, in second place, is
    // EnableSP, and the last number is the line count; as 32-bit values with the low byte first,
    // 76 becomes 76, 0, 0, 0.
    SorvaneStreamSettings{{}, 1, 0, 1, 76}.WriteTo(payload);
    const std::vector<uint8_t> sent = Bytes(payload);
    payload.Rewind();
    ASSERT_TRUE(stream.ReadSettings(payload));
    EXPECT_TRUE(stream.GetCorEnable());
    EXPECT_FALSE(stream.GetEnableSP());
    EXPECT_TRUE(stream.GetEnableSR());
    EXPECT_EQ(stream.GetNumberOfLines(), 76);

    CVxBuffer written(128);
    stream.WriteSettings(written);
    EXPECT_EQ(Bytes(written), sent);
    const std::vector<uint8_t> tail(sent.end() - 16, sent.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 76, 0, 0, 0}));

    // Cut anywhere: nothing of it applied.
    for (size_t length = 0; length < sent.size(); ++length) {
        // The lengths run from 0 to one byte short of the full payload. From 16 bytes short
        // onwards the common part is complete, and the payload must still be refused as a whole.
        CVxBuffer cut(128);
        cut.PutBytes(sent.data(), length);
        cut.Rewind();
        EXPECT_FALSE(stream.ReadSettings(cut)) << length;
    }
    CVxBuffer after(128);
    stream.WriteSettings(after);
    EXPECT_EQ(Bytes(after), sent);
}

TEST_F(OutputStreamSorvaneTest, AHoldLetsOnlyHeartbeatsThroughAndCountsNothingElse) {
    TestStream stream(m_host, "DataFeed", "Sorvane", 0);
    m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"}, {"DataFeed/Sorvane/TCPIPPort", "0"}});
    stream.LoadSettings();
    // The server may come up after LoadSettings has returned, and the client can't connect before
    // it listens.
    ASSERT_TRUE(WaitUntil([&] { return stream.IsListening(); }));
    ScoreboardClient board(stream);

    EXPECT_TRUE(stream.SendRecord(kChanged, "$G,1\r\n"));
    EXPECT_EQ(stream.GetSequence(), 1u);
    stream.SetHold(true);
    EXPECT_FALSE(stream.SendRecord(kChanged, "$G,2\r\n"));
    EXPECT_FALSE(stream.SendRecord(kResend, "$B,2\r\n"));
    EXPECT_EQ(stream.GetSequence(), 1u) << "a dropped record takes no number";
    // A heartbeat passes the hold and takes the next number, so the counter goes from 1 to 2
    // although two records were refused in between.
    EXPECT_TRUE(stream.SendRecord(kHeartbeat, "$F,2\r\n"));
    EXPECT_EQ(stream.GetSequence(), 2u);
    EXPECT_EQ(board.Lines(), (std::vector<std::string>{"$G,1", "$F,2"}));
    stream.SetHold(false);
    EXPECT_TRUE(stream.SendRecord(kChanged, "$G,3\r\n"));
    // $G,2 does not turn up after the hold ends: a refused record is dropped, not kept for later.
    EXPECT_EQ(board.Lines(), (std::vector<std::string>{"$G,3"}));
}

TEST_F(OutputStreamSorvaneTest, AStreamSwitchedOffSendsNothing) {
    HeldSerialLine line(8);
    TestStream stream(m_host, "DataFeed", "Sorvane", 0);
    m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"},
                        {"DataFeed/Sorvane/ComPort", "8"},
                        {"DataFeed/Sorvane/TCPIPPort", "0"}});
    stream.LoadSettings();
    ASSERT_TRUE(stream.IsSerialOpen());
    EXPECT_TRUE(stream.SendRecord(kChanged, "$G,1\r\n"));
    EXPECT_EQ(line.GetTerminal().ReadAtLeast(6, 10s), "$G,1\r\n");

    // Off, and the same set moves the TCP port: the line closes with the server.
    CVxBuffer payload(128);
    FeedCommonSettings off;
    // The COM port stays 8, so the line can't be closing because of a change of port.
    off.comPort = 8;
    off.stopBits = 0;
    off.tcpPort = 1;
    off.WriteTo(payload);
    SorvaneStreamSettings{}.WriteTo(payload);
    payload.Rewind();
    ASSERT_TRUE(stream.ReadSettings(payload));
    EXPECT_FALSE(stream.IsSerialOpen());
    EXPECT_FALSE(stream.SendRecord(kChanged, "$G,2\r\n"));
    EXPECT_FALSE(stream.SendRecord(kHeartbeat, "$F,2\r\n"));
    EXPECT_EQ(stream.GetSequence(), 1u) << "nothing sent, nothing counted";

    // A stream loaded switched off opens nothing and sends nothing either.
    TestStream closed(m_host, "DataFeed", "Sorvane", 0);
    // Enable is left out here, and a stream without a stored Enable counts as switched off.
    m_host.SetSettings({{"DataFeed/Sorvane/ComPort", "8"}, {"DataFeed/Sorvane/TCPIPPort", "0"}});
    closed.LoadSettings();
    EXPECT_FALSE(closed.IsSerialOpen());
    EXPECT_FALSE(closed.SendRecord(kHeartbeat, "$F,1\r\n"));
    EXPECT_EQ(closed.GetSequence(), 0u);
}

// COM8 is a pseudo-terminal whose line the test holds up, so that the records queued meanwhile
// wait and go out in key order once the test reads.
class SorvaneSerialTest : public OutputStreamSorvaneTest {
protected:
    void SetUp() override {
        m_host.SetSettings({{"DataFeed/Sorvane/Enable", "1"},
                            {"DataFeed/Sorvane/ComPort", "8"},
                            {"DataFeed/Sorvane/TCPIPPort", "0"}});
        m_stream.LoadSettings();
        ASSERT_TRUE(m_stream.IsSerialOpen());
        // Hold sends through this callback to keep the writer busy. That uses up numbers, so the
        // counter is no longer 0 when a test starts, and tests that need a certain number set it
        // themselves.
        ASSERT_TRUE(m_line.Hold(m_stream, [&](const std::string& record) {
            m_stream.SendRecord(kChanged, record);
        })) << "the writer took it";
    }

    std::string Received(size_t count) { return m_line.Received(count); }

    // Declared before the stream, so the terminal exists when the stream opens COM8 and outlives
    // the stream.
    HeldSerialLine m_line{8};
    TestStream m_stream{m_host, "DataFeed", "Sorvane", 0};
};

TEST_F(SorvaneSerialTest, HeartbeatsOvertakeAndResendsComeLast) {
    m_stream.SendRecord(kResend, "R\r\n");
    m_stream.SendRecord(kChanged, "C1\r\n");
    m_stream.SendRecord(kChanged, "C2\r\n");
    m_stream.SendRecord(kHeartbeat, "H\r\n");
    // The resend was queued first and has the lowest number of the four, yet leaves last, because
    // the kind outweighs the number. C1 and C2 share a kind and keep their order.
    EXPECT_EQ(Received(14), "H\r\nC1\r\nC2\r\nR\r\n");
}

TEST_F(SorvaneSerialTest, AnEqualKeyReplacesTheWaitingRecord) {
    m_stream.SetSequence(5);
    m_stream.SendRecord(kChanged, "old\r\n");
    // Setting the counter back gives both records the key 0x20000005, so "new" takes the place of
    // "old". The counter is then 6, and "next" waits behind under 0x20000006.
    m_stream.SetSequence(5);
    m_stream.SendRecord(kChanged, "new\r\n");
    m_stream.SendRecord(kChanged, "next\r\n");
    EXPECT_EQ(Received(11), "new\r\nnext\r\n");
}

TEST_F(SorvaneSerialTest, TheCounterWrapsAt28BitsAndKeepsTheKind) {
    m_stream.SetSequence(0x0FFFFFFF);
    m_stream.SendRecord(kChanged, "last\r\n");  // key 0x2FFFFFFF
    EXPECT_EQ(m_stream.GetSequence(), 0x10000000u);
    // Only the low 28 bits of the counter go into the key: 0x10000000 gives number 0, and the
    // counter moves on to 1. Unmasked, the extra bit would turn kind 2 into kind 3, a resend.
    // After the wrap "first" has the lower key and overtakes "last", although it was queued later.
    m_stream.SendRecord(kChanged, "first\r\n");  // key 0x20000000: the counter wrapped
    EXPECT_EQ(m_stream.GetSequence(), 1u);
    m_stream.SendRecord(kResend, "resend\r\n");   // key 0x30000001
    m_stream.SendRecord(kHeartbeat, "beat\r\n");  // key 0x10000002
    EXPECT_EQ(Received(27), "beat\r\nfirst\r\nlast\r\nresend\r\n");
}

TEST_F(SorvaneSerialTest, TCPClientsComingAndGoingLeaveTheLinesQueueAlone) {
    ASSERT_TRUE(WaitUntil([&] { return m_stream.IsListening(); }));
    m_stream.CheckNewClients();
    m_stream.SendRecord(kChanged, "$J,1\r\n");
    auto client = std::make_unique<LoopbackClient>(m_stream.GetListeningPort());
    // The serial line counts as a client too, so one TCP client makes two.
    ASSERT_TRUE(WaitUntil([&] { return m_stream.GetClientCount() == 2; }));
    EXPECT_EQ(m_stream.CheckNewClients(), 1) << "the newcomer is sent everything";
    m_stream.SendRecord(kChanged, "$J,2\r\n");
    client.reset();
    ASSERT_TRUE(WaitUntil([&] { return m_stream.GetClientCount() == 1; }));
    EXPECT_EQ(m_stream.CheckNewClients(), 1);
    m_stream.SendRecord(kChanged, "$J,3\r\n");
    // The three records of six bytes each come out complete and in order: neither the connect nor
    // the disconnect removed anything waiting for the line.
    EXPECT_EQ(Received(18), "$J,1\r\n$J,2\r\n$J,3\r\n");
}

TEST_F(OutputStreamSorvaneTest, TheAppFeedStreamHasOnlyItsSwitchAndPort) {
    FeedHostModule appFeedHost(COutputStream::kAppFeedModuleId);
    COutputStreamAppFeedLocal stream(appFeedHost, "localAppFeed", "Sorvane", 60000);
    stream.LoadSettings();
    EXPECT_FALSE(stream.IsEnabled());
    EXPECT_EQ(stream.GetTCPIPPort(), 0) << "nothing stored: the port is 0, not the default";
    EXPECT_FALSE(stream.IsListening());
    stream.SaveSettings();
    EXPECT_EQ(appFeedHost.Settings(),
              (std::map<std::string, std::string>{{"localAppFeed/Sorvane/Enable", "0"},
                                                  {"localAppFeed/Sorvane/TCPIPPort", "0"}}));

    CVxBuffer payload(16);
    AppFeedStreamSettings{{}, 1, 0}.WriteTo(payload);
    EXPECT_EQ(payload.GetLength(), 8u);
    payload.Rewind();
    // Equal to what it holds but for Enable: the server starts.
    ASSERT_TRUE(stream.ReadSettings(payload));
    EXPECT_TRUE(WaitUntil([&] { return stream.IsListening(); }));
    CVxBuffer written(16);
    stream.WriteSettings(written);
    // The port written back is the 0 that was set, not the one the server is listening on.
    EXPECT_EQ(Bytes(written), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));

    // Texts stay UTF-8, made harmless as on every stream.
    EXPECT_EQ(stream.FormatField("Jos\xC3\xA9 \"Ц\"\r\n"), "\"Jos\xC3\xA9 'Ц'  \"");

    // Cut short: refused.
    CVxBuffer cut(16);
    // Four of the eight bytes, holding an Enable of 0. The stream has to stay enabled, so the
    // switch must not be applied before the port has been read as well.
    cut.PutInt32(0);
    cut.Rewind();
    EXPECT_FALSE(stream.ReadSettings(cut));
    EXPECT_TRUE(stream.IsEnabled());

    // Off: the server stops.
    CVxBuffer off(16);
    AppFeedStreamSettings{{}, 0, 0}.WriteTo(off);
    off.Rewind();
    ASSERT_TRUE(stream.ReadSettings(off));
    // No wait is needed here, unlike after the start: the server has stopped by the time
    // ReadSettings returns.
    EXPECT_FALSE(stream.IsListening());
}

}  // namespace
