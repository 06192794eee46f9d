/*
 * Tests the table logic behind the decoder lists without a window: which decoders a kind of list
 * holds, what the cells show, how rows sort and what the menu offers. The Decoders helper owns the
 * records and hands the model a lookup function; the model keeps ids as rows and fetches a record
 * when it needs one. A test therefore changes a record first and then calls UpdateDecoder, which
 * adds, keeps or drops the row. Cell texts also depend on the track and the time base set on the
 * model.
 */
#include "console/decoders/DecoderListModel.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/DMDecoder.h"
#include "core/model/DMStatus.h"
#include "tests/console/decoders/TestTrack.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/WireBytes.h"
#include "tests/support/BufferContent.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Model = DecoderListModel;
constexpr int64_t kNoTime = CDMDecoder::kNoTime;

// The time-synchronisation values in the order they travel.
struct Times {
    int64_t lastSync = 0;
    int64_t syncOffset = 0;
    int64_t lag = kNoTime;
    int64_t correction = 0;
    int64_t rtc = 0;
    int64_t utc = 0;
};

struct Flags {
    bool present = true;
    bool onPort = true;
    bool connected = true;
    bool hidden = false;
};

// The decoders a client would hold, by id.
class Decoders {
public:
    // Adding an id again replaces its record and leaves earlier references to it dangling.
    // References to other ids stay valid, as each record is a heap object of its own.
    CDMDecoder& Add(uint32_t id, const Flags& flags = {}, uint8_t deviceClass = 0) {
        auto& decoder = m_decoders[id];
        decoder = std::make_unique<CDMDecoder>();
        decoder->SetId(id);
        decoder->SetName("Loop " + std::to_string(id));
        decoder->SetKind(deviceClass);
        // The first octet sits in the lowest byte: id 3 gives 0x0300000A, read as 10.0.0.3.
        // Addresses thus rise with the ids, which the sort test needs for its ties.
        decoder->SetIpAddress(0x0000000A | (id << 24));  // 10.0.0.id
        Set(*decoder, flags);
        return *decoder;
    }
    static void Set(CDMDecoder& decoder, const Flags& flags) {
        decoder.SetOnlineValue(flags.present ? 1 : 0);
        decoder.SetPort(flags.onPort ? 9 : -1);
        decoder.SetConnectionStateValue(flags.connected ? 1 : 0);
        decoder.SetHidden(flags.hidden ? 1 : 0);
    }
    static void SetTimes(CDMDecoder& decoder, const Times& times) {
        // Order and widths must match what ReadTimeBlock reads. Times has no field for the sync
        // method in the middle, so the decoder's current one is written back and stays unchanged.
        CVxBuffer buffer = Received(WireBytes()
                                        .I64(times.lastSync)
                                        .I64(times.syncOffset)
                                        .I64(times.lag)
                                        .I64(times.correction)
                                        .U8(decoder.GetSyncMethod())
                                        .I64(times.rtc)
                                        .I64(times.utc)
                                        .Get());
        decoder.ReadTimeBlock(buffer);
    }
    // Frees the record without telling the model, so that a test can look at a row whose decoder
    // is gone.
    void Remove(uint32_t id) { m_decoders.erase(id); }
    Model::Lookup Lookup() {
        // The function captures this, so the Decoders object must outlive the models built on it;
        // the tests declare it first.
        return [this](uint32_t id) -> const CDMDecoder* {
            const auto it = m_decoders.find(id);
            return it == m_decoders.end() ? nullptr : it->second.get();
        };
    }

private:
    std::map<uint32_t, std::unique_ptr<CDMDecoder>> m_decoders;
};

CDMStatus Status(uint8_t gps = CDMStatus::kStateOk) {
    CDMStatus status;
    status.SetGpsState(gps);
    return status;
}

struct KindCase {
    Flags flags;
    uint8_t deviceClass;
    std::vector<bool> listed;  // kinds 1 to 5
};

TEST(DecoderListModelTest, EachKindListsItsLoopDecoders) {
    // present, on a port, connected, hidden
    const std::vector<KindCase> cases = {
        {{true, false, false, false}, 0, {true, true, false, false, true}},
        {{true, false, false, true}, 0, {false, false, false, false, false}},
        {{false, false, false, false}, 0, {true, false, false, false, false}},
        {{true, true, false, false}, 0, {true, false, true, true, false}},
        {{true, true, true, false}, 0, {true, false, false, true, false}},
        {{true, true, true, true}, 0, {false, false, false, false, false}},
        {{true, true, true, false}, 2, {false, false, false, false, false}},
        {{true, false, false, false}, 3, {false, false, false, false, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        for (int kind = 1; kind <= 5; ++kind) {
            // Each pair gets a fresh model, because kinds 2 and 5 can keep a row that an earlier
            // state added.
            Decoders decoders;
            decoders.Add(1, cases[i].flags, cases[i].deviceClass);
            Model model(decoders.Lookup(), kind);
            const Model::Change change = model.UpdateDecoder(1);
            EXPECT_EQ(model.RowCount() == 1, cases[i].listed[kind - 1])
                << "case " << i << ", kind " << kind;
            EXPECT_EQ(change.countChanged, cases[i].listed[kind - 1]);
        }
    }
}

// Membership depends on history here: a decoder absent from the start is not listed, as the table
// above shows, but one already listed stays when it vanishes and turns another grey. Hiding or
// connecting it removes the row.
TEST(DecoderListModelTest, KindsTwoAndFiveKeepADecoderNotConnectedInGrey) {
    for (int kind : {2, 5}) {
        Decoders decoders;
        CDMDecoder& decoder = decoders.Add(1, {true, false, false, false});
        Model model(decoders.Lookup(), kind);
        model.UpdateDecoder(1);
        ASSERT_EQ(model.RowCount(), 1);
        EXPECT_EQ(model.CellColors(0, Model::kNameColumn).text, Model::kNotConnectedGrey);

        Decoders::Set(decoder, {false, false, false, false});  // no longer seen
        const Model::Change stays = model.UpdateDecoder(1);
        EXPECT_EQ(model.RowCount(), 1) << "kind " << kind;
        EXPECT_EQ(stays.redraw, Model::Redraw::kRow);
        EXPECT_EQ(model.CellColors(0, Model::kNameColumn).text, Model::kNotPresentGrey);

        Decoders::Set(decoder, {false, false, false, true});  // hidden
        EXPECT_TRUE(model.UpdateDecoder(1).countChanged);
        EXPECT_EQ(model.RowCount(), 0) << "kind " << kind;

        // The decoder has to be listed again first; otherwise the check after connecting would
        // pass without a row being dropped.
        Decoders::Set(decoder, {true, false, false, false});
        model.UpdateDecoder(1);
        Decoders::Set(decoder, {true, true, true, false});  // connected
        model.UpdateDecoder(1);
        EXPECT_EQ(model.RowCount(), 0) << "kind " << kind;
    }
    // Any other kind drops a decoder that stops passing.
    Decoders decoders;
    CDMDecoder& decoder = decoders.Add(1);
    Model model(decoders.Lookup(), 4);
    model.UpdateDecoder(1);
    Decoders::Set(decoder, {true, false, false, false});
    model.UpdateDecoder(1);
    EXPECT_EQ(model.RowCount(), 0);
}

TEST(DecoderListModelTest, ANewDecoderListLeavesNoRowOfAFreedRecord) {
    Decoders decoders;
    decoders.Add(1);
    decoders.Add(2);
    Model model(decoders.Lookup(), 4);
    model.UpdateDecoder(1);
    model.UpdateDecoder(2);
    // Until DropMissing runs, the model holds an id without a record, so reading and sorting have
    // to cope with a lookup that returns null.
    decoders.Remove(1);
    EXPECT_EQ(model.CellText(model.FindRow(1), Model::kNameColumn), "");
    model.Sort(Model::kNameColumn, true);
    // The argument is a row index and the result a decoder id: the last of two rows holds decoder
    // 1.
    EXPECT_EQ(model.RowId(1), 1) << "a vanished record sorts last";
    EXPECT_TRUE(model.DropMissing());
    EXPECT_EQ(model.Rows(), std::vector<uint32_t>{2});
    EXPECT_EQ(model.RowId(1), -1);
    EXPECT_EQ(model.DecoderAt(1), nullptr);
}

struct DifferenceCase {
    const char* name;
    Times reference;
    Times decoder;
    std::optional<int64_t> rtc;
    std::optional<int64_t> utc;
    std::optional<int64_t> software;
};

TEST(DecoderListModelTest, DifferencesToTheReferenceDecoder) {
    // Differences are reference minus decoder. RTC includes each side's correction: 5,000,020 -
    // 4,999,010 = 1,010. UTC takes the plain values. Software is correction + offset - last sync:
    // -30 - (-250) = 220. In the last case both RTC values have equal low halves, so 32-bit
    // arithmetic would give 0.
    const std::vector<DifferenceCase> cases = {
        {"all values",
         {100, 50, 7, 20, 5'000'000, 6'000'000},
         {300, 40, 7, 10, 4'999'000, 6'000'400},
         (5'000'000 + 20) - (4'999'000 + 10),
         -400,
         (20 + 50 - 100) - (10 + 40 - 300)},
        {"decoder without clock values", {100, 50, 7, 20, 5'000'000, 6'000'000}, {}, {}, {}, {}},
        {"no value", {100, 50, 7, 20, 5'000'000, 6'000'000},
         {kNoTime, 0, 7, 0, kNoTime, kNoTime}, {}, {}, {}},
        {"reference without values", {}, {300, 40, 7, 10, 4'999'000, 6'000'400}, {}, {}, {}},
        {"times above 32 bits",
         {0, 0, 7, 0, 0x1'0000'0005, 0x2'0000'0000},
         {0, 0, 7, 0, 0x0'0000'0005, 0x1'FFFF'FFFF},
         0x1'0000'0000,
         1,
         {}},
    };
    for (const DifferenceCase& c : cases) {
        Decoders decoders;
        CDMDecoder& reference = decoders.Add(1);
        CDMDecoder& decoder = decoders.Add(2);
        Decoders::SetTimes(reference, c.reference);
        Decoders::SetTimes(decoder, c.decoder);
        EXPECT_EQ(Model::RtcDifference(&reference, decoder), c.rtc) << c.name;
        EXPECT_EQ(Model::UtcDifference(&reference, decoder), c.utc) << c.name;
        EXPECT_EQ(Model::SoftwareDifference(&reference, decoder), c.software) << c.name;
        EXPECT_EQ(Model::RtcDifference(nullptr, decoder), std::nullopt) << c.name;
        // Measured against itself the reference gives 0 even in the case where it has no clock
        // values.
        EXPECT_EQ(Model::RtcDifference(&reference, reference), 0) << c.name;
        EXPECT_EQ(Model::UtcDifference(&reference, reference), 0) << c.name;
    }
}

TEST(DecoderListModelTest, DifferenceCellsNameTheReferenceAndColourTheGap) {
    EnglishLanguage english;
    Decoders decoders;
    CDMDecoder& reference = decoders.Add(1);
    CDMDecoder& near = decoders.Add(2);
    decoders.Add(3);  // no clock values
    // Times are in microseconds: 5,000,000 - 4,998,500 = 1,500, shown as +0.0015 seconds, and
    // amber as it lies between 1,000 and 2,999. lastSync is 0 on both sides, so there is no
    // software difference.
    Decoders::SetTimes(reference, {0, 0, 7, 0, 5'000'000, 6'000'000});
    Decoders::SetTimes(near, {0, 0, 7, 0, 4'998'500, 6'000'000});
    Model model(decoders.Lookup(), 4);
    for (uint32_t id : {1u, 2u, 3u}) {
        model.UpdateDecoder(id);
    }
    // Rows are looked up after the last insertion, because a new decoder goes to its sorted place
    // and can shift the others.
    const int r = model.FindRow(1);
    const int n = model.FindRow(2);
    const int s = model.FindRow(3);
    // No reference decoder yet: empty cells, default colours.
    EXPECT_EQ(model.CellText(n, Model::kRtcDiffColumn), "");
    EXPECT_EQ(model.CellColors(n, Model::kRtcDiffColumn).background, Model::kWhite);

    // The second argument is the zone offset in seconds: a UTC value of 6,000,000 microseconds is
    // 0:00:06, shown as 1:00:06 with 3600 added.
    model.SetTimebase(1, 3600);
    for (int column : {Model::kRtcDiffColumn, Model::kUtcDiffColumn, Model::kSoftwareDiffColumn}) {
        EXPECT_EQ(model.CellText(r, column), "Timebase");
    }
    EXPECT_EQ(model.CellColors(r, Model::kRtcDiffColumn).background, Model::kGreen);
    EXPECT_EQ(model.CellColors(r, Model::kUtcDiffColumn).text, Model::kWhite);
    EXPECT_EQ(model.CellText(n, Model::kRtcDiffColumn), "+0.0015");
    EXPECT_EQ(model.CellColors(n, Model::kRtcDiffColumn).background, Model::kAmber);
    EXPECT_EQ(model.CellText(n, Model::kUtcDiffColumn), "0");
    EXPECT_EQ(model.CellColors(n, Model::kUtcDiffColumn).background, Model::kGreen);
    EXPECT_EQ(model.CellText(s, Model::kRtcDiffColumn), "Not available");
    EXPECT_EQ(model.CellColors(s, Model::kRtcDiffColumn).background, Model::kRed);
    EXPECT_EQ(model.CellText(n, Model::kSoftwareDiffColumn), "Not available");
    // The hardware UTC time is shown in the zone of the time base.
    EXPECT_EQ(model.CellText(r, Model::kUtcColumn), "1:00:06.0000");
    EXPECT_EQ(model.CellText(s, Model::kRtcColumn), "0.0000");
    EXPECT_EQ(model.CellText(s, Model::kLagColumn), "Not available");
    EXPECT_EQ(model.CellText(r, Model::kLagColumn), "0.007 ms");

    // A change of the reference decoder redraws every row.
    EXPECT_EQ(model.UpdateDecoder(1).redraw, Model::Redraw::kAll);
    EXPECT_EQ(model.UpdateDecoder(2).redraw, Model::Redraw::kRow);
}

TEST(DecoderListModelTest, DifferenceColourThresholds) {
    // The sign does not matter: amber starts at 1,000, red at 3,000, and a missing difference is
    // red too. INT64_MIN + 1 is the lowest value whose magnitude still fits in 64 bits; negating
    // INT64_MIN would overflow.
    const std::vector<std::pair<std::optional<int64_t>, COLORREF>> cases = {
        {0, Model::kGreen},       {999, Model::kGreen},    {-999, Model::kGreen},
        {1000, Model::kAmber},    {-1000, Model::kAmber},  {2999, Model::kAmber},
        {3000, Model::kRed},      {-3000, Model::kRed},    {std::nullopt, Model::kRed},
        {INT64_MIN + 1, Model::kRed},
    };
    for (const auto& [difference, colour] : cases) {
        EXPECT_EQ(Model::DifferenceColor(difference), colour) << difference.value_or(-1);
    }
}

TEST(DecoderListModelTest, StatusCells) {
    EnglishLanguage english;
    struct Case {
        uint8_t voltage;
        uint8_t temperature;
        const char* voltageText;
        const char* temperatureText;
    };
    // Voltage is in tenths, so 81 reads 8.1, with 80 and 255 left blank. Temperature is a signed
    // byte: 199 - 256 = -57, with 200 and 255 left blank. C2 B0 is the degree sign in UTF-8; the
    // literal is split there because C is a hex digit and would join the escape.
    const std::vector<Case> cases = {
        {80, 199, "", "-57.0 \xC2\xB0" "C"},
        {81, 200, "8.1", ""},
        {254, 255, "25.4", ""},
        {255, 21, "", "21.0 \xC2\xB0" "C"},
    };
    for (const Case& c : cases) {
        Decoders decoders;
        CDMDecoder& decoder = decoders.Add(1);
        CDMStatus status = Status();
        status.SetVoltage(c.voltage);
        status.SetTemperature(c.temperature);
        // With just this bit set, mains power reads No and charging Yes, so the two cells look at
        // different bits.
        status.SetPowerFlags(0x02);
        status.SetSatellites(0);
        decoder.AddStatus(status);
        Model model(decoders.Lookup(), 4);
        model.UpdateDecoder(1);
        EXPECT_EQ(model.CellText(0, Model::kVoltageColumn), c.voltageText) << int{c.voltage};
        EXPECT_EQ(model.CellText(0, Model::kTemperatureColumn), c.temperatureText)
            << int{c.temperature};
        EXPECT_EQ(model.CellText(0, Model::kAcPowerColumn), "No");
        EXPECT_EQ(model.CellText(0, Model::kChargingColumn), "Yes");
        EXPECT_EQ(model.CellText(0, Model::kSatellitesColumn), "");
    }
}

TEST(DecoderListModelTest, TimelineAndGpsCells) {
    EnglishLanguage english;
    Decoders decoders;
    CDMDecoder& onTrack = decoders.Add(1);
    onTrack.SetTimelineId(257);
    CDMDecoder& offTrack = decoders.Add(2);
    offTrack.SetTimelineId(2561);
    offTrack.SetSyncMethodValue(1);
    offTrack.AddStatus(Status(CDMStatus::kStateWarning));
    Model model(decoders.Lookup(), 4);
    model.UpdateDecoder(1);
    model.UpdateDecoder(2);
    const int a = model.FindRow(1);
    const int b = model.FindRow(2);
    // Without a track the id 257 cannot be resolved. After SetTrack the same row shows its names
    // with no UpdateDecoder in between, since the text is worked out when asked for.
    EXPECT_EQ(model.CellText(a, Model::kImageColumn), "- ?? -");
    EXPECT_EQ(model.CellText(a, Model::kTimelineColumn), "- ?? -");
    EXPECT_EQ(model.CellColors(a, Model::kTimelineColumn).text, Model::kRed);

    TestTrack track;
    track.AddTimeline(257, "SF", "Start/Finish");
    model.SetTrack(&track);
    EXPECT_EQ(model.CellText(a, Model::kImageColumn), "SF");
    EXPECT_EQ(model.CellText(a, Model::kTimelineColumn), "Start/Finish");
    EXPECT_EQ(model.CellColors(a, Model::kImageColumn).text, Model::kBlack);
    EXPECT_EQ(model.CellText(b, Model::kImageColumn), "??");
    EXPECT_EQ(model.CellColors(b, Model::kImageColumn).text, Model::kRed);
    EXPECT_EQ(model.CellImage(a, Model::kImageColumn), Model::kConnectedImage);

    // No status reads as Ok; a GPS decoder without a lock is red.
    EXPECT_EQ(model.CellText(a, Model::kGpsColumn), "Ok");
    EXPECT_EQ(model.CellImage(a, Model::kGpsColumn), Model::kGpsOkImage);
    EXPECT_EQ(model.CellText(b, Model::kGpsColumn), "Not available");
    EXPECT_EQ(model.CellImage(b, Model::kGpsColumn), Model::kGpsMissingImage);
    EXPECT_EQ(model.CellColors(b, Model::kGpsColumn).text, Model::kRed);

    EXPECT_EQ(model.CellText(a, Model::kIpColumn), "10.0.0.1");
    EXPECT_EQ(model.InfoTip(a), "Loop 1 ()\r\n" + onTrack.GetMacText() + "\r\n\r\n10.0.0.1");
    EXPECT_EQ(model.InfoTip(5), "");
}

// The model keeps this order after the call and later updates insert by it, so the sequence of
// calls in a test matters.
std::vector<uint32_t> Sorted(Model& model, int column, bool ascending) {
    model.Sort(column, ascending);
    return model.Rows();
}

TEST(DecoderListModelTest, SortOrder) {
    Decoders decoders;
    std::vector<CDMDecoder*> d = {nullptr};
    // Cut to 32 bits, decoder 1's time would be 0 and sort before decoder 4's 5; as a whole value
    // it is one more than decoder 2's and follows it. The list is indexed by id - 1.
    const std::vector<int64_t> times = {0x1'0000'0000, 0x0'FFFF'FFFF, kNoTime, 5};
    for (uint32_t id = 1; id <= 4; ++id) {
        d.push_back(&decoders.Add(id));
        Decoders::SetTimes(*d[id], {0, 0, times[id - 1], 0, times[id - 1], 0});
    }
    d.push_back(&decoders.Add(5, {true, true, false, false}));  // not connected
    Model model(decoders.Lookup(), 4);
    for (uint32_t id = 1; id <= 5; ++id) {
        model.UpdateDecoder(id);
    }
    // Times differing only above bit 31 sort on their whole value; no value goes last; a decoder
    // not connected goes after the connected ones.
    EXPECT_EQ(Sorted(model, Model::kRtcColumn, true), (std::vector<uint32_t>{4, 2, 1, 3, 5}));
    EXPECT_EQ(Sorted(model, Model::kRtcColumn, false), (std::vector<uint32_t>{5, 3, 1, 2, 4}));
    EXPECT_EQ(Sorted(model, Model::kLagColumn, true), (std::vector<uint32_t>{4, 2, 1, 3, 5}));
    // Equal values: by address.
    EXPECT_EQ(Sorted(model, Model::kSquelchColumn, true), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Sorted(model, Model::kSquelchColumn, false), (std::vector<uint32_t>{5, 4, 3, 2, 1}));
    // The timeline column follows the track's order; a timeline the track lacks goes last.
    TestTrack track;
    track.AddTimeline(10, "A", "A", 2);
    track.AddTimeline(11, "B", "B", 1);
    // Timeline 11 has position 1 and 10 has position 2, so decoder 3 precedes 2. Decoders 1 and 4
    // are on unknown timelines and fall back to the address, which puts 1 first although 98 is
    // less than 99.
    d[1]->SetTimelineId(99);
    d[2]->SetTimelineId(10);
    d[3]->SetTimelineId(11);
    d[4]->SetTimelineId(98);
    model.SetTrack(&track);
    EXPECT_EQ(Sorted(model, Model::kTimelineColumn, true), (std::vector<uint32_t>{3, 2, 1, 4, 5}));
    // A new decoder takes its place in the order at once.
    decoders.Add(6).SetTimelineId(11);
    // The last sort still applies: decoder 6 shares timeline 11 with decoder 3 and has the higher
    // address, so it lands right behind it.
    model.UpdateDecoder(6);
    EXPECT_EQ(model.Rows(), (std::vector<uint32_t>{3, 6, 2, 1, 4, 5}));
}

struct MenuCase {
    const char* name;
    int kind;
    std::vector<uint32_t> selected;
    // The commands in order (0 a separator) and the disabled ones.
    std::vector<uint32_t> commands;
    std::vector<uint32_t> disabled;
};

TEST(DecoderListModelTest, TheMenuFollowsTheSelectionAndTheKind) {
    EnglishLanguage english;
    Decoders decoders;
    decoders.Add(1);                                 // connected
    decoders.Add(2, {true, false, false, false});    // no port
    decoders.Add(3, {true, true, false, false});     // on a port, not connected
    decoders.Add(4).SetDeviceType(6);                // connected, can power off
    // The final 0 is a separator that stays even when nothing follows, as in kind 1. Kind 4
    // continues after it with 31002, and device type 6 adds 32010 and 32011.
    const std::vector<uint32_t> connected = {32007, 0, 32009, 32008, 32005, 0};
    const std::vector<uint32_t> served = {32009, 32008, 32005};
    const std::vector<MenuCase> cases = {
        {"nothing selected", 4, {}, {}, {}},
        {"an unknown decoder", 4, {77}, {}, {}},
        {"connected, kind 1", 1, {1}, connected, served},
        {"connected, kind 4", 4, {1}, {32007, 0, 32009, 32008, 32005, 0, 31002, 0, 32012}, served},
        {"power off", 1, {4}, {32007, 0, 32009, 32008, 32005, 0, 32010, 32011, 0},
         {32009, 32008, 32005, 32010, 32011}},
        {"no port, kind 5", 5, {2}, {31000}, {}},
        {"on a port, kind 3", 3, {3}, {31001}, {31001}},
        {"on a port, kind 4", 4, {3}, {31001, 31002, 0, 32012}, {31001}},
        {"two, kind 5", 5, {2, 3}, {31000}, {}},
        {"two, kind 4", 4, {1, 3}, {31002}, {}},
        {"two, kind 1", 1, {1, 2}, {}, {}},
        {"two, kind 2", 2, {1, 2}, {}, {}},
        {"two, kind 3", 3, {1, 2}, {}, {}},
    };
    for (const MenuCase& c : cases) {
        // UpdateDecoder is not called, so the model has no rows: the menu is worked out from the
        // ids passed in, their records and the kind.
        const Model model(decoders.Lookup(), c.kind);
        std::vector<uint32_t> commands;
        std::vector<uint32_t> disabled;
        for (const ZMenuItem& item : model.ContextMenu(c.selected)) {
            // Separators are recorded as 0 so that their positions are compared as well.
            commands.push_back(item.separator ? 0 : item.command);
            if (!item.separator && !item.enabled) {
                disabled.push_back(item.command);
            }
        }
        EXPECT_EQ(commands, c.commands) << c.name;
        EXPECT_EQ(disabled, c.disabled) << c.name;
    }
    const Model model(decoders.Lookup(), 4);
    const std::vector<ZMenuItem> items = model.ContextMenu({1});
    // The indexes count separators: 2, 4 and 6 are commands 32009, 32005 and 31002 of the kind 4
    // list above.
    EXPECT_EQ(items[0].text, "Change decoder settings");
    EXPECT_EQ(items[2].text, "Reset decoder");
    EXPECT_EQ(items[4].text, "Switch decoder Firmware");
    EXPECT_EQ(items[6].text, "Disconnect decoder");
    EXPECT_EQ(Model(decoders.Lookup(), 5).DoubleClickCommand(), 31000u);
    EXPECT_EQ(Model(decoders.Lookup(), 4).DoubleClickCommand(), 32007u);
    EXPECT_EQ(Model(decoders.Lookup(), 1).DoubleClickCommand(), 0u);
}

TEST(DecoderListModelTest, ColumnsAndTheirSets) {
    EXPECT_EQ(Model::Columns(5).size(), 10u);
    EXPECT_EQ(Model::Columns(4).size(), 30u);
    // Kinds 1 and 5 share one set name, so whatever is stored under it applies to both; kind 4 has
    // its own.
    EXPECT_STREQ(Model::ColumnSetName(4), "decoder_connected_columns");
    EXPECT_STREQ(Model::ColumnSetName(5), "decoder_connect_columns");
    EXPECT_STREQ(Model::ColumnSetName(1), "decoder_connect_columns");
    EXPECT_EQ(Model::DefaultSortColumn(4), Model::kTimelineColumn);
    EXPECT_EQ(Model::DefaultSortColumn(2), Model::kIpColumn);
}

}  // namespace
