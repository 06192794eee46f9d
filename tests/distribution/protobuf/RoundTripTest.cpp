// A representative value set for each member of the envelope, serialised and parsed back, and
// five of them read by protoc's own decoder, which shares no code with our serialisation: the
// text it prints names every field and value as a client's program would see it.
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/distribution/protobuf/SampleViews.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// What the samples reach: the fields set in any message of each type, and the most entries any
// repeated field held.
struct Coverage {
    // Protobuf has one descriptor object for each type, so the pointers serve as keys and all
    // messages of a type share one entry.
    std::map<const Descriptor*, std::set<const FieldDescriptor*>> set;
    // The largest number found in a single message, not a sum: two messages with one entry each
    // leave this at 1.
    std::map<const FieldDescriptor*, int> entries;

    // Goes down through single and repeated message fields, so one call on the envelope covers
    // everything nested in it. Numbers, texts and enums are only noted as set.
    void Walk(const Message& message) {
        const Reflection& reflection = *message.GetReflection();
        std::vector<const FieldDescriptor*> fields;
        // Lists only fields that are set. A plain proto3 field holding its default value is not
        // listed, so a sample must give such a field another value for it to count.
        reflection.ListFields(message, &fields);
        // The entry is made even for a message without any set field, so its type counts as
        // reached and its fields are then reported as never set. The reference stays good while
        // the nested calls add entries, because inserting into a std::map does not move the
        // others.
        std::set<const FieldDescriptor*>& seen = set[message.GetDescriptor()];
        for (const FieldDescriptor* field : fields) {
            seen.insert(field);
            if (field->is_repeated()) {
                const int count = reflection.FieldSize(message, field);
                entries[field] = std::max(entries[field], count);
                if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
                    for (int i = 0; i < count; ++i) {
                        Walk(reflection.GetRepeatedMessage(message, field, i));
                    }
                }
            } else if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
                Walk(reflection.GetMessage(message, field));
            }
        }
    }
};

TEST(DataFeedRoundTripTest, EveryMemberParsesBackAsItWasSent) {
    Coverage coverage;
    // The loop number is used directly as the oneof's case number, so the members must run from 1
    // without gaps; the assertion on msg_case stops the test if a sample fills another member.
    for (int member = 1; member <= SampleViews::kMemberCount; ++member) {
        SCOPED_TRACE(member);
        const TramoxViews::View sent = SampleViews::Sample(member);
        ASSERT_EQ(static_cast<int>(sent.msg_case()), member);
        coverage.Walk(sent);
        const std::string bytes = sent.SerializeAsString();
        ASSERT_EQ(bytes.size(), sent.ByteSizeLong());
        TramoxViews::View received;
        ASSERT_TRUE(received.ParseFromString(bytes));
        std::string difference;
        google::protobuf::util::MessageDifferencer differencer;
        // Must be set before Compare, which writes the differences into this text as it finds
        // them.
        differencer.ReportDifferencesToString(&difference);
        EXPECT_TRUE(differencer.Compare(sent, received)) << difference;
        // Checks the bytes in addition to the fields, so the parsed message must also serialise
        // exactly as the sent one did.
        EXPECT_EQ(received.SerializeAsString(), bytes);
    }
    // The samples set every field of every message at least once, and give every repeated
    // field two entries, so the round trip covers the whole schema.
    for (const auto& [message, fields] : coverage.set) {
        // Runs over the fields the schema declares, not those that were seen, so a field added to
        // a reached message fails here until a sample sets it. For the envelope this includes each
        // oneof member, which is why coverage is collected over all samples first.
        for (int i = 0; i < message->field_count(); ++i) {
            const FieldDescriptor* field = message->field(i);
            EXPECT_EQ(fields.count(field), 1u) << field->full_name() << " never set";
            if (field->is_repeated()) {
                // A repeated field that was never seen has no entry yet, and the lookup then gives
                // 0, which fails as well.
                EXPECT_GE(coverage.entries[field], 2) << field->full_name();
            }
        }
    }
    // The loop above looks only at types some sample reached, so a message type that none contains
    // would go unnoticed without this count. The number has to follow when the schema gains or
    // loses a message.
    EXPECT_EQ(coverage.set.size(), 38u) << "every message of the schema reached";
}

// protoc --decode on the bytes, standard input from a file: its output, or nothing when it failed.
std::optional<std::string> DecodeWithProtoc(const std::string& bytes) {
    // Kept until the function returns, as the output file is read from this folder in the last
    // line.
    const TempDir folder;
    const std::string input = (folder.Path() / "view.bin").string();
    const std::string output = (folder.Path() / "view.txt").string();
    WriteFile(input, bytes);
    // The child opens both files as its standard input and output before protoc starts. Standard
    // error is left alone, so protoc's own messages appear with the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::string protoc = TestLocation("PROTOC");
    // The pointers in argv lead into these strings, so the vector must not be changed or go away
    // before posix_spawn has returned.
    std::vector<std::string> arguments = {protoc, "--decode=TramoxViews.View", "-I",
                                          TestLocation("DATAFEED_SCHEMA"), "TramoxViews.proto"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // The argument list has to end with a null pointer, as posix_spawn receives no count.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error number comes back as the result. Unlike posix_spawnp this does not search PATH, so
    // the location must be a path to the program.
    const int started = posix_spawn(&pid, protoc.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::nullopt;
    }
    int status = 0;
    // Nothing is returned if waiting fails, if a signal ended protoc or if its exit code is not 0,
    // even when some output was already written. WEXITSTATUS has a meaning only after WIFEXITED,
    // hence the order.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return ReadFile(output);
}

TEST(DataFeedRoundTripTest, ProtocDecodesWhatWeSerialise) {
    struct Case {
        int member;
        const char* text;
    };
    // An enum value the schema has no name for is printed as its number, as in "passing_type: 7"
    // and "flag: 5". Bytes outside ASCII appear as octal escapes: the UTF-8 bytes C3 BC become
    // \303\274, and the raw strings keep those backslashes as they are. Fields that are not set
    // have no line, so the second passing shows no hits or strength.
    const std::vector<Case> cases = {
        {TramoxViews::View::kPassingView, R"(passing_view {
  run_id: 1073741827
  passings {
    passing_id: 5001
    passing_quality: PQ_HIGH
    passing_state: PS_INVALID
    passing_type: PT_PHOTOCELL_CAMERA
    time_of_day: 1765965723456789
    timeline_id: 1
    transponder_number: 1234567
    hits: 42
    strength: 65535
    noise: 255
    competitor_id: 101
    has_low_battery: true
  }
  passings {
    passing_id: 5002
    passing_quality: PQ_LOW
    passing_state: PS_DELETED
    passing_type: 7
    time_of_day: 9223372036854775807
    timeline_id: 2
    transponder_number: 4294967295
    competitor_id: 102
  }
}
)"},
        {TramoxViews::View::kFlagView, R"(flag_view {
  run_id: 1073741827
  flag_timings {
    flag_start_time: 1765967100000000
    flag_end_time: 1765967355000000
    flag_duration_time: 255000000
    flag_duration_laps: 3
    flag: FS_YELLOW
    flag_special: FSS_WHITE
    lap_leader: 18
    unique_id: 1
    is_deleted: true
  }
  flag_timings {
    flag_start_time: 1765967355000000
    flag_end_time: 9223372036854775807
    flag_duration_time: 9223372036854775807
    flag_duration_laps: 4294967295
    flag: 5
    flag_special: FSS_FINISH
    lap_leader: 21
    unique_id: 2
  }
}
)"},
        {TramoxViews::View::kTimelineView, R"(timeline_view {
  timeline_view_row {
    timeline_id: 1
    track_id: 3
    name: "Start/Ziel"
    short_name: "SZ"
    is_lap_counter: true
    j6_loop_id: 17
  }
  timeline_view_row {
    timeline_id: 5
    track_id: 3
    name: "Boxengasse S\303\274d"
    short_name: "BG"
    track_order: 4
    distance_from_start_finish: 6.8
    length_unit: LU_MILE
    in_pit: true
    is_lap_counter: true
    is_pit_counter: true
    is_pit_in: true
    is_pit_out: true
    is_first_after_pit_out: true
    is_blend_line: true
    j6_loop_id: 4294967295
  }
}
)"},
        {TramoxViews::View::kRunView, R"(run_view {
  run_view_row {
    unique_id: 1073741827
    event_id: 2147483650
    name: "Finale L\303\244ufe"
    short_name: "F1"
    is_running: true
    has_data: true
    type: RT_RACE
    count_first_passing: true
    count_during_yellow: true
    count_during_red: true
    has_staggered_start: true
    minimum_lap_time: 30000000
    date_time: 1765965600
    auto_finish_laps: 65535
    additional_field: "Regen"
    additional_field: "Nacht"
    ignored_timeline_id: 4
    ignored_timeline_id: 6
    auto_finish_time: 9223372036854775807
    auto_finish_method: FM_TIME_OR_LAPS
  }
  run_view_row {
    unique_id: 1073741828
    event_id: 2147483650
    name: "Qualifying"
    type: RT_QUALIFY
    start_on_green: true
    minimum_lap_time: 9223372036854775807
    date_time: 1765958400
    auto_finish_laps: 12
    auto_finish_time: -1
    auto_finish_method: FM_INDIVIDUAL_TIME
  }
}
)"},
        {TramoxViews::View::kDeleteRunMessage, R"(delete_run_message {
  unique_id: 1073741827
  unique_id: 1073741828
}
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::optional<std::string> text =
            DecodeWithProtoc(SampleViews::Sample(c.member).SerializeAsString());
        // Checked first because the comparison reads the text through the optional, which must not
        // be empty there.
        ASSERT_TRUE(text.has_value()) << "protoc failed";
        // The whole text is compared, so indentation, the order of the fields and the final line
        // feed count too.
        EXPECT_EQ(*text, c.text);
    }
}

}  // namespace
