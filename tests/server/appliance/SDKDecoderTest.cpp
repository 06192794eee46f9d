/*
 * Checks how a CSDKDecoder is built from the SDK's device, loop and base station records and what
 * it logs as it changes. Init() takes the records in; the setters and UpdateStatus() then change
 * the decoder while a LoggingModule collects its log lines and holds its settings. Status reports
 * take two steps: the static BuildStatus() turns SDK records into a CDMStatus, and UpdateStatus()
 * compares that with the last one kept. Sync method and status changes are logged only while
 * connected, so tests of those lines call SetConnectionState(1) first and clear the line it logs.
 */
#include "server/appliance/SDKDecoder.h"

#include "core/foundation/VxBuffer.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SdkRecords.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/appliance/LoggingModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

namespace {

constexpr uint32_t kLocalhost = 0x0100007F;  // 127.0.0.1 as it lies in memory

SdkDevice Device(uint32_t type = 12, uint8_t syncSource = SdkDevice::kSyncGps) {
    SdkDevice device;
    // The upper half, 0xAB, is there to be dropped: the decoder's device number is the low 32
    // bits, 0x00123456.
    device.id = 0x0000'00AB'0012'3456ULL;
    device.type = type;
    // The first octet lies in the lowest byte, so the bytes 0x0A, 0x00, 0x00, 0x05 read upwards
    // give the address, and the mask below is 255.255.255.0.
    device.ipAddress = 0x0500000A;  // 10.0.0.5
    device.subnetMask = 0x00FFFFFF;
    device.value = 0x0102;
    device.syncSource = syncSource;
    SetSdkText(device.text, "box text");
    return device;
}

SdkLoop Loop(int32_t id = 4, bool present = true) {
    SdkLoop loop;
    loop.id = id;
    // This bit becomes the decoder's online state: a loop that isn't present gives GetOnline() 0.
    SetSdkBit(loop.state, SdkLoop::kPresentBit, present);
    SetSdkText(loop.name, "Finish");
    SetSdkText(loop.description, "Finish line");
    return loop;
}

SdkRfBaseStation BaseStation(int32_t id = 7, uint8_t mode = 1) {
    SdkRfBaseStation station;
    station.id = id;
    station.mode = mode;
    station.setting = 9;
    SetSdkBit(station.state, SdkRfBaseStation::kOnlineBit, true);
    SetSdkText(station.name, "QN-0042");
    return station;
}

// A connected decoder on the finish loop.
struct Connected {
    Connected() : decoder(module) {
        const SdkDevice device = Device();
        const SdkLoop loop = Loop();
        // Both records are locals that end with this constructor, so the decoder has to take what
        // it needs from them inside Init().
        decoder.Init(device, &loop, nullptr, nullptr);
        decoder.SetConnectionState(1);
        module.Clear();
    }
    // The module stands before the decoder because the decoder is constructed with it; swapping
    // the two would hand over a module not yet built.
    LoggingModule module;
    CSDKDecoder decoder;
};

}  // namespace

TEST(SDKDecoderTest, ALoopDecoderTakesItsKeyNamesAndDeviceFields) {
    LoggingModule module;
    CSDKDecoder decoder(module);
    const SdkDevice device = Device(0);
    const SdkLoop loop = Loop(4);
    decoder.Init(device, &loop, nullptr, nullptr);
    EXPECT_EQ(decoder.GetId(), 4U);
    EXPECT_EQ(decoder.GetDecoderId(), 4U);
    EXPECT_EQ(decoder.GetKind(), CSDKDecoder::kKindLoop);
    EXPECT_EQ(decoder.GetDescription(), "Finish line");
    EXPECT_EQ(decoder.GetName(), "Finish");
    EXPECT_EQ(decoder.GetLoopName(), "Finish");
    EXPECT_EQ(decoder.GetOnline(), 1);
    // -1 stands for no port until SetPort() is called; the wording of the disconnect line depends
    // on it.
    EXPECT_EQ(decoder.GetPort(), -1);
    EXPECT_EQ(decoder.GetDeviceType(), 48);  // a device without type
    EXPECT_EQ(decoder.GetDeviceNumber(), 0x00123456U);
    EXPECT_EQ(decoder.GetDeviceValue(), 0x0102);
    EXPECT_EQ(decoder.GetDeviceText(), "box text");
    EXPECT_EQ(decoder.GetIpAddress(), 0x0500000AU);
    EXPECT_EQ(decoder.GetSubnetMask(), 0x00FFFFFFU);
    EXPECT_EQ(decoder.GetSyncMethod(), 1);
    EXPECT_EQ(decoder.GetTypeName(), "decoder");
    EXPECT_EQ(decoder.GetConnectionState(), 0);
}

TEST(SDKDecoderTest, KeysKindsAndNamesOfTheFourKindsOfDecoder) {
    const SdkLoop loop = Loop(4, false);
    const SdkRfBaseStation station = BaseStation(7);
    SdkRfBaseStationGroup group;
    group.value = 33;
    struct Case {
        const char* what;
        SdkDevice device;
        const SdkLoop* loop;
        const SdkRfBaseStation* station;
        uint32_t id;
        uint8_t kind;
        std::string name;
        std::string description;
        int32_t online;
        std::string typeName;
    };
    // The device type and the records given decide the kind and the key. A loop gives its own id
    // 4, a base station 1000 plus its id, so 7 becomes 1007, and a device with neither falls back
    // to the low 32 bits of its device id and a label for a name. The loop here is marked not
    // present, which makes it the one case that is offline.
    const Case cases[] = {
        {"loop", Device(), &loop, nullptr, 4, 0, "Finish", "Finish line", 0, "decoder"},
        {"device without loop", Device(), nullptr, nullptr, 0x00123456, 3,
         "razavLabel_NotConfigured_Decoder", " ", 1, "decoder"},
        {"Quarnet on base station 7", Device(53), nullptr, &station, 1007, 2, "QN-0042",
         "Tramox QN-0042", 1, "Quarnet"},
        {"Quarnet without base station", Device(53), nullptr, nullptr, 0x00123456, 4,
         "razavLabel_NotConfigured_RFBaseStation", "Tramox", 1, "Quarnet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggingModule module;
        CSDKDecoder decoder(module);
        decoder.Init(c.device, c.loop, c.station, &group);
        EXPECT_EQ(decoder.GetId(), c.id);
        EXPECT_EQ(decoder.GetDecoderId(), c.id);
        EXPECT_EQ(decoder.GetKind(), c.kind);
        EXPECT_EQ(decoder.GetName(), c.name);
        EXPECT_EQ(decoder.GetDescription(), c.description);
        EXPECT_EQ(decoder.GetOnline(), c.online);
        EXPECT_EQ(decoder.GetTypeName(), c.typeName);
    }
    LoggingModule module;
    CSDKDecoder quarnet(module);
    // The mode and value come from the base station record and the group value from the group
    // record, so Init() needs both.
    quarnet.Init(Device(53), nullptr, &station, &group);
    EXPECT_EQ(quarnet.GetQuarnetMode(), 1);
    EXPECT_EQ(quarnet.GetQuarnetValue(), 9);
    EXPECT_EQ(quarnet.GetQuarnetGroupValue(), 33);
    EXPECT_EQ(quarnet.GetDeviceType(), 53);
}

TEST(SDKDecoderTest, AQuarnetInIdleOrDiagnosticsModeSaysSoOnEveryUpdate) {
    LoggingModule module;
    CSDKDecoder decoder(module);
    const SdkRfBaseStation idle = BaseStation(7, SdkRfBaseStation::kModeIdle);
    const SdkRfBaseStation diagnostics = BaseStation(7, SdkRfBaseStation::kModeDiagnostics);
    const SdkRfBaseStation normal = BaseStation(7, 1);
    // Init() itself logs the idle mode, and the update with the same record logs it again, as no
    // comparison with the mode before holds it back. The normal mode says nothing, which leaves
    // three lines from four calls.
    decoder.Init(Device(53), nullptr, &idle, nullptr);
    decoder.UpdateFromBaseStation(&idle);
    decoder.UpdateFromBaseStation(&normal);
    decoder.UpdateFromBaseStation(&diagnostics);
    EXPECT_EQ(module.Texts(),
              Texts({"Quarnet (QN-0042) is in idle mode", "Quarnet (QN-0042) is in idle mode",
                     "Quarnet (QN-0042) is in diagnostics mode"}));
    EXPECT_EQ(module.lines[0].category, "quarnet");
    EXPECT_EQ(module.lines[0].level, 50);
}

TEST(SDKDecoderTest, TheSyncMethodChangeIsLoggedOnlyWhileConnected) {
    Connected c;
    c.decoder.SetSyncMethod(2);
    EXPECT_EQ(c.decoder.GetSyncMethod(), 2);
    c.decoder.SetSyncMethod(2);
    // The code is mapped before it is stored: 7 is kept as 0, which the log names RTC.
    c.decoder.SetSyncMethod(7);  // any other code is the decoder's own clock
    EXPECT_EQ(c.decoder.GetSyncMethod(), 0);
    EXPECT_EQ(c.module.Texts(), Texts({"Synchronization method changed from GPS to NTP for decoder "
                                       "'Finish line' (Finish)",
                                       "Synchronization method changed from NTP to RTC for decoder "
                                       "'Finish line' (Finish)"}));
    EXPECT_EQ(c.module.lines[0].category, "syncchange");
    EXPECT_EQ(c.module.lines[0].level, 100);

    LoggingModule module;
    CSDKDecoder disconnected(module);
    // The new method is taken even without a connection; only the log line is left out.
    disconnected.SetSyncMethod(2);
    EXPECT_EQ(disconnected.GetSyncMethod(), 2);
    EXPECT_TRUE(module.Texts().empty());
}

TEST(SDKDecoderTest, ConnectionLinesForEachChange) {
    struct Case {
        const char* what;
        int32_t port;
        std::string category;
        std::string text;
    };
    const Case cases[] = {
        {"no port", -1, "decoderdisconnect",
         "decoder 10.0.0.5 (Finish) disconnected from 'Finish line'"},
        {"port 5", 5, "decoderdisconnect",
         "Lost connection to decoder 10.0.0.5 (Finish) on port 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggingModule module;
        CSDKDecoder decoder(module);
        const SdkLoop loop = Loop();
        decoder.Init(Device(), &loop, nullptr, nullptr);
        decoder.SetPort(c.port);
        decoder.SetConnectionState(1);
        decoder.SetConnectionState(1);  // the same state again says nothing
        decoder.SetOnline(0);           // going away while connected disconnects
        EXPECT_EQ(decoder.GetConnectionState(), 0);
        const auto lines = module.lines;
        // Three calls, two lines: one connect for the two equal calls and one disconnect. The
        // assert ends the test before the indexing below could run past the end.
        ASSERT_EQ(lines.size(), 2U);
        EXPECT_EQ(lines[0].category, "decoderconnect");
        EXPECT_EQ(lines[0].text,
                  "decoder 10.0.0.5 (Finish) succesfully connected to 'Finish line'");
        EXPECT_EQ(lines[0].level, 100);
        EXPECT_EQ(lines[1].category, c.category);
        EXPECT_EQ(lines[1].text, c.text);
        EXPECT_EQ(lines[1].level, 100);
    }
}

TEST(SDKDecoderTest, LongNamesAreNeverCut) {
    LoggingModule module;
    CSDKDecoder decoder(module);
    const std::string longText(600, 'x');
    decoder.SetDescription(longText);
    decoder.SetConnectionState(1);
    ASSERT_EQ(module.lines.size(), 1U);
    EXPECT_EQ(module.lines[0].text.size(), std::string("decoder 0.0.0.0 (Unknown) "
                                                       "succesfully connected to ''")
                                                   .size() +
                                               600);
}

TEST(SDKDecoderTest, SettingsLoadUntilTheFirstMissingKeyAndSaveAsUnsigned) {
    LoggingModule module;
    // Decoder0 has all five keys, while Decoder1 breaks off at its second and Decoder2 at its
    // first. 4294967295 is the largest 32-bit unsigned value and would not fit a signed read of
    // that size.
    module.m_settings = {{"KTX/Decoders/Decoder0/DecoderID", "12"},
                         {"KTX/Decoders/Decoder0/TimelineID", "4294967295"},
                         {"KTX/Decoders/Decoder0/Photocell1Input", "3"},
                         {"KTX/Decoders/Decoder0/Photocell2Input", "4"},
                         {"KTX/Decoders/Decoder0/StartPulseInput", "5"},
                         {"KTX/Decoders/Decoder1/DecoderID", "13"},
                         {"KTX/Decoders/Decoder1/TimelineID", ""},
                         {"KTX/Decoders/Decoder1/Photocell1Input", "8"},
                         {"KTX/Decoders/Decoder2/DecoderID", "x"}};
    CSDKDecoder full(module);
    EXPECT_TRUE(full.LoadSettings("KTX/Decoders/Decoder0"));
    EXPECT_EQ(full.GetDecoderId(), 12U);
    EXPECT_EQ(full.GetTimelineId(), 0xFFFFFFFFU);
    EXPECT_EQ(full.GetPhotocell1Input(), 3U);
    EXPECT_EQ(full.GetPhotocell2Input(), 4U);
    EXPECT_EQ(full.GetStartPulseInput(), 5U);

    CSDKDecoder partial(module);
    // 77 and 66 are markers: the first must give way to the default 0xFFFFFFFF, the second must
    // survive, as the load stops before its key although the module has an 8 there.
    partial.SetTimelineId(77);
    partial.SetPhotocell1Input(66);
    EXPECT_FALSE(partial.LoadSettings("KTX/Decoders/Decoder1"));
    EXPECT_EQ(partial.GetDecoderId(), 13U);           // read before the empty key
    EXPECT_EQ(partial.GetTimelineId(), 0xFFFFFFFFU);  // the empty key takes its default
    EXPECT_EQ(partial.GetPhotocell1Input(), 66U);     // not read after it

    CSDKDecoder unreadable(module);
    EXPECT_FALSE(unreadable.LoadSettings("KTX/Decoders/Decoder2"));
    EXPECT_EQ(unreadable.GetDecoderId(), 0xFFFFFFFFU);

    CSDKDecoder absent(module);
    EXPECT_FALSE(absent.LoadSettings("KTX/Decoders/Decoder9"));

    // 0x0101 is saved as the decimal text 257 and loads back as the same number. The save goes to
    // a path not used before, so the reload can't find older keys there.
    full.SetTimelineId(0x0101);
    full.SaveSettings("KTX/Decoders/Decoder5");
    EXPECT_EQ(module.m_settings["KTX/Decoders/Decoder5/DecoderID"], "12");
    EXPECT_EQ(module.m_settings["KTX/Decoders/Decoder5/TimelineID"], "257");
    EXPECT_EQ(module.m_settings["KTX/Decoders/Decoder5/StartPulseInput"], "5");
    CSDKDecoder reloaded(module);
    EXPECT_TRUE(reloaded.LoadSettings("KTX/Decoders/Decoder5"));
    EXPECT_EQ(reloaded.GetTimelineId(), 0x0101U);
    EXPECT_EQ(reloaded.GetPhotocell2Input(), 4U);
}

TEST(SDKDecoderTest, NoiseOnTheStrengthScale) {
    struct Case {
        double dbm;
        uint16_t noise;
    };
    // From -101 up, (dbm + 101) * 2.86, rounded, fits the expected values: at -50 that is 145.86,
    // hence 146, and at 10 it is 317.46, hence 317. Below -101 the result stays 0, as a negative
    // value would wrap round in the unsigned noise.
    for (const Case& c :
         {Case{0, 289}, Case{-50, 146}, Case{-101, 0}, Case{-120, 0}, Case{10, 317}}) {
        EXPECT_EQ(CSDKDecoder::NoiseFromDbm(c.dbm), c.noise) << c.dbm;
    }
    SdkLoopStatus status;
    status.loopId = 4;
    // GetChannelLevel() looks a channel up by its type, so channel 1 is marked as the noise
    // channel. The expected noise goes through the same helpers, which leaves the step from raw
    // level to dBm untested here.
    SetChannelType(status, 1, SdkLoopStatus::kNoiseChannel);
    status.levels[1] = 0;
    const auto report = CSDKDecoder::BuildStatus(&status, nullptr, nullptr, nullptr);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->GetDecoderId(), 4U);
    EXPECT_EQ(report->GetNoise(),
              CSDKDecoder::NoiseFromDbm(*GetChannelLevel(status, SdkLoopStatus::kNoiseChannel)));
}

TEST(SDKDecoderTest, StatusReportsFromTheDevicesWords) {
    struct Case {
        const char* what;
        uint8_t syncSource;
        uint32_t status;
        uint8_t gps;
        uint8_t ntp;
        uint8_t clock;
        uint32_t errors;
    };
    // Bits 0 and 1 together. With bit 1 alone, the value 2, the report carries kSyncErrorBit and
    // the GPS state is 0.
    constexpr uint32_t kSynced = 3;
    // The sync source picks which of the GPS and NTP states is filled; the other stays 0. A state
    // falls from 2 for good over 1 to 0, and the graver bit wins: bit 18 gives clock 1, with bit
    // 16 as well clock 0; bit 11 gives GPS 1, with bit 12 as well GPS 0. For NTP, bit 14 gives 0
    // even without bit 13.
    const Case cases[] = {
        {"GPS synchronised", 1, kSynced, 2, 0, 2, 0},
        {"GPS not synchronised", 1, 2, 0, 0, 2, CDMStatus::kSyncErrorBit},
        {"GPS lost", 1, kSynced | (1U << 11), 1, 0, 2, 0},
        {"GPS lost long", 1, kSynced | (1U << 11) | (1U << 12), 0, 0, 2, 0},
        {"NTP lost", 2, kSynced | (1U << 13), 0, 1, 2, 0},
        {"NTP lost long", 2, kSynced | (1U << 14), 0, 0, 2, 0},
        {"own clock", 0, kSynced, 0, 0, 2, 0},
        {"clock difference", 1, kSynced | (1U << 18), 2, 0, 1, 0},
        {"clock drift", 1, kSynced | (1U << 16) | (1U << 18), 2, 0, 0, 0},
        {"temperature", 1, kSynced | (1U << 9), 2, 0, 2, CDMStatus::kTemperatureErrorBit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SdkDevice device = Device(12, c.syncSource);
        device.status = c.status;
        // With no loop record passed, the report takes its key from the device's own loop id.
        device.loopId = 4;
        const auto report = CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr);
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->GetDecoderId(), 4U);
        EXPECT_EQ(report->GetGpsState(), c.gps);
        EXPECT_EQ(report->GetNtpState(), c.ntp);
        EXPECT_EQ(report->GetClockState(), c.clock);
        EXPECT_EQ(report->GetErrorFlags(), c.errors);
    }
}

TEST(SDKDecoderTest, StatusReportKeysLoopAndDeviceStatus) {
    // Without any record there is no report, so a caller must test the optional first; the calls
    // below can skip that because they pass a device.
    EXPECT_FALSE(CSDKDecoder::BuildStatus(nullptr, nullptr, nullptr, nullptr).has_value());
    SdkDevice quarnet = Device(53);
    quarnet.baseStationId = 7;
    EXPECT_EQ(CSDKDecoder::BuildStatus(nullptr, nullptr, &quarnet, nullptr)->GetDecoderId(), 1007U);
    // kNoId must not be added into the key: such a device is reported under the low 32 bits of its
    // device id, the same key Init() gives it.
    quarnet.baseStationId = sdk::kNoId;
    EXPECT_EQ(CSDKDecoder::BuildStatus(nullptr, nullptr, &quarnet, nullptr)->GetDecoderId(),
              0x00123456U);

    SdkLoop loop = Loop();
    SetSdkBit(loop.state, SdkLoop::kHighNoiseBit, true);
    SdkDeviceStatus deviceStatus;
    // The satellite count lies above two lower bits, so 9 is stored as 36. The voltage stays in
    // tenths, and the temperature -5 goes out as the byte 251.
    deviceStatus.satellites = 9 << 2;
    deviceStatus.voltageTenths = 124;
    deviceStatus.temperature = -5;
    SdkDevice device = Device();
    // 3 keeps the synchronisation error out, so the loop's noise bit is the only flag left to
    // find.
    device.status = 3;
    const auto report = CSDKDecoder::BuildStatus(nullptr, &loop, &device, &deviceStatus);
    EXPECT_EQ(report->GetErrorFlags(), CDMStatus::kHighNoiseBit);
    EXPECT_EQ(report->GetSatellites(), 9);
    EXPECT_EQ(report->GetVoltage(), 124);
    EXPECT_EQ(report->GetTemperature(), static_cast<uint8_t>(-5));

    deviceStatus.temperature = sdk::kNoTemperature;
    EXPECT_EQ(CSDKDecoder::BuildStatus(nullptr, &loop, &device, &deviceStatus)->GetTemperature(),
              200);
}

TEST(SDKDecoderTest, TheFirstReportOfAConnectedDecoderLogsEveryCheck) {
    Connected c;
    SdkDevice device = Device();
    device.status = 3;
    // There is no earlier status to compare with, so all five checks are logged, good ones too:
    // the time source, the clock, then the three errors.
    c.decoder.UpdateStatus(*CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr));
    EXPECT_EQ(c.module.Texts(),
              Texts({"GPS signal OK for decoder 'Finish line' (Finish)",
                     "Clock OK for decoder 'Finish line' (Finish)",
                     "Synchronization error off for decoder 'Finish line' (Finish)",
                     "High noise error off for decoder 'Finish line' (Finish)",
                     "Temperature error off for decoder 'Finish line' (Finish)"}));
    for (const auto& line : c.module.lines) {
        EXPECT_EQ(line.context, 0x00123456U);
        EXPECT_EQ(line.level, 100);
    }
    EXPECT_EQ(c.module.lines[0].category, "decodererror");
    EXPECT_EQ(c.module.lines[2].category, "erroroff");
    ASSERT_NE(c.decoder.GetLastStatus(), nullptr);

    // The same report again says nothing; changes say what changed.
    c.module.Clear();
    c.decoder.UpdateStatus(*CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr));
    EXPECT_TRUE(c.module.Texts().empty());
    // Bit 0 is gone and bits 11 and 18 are new, so synchronisation, GPS and clock change. Noise
    // and temperature are as before and get no line.
    device.status = 2 | (1U << 11) | (1U << 18);
    c.decoder.UpdateStatus(*CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr));
    EXPECT_EQ(c.module.Texts(),
              Texts({"GPS signal lost by decoder 'Finish line' (Finish)",
                     "Clock difference warning for decoder 'Finish line' (Finish)",
                     "Synchronization error on for decoder 'Finish line' (Finish)"}));
    const auto lines = c.module.lines;
    EXPECT_EQ(lines[0].level, 50);
    EXPECT_EQ(lines[1].level, 50);
    EXPECT_EQ(lines[2].category, "erroron");
}

TEST(SDKDecoderTest, AReportWhileDisconnectedIsKeptButNotLogged) {
    LoggingModule module;
    CSDKDecoder decoder(module);
    const SdkLoop loop = Loop();
    SdkDevice device = Device(12, SdkDevice::kSyncNtp);
    device.status = 3 | (1U << 13);
    decoder.Init(device, &loop, nullptr, nullptr);
    // Nothing is logged, but the report becomes the one to compare with: were it dropped, the
    // first update after connecting would log all five checks.
    decoder.UpdateStatus(*CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr));
    EXPECT_TRUE(module.Texts().empty());
    decoder.SetConnectionState(1);
    module.Clear();
    decoder.UpdateStatus(*CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr));
    EXPECT_TRUE(module.Texts().empty());
    device.status = 3;
    decoder.UpdateStatus(*CSDKDecoder::BuildStatus(nullptr, nullptr, &device, nullptr));
    EXPECT_EQ(module.Texts(), Texts({"NTP server OK for decoder 'Finish line' (Finish)"}));
}

TEST(SDKDecoderTest, CopyTakesTheRecordAndTheLastStatusButNotTheTypeName) {
    LoggingModule module;
    CSDKDecoder quarnet(module);
    const SdkRfBaseStation station = BaseStation();
    quarnet.Init(Device(53), nullptr, &station, nullptr);
    quarnet.UpdateStatus(CDMStatus());
    CSDKDecoder copy(module);
    copy = quarnet;
    EXPECT_EQ(copy.GetId(), 1007U);
    EXPECT_EQ(copy.GetDeviceText(), "box text");
    // The original is named by its type 53, but the copy keeps the name it was constructed with.
    EXPECT_EQ(copy.GetTypeName(), "decoder");
    ASSERT_NE(copy.GetLastStatus(), nullptr);
    // Two different pointers: the copy holds a status of its own and doesn't share the original's.
    EXPECT_NE(copy.GetLastStatus(), quarnet.GetLastStatus());
    copy = copy;
    EXPECT_EQ(copy.GetId(), 1007U);

    // The copy's record is the original's byte for byte.
    CVxBuffer a(16);
    CVxBuffer b(16);
    quarnet.WriteTo(a);
    copy.WriteTo(b);
    // The type names differ, so equal bytes also show that the type name isn't part of what
    // WriteTo() writes.
    EXPECT_EQ(Content(a), Content(b));
}
