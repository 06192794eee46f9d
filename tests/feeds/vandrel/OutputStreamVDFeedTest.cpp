// The multi-loop and results-information streams: their settings in the host's file and in the
// consoles' payloads, the frame and text fields of their records, and the serial line's order.
#include "feeds/vandrel/OutputStreamVDFeed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/FeedPayloads.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/XmlCodePoints.h"
#include "feeds/vandrel/OutputStreamKDSFeed.h"
#include "feeds/vandrel/VDRepeatCounter.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/feeds/FeedHostModule.h"
#include "tests/feeds/HeldSerialLine.h"
#include "tests/feeds/vandrel/VandrelClient.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Stream = COutputStreamVDFeed;

// The one-byte bar, 0xA6, is the broken bar in windows-1252; its UTF-8 form is C2 A6. The second
// byte of the UTF-8 form equals the one-byte separator, so a byte search for kBar also hits inside
// UTF-8 text.
const std::string kBar = "\xA6";
const std::string kUtf8Bar = "\xC2\xA6";

// Copies GetLength() bytes from GetData(), so whole contents are compared wherever reading stands.
std::vector<uint8_t> Bytes(const CVxBuffer& buffer) {
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetLength());
}

// Lowest byte first, four bytes a value: 20 becomes 14 00 00 00. This spells out the expected
// bytes without going through CVxBuffer's own writing.
std::vector<uint8_t> LittleEndian(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    for (const uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    return bytes;
}

// A console's settings payload: the common part with the port given, then the stream's part.
CVxBuffer ApplyPayload(const VandrelSettings& settings, const FeedRepeatRates& rates,
                       int32_t enabled = 1, int32_t port = 0,
                       const std::string& versionInfo = "banner") {
    CVxBuffer payload(256);
    FeedCommonSettings common;
    common.enabled = enabled;
    common.tcpPort = port;
    common.stopBits = 0;
    common.versionInfo = versionInfo;
    common.WriteTo(payload);
    // The stream's part must follow the common part, as ReadSettings takes them in that order. The
    // brace lists that the tests pass as VandrelSettings run: start of record, separator, use of
    // the built-in separator, milliseconds, events, driver ID.
    VandrelSettingsApply{{}, settings, rates}.WriteTo(payload);
    payload.Rewind();
    return payload;
}

// Values go in by rate index, which is not the order in which the settings answer lists the rates.
// Indexes beyond the list keep what FeedRepeatRates starts with. Nothing here checks the index, so
// the list must not be longer than the rates array.
FeedRepeatRates Rates(const std::vector<int32_t>& byIndex) {
    FeedRepeatRates rates;
    for (size_t i = 0; i < byIndex.size(); ++i) {
        rates.rates[i] = byIndex[i];
    }
    return rates;
}

// The environment is declared before the host, so it is built first and destroyed last. Streams
// made inside a test are locals and are gone before either of them.
class OutputStreamVDFeedTest : public testing::Test {
protected:
    CKernelTestEnvironment m_environment;
    FeedHostModule m_host;
};

TEST_F(OutputStreamVDFeedTest, KeepsItsSettingsUnderItsNameWithTheSeparatorAsUtf8) {
    Stream stream(m_host, "DataFeed", "Vandrel", Stream::kDefaultPort);
    // The host holds no settings yet, so what is loaded are the defaults, and saving them must
    // write the complete set of keys.
    stream.LoadSettings();
    EXPECT_EQ(stream.GetSeparator(), kBar);
    EXPECT_EQ(stream.GetStartOfRecord(), "$");
    EXPECT_TRUE(stream.GetUseMilliseconds());
    EXPECT_TRUE(stream.GetSendEvents());
    EXPECT_FALSE(stream.GetSendDriverID());
    stream.SaveSettings();
    const std::string banner = stream.GetDefaultVersionInfo();
    // The maps are compared whole, so an extra key fails as well as a missing one. The entries
    // ending in Bytes hold the framing as decimal byte values: 36 is "$" and 166 is 0xA6, next to
    // the same framing as UTF-8 text.
    EXPECT_EQ(m_host.Settings(), (std::map<std::string, std::string>{
                                     {"Vandrel/Enable", "0"},
                                     {"Vandrel/ComPort", "0"},
                                     {"Vandrel/Baudrate", "9600"},
                                     {"Vandrel/Parity", "0"},
                                     {"Vandrel/Databits", "8"},
                                     {"Vandrel/Stopbits", "0"},
                                     {"Vandrel/TCPIPPort", "50003"},
                                     {"Vandrel/VersionInfo", banner},
                                     {"Vandrel/StartOfRecord", "$"},
                                     {"Vandrel/StartOfRecordBytes", "36"},
                                     {"Vandrel/RecordSeparator", kUtf8Bar},
                                     {"Vandrel/RecordSeparatorBytes", "166"},
                                     {"Vandrel/UseDefRecordSeparator", "1"},
                                     {"Vandrel/UseMilliseconds", "1"},
                                     {"Vandrel/SendEvents", "1"},
                                     {"Vandrel/SendDriverID", "0"},
                                     {"Vandrel/HRepeatRate", "1"},
                                     {"Vandrel/FRepeatRate", "20"},
                                     {"Vandrel/VRepeatRate", "60"},
                                     {"Vandrel/ERepeatRate", "15"},
                                     {"Vandrel/ARepeatRate", "60"},
                                     {"Vandrel/RRepeatRate", "15"},
                                     {"Vandrel/TRepeatRate", "30"},
                                     {"Vandrel/CRepeatRate", "30"},
                                     {"Vandrel/SRepeatRate", "30"},
                                     {"Vandrel/IRepeatRate", "30"},
                                 }));

    // The start of record and the separator are given here as text, without their Bytes entries,
    // as someone editing the file by hand might do; the text decides what is loaded.
    m_host.SetSettings({{"Vandrel/StartOfRecord", "#"},
                        {"Vandrel/RecordSeparator", kUtf8Bar + "|"},
                        {"Vandrel/UseDefRecordSeparator", "0"},
                        {"Vandrel/UseMilliseconds", "0"},
                        {"Vandrel/SendDriverID", "1"},
                        {"Vandrel/FRepeatRate", "7"}});
    stream.LoadSettings();
    EXPECT_EQ(stream.GetStartOfRecord(), "#");
    // The built-in separator is switched off above, so the configured one shows: C2 A6 7C in the
    // file comes back as A6 7C.
    EXPECT_EQ(stream.GetSeparator(), kBar + "|") << "the file's UTF-8 back in the code page";
    EXPECT_FALSE(stream.GetUseMilliseconds());
    EXPECT_TRUE(stream.GetSendDriverID());
    EXPECT_EQ(stream.GetRepeatRate(Stream::kRateF), 7u);
    // V's rate was not among the settings given, so it stays at its default of 60.
    EXPECT_EQ(stream.GetRepeatRate(Stream::kRateV), 60u);
}

// The framing may be any bytes: what a console set is what the stream sends after a restart,
// though the settings file keeps only UTF-8 text.
TEST_F(OutputStreamVDFeedTest, FramingBytesComeBackExactlyAfterARestart) {
    // All 256 values, among them NUL, CR, LF and bytes that are no valid UTF-8. The string has to
    // travel by its length, since reading up to a NUL would leave it empty.
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    // Windows-1252 assigns no character to these five bytes, so a conversion to text and back
    // cannot be relied on to return them.
    const std::string undefinedInTheCodePage = "\x81\x8D\x8F\x90\x9D";
    for (const char* name : {"Vandrel", "KDS"}) {
        SCOPED_TRACE(name);
        // Either kind of stream is handed out as a Stream, so both go through the same steps
        // below.
        const auto make = [&] {
            return std::string(name) == "KDS"
                       ? std::unique_ptr<Stream>(
                             std::make_unique<COutputStreamKDSFeed>(m_host, "DataFeed", name, 0))
                       : std::make_unique<Stream>(m_host, "DataFeed", name, 0);
        };
        {
            // This stream is destroyed at the end of the block, before the next one is made. The
            // two share nothing but the settings the host keeps, which is what a restart leaves.
            auto stream = make();
            // Enabled is 0, as the test needs no connection. Use of the built-in separator is 0
            // too, otherwise GetSeparator would give the built-in one after the restart and the
            // configured bytes would go unchecked.
            CVxBuffer payload =
                ApplyPayload({everyByte, undefinedInTheCodePage, 0, 1, 1, 0}, Rates({}), 0);
            ASSERT_TRUE(stream->ReadSettings(payload));
            stream->SaveSettings();
        }
        for (const auto& [key, value] : m_host.Settings()) {
            EXPECT_TRUE(IsUtf8Text(value)) << key << " is no text the settings file keeps";
        }
        auto restarted = make();
        restarted->LoadSettings();
        EXPECT_EQ(restarted->GetStartOfRecord(), everyByte);
        EXPECT_EQ(restarted->GetSeparator(), undefinedInTheCodePage);
    }
}

// The version text goes to the settings file, which keeps only UTF-8 text: any other is refused
// whole, logged, and the settings stay as they were.
TEST_F(OutputStreamVDFeedTest, AVersionTextTheSettingsFileCannotKeepIsRefused) {
    Stream stream(m_host, "DataFeed", "Vandrel", 0);
    CVxBuffer before(256);
    stream.WriteSettings(before);
    // An embedded NUL, a lead byte without the bytes it announces, an overlong form of "/", and an
    // encoded surrogate. The first needs its length of 8 spelled out, as a plain literal would end
    // at the NUL and become the valid text "5.1".
    const std::vector<std::string> refused = {std::string("5.1\0beta", 8), "caf\xE9", "\xC0\xAF",
                                              "\xED\xA0\x80"};
    for (const std::string& version : refused) {
        // The rest of the payload is valid and differs from the stream's present state (switched
        // on, "#", ","), so anything applied before the version text was checked would show in the
        // comparison below.
        CVxBuffer payload = ApplyPayload({"#", ",", 0, 0, 0, 1}, Rates({}), 1, 0, version);
        EXPECT_FALSE(stream.ReadSettings(payload)) << version;
    }
    CVxBuffer after(256);
    stream.WriteSettings(after);
    EXPECT_EQ(Bytes(after), Bytes(before)) << "nothing of a refused payload applied";
    // One line in the log for each refused payload, four in all.
    EXPECT_EQ(m_host.LogTexts("datafeed").size(), refused.size());
    // The same framing with a version text in valid UTF-8 goes through, so it was the text alone
    // that had the others refused. Letters beyond ASCII are allowed.
    CVxBuffer accepted = ApplyPayload({"#", ",", 0, 0, 0, 1}, Rates({}), 0, 0, "Zürich 5.1");
    ASSERT_TRUE(stream.ReadSettings(accepted));
    EXPECT_EQ(stream.GetVersionInfo(), "Zürich 5.1");
}

TEST_F(OutputStreamVDFeedTest, TheResultsInformationStreamSeparatesByTheBrokenBarInUtf8) {
    COutputStreamKDSFeed stream(m_host, "DataFeed", "KDS", COutputStreamKDSFeed::kDefaultPort);
    stream.LoadSettings();
    EXPECT_EQ(stream.GetSeparator(), kUtf8Bar);
    stream.SaveSettings();
    EXPECT_EQ(m_host.Settings().at("KDS/RecordSeparator"), kUtf8Bar);
    EXPECT_EQ(m_host.Settings().at("KDS/TCPIPPort"), "51000");
    // The letter follows the start of record directly; the separator, two bytes on this stream,
    // stands between the other parts. The joined body adds its own separators, so its three fields
    // become fields of the record.
    EXPECT_EQ(stream.FrameRecord('V', 'N', "1", "P", stream.JoinFields({"1", "5", "x"})),
              "$V" + kUtf8Bar + "N" + kUtf8Bar + "1" + kUtf8Bar + "P" + kUtf8Bar + "1" + kUtf8Bar +
                  "5" + kUtf8Bar + "x\r\n");
}

TEST_F(OutputStreamVDFeedTest, TheSettingsAnswerCarriesTheDefaultsAndTheRatesInTheirOrder) {
    Stream stream(m_host, "DataFeed", "Vandrel", Stream::kDefaultPort);
    CVxBuffer written(256);
    stream.WriteSettings(written);
    const std::vector<uint8_t> bytes = Bytes(written);
    // Stepping back 40 bytes from the end is valid only when there are that many.
    ASSERT_GE(bytes.size(), 40u);
    // Ten rates of four bytes each close the payload. The stream was given no settings, so these
    // are the values it is constructed with.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 40, bytes.end()),
              LittleEndian({1, 20, 60, 15, 60, 15, 30, 30, 30, 30}))
        << "H, F, V, E, A, R, T, C, S, I";

    written.Rewind();
    FeedCommonSettings common;
    VandrelSettingsAnswer answer;
    // The common part was written first and must be read first. Once both are read the position
    // has to be at the end, which shows that neither side has a field the other lacks.
    ASSERT_TRUE(common.ReadFrom(written));
    ASSERT_TRUE(answer.ReadFrom(written));
    EXPECT_EQ(written.GetPosition(), written.GetLength());
    EXPECT_EQ(common.tcpPort, Stream::kDefaultPort);
    EXPECT_EQ(answer.settings.startOfRecord, "$");
    EXPECT_EQ(answer.settings.recordSeparator, kBar);
    EXPECT_EQ(answer.settings.useDefRecordSeparator, 1);
    EXPECT_EQ(answer.settings.useMilliseconds, 1);
    EXPECT_EQ(answer.settings.sendEvents, 1);
    EXPECT_EQ(answer.settings.sendDriverID, 0);
    EXPECT_EQ(answer.information[0], stream.GetDefaultVersionInfo());
    EXPECT_EQ(answer.information[1], "$");
    EXPECT_EQ(answer.information[2], kBar);
}

TEST_F(OutputStreamVDFeedTest, AppliesAConsolesSettingsAndFlagsAChangedSeparatorOnlyWhenOn) {
    Stream stream(m_host, "DataFeed", "Vandrel", 0);
    const FeedRepeatRates rates = Rates({2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

    // Only the time unit differs: no new separator.
    CVxBuffer milliseconds = ApplyPayload({"$", kBar, 1, 0, 1, 0}, rates);
    ASSERT_TRUE(stream.ReadSettings(milliseconds));
    EXPECT_TRUE(stream.IsEnabled());
    EXPECT_FALSE(stream.GetUseMilliseconds());
    EXPECT_FALSE(stream.IsSeparatorChanged());
    EXPECT_EQ(stream.GetRepeatRate(Stream::kRateH), 2u);
    // V has the last index and so gets 11, the last value of the list, although the settings
    // answer gives its rate in third place.
    EXPECT_EQ(stream.GetRepeatRate(Stream::kRateV), 11u);
    EXPECT_EQ(stream.GetVersionInfo(), "banner");

    // The configured separator changes while the built-in one stays in use: the flag is raised
    // all the same, and taken once.
    CVxBuffer separator = ApplyPayload({"#", ",", 1, 1, 0, 1}, rates);
    ASSERT_TRUE(stream.ReadSettings(separator));
    EXPECT_EQ(stream.GetSeparator(), kBar);
    EXPECT_EQ(stream.GetStartOfRecord(), "#");
    EXPECT_FALSE(stream.GetSendEvents());
    EXPECT_TRUE(stream.GetSendDriverID());
    // Taking the flag also lowers it. It has to be down before the next payload, or the check
    // after that one would see this change instead of its own.
    EXPECT_TRUE(stream.TakeSeparatorChanged());
    EXPECT_FALSE(stream.TakeSeparatorChanged());

    // Switching to the configured one while switched off: stored, but no flag.
    CVxBuffer off = ApplyPayload({"#", ",", 0, 1, 0, 1}, rates, 0);
    ASSERT_TRUE(stream.ReadSettings(off));
    EXPECT_EQ(stream.GetSeparator(), ",");
    EXPECT_FALSE(stream.IsSeparatorChanged());

    // The payloads above had set the rates to 2 through 11; the reset brings back the defaults,
    // written in the same order as in the settings answer.
    stream.ResetRepeatRates();
    CVxBuffer restored(64);
    stream.GetRepeatRates().WriteTo(restored);
    EXPECT_EQ(Bytes(restored), LittleEndian({1, 20, 60, 15, 60, 15, 30, 30, 30, 30}));
}

TEST_F(OutputStreamVDFeedTest, ASettingsPayloadCutShortIsRefusedWholeAndLogged) {
    Stream stream(m_host, "DataFeed", "Vandrel", 0);
    CVxBuffer full = ApplyPayload({"#", ",", 0, 0, 0, 1}, Rates({9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
    const std::vector<uint8_t> sent = Bytes(full);
    CVxBuffer before(256);
    stream.WriteSettings(before);
    // Cuts at each length from 0 to one byte short of the whole. The longest cut lacks just the
    // last byte of the last rate, so a stream that applied fields while still reading would
    // already have changed by then and fail the comparison below.
    for (size_t length = 0; length < sent.size(); ++length) {
        CVxBuffer cut(256);
        cut.PutBytes(sent.data(), length);
        cut.Rewind();
        EXPECT_FALSE(stream.ReadSettings(cut)) << length;
    }
    CVxBuffer after(256);
    stream.WriteSettings(after);
    EXPECT_EQ(Bytes(after), Bytes(before)) << "nothing of the cut payloads applied";
    EXPECT_FALSE(stream.IsEnabled());
    // Each cut payload leaves one line in the log, the empty one included.
    EXPECT_EQ(m_host.LogTexts("datafeed").size(), sent.size());
}

TEST_F(OutputStreamVDFeedTest, TheFrameHoldsLetterFlagIdPreambleAndBody) {
    Stream stream(m_host, "DataFeed", "Vandrel", 0);
    EXPECT_EQ(stream.FrameRecord('V', 'N', "1", "PRE", stream.JoinFields({"1", "5", "5.9.0"})),
              "$V" + kBar + "N" + kBar + "1" + kBar + "PRE" + kBar + "1" + kBar + "5" + kBar +
                  "5.9.0\r\n");
    // An empty preamble and an empty body keep their places: "2" is followed by two separators, so
    // a receiver still counts five fields.
    EXPECT_EQ(stream.FrameRecord('H', 'N', "2", "", ""),
              "$H" + kBar + "N" + kBar + "2" + kBar + kBar + "\r\n");
    // No fields and a single empty field give the same empty body.
    EXPECT_EQ(stream.JoinFields({}), "");
    EXPECT_EQ(stream.JoinFields({"only"}), "only");
}

// A name with "æ" (whose UTF-8 holds the byte of the one-byte separator), the broken bar
// itself, a quote and a line feed, on both streams: the record splits back into its fields.
TEST_F(OutputStreamVDFeedTest, ATextFieldCanNeitherSplitAFieldNorEndTheRecord) {
    // The bytes C3 A6, C2 A6 and D0 A6 all end in the one-byte separator, but only the middle pair
    // is the broken bar. The last pair is a Cyrillic letter that windows-1252 does not have.
    const std::string name = "S\xC3\xA6ther \xC2\xA6 \"Ace\"\nLine\r\xD0\xA6";
    Stream vandrel(m_host, "DataFeed", "Vandrel", 0);
    COutputStreamKDSFeed kds(m_host, "DataFeed", "KDS", 0);

    // The "æ" becomes the single byte E6 and no longer holds an A6. The bar turns into a blank
    // between the two blanks already around it, hence three in a row.
    EXPECT_EQ(vandrel.FormatText(name), "S\xE6ther   \"Ace\" Line ?")
        << "windows-1252, the bar and the line ends as blanks, a letter it lacks as ?";
    EXPECT_EQ(kds.FormatText(name), "S\xC3\xA6ther   \"Ace\" Line \xD0\xA6") << "UTF-8 kept";

    for (Stream* stream : {&vandrel, static_cast<Stream*>(&kds)}) {
        const std::string body = stream->JoinFields(
            {stream->FormatText(name), "7", stream->FormatText(name), stream->FormatText("")});
        // The name goes in raw as the preamble, yet comes out below as FormatText gives it:
        // FrameRecord formats the preamble itself. The body is different; its fields must be
        // formatted before they are joined, because by then their separators are meant to stay.
        std::string record = stream->FrameRecord('R', 'N', "40000001", name, body);
        ASSERT_EQ(record.find_first_of("\r\n"), record.size() - 2) << "one line";
        // The line end has to go before the split, otherwise it would stick to the last field,
        // which is expected to be empty.
        record.resize(record.size() - 2);
        const std::vector<std::string> fields = SplitFields(record, stream->GetSeparator());
        // Four fields of the frame ($R, N, the id, the preamble) and four of the body, whose "7"
        // is therefore field 5.
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_EQ(fields[0], "$R");
        EXPECT_EQ(fields[1], "N");
        EXPECT_EQ(fields[2], "40000001");
        EXPECT_EQ(fields[3], stream->FormatText(name));
        EXPECT_EQ(fields[5], "7");
        EXPECT_EQ(fields[7], "");
    }

    // A separator of the settings is made harmless the same way.
    CVxBuffer comma = ApplyPayload({"$", ",", 0, 1, 1, 0}, FeedRepeatRates{});
    ASSERT_TRUE(vandrel.ReadSettings(comma));
    // The comma becomes a blank beside the one already there, so two blanks stand between the
    // names. FormatText goes by the separator in use at the time of the call.
    EXPECT_EQ(vandrel.FormatText("Smith, John"), "Smith  John");
}

TEST(VDRepeatCounterTest, ARecordIsDueEveryRateSecondsAndTwoTicks) {
    struct Case {
        uint32_t rate;
        int32_t tickMs;
        int firstDue;  // 0: never
    };
    // At 200 ms a rate of 20 s is 100 ticks, and two more make 102; at 1000 ms a rate of 1 s gives
    // 1 + 2 = 3. A rate of 0 or a tick of 0 ms never makes a record due.
    for (const Case& c : {Case{20, 200, 102}, Case{30, 200, 152}, Case{1, 200, 7}, Case{1, 1000, 3},
                          Case{0, 200, 0}, Case{5, 0, 0}}) {
        CVDRepeatCounter counter;
        std::vector<int> due;
        // The loop stops at the second due tick. 400 ticks are enough for the slowest case, which
        // is due at 152 and 304.
        for (int tick = 1; tick <= 400 && due.size() < 2; ++tick) {
            if (counter.Tick(c.rate, c.tickMs)) {
                due.push_back(tick);
            }
        }
        if (c.firstDue == 0) {
            EXPECT_TRUE(due.empty()) << c.rate << " s, " << c.tickMs << " ms";
        } else {
            // The second due tick is twice the first, so the counter starts again from zero, with
            // the two extra ticks counted in each round.
            EXPECT_EQ(due, (std::vector<int>{c.firstDue, 2 * c.firstDue}))
                << c.rate << " s, " << c.tickMs << " ms";
        }
    }
}

// COM9 is a pseudo-terminal whose line the test holds up, so that the records queued meanwhile
// wait and leave in key order once the test reads. A client reads the TCP side.
class VandrelSerialTest : public OutputStreamVDFeedTest {
protected:
    void SetUp() override {
        // The settings must be in place before LoadSettings, which opens the serial port and
        // starts the listening. Port 0 leaves the choice of a free port to the system.
        m_host.SetSettings({{"Vandrel/Enable", "1"},
                            {"Vandrel/ComPort", "9"},
                            {"Vandrel/Baudrate", "115200"},
                            {"Vandrel/TCPIPPort", "0"}});
        m_stream.LoadSettings();
        ASSERT_TRUE(m_stream.IsSerialOpen());
        ASSERT_TRUE(WaitUntil([&] { return m_stream.IsListening(); }));
        // The client has to be connected before the blocker is sent, as the tests expect the
        // blocker to be the first line it receives.
        m_client = std::make_unique<VandrelClient>(m_stream);
        // Hold sends its blocker through this call. Once the writer has taken it, the records sent
        // by the tests can only queue behind it, where they are sorted and replaced.
        ASSERT_TRUE(m_line.Hold(m_stream, [&](const std::string& record) {
            m_stream.SendRecord(Stream::kPriorityLow, Stream::kTypeV, 0, record);
        })) << "the writer took it";
    }

    std::string Received(size_t count) { return m_line.Received(count); }

    // The order of the members matters: the terminal exists before the stream opens COM9 and
    // outlives it, and the client goes before the stream it is connected to.
    HeldSerialLine m_line{9};
    Stream m_stream{m_host, "DataFeed", "Vandrel", 0};
    std::unique_ptr<VandrelClient> m_client;
};

TEST_F(VandrelSerialTest, AHeldUpLineKeepsEachCompetitorsLatestRecordWithTheHeartbeatFirst) {
    std::vector<std::string> all;
    // Three rounds of twenty competitors and a flag, then a heartbeat: 64 records in all. A
    // waiting record is replaced by a newer one with the same priority, type and number, so 22 are
    // left for the serial line.
    for (int round = 1; round <= 3; ++round) {
        for (uint32_t competitor = 1; competitor <= 20; ++competitor) {
            const std::string record = "$C" + kBar + "U" + kBar + std::to_string(competitor) + "/" +
                                       std::to_string(round) + "\r\n";
            m_stream.SendRecord(Stream::kPriorityChanged, Stream::kTypeC, competitor, record);
            all.push_back(record.substr(0, record.size() - 2));
        }
        const std::string flag = "$F" + kBar + "N" + kBar + std::to_string(round) + "\r\n";
        m_stream.SendRecord(Stream::kPriorityChanged, Stream::kTypeF, 0, flag);
        all.push_back(flag.substr(0, flag.size() - 2));
    }
    m_stream.SendRecord(Stream::kPriorityHeartbeat, Stream::kTypeH, 0, "$H\r\n");
    all.push_back("$H");

    // The heartbeat was queued last and leaves first. C comes before F although both have the same
    // priority, and competitors go by number, not as text: 2 before 10.
    std::string expected = "$H\r\n";
    for (uint32_t competitor = 1; competitor <= 20; ++competitor) {
        expected += "$C" + kBar + "U" + kBar + std::to_string(competitor) + "/3\r\n";
    }
    expected += "$F" + kBar + "N" + kBar + "3\r\n";
    EXPECT_EQ(Received(expected.size()), expected);
    EXPECT_EQ(m_line.GetTerminal().ReadUntilQuiet(200ms), "") << "nothing older follows";

    std::vector<std::string> tcp = m_client->Lines();
    // Calling front() on an empty list would be undefined, so the test ends here if nothing came.
    ASSERT_FALSE(tcp.empty());
    // Lines() gives the records without their line ends, while the blocker is kept with its own;
    // hence the CR LF added here.
    EXPECT_EQ(tcp.front() + "\r\n", m_line.GetBlocker());
    tcp.erase(tcp.begin());
    EXPECT_EQ(tcp, all) << "TCP clients get every record";
}

TEST_F(VandrelSerialTest, PrioritiesThenLettersOrderTheLine) {
    // Sent with the low priorities first and T before R, so that neither the order of sending nor
    // the letters alone could give the expected line.
    m_stream.SendRecord(Stream::kPriorityLow, Stream::kTypeT, 0, "T\r\n");
    m_stream.SendRecord(Stream::kPriorityLow, Stream::kTypeR, 0, "R\r\n");
    // The same type and number as the F record below but another priority: both must arrive, since
    // the priority is part of the key and the one does not replace the other.
    m_stream.SendRecord(Stream::kPriorityResent, Stream::kTypeF, 0, "F again\r\n");
    m_stream.SendRecord(Stream::kPriorityChanged, Stream::kTypeN, 0, "N\r\n");
    m_stream.SendRecord(Stream::kPriorityChanged, Stream::kTypeF, 0, "F\r\n");
    m_stream.SendRecord(Stream::kPriorityHeartbeat, Stream::kTypeH, 0, "H\r\n");
    const std::string expected = "H\r\nF\r\nN\r\nF again\r\nR\r\nT\r\n";
    EXPECT_EQ(Received(expected.size()), expected);
}

TEST_F(OutputStreamVDFeedTest, ASwitchedOffStreamSendsNothing) {
    Stream stream(m_host, "DataFeed", "Vandrel", 0);
    m_host.SetSettings({{"Vandrel/Enable", "1"}, {"Vandrel/TCPIPPort", "0"}});
    stream.LoadSettings();
    ASSERT_TRUE(WaitUntil([&] { return stream.IsListening(); }));
    VandrelClient client(stream);
    // While the stream is on, the record reaches the client, so the connection is known to work
    // before the stream is switched off.
    stream.SendRecord(Stream::kPriorityChanged, Stream::kTypeN, 0, "$N1\r\n");
    EXPECT_EQ(client.Lines(), (std::vector<std::string>{"$N1"}));
    CVxBuffer off = ApplyPayload({"$", kBar, 1, 1, 1, 0}, FeedRepeatRates{}, 0);
    ASSERT_TRUE(stream.ReadSettings(off));
    // Checked without waiting: the listening has to be over by the time ReadSettings returns.
    EXPECT_FALSE(stream.IsListening());
}

}  // namespace
