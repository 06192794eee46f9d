// The data feed's messages on the wire, byte for byte: the envelope's keys, the varints of ids and
// of the no-time value, packed id lists, the wire order of a field declared out of order, what
// proto3 leaves out and what it keeps, and enum numbers the enums do not name.
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/distribution/protobuf/SampleViews.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace TramoxBaseEnums;
using SampleViews::kNoTime;

// A space goes in front of each byte except the first, decided by whether anything has been
// written yet, so the expected strings need single spaces and no space at either end. Empty input
// gives an empty string.
std::string Hex(const std::string& bytes) {
    std::string hex;
    // The byte has to be unsigned: as a negative signed char, 0xFF would widen to a negative int
    // and print as FFFFFFFF, cut short by the small buffer.
    for (const unsigned char byte : bytes) {
        // Room for a space, two digits and the terminator.
        char text[4];
        std::snprintf(text, sizeof text, hex.empty() ? "%02X" : " %02X", byte);
        hex += text;
    }
    return hex;
}

// The message type cannot be deduced from a lambda passed as a std::function, so callers name it.
// That also fixes what the auto& parameter of their lambdas stands for.
template <typename Message>
std::string Serialised(const std::function<void(Message&)>& fill) {
    Message message;
    fill(message);
    return message.SerializeAsString();
}

// The message is built only when the loop calls bytes. The hex text must have exactly the form Hex
// produces, and what is printed when the two differ.
struct GoldenCase {
    const char* what;
    std::function<std::string()> bytes;
    const char* hex;
};

// The nine bytes of the no-time value as a varint.
#define NO_TIME "FF FF FF FF FF FF FF FF 7F"

// A key is the field number times 8 plus the wire type, itself written as a varint. 0x52 is 82 =
// 10 * 8 + 2: field 10, length-delimited, here followed by length 0.
TEST(DataFeedWireTest, GoldenBytes) {
    const std::vector<GoldenCase> cases = {
        {"a View holding an empty PassingView",
         [] { return Serialised<TramoxViews::View>([](auto& v) { v.mutable_passing_view(); }); },
         "52 00"},
        {"a View with nothing set", [] { return TramoxViews::View().SerializeAsString(); }, ""},
        {"a View holding a DeleteRun, whose field 17 takes a two-byte key",
         [] {
             // 17 * 8 + 2 = 138 needs more than seven bits, hence 8A 01. The 03 is the length of
             // the inner message, which is a packed field 1 holding one byte, 05.
             return Serialised<TramoxViews::View>(
                 [](auto& v) { v.mutable_delete_run_message()->add_unique_id(5); });
         },
         "8A 01 03 0A 01 05"},
        {"an unassigned loop id takes a five-byte varint",
         [] {
             return Serialised<TramoxViews::View>([](auto& v) {
                 // A varint carries seven bits a byte, so 32 set bits fill four bytes of FF and
                 // leave four bits for the 0F. The lengths nest: five value bytes and the key 78
                 // make 06, and the row with its own key and length makes 08.
                 v.mutable_timeline_view()->add_timeline_view_row()->set_j6_loop_id(4294967295u);
             });
         },
         "4A 08 0A 06 78 FF FF FF FF 0F"},
        {"no time in an int64 field",
         [] {
             return Serialised<TramoxViewPassing::Passing>(
                 [](auto& p) { p.set_time_of_day(kNoTime); });
         },
         "28 " NO_TIME},
        {"no time in FlagTiming's uint64 fields",
         [] {
             return Serialised<TramoxViewFlag::FlagTiming>([](auto& f) {
                 // The value is positive, so uint64 fields give the same nine bytes as the int64
                 // field above: nine groups of seven set bits, 63 bits in all. The keys 10, 18 and
                 // 20 are fields 2, 3 and 4 as varints.
                 f.set_flag_end_time(kNoTime);
                 f.set_flag_duration_time(kNoTime);
                 f.set_flag_duration_laps(4294967295u);
             });
         },
         "10 " NO_TIME " 18 " NO_TIME " 20 FF FF FF FF 0F"},
        {"no time in LapTimesViewRow's uint64 fields",
         [] {
             return Serialised<TramoxViewLapTimes::LapTimesViewRow>([](auto& r) {
                 r.set_laptime(kNoTime);
                 r.set_photocell_time_of_day(kNoTime);
             });
         },
         "58 " NO_TIME " 78 " NO_TIME},
        {"fields 16 to 20 of a lap row take two-byte keys; the speed is a fixed 64-bit double",
         [] {
             return Serialised<TramoxViewLapTimes::LapTimesViewRow>([](auto& r) {
                 // The key 61 is field 12 with wire type 1, eight bytes with the lowest first: 1.5
                 // is 0x3FF8000000000000. The varint keys 80 01 and A0 01 are 128 and 160, fields
                 // 16 and 20.
                 r.set_speed(1.5);
                 r.set_length_unit(LU_MILE);
                 r.set_is_manual_lap(true);
             });
         },
         "61 00 00 00 00 00 00 F8 3F 80 01 01 A0 01 01"},
        {"a DeleteTrack of three ids is one length-delimited field 1 of three varints",
         [] {
             return Serialised<TramoxViewTrack::DeleteTrack>([](auto& d) {
                 // 300 is 2 * 128 + 44, so its low seven bits go first with the continuation bit
                 // set, AC, and then 02. The three varints take 1, 2 and 5 bytes, which gives the
                 // length 08.
                 d.add_unique_id(1);
                 d.add_unique_id(300);
                 d.add_unique_id(4294967295u);
             });
         },
         "0A 08 01 AC 02 FF FF FF FF 0F"},
        {"a run's ignored timelines are packed",
         [] {
             return Serialised<TramoxViewRun::RunViewRow>([](auto& r) {
                 // Packed means one key and one length for the whole list. Unpacked, the two-byte
                 // key would be repeated before each id.
                 r.add_ignored_timeline_id(4);
                 r.add_ignored_timeline_id(6);
             });
         },
         "8A 01 02 04 06"},
        {"CompetitorInformation writes field 12, declared first, after field 11",
         [] {
             return Serialised<TramoxBaseMessages::CompetitorInformation>([](auto& c) {
                 // The setters run in the order of fields 12, 11 and 1, yet the bytes come out as
                 // 1, 11 and 12: neither the order of setting nor that of declaration shows on the
                 // wire.
                 c.set_competitor_id(7);
                 c.set_label("L");
                 c.set_number("9");
             });
         },
         "0A 01 39 5A 01 4C 60 07"},
        {"a negative lap part of a split difference takes ten bytes",
         [] {
             return Serialised<TramoxViewResults::ResultViewRow>(
                 [](auto& r) { r.set_gap_behind_laps(-1); });
         },
         "C8 01 FF FF FF FF FF FF FF FF FF 01"},
        {"texts are UTF-8",
         [] {
             // The length counts bytes, not letters: the u-umlaut takes two, C3 BC, so three
             // letters give 04.
             return Serialised<TramoxViewTrack::TrackViewRow>([](auto& r) { r.set_name("Süd"); });
         },
         "12 04 53 C3 BC 64"},
        // Proto3 writes no field at zero, false, empty or an enum at 0 ...
        {"a practice run without automatic finish, not running, unnamed",
         [] {
             // Calling a setter with the default value leaves no trace on the wire, so a reader
             // cannot tell this row from one where nothing was set. Renumbering one of these enums
             // would break that equality.
             return Serialised<TramoxViewRun::RunViewRow>([](auto& r) {
                 r.set_type(RT_PRACTICE);
                 r.set_auto_finish_method(FM_NONE);
                 r.set_is_running(false);
                 r.set_name("");
                 r.set_minimum_lap_time(0);
             });
         },
         ""},
        {"an official announcement",
         [] {
             return Serialised<TramoxViewAnnouncement::AnnouncementViewRow>(
                 [](auto& r) { r.set_announcement_type(AT_OFFICIAL); });
         },
         ""},
        {"an event's competitor list",
         [] {
             return Serialised<TramoxViewCompetitor::CompetitorView>(
                 [](auto& c) { c.set_competitor_list_type(CLT_EVENT); });
         },
         ""},
        {"a kilometre section, at 0.0 km",
         [] {
             return Serialised<TramoxViewSection::SectionViewRow>([](auto& s) {
                 s.set_length_unit(LU_KILOMETER);
                 s.set_length(0.0);
             });
         },
         ""},
        {"a lap at the warm-up flag, no special flag, counting",
         [] {
             return Serialised<TramoxViewLapTimes::LapTimesViewRow>([](auto& r) {
                 // Warm-up is number 0 of its enum, so a lap row that arrives without a flag field
                 // reads as warm-up.
                 r.set_flag(FS_WARMUP);
                 r.set_flag_special(FSS_NORMAL);
                 r.set_lap_state(LS_NORMAL);
             });
         },
         ""},
        // ... but a message field set to an empty message is written, with length 0.
        {"a result row's competitor, best times and pit information, all empty",
         [] {
             return Serialised<TramoxViewResults::ResultViewRow>([](auto& r) {
                 // Calling mutable_ is enough to mark a message field as present, even when
                 // nothing is then written into it. C2 02 is 322 = 40 * 8 + 2, so the pit
                 // information is field 40.
                 r.mutable_competitor();
                 r.mutable_best_times();
                 r.mutable_pit_info();
             });
         },
         "2A 00 32 00 C2 02 00"},
        {"a competitor's empty extras",
         [] {
             return Serialised<TramoxBaseMessages::CompetitorInformation>(
                 [](auto& c) { c.mutable_extra_info(); });
         },
         "32 00"},
    };
    for (const GoldenCase& c : cases) {
        EXPECT_EQ(Hex(c.bytes()), c.hex) << c.what;
    }
}

// Each member of the envelope set to an empty message: its key and a zero length. The flag view
// sits at 8, after the lap times at 7; the four delete messages follow at 14 to 17.
TEST(DataFeedWireTest, EveryMemberOfTheEnvelopeOnTheWire) {
    // Keys rise by 8 from one field number to the next. Field 15 gives 122, 7A, the last that fits
    // one byte; field 16 gives 130 and becomes 82 01.
    const std::vector<std::pair<const char*, const char*>> members = {
        {"result_view", "0A 00"},
        {"track_view", "12 00"},
        {"event_view", "1A 00"},
        {"run_view", "22 00"},
        {"runinfo_view", "2A 00"},
        {"competitor_view", "32 00"},
        {"lap_times_view", "3A 00"},
        {"flag_view", "42 00"},
        {"timeline_view", "4A 00"},
        {"passing_view", "52 00"},
        {"section_view", "5A 00"},
        {"announcement_view", "62 00"},
        {"section_time_view", "6A 00"},
        {"delete_competitor_message", "72 00"},
        {"delete_track_message", "7A 00"},
        {"delete_event_message", "82 01 00"},
        {"delete_run_message", "8A 01 00"},
    };
    const google::protobuf::Descriptor& descriptor = *TramoxViews::View::descriptor();
    for (const auto& [name, hex] : members) {
        const google::protobuf::FieldDescriptor* field = descriptor.FindFieldByName(name);
        // An unknown name has to end the test here, because the reflection call below needs a real
        // field.
        ASSERT_NE(field, nullptr) << name;
        TramoxViews::View view;
        // Reflection does what the generated mutable_ method would do, so one loop can serve
        // members known only by name.
        view.GetReflection()->MutableMessage(&view, field);
        EXPECT_EQ(Hex(view.SerializeAsString()), hex) << name;
        // Setting a member replaces the one set before: a View holds one.
        view.mutable_passing_view();
        // For the passing_view entry itself nothing is replaced and the bytes simply stay the
        // same.
        EXPECT_EQ(Hex(view.SerializeAsString()), "52 00") << name;
    }
}

// Codes the feed copies unchanged reach the client as numbers even where the enum has no name for
// them, and parse back into the field (proto3 enums are open).
TEST(DataFeedWireTest, UnnamedEnumNumbersTravelUnchanged) {
    // The factory is called twice for each case, once for the message sent and once for a fresh
    // one to parse into, so the value read back can only have come from the bytes.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<google::protobuf::Message>()> make;
        const char* field;
        int number;
        const char* hex;
    };
    // 1000 is 7 * 128 + 104. The low part with its continuation bit is E8, followed by 07.
    const std::vector<Case> cases = {
        {"sport 5", [] { return std::make_unique<TramoxViewEvent::EventViewRow>(); }, "sport", 5,
         "30 05"},
        {"sport 1000", [] { return std::make_unique<TramoxViewEvent::EventViewRow>(); }, "sport",
         1000, "30 E8 07"},
        {"passing kind 7", [] { return std::make_unique<TramoxViewPassing::Passing>(); },
         "passing_type", 7, "20 07"},
        {"flag state 5", [] { return std::make_unique<TramoxViewFlag::FlagTiming>(); }, "flag", 5,
         "28 05"},
        {"flag state 7 of a lap",
         [] { return std::make_unique<TramoxViewLapTimes::LapTimesViewRow>(); }, "flag", 7,
         "88 01 07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<google::protobuf::Message> sent = c.make();
        const google::protobuf::FieldDescriptor* field =
            sent->GetDescriptor()->FindFieldByName(c.field);
        ASSERT_NE(field, nullptr);
        // Guards the premise of the case: once an enum gains a name for this number, the case no
        // longer tests an unnamed one and fails here.
        EXPECT_EQ(field->enum_type()->FindValueByNumber(c.number), nullptr) << "not named";
        // SetEnumValue takes the bare number. SetEnum would need a value descriptor, and an
        // unnamed number has none of its own in the enum.
        sent->GetReflection()->SetEnumValue(sent.get(), field, c.number);
        const std::string bytes = sent->SerializeAsString();
        EXPECT_EQ(Hex(bytes), c.hex);
        std::unique_ptr<google::protobuf::Message> received = c.make();
        ASSERT_TRUE(received->ParseFromString(bytes));
        EXPECT_EQ(received->GetReflection()->GetEnumValue(*received, field), c.number);
        // With a closed enum the parser would put an unrecognised number among the unknown fields.
        // None there means that the field itself took it.
        EXPECT_EQ(received->GetReflection()->GetUnknownFields(*received).field_count(), 0);
    }
}

// The generated validity test of each enum accepts exactly the numbers the enum names.
TEST(DataFeedWireTest, ValidityTestsAcceptExactlyTheNamedNumbers) {
    // Both ends are included: range(0, 2) is 0, 1 and 2.
    auto range = [](int first, int last) {
        std::set<int> numbers;
        for (int n = first; n <= last; ++n) {
            numbers.insert(n);
        }
        return numbers;
    };
    // The first set is taken by value, so it can be extended and returned without touching the
    // caller's, and calls can be nested.
    auto join = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        bool (*isValid)(int);
        std::set<int> valid;
    };
    // Most enums here run without gaps from 0. PassingType skips 4 and 5; SportType skips 5, 9 and
    // 14 to 995. A number added to or removed from an enum needs its range changed here too.
    const std::vector<Case> cases = {
        {"PositionIndicator", PositionIndicator_IsValid, range(0, 2)},
        {"DiffIndicator", DiffIndicator_IsValid, range(0, 2)},
        {"RunType", RunType_IsValid, range(0, 2)},
        {"LapState", LapState_IsValid, range(0, 2)},
        {"PassingState", PassingState_IsValid, range(0, 2)},
        {"SectionType", SectionType_IsValid, range(0, 2)},
        {"TimeIndicator", TimeIndicator_IsValid, range(0, 3)},
        {"PitIndicator", PitIndicator_IsValid, range(0, 3)},
        {"FlagStateSpecial", FlagStateSpecial_IsValid, range(0, 3)},
        {"PassingQuality", PassingQuality_IsValid, range(0, 3)},
        {"FlagState", FlagState_IsValid, range(0, 4)},
        {"AutoFinishMethod", AutoFinishMethod_IsValid, range(0, 6)},
        {"StateIndicator", StateIndicator_IsValid, range(0, 7)},
        {"LengthUnit", LengthUnit_IsValid, range(0, 1)},
        {"TemperatureUnit", TemperatureUnit_IsValid, range(0, 1)},
        {"CompetitorListType", CompetitorListType_IsValid, range(0, 1)},
        {"SectionLocation", SectionLocation_IsValid, range(0, 1)},
        {"AnnouncementType", AnnouncementType_IsValid, range(0, 1)},
        {"PassingType", PassingType_IsValid, join(range(0, 3), {6})},
        {"SportType", SportType_IsValid,
         join(join(join(range(0, 4), range(6, 8)), range(10, 13)), range(996, 999))},
    };
    // The loop below covers both sides of each boundary in the table, from -2 up to 1001, past the
    // highest named number, 999. These three lie far outside it.
    std::vector<int> probes = {INT_MIN, INT_MAX, 65535};
    for (int n = -2; n <= 1001; ++n) {
        probes.push_back(n);
    }
    for (const Case& c : cases) {
        for (const int n : probes) {
            // A set counts a number as 0 or 1, so this one comparison checks both the accepted and
            // the refused numbers.
            EXPECT_EQ(c.isValid(n), c.valid.count(n) == 1) << c.name << " " << n;
        }
    }
}

}  // namespace
