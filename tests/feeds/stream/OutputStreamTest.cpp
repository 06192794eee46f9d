/*
 * Drives an output stream through its whole life against a fake host: settings arrive from stored
 * keys or as a binary payload, and the stream opens, moves or closes its TCP server and serial
 * line to match. The fixture turns COM7 into a pseudo-terminal, and loopback clients connect to
 * whatever port the system chose. Listening and client counts change in the background, so the
 * tests wait for them before they go on, while the serial line is checked as soon as the settings
 * are applied. Further tests cover the detection of new clients, the client limit, the status
 * payload and the quoting of text fields.
 */
#include "feeds/stream/OutputStream.h"

#include <stdlib.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/WaitUntil.h"

namespace {

// Has to match the number in the TRAMOX_COM7 variable that the fixture sets.
constexpr int kComPort = 7;

// Builds a complete settings set from the few values the tests vary. TCP port 0 lets the system
// choose a free port, so a test has to ask the stream for the real one before it connects. The
// baud rate differs from the stream's default of 9600, so a set that was taken over can be told
// from the defaults.
FeedCommonSettings Settings(int32_t enabled, int32_t comPort, uint8_t parity = 0,
                            int32_t tcpPort = 0) {
    FeedCommonSettings settings;
    settings.enabled = enabled;
    settings.comPort = comPort;
    settings.baudRate = 19200;
    settings.parity = parity;
    settings.dataBits = 8;
    settings.stopBits = 0;
    settings.tcpPort = tcpPort;
    settings.versionInfo = "banner";
    return settings;
}

// A stream whose record counter the tests can move, to see it restart.
class TestStream : public COutputStream {
public:
    using COutputStream::COutputStream;
    void CountRecord() { ++m_sequence; }
};

// COM7 is a pseudo-terminal; the stream's default TCP port is 1, so that the first enabling
// payload (port 0) is a port change. A pseudo-terminal carries no parity bit, but keeps the odd
// and mark/space bits, which tell the parities apart.
class OutputStreamTest : public testing::Test {
protected:
    // The stream already exists here, as a member of the fixture. That is early enough, because
    // construction opens nothing and the variable is needed when the line opens.
    void SetUp() override { setenv("TRAMOX_COM7", m_pty.SlavePath().c_str(), 1); }
    void TearDown() override {
        // The stream goes first, while the variable and the pseudo-terminal its line uses still
        // exist.
        m_stream.reset();
        unsetenv("TRAMOX_COM7");
    }

    // Sends the set through its binary form, so that writer and reader are tested together.
    // Without the rewind, reading would start behind the bytes just written. The result tells
    // whether the payload was accepted, not whether the outputs could open.
    bool Apply(const FeedCommonSettings& settings) {
        CVxBuffer buffer(256);
        settings.WriteTo(buffer);
        buffer.Rewind();
        return m_stream->ReadSettings(buffer);
    }

    // Reads the settings through the test's own descriptor. They belong to the terminal and not to
    // a descriptor, so this shows what the stream set through its own. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    termios LineState() {
        termios state{};
        EXPECT_EQ(tcgetattr(m_pty.SlaveFd(), &state), 0);
        return state;
    }

    CKernelTestEnvironment m_environment;
    PseudoTerminal m_pty;
    FeedHostModule m_host;
    // Declared last, so that it is built after the host it is given and destroyed before it.
    std::unique_ptr<TestStream> m_stream =
        std::make_unique<TestStream>(m_host, "DataFeed", "Vandrel", 1);
};

TEST_F(OutputStreamTest, ConstructionOpensNothingAndHoldsTheDefaults) {
    EXPECT_FALSE(m_stream->IsEnabled());
    EXPECT_FALSE(m_stream->IsListening());
    EXPECT_FALSE(m_stream->IsSerialOpen());
    EXPECT_EQ(m_stream->GetVersionInfo(), "5.9.0");
    EXPECT_EQ(m_stream->GetSeparator(), "\xA6");
    EXPECT_EQ(m_stream->GetStartOfRecord(), "$");
    EXPECT_EQ(m_stream->GetRecordTerminator(), "\r\n");
    // The prefix comes from the second name given to the constructor, not from the first.
    EXPECT_EQ(m_stream->GetSettingsPrefix(), "Vandrel/");
    EXPECT_EQ(m_stream->GetClientCount(), 0);
}

TEST_F(OutputStreamTest, SavesAndLoadsItsKeysUnderTheSecondName) {
    // Nothing was applied before, so these are the defaults. TCPIPPort is 1 because the fixture
    // passes that to the constructor.
    m_stream->SaveSettings();
    EXPECT_EQ(m_host.Settings(), (std::map<std::string, std::string>{
                                     {"Vandrel/Enable", "0"},
                                     {"Vandrel/ComPort", "0"},
                                     {"Vandrel/Baudrate", "9600"},
                                     {"Vandrel/Parity", "0"},
                                     {"Vandrel/Databits", "8"},
                                     {"Vandrel/Stopbits", "0"},
                                     {"Vandrel/TCPIPPort", "1"},
                                     {"Vandrel/VersionInfo", "5.9.0"},
                                 }));

    // A stored set is taken over; Enable absent means off, whatever the stream held.
    m_host.SetSettings({{"Vandrel/ComPort", "3"},
                        {"Vandrel/Baudrate", "38400"},
                        {"Vandrel/Parity", "4"},
                        {"Vandrel/Databits", "7"},
                        {"Vandrel/Stopbits", "2"},
                        {"Vandrel/TCPIPPort", "0"},
                        {"Vandrel/VersionInfo", "9.9.9"}});
    // Switches the stream on first, so that the false expected after loading has to come from the
    // missing key.
    ASSERT_TRUE(Apply(Settings(1, 0)));
    ASSERT_TRUE(m_stream->IsEnabled());
    m_stream->LoadSettings();
    EXPECT_FALSE(m_stream->IsEnabled());
    EXPECT_EQ(m_stream->GetComPort(), 3);
    EXPECT_EQ(m_stream->GetBaudrate(), 38400);
    EXPECT_EQ(m_stream->GetParity(), 4);
    EXPECT_EQ(m_stream->GetDatabits(), 7);
    EXPECT_EQ(m_stream->GetStopbits(), 2);
    EXPECT_EQ(m_stream->GetTCPIPPort(), 0);
    EXPECT_EQ(m_stream->GetVersionInfo(), "9.9.9");
}

TEST_F(OutputStreamTest, LoadingAnEnabledStreamOpensBothOutputs) {
    m_host.SetSettings({{"Vandrel/Enable", "1"},
                        {"Vandrel/ComPort", "7"},
                        {"Vandrel/Parity", "2"},
                        {"Vandrel/TCPIPPort", "0"}});
    m_stream->LoadSettings();
    EXPECT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    EXPECT_TRUE(m_stream->IsSerialOpen());
    // Parity index 2 is odd, which sets PARODD without CMSPAR. Mark sets both bits and space sets
    // CMSPAR alone.
    EXPECT_EQ(LineState().c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(PARODD)) << "odd";
    LoopbackClient client(m_stream->GetListeningPort());
    // The client count includes the open serial line as one client.
    EXPECT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 2; }))
        << "one TCP client and the serial line";
}

TEST_F(OutputStreamTest, TheSettingsPayloadByteForByte) {
    ASSERT_TRUE(Apply(Settings(0, 3, 1, 50003)));
    CVxBuffer buffer(64);
    m_stream->WriteSettings(buffer);
    // Numbers are little-endian: 19200 is 0x4B00 and goes out as 00 4B 00 00. Parity, data bits
    // and stop bits take one byte each, and the text follows its length of four bytes. Together
    // that makes 29 bytes, and a change in order or width breaks the peers that read this layout.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00,  // Enable
        0x03, 0x00, 0x00, 0x00,  // ComPort
        0x00, 0x4B, 0x00, 0x00,  // Baudrate 19200
        0x01,                    // Parity
        0x08,                    // Databits
        0x00,                    // Stopbits
        0x53, 0xC3, 0x00, 0x00,  // TCPIPPort 50003
        0x06, 0x00, 0x00, 0x00, 'b', 'a', 'n', 'n', 'e', 'r',
    };
    ASSERT_EQ(buffer.GetLength(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength()),
              expected);
}

TEST_F(OutputStreamTest, ApplyingSettingsOpensMovesAndClosesTheOutputs) {
    // Enabled with COM7 and mark parity: both outputs open, the counter at 0.
    m_stream->CountRecord();
    ASSERT_TRUE(Apply(Settings(1, kComPort, 3)));
    ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    ASSERT_TRUE(m_stream->IsSerialOpen());
    // The record counted before the call had moved the counter to 1, so 0 proves the restart.
    EXPECT_EQ(m_stream->GetSequence(), 0u);
    EXPECT_EQ(LineState().c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(PARODD | CMSPAR))
        << "mark";
    const termios state = LineState();
    EXPECT_EQ(cfgetospeed(&state), B19200);
    // The system chose this port. Comparing it later shows whether the server kept running or was
    // started anew.
    const int firstPort = m_stream->GetListeningPort();
    auto client = std::make_unique<LoopbackClient>(firstPort);
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 2; }));

    // The same set again changes nothing: the client stays, the line and counter too.
    m_stream->CountRecord();
    // Applying an equal set must not reopen anything, or connected clients would be dropped
    // whenever the settings are sent again. The counter staying at 1 shows that no restart took
    // place.
    ASSERT_TRUE(Apply(Settings(1, kComPort, 3)));
    EXPECT_EQ(m_stream->GetSequence(), 1u);
    EXPECT_EQ(m_stream->GetListeningPort(), firstPort);
    EXPECT_EQ(m_stream->GetClientCount(), 2);

    // Space parity: the line is opened again with it.
    ASSERT_TRUE(Apply(Settings(1, kComPort, 4)));
    EXPECT_TRUE(m_stream->IsSerialOpen());
    EXPECT_EQ(LineState().c_cflag & (PARODD | CMSPAR), static_cast<tcflag_t>(CMSPAR)) << "space";
    EXPECT_EQ(m_stream->GetListeningPort(), firstPort) << "the server is not moved";

    // COM port cleared: the line closes, the TCP clients stay served.
    ASSERT_TRUE(Apply(Settings(1, 0, 4)));
    EXPECT_FALSE(m_stream->IsSerialOpen());
    // The count falls from 2 to 1 because the line no longer counts as a client.
    EXPECT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 1; }));

    // Enable off: both outputs close.
    ASSERT_TRUE(Apply(Settings(0, kComPort, 4)));
    // Checked without waiting: the outputs have to be closed by the time the settings are applied,
    // whereas a server that starts may begin to listen later. The set still names COM7, so the
    // line closes because of Enable alone.
    EXPECT_FALSE(m_stream->IsListening());
    EXPECT_FALSE(m_stream->IsSerialOpen());
    EXPECT_TRUE(client->WaitForClose());
    EXPECT_EQ(m_stream->GetClientCount(), 0);

    // On again: the server listens, the line reopens and the counter restarts.
    m_stream->CountRecord();
    ASSERT_TRUE(Apply(Settings(1, kComPort, 4)));
    EXPECT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    EXPECT_TRUE(m_stream->IsSerialOpen());
    EXPECT_EQ(m_stream->GetSequence(), 0u);
}

TEST_F(OutputStreamTest, APortChangeRestartsTheServerAndReopensTheLine) {
    // The stream was built with port 1, so port 0 is a change here and the server starts on a port
    // the system chooses.
    ASSERT_TRUE(Apply(Settings(1, kComPort)));
    ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    auto client = std::make_unique<LoopbackClient>(m_stream->GetListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 2; }));

    // A port the system cannot take: the server stops and stays stopped, with a log line; the
    // line is opened again and works.
    m_stream->CountRecord();
    // 70000 is above 65535, the highest TCP port. The set is accepted all the same, and the
    // failure shows in the server's state and the log, not in the result.
    ASSERT_TRUE(Apply(Settings(1, kComPort, 0, 70000)));
    EXPECT_TRUE(client->WaitForClose());
    EXPECT_FALSE(m_stream->IsListening());
    EXPECT_TRUE(m_stream->IsSerialOpen());
    EXPECT_EQ(m_stream->GetSequence(), 0u);
    EXPECT_TRUE(m_host.WaitForLog("tcpserver", "TCP/IP port 70000 is no port number"));

    // Back to a port the system chooses: listening again.
    ASSERT_TRUE(Apply(Settings(1, kComPort, 0, 0)));
    EXPECT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    // The earlier client was cut off when the server stopped, so a new one is needed to reach a
    // count of 2 with the line.
    LoopbackClient again(m_stream->GetListeningPort());
    EXPECT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 2; }));
}

TEST_F(OutputStreamTest, SwitchingOffClosesEveryOutputWhateverElseTheSetMoves) {
    // Port 70000 keeps the TCP server from listening, so that the line is the only output.
    struct Case {
        const char* name;
        int32_t comPortBefore;
        int32_t tcpPortBefore;
        int32_t comPortAfter;
        int32_t tcpPortAfter;
    };
    // The rows combine switching off with a moved TCP port, a cleared COM port or both, starting
    // from both outputs or from one of them. A change that comes in the same set as Enable off
    // must neither keep an output open nor open one again.
    const Case cases[] = {
        {"off alone", kComPort, 0, kComPort, 0},
        {"off and the port moved", kComPort, 0, kComPort, 70000},
        {"off and the line cleared", kComPort, 0, 0, 0},
        {"off, the port moved and the line cleared", kComPort, 0, 0, 70000},
        {"the line alone, off and the port moved", kComPort, 70000, kComPort, 0},
        {"the TCP output alone, off and the port moved", 0, 0, 0, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new stream is built before the assignment destroys the old one. Both exist for a
        // moment, which does no harm because construction opens no output and the old stream was
        // switched off.
        m_stream = std::make_unique<TestStream>(m_host, "DataFeed", "Vandrel", 1);
        ASSERT_TRUE(Apply(Settings(1, c.comPortBefore, 0, c.tcpPortBefore)));
        // The line opens while the settings are applied, so its state can be compared at once.
        ASSERT_EQ(m_stream->IsSerialOpen(), c.comPortBefore > 0);
        std::unique_ptr<LoopbackClient> client;
        // With port 70000 there is no server to connect to, and the client stays null.
        if (c.tcpPortBefore == 0) {
            ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
            client = std::make_unique<LoopbackClient>(m_stream->GetListeningPort());
            // The comparison counts as 1 when true: with the line open 2 clients are expected,
            // without it 2 - 1 = 1.
            ASSERT_TRUE(WaitUntil(
                [&] { return m_stream->GetClientCount() == 2 - (c.comPortBefore == 0); }));
        }

        ASSERT_TRUE(Apply(Settings(0, c.comPortAfter, 0, c.tcpPortAfter)));
        EXPECT_FALSE(m_stream->IsEnabled());
        EXPECT_FALSE(m_stream->IsSerialOpen());
        EXPECT_FALSE(m_stream->IsListening());
        if (client) {
            EXPECT_TRUE(client->WaitForClose());
        }
        EXPECT_EQ(m_stream->GetClientCount(), 0);
        // The new port numbers are kept even though nothing is opened with them, ready for the
        // next time the stream is switched on.
        EXPECT_EQ(m_stream->GetTCPIPPort(), c.tcpPortAfter);
        EXPECT_EQ(m_stream->GetComPort(), c.comPortAfter);
    }
}

TEST_F(OutputStreamTest, ALineThatCannotOpenLeavesTheTCPOutputWorking) {
    setenv("TRAMOX_COM7", "/nonexistent/tty", 1);
    // A line that fails to open does not make the settings fail; the call still returns true.
    ASSERT_TRUE(Apply(Settings(1, kComPort)));
    EXPECT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    EXPECT_FALSE(m_stream->IsSerialOpen());
    EXPECT_TRUE(m_host.WaitForLog("porterror", "/nonexistent/tty - Cannot open port."));
    LoopbackClient client(m_stream->GetListeningPort());
    // The closed line is not counted, which leaves the TCP client alone.
    EXPECT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 1; }));

    // A COM port number beyond any port: refused with a log line.
    ASSERT_TRUE(Apply(Settings(1, 300)));
    EXPECT_FALSE(m_stream->IsSerialOpen());
    EXPECT_TRUE(m_host.WaitForLog("porterror", "COM300 is no port number"));
}

TEST_F(OutputStreamTest, OneAndAHalfStopBitsGoOutAsTwoWithALogLine) {
    FeedCommonSettings settings = Settings(1, kComPort);
    // Index 0 is one stop bit, 1 is one and a half and 2 is two. The terminal flags know one or
    // two, with CSTOPB set for two.
    settings.stopBits = 1;
    ASSERT_TRUE(Apply(settings));
    ASSERT_TRUE(m_stream->IsSerialOpen());
    EXPECT_NE(LineState().c_cflag & CSTOPB, 0u);
    EXPECT_TRUE(m_host.WaitForLog("openport", "One and a half stop bits are sent as two"));
}

TEST_F(OutputStreamTest, ASettingsPayloadCutShortIsRefusedWhole) {
    CVxBuffer whole(256);
    Settings(1, kComPort, 3, 0).WriteTo(whole);
    // Tries each length from 0 to 28 of the 29 bytes, so the cut falls inside and between the
    // fields. Even a payload that lacks just the last letter of its text has to be refused.
    for (uint32_t length = 0; length < whole.GetLength(); ++length) {
        CVxBuffer cut(256);
        cut.PutBytes(whole.GetData(), length);
        cut.Rewind();
        EXPECT_FALSE(m_stream->ReadSettings(cut)) << length;
    }
    // The refused payloads began with Enable 1 and COM7. Finding the defaults here shows that the
    // fields are not taken over one by one while reading.
    EXPECT_FALSE(m_stream->IsEnabled());
    EXPECT_EQ(m_stream->GetComPort(), 0);
    EXPECT_EQ(m_stream->GetVersionInfo(), "5.9.0");
    EXPECT_EQ(m_stream->GetTCPIPPort(), 1);
    EXPECT_FALSE(m_stream->IsListening());
    // One log line for each refused payload, 29 in all.
    EXPECT_EQ(m_host.LogTexts("datafeed").size(), whole.GetLength());
}

TEST_F(OutputStreamTest, NewClientsAndTheLineOpeningAreSeenOnce) {
    ASSERT_TRUE(Apply(Settings(1, 0)));
    ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    // A listening server without clients is nothing new.
    EXPECT_EQ(m_stream->CheckNewClients(), 0);

    auto first = std::make_unique<LoopbackClient>(m_stream->GetListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 1; }));
    // The first look after a change reports it and uses it up, so the second look returns 0. A
    // caller that throws the result away loses the news.
    EXPECT_EQ(m_stream->CheckNewClients(), 1);
    EXPECT_EQ(m_stream->CheckNewClients(), 0);

    // One client leaves and another comes between two looks: the count is the same, but the
    // newcomer still asks for everything.
    first.reset();
    // The test waits for the count to reach 0 but does not call CheckNewClients, which would end
    // the interval that this case is about.
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 0; }));
    LoopbackClient second(m_stream->GetListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 1; }));
    EXPECT_EQ(m_stream->CheckNewClients(), 1);
    EXPECT_EQ(m_stream->CheckNewClients(), 0);

    // The serial line opening and closing.
    ASSERT_TRUE(Apply(Settings(1, kComPort)));
    // The TCP port is unchanged, so the second client stays connected and the 1 comes from the
    // line.
    EXPECT_EQ(m_stream->CheckNewClients(), 1);
    EXPECT_EQ(m_stream->CheckNewClients(), 0);
    ASSERT_TRUE(Apply(Settings(1, 0)));
    // Closing the line is reported as well, not just opening it.
    EXPECT_EQ(m_stream->CheckNewClients(), 1);
    EXPECT_EQ(m_stream->CheckNewClients(), 0);
}

TEST_F(OutputStreamTest, TheServerHoldsTenClientsAndRefusesTheEleventh) {
    ASSERT_TRUE(Apply(Settings(1, 0)));
    ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < COutputStream::kClientLimit; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(m_stream->GetListeningPort()));
    }
    // The ten have to be counted before the next one connects; otherwise it might not be the
    // eleventh. The number is written out so that a change of the constant is noticed.
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 10; }));
    LoopbackClient refused(m_stream->GetListeningPort());
    // The refused client does get its connection, and then sees it closed.
    EXPECT_TRUE(refused.WaitForClose());
    EXPECT_EQ(m_stream->GetClientCount(), 10);
}

TEST_F(OutputStreamTest, TheAppFeedHostsServerTakesMoreThanTen) {
    // The module id given to the host is what lifts the limit of ten. The test has its own host
    // and stream for that, with the host declared first so that it outlives the stream.
    FeedHostModule appFeedHost(COutputStream::kAppFeedModuleId);
    COutputStream stream(appFeedHost, "localAppFeed", "Sorvane", 0);
    appFeedHost.SetSettings({{"Sorvane/Enable", "1"}, {"Sorvane/TCPIPPort", "0"}});
    stream.LoadSettings();
    ASSERT_TRUE(WaitUntil([&] { return stream.IsListening(); }));
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < 12; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(stream.GetListeningPort()));
    }
    EXPECT_TRUE(WaitUntil([&] { return stream.GetClientCount() == 12; }));
}

TEST_F(OutputStreamTest, TheStatusIsTheLineRecordAndTheClientRecords) {
    ASSERT_TRUE(Apply(Settings(1, kComPort)));
    ASSERT_TRUE(WaitUntil([&] { return m_stream->IsListening(); }));
    LoopbackClient client(m_stream->GetListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return m_stream->GetClientCount() == 2; }));
    CVxBuffer buffer(256);
    m_stream->WriteStatus(buffer);
    buffer.Rewind();
    FeedStatus status;
    ASSERT_TRUE(status.ReadFrom(buffer));
    EXPECT_EQ(status.serialPort, static_cast<uint32_t>(kComPort));
    // The line counts in GetClientCount, which is 2 here, but it has its own record and is not in
    // this list.
    ASSERT_EQ(status.clients.size(), 1u);
    // The address bytes 7F 00 00 01 stand in network order and are read as a little-endian number,
    // which puts the 01 at the top.
    EXPECT_EQ(status.clients[0].valueB, 0x0100007Fu) << "127.0.0.1";
    // The reader has used up the payload, so nothing follows the client records.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
}

TEST_F(OutputStreamTest, QuotedFieldsCannotBreakARecord) {
    struct Case {
        const char* text;
        const char* field;
    };
    // Quotes inside the text become apostrophes, and CR and LF each become a space, so two
    // characters give two spaces. The UTF-8 text goes out as Windows-1252, where the euro sign is
    // 0x80; a letter without a place there becomes a question mark. Copied unchanged, the bytes D0
    // A6 would put the separator A6 into the field. That literal is split because the a after it
    // would be read as another hex digit.
    const Case cases[] = {
        {"Smith", "\"Smith\""},
        {"", "\"\""},
        {"The \"Rocket\"", "\"The 'Rocket'\""},
        {"two\r\nlines", "\"two  lines\""},
        {"line\nfeed", "\"line feed\""},
        {"Jos\xC3\xA9", "\"Jos\xE9\""},
        {"\xD0\xA6"
         "ar",
         "\"?ar\""},
        {"\xE2\x82\xAC 5", "\"\x80 5\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_stream->FormatField(c.text), c.field) << c.text;
    }
}

}  // namespace
