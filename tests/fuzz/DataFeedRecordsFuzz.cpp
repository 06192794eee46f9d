// The data feed's record builders on records they did not expect: passings, lap rows and section
// results read from fuzz bytes through their own readers (a passing's binary form, the lap-view
// row form), and a live track whose timeline and section messages are fuzz bytes. Every builder
// of the records runs on them: the passings of a change and of the run, each timeline and
// section and the whole track, each lap row and section result and the whole lap view, with and
// without a run. Every build is one View that parses back, of the builder's kind; lap times
// without a run give nothing.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewObserver.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/ResultManagerPayloads.h"
#include "core/foundation/SystemFunctions.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BasePassing.h"
#include "distribution/datafeed/LaptimesPBView.h"
#include "distribution/datafeed/PassingPBView.h"
#include "distribution/datafeed/SectionPBView.h"
#include "distribution/datafeed/SectionTimePBView.h"
#include "distribution/datafeed/TimelinePBView.h"
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/distribution/datafeed/BuilderFixtures.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fuzz/FuzzTarget.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace builderkit;

// Turns one input into a fresh Records object and runs the record builders over it. Each piece of
// input has a kind, a length and a payload: passings, lap rows and section results are collected
// in lists, while the other kinds go directly to the live track as messages. Once the pieces are
// used up, LoadLapView hands the collected rows and results to the lap view, and only then do the
// builders run. The flags in the first byte choose the run and whether the timeline builder has
// decoders.
enum Record : uint8_t {
    kPassing,
    kLapRow,
    kSectionResult,
    kTimeline,
    kSection,
    kTimelineGone,
    kSectionGone,
    kRecordCount
};
// Indexed by kind - kTimeline, so the order must follow the last four kinds: kSectionGone is 6,
// and 6 - 3 picks DM_DeleteSection.
constexpr uint16_t kTrackMessages[] = {DM_AddTimeline, DM_AddSection, DM_DeleteTimeline,
                                       DM_DeleteSection};
constexpr uint32_t kRun = 0x40000005;
constexpr uint32_t kTrack = 0x31;

// No caller expects an unset kind, so a build of no bytes fails here, although it parses as an
// empty View.
void CheckBuilt(const std::vector<uint8_t>& bytes, TramoxViews::View::MsgCase expected) {
    TramoxViews::View view;
    FUZZ_CHECK(view.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    FUZZ_CHECK(view.msg_case() == expected);
}

// The eight spare bytes give even an empty piece a buffer with some capacity. Rewind sets the
// position back to the start for the reader that gets it.
CVxBuffer Buffer(const std::string& bytes) {
    CVxBuffer buffer(static_cast<uint32_t>(bytes.size() + 8));
    if (!bytes.empty()) {
        buffer.PutBytes(bytes.data(), bytes.size());
    }
    buffer.Rewind();
    return buffer;
}

// Wraps a written list as the message the lap view would receive, copying the bytes so that the
// message does not depend on the buffer.
std::unique_ptr<CMessage> ToView(uint16_t id, const CVxBuffer& payload) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    if (payload.GetLength() > 0) {
        message->PutBytes(payload.GetData(), payload.GetLength());
    }
    message->Rewind();
    return message;
}

// What the records of one input make: the track and the decoders serving it, the passings, and
// the run's lap view with the rows and results.
struct Records {
    Records() {
        SetDebugSink([](std::string_view) {});
        // Two decoders share timeline 0x0101, the id of the seed's timeline, and their ids are
        // given out of ascending order, so the timeline builder meets more than one decoder for a
        // timeline.
        DecoderManagerScript::Decoder first;
        first.id = 4;
        first.values.timelineId = 0x0101;
        DecoderManagerScript::Decoder second;
        second.id = 2;
        second.values.timelineId = 0x0101;
        decoders.Connect({}, {first, second});
        // The same id as the competitor in the seed's lap row.
        competitor.SetId(7);
        observer.AttachLapView(&lapView);
    }

    // A record whose reader runs out of bytes is dropped whole, so the lists hold only records
    // that were read to the end. The track kinds are not read here; their raw bytes go on to the
    // track's message handling.
    void Read(Record kind, const std::string& bytes) {
        CVxBuffer buffer = Buffer(bytes);
        switch (kind) {
            case kPassing: {
                uint32_t id = 0;
                // The first four bytes become the id that the constructor needs, and Serialize,
                // reading because of true, goes on from there.
                buffer.GetUInt32(id);
                CBasePassing passing(id);
                passing.Serialize(buffer, true);
                if (!buffer.Failed()) {
                    passings.push_back(passing);
                }
                break;
            }
            case kLapRow: {
                RMLapRow fields;
                fields.ReadFrom(buffer, LapRowForm::kToClient);
                if (!buffer.Failed()) {
                    rows.push_back(fields);
                }
                break;
            }
            case kSectionResult: {
                CRMSectionResult result;
                if (result.ReadFrom(buffer)) {
                    results.push_back(result);
                }
                break;
            }
            default:
                // Only the four track kinds get here, since the caller's modulo keeps the kind
                // below kRecordCount; a larger value would index past the table.
                live.Handle(kTrackMessages[kind - kTimeline],
                            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                break;
        }
    }

    // The rows and results as the lap view's messages bring them.
    void LoadLapView() {
        // Sized from the number of rows, with 16 bytes over for what the list writes besides them.
        CVxBuffer list(static_cast<uint32_t>(rows.size() * RMLapRow::kToClientEntrySize + 16));
        // Both lists carry kRun, the id of the run the lap view was made for.
        RMLapRowList{kRun, rows}.WriteTo(list, LapRowForm::kToClient);
        lapView.HandleMessage(*ToView(RM_LapRows, list));
        CVxBuffer groups(static_cast<uint32_t>(results.size() * CRMSectionResult::kWireSize + 16));
        RMSectionResultGroups{kRun, {results}}.WriteTo(groups);
        lapView.HandleMessage(*ToView(RM_SectionResults, groups));
    }

    DecoderManagerScript decoders;
    LiveTrack live{kTrack, CBaseTrack::kMiles, 2.4};
    std::vector<CBasePassing> passings;
    std::vector<RMLapRow> rows;
    std::vector<CRMSectionResult> results;
    PassingRun run{kRun, {}};
    // Takes the address of the run, which therefore has to be declared above it.
    CRMLapView lapView{&run.run, 0, nullptr};
    // Declared after the lap view it is attached to, so it is destroyed first.
    CRMLapViewObserver observer;
    CBaseCompetitor competitor;
};

// Builds once from the collected passings and once from the run alone. The run may be null, and
// both builds must still give a passing view.
void BuildPassings(Records& records, CBaseRun* run) {
    PassingPBView builder;
    CObjectVector<CBasePassing> list;
    for (CBasePassing& passing : records.passings) {
        // The list points into records.passings, which must not grow while the list is in use; all
        // reading is over by now.
        list.Add(&passing);
    }
    CheckBuilt(builder.BuildPassingView(list, run), TramoxViews::View::kPassingView);
    CheckBuilt(builder.BuildAllPassings(run), TramoxViews::View::kPassingView);
}

// The builds with a null timeline or section are for the whole track, and must give a View even
// when no message added anything. The loops then build each timeline and section alone.
void BuildTrack(Records& records, CDMComm* decoders) {
    CTrack& track = records.live.track;
    TimelinePBView timelines(decoders);
    SectionPBView sections;
    CheckBuilt(timelines.BuildTimelineView(&track, nullptr), TramoxViews::View::kTimelineView);
    CheckBuilt(sections.BuildSectionView(&track, nullptr), TramoxViews::View::kSectionView);
    for (size_t i = 0; i < track.GetTimelines().GetCount(); ++i) {
        CheckBuilt(timelines.BuildTimelineView(&track, track.GetTimelines().GetAt(i)),
                   TramoxViews::View::kTimelineView);
    }
    for (size_t i = 0; i < track.GetSections().GetCount(); ++i) {
        CheckBuilt(sections.BuildSectionView(&track, track.GetSections().GetAt(i)),
                   TramoxViews::View::kSectionView);
    }
}

void BuildLaps(Records& records, CBaseRun* run) {
    // The rows as a change reports them, every one linked to a competitor.
    std::vector<std::unique_ptr<CRMLapViewRow>> owned;
    // Holds plain pointers to rows that owned keeps alive until the builds are done.
    std::vector<CRMLapViewRow*> changed;
    for (const RMLapRow& fields : records.rows) {
        owned.push_back(std::make_unique<CRMLapViewRow>(fields));
        owned.back()->SetCompetitor(&records.competitor);
        changed.push_back(owned.back().get());
    }
    LaptimesPBView laps;
    SectionTimePBView sections;
    const std::vector<uint8_t> some = laps.BuildLapTimesView(run, changed);
    // The two builds have different sources: this one the rows linked above, the next one the rows
    // the lap view took from its message.
    const std::vector<uint8_t> all = laps.BuildAllLapTimes(run, &records.lapView);
    if (run == nullptr) {
        // Without a run the lap times must be empty, whereas the section times below must give a
        // View in either case.
        FUZZ_CHECK(some.empty() && all.empty());
    } else {
        CheckBuilt(some, TramoxViews::View::kLapTimesView);
        CheckBuilt(all, TramoxViews::View::kLapTimesView);
    }
    for (const CRMSectionResult& result : records.results) {
        CheckBuilt(sections.BuildSectionTimeView(run, result), TramoxViews::View::kSectionTimeView);
    }
    CheckBuilt(sections.BuildAllSectionTimes(run, &records.lapView),
               TramoxViews::View::kSectionTimeView);
}

// Writes the kind, the length with its low byte first, then the payload: five bytes of kLapRow
// begin with 01 05 00.
std::string Piece(Record kind, const std::string& payload) {
    std::string out(1, static_cast<char>(kind));
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    return out + payload;
}

// Lets the callback write into a new buffer and returns the bytes written, so the seeds come from
// the records' own writers.
template <typename Write>
std::string Written(Write write) {
    CVxBuffer buffer(128);
    write(buffer);
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CBasePassing passing(12);
    passing.SetBits(0x0D);
    passing.SetTransponderCode(0x20000457);
    // The shift binds tighter than the or, so the value is 0x100001.
    passing.SetCalculatedBits(0x1 | 4u << 18);
    RMLapRow row;
    row.rowId = 40;
    row.competitorId = 7;
    row.flags = 0x110003;
    row.lapTime = 90'000'000;
    row.passingTime = 36'000'000'000;
    CRMSectionResult result;
    // The same id as the row above, so the seed's section result and lap row belong together.
    result.uniqueId = 40;
    CBaseTimeline timeline;
    timeline.SetId(0x0101);
    timeline.SetFlags(0x86);
    CBaseSection section;
    section.SetId(1);
    // Entry and exit both name the timeline made above, which is why its piece goes into the seed
    // before the section's.
    section.SetEntryTimelineId(0x0101);
    section.SetExitTimelineId(0x0101);
    section.SetFlags(0x12);
    // Flag byte 1 picks the run in Records and leaves the decoders connected.
    std::string seed(1, '\x01');
    seed += Piece(kPassing, Written([&](CVxBuffer& b) { passing.Serialize(b, false); }));
    seed += Piece(kLapRow, Written([&](CVxBuffer& b) { row.WriteTo(b, LapRowForm::kToClient); }));
    seed += Piece(kSectionResult, Written([&](CVxBuffer& b) { result.WriteTo(b); }));
    seed += Piece(kTimeline, Written([&](CVxBuffer& b) { timeline.Serialize(b, false); }));
    seed += Piece(kSection, Written([&](CVxBuffer& b) { section.Serialize(b, false); }));
    std::string removals = seed;
    // Repeats the whole first seed and then removes the section before the timeline it refers to,
    // by the ids 1 and 0x0101.
    removals += Piece(kSectionGone, std::string(1, '\x01'));
    removals += Piece(kTimelineGone, Written([](CVxBuffer& b) { b.PutUInt32(0x0101); }));
    // The last seed is a flag byte of zero with no pieces: no run, decoders present and every list
    // empty.
    return {seed, removals, std::string(1, '\x00')};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    Records records;
    while (!input.Empty()) {
        // The modulo maps any byte to a kind: 9 % 7 is 2, a section result.
        const auto kind = static_cast<Record>(input.Byte() % kRecordCount);
        const size_t length = input.Byte() | static_cast<size_t>(input.Byte()) << 8;
        records.Read(kind, input.Bytes(length));
    }
    // Called once after the last piece, as it sends the lists as they stand at that moment.
    records.LoadLapView();
    TrackedRun trackless{kRun, nullptr};
    // Bit 0 wins over bit 1: 1 and 3 pick the run in Records, 2 the trackless run, and 0 no run at
    // all. The cast gives the branches a common pointer type.
    CBaseRun* run = (flags & 1) != 0   ? static_cast<CBaseRun*>(&records.run.run)
                    : (flags & 2) != 0 ? &trackless
                                       : nullptr;
    BuildPassings(records, run);
    BuildTrack(records, (flags & 4) != 0 ? nullptr : &records.decoders.Comm());
    BuildLaps(records, run);
    // The track's own run, as the feed follows it.
    TrackedRun onTrack{kRun, &records.live.track};
    // Runs whatever the flags say, so every input has its lap times built with a run at least
    // once, even if the first pass had none.
    BuildLaps(records, &onTrack);
    return 0;
}
