// The data feed's builders on views they did not expect: a results, run-information, flag,
// competitor, track, event, run and announcement view, each read from fuzz bytes through the
// comm's own view-message reader (columns of any type under any key, keys missing or repeated,
// odd row ids), and every builder run on each change and on all rows. Every build is one View
// that parses back, of the builder's kind; a removal gives the builder's deletion, or nothing
// from a builder whose removals are never sent.
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/SystemFunctions.h"
#include "core/model/ConversionHelper.h"
#include "core/model/ModifyField.h"
#include "distribution/datafeed/AnnouncementPBView.h"
#include "distribution/datafeed/CompetitorPBView.h"
#include "distribution/datafeed/EventPBView.h"
#include "distribution/datafeed/FlagInfoPBView.h"
#include "distribution/datafeed/ResultPBView.h"
#include "distribution/datafeed/RunInfoPBView.h"
#include "distribution/datafeed/RunPBView.h"
#include "distribution/datafeed/TrackPBView.h"
#include "distribution/protobuf/TramoxViews.pb.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/distribution/datafeed/BuilderFixtures.h"
#include "tests/fuzz/FuzzTarget.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace builderkit;
namespace vm = ViewMessages;

// Replays a stream of view messages against eight feed builders held by one static Harness. The
// first input byte sets up the run, the owner and the views in Reset; each record after it names a
// view and a message and carries its payload. Applying a record changes the view, whose observer
// calls bind the builder again or build from it at once. At the end BuildAll builds from every
// view and Clear lets them go. As the Harness outlives each input, Reset and Clear must enclose
// the records.
enum Message : uint8_t { kColumns, kFull, kAdded, kModified, kRemoved, kMessageCount };
constexpr size_t kViews = 8;
// These two are positions in the builders array, and mark the views that are given an owner in
// Reset.
constexpr size_t kCompetitors = 3;
constexpr size_t kAnnouncements = 7;
constexpr uint32_t kRun = 0x40000007;
// The id the made-up first row of a seed carries in its first column.
constexpr uint32_t kSeedRunId = 101;

// The view messages in the order of Message.
using Apply = void (*)(CVxView&, const Bytes&);
// Indexed by the message part of a record's code, so the entries must stay in step with the enum.
constexpr Apply kApply[kMessageCount] = {ApplyColumns, ApplyFull, ApplyAdded, ApplyModified,
                                         ApplyRemoved};

// An empty buffer also parses, as a View with nothing set, so it is the second check that catches
// a builder that wrote nothing.
void CheckBuilt(const std::vector<uint8_t>& bytes, TramoxViews::View::MsgCase expected) {
    TramoxViews::View view;
    FUZZ_CHECK(view.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    FUZZ_CHECK(view.msg_case() == expected);
}

// The track, the comm and the four views with their builders; each view's observer builds on
// every change, as the feed does.
struct Harness : public CVxViewObserver {
    Harness() {
        // The unknown-column lines of a fuzzed view would flood the output.
        SetDebugSink([](std::string_view) {});
        track.Add(0, CBaseSection::kShowSpeed, "Speed trap", "SPD");
        track.Add(4, CBaseSection::kBestLap, "Back straight", "S2");
        track.Add(9, CBaseSection::kShowTimeAndSpeed | CBaseSection::kBestLap, "Hairpin", "S3");
        // The seeds use some of these keys as columns, lgHeader_RunAdditional0 and
        // lgHeader_EventAdditional0, so the names have to agree with those in MakeFuzzSeeds.
        comm.store.AddCompetitorField("lgHeader_CarAdditional0", "Car");
        comm.store.AddCompetitorField("lgHeader_CarAdditional1", "Sponsor");
        comm.store.AddField(CModifyField::kRunFields, "lgHeader_RunAdditional0", "Weather");
        comm.store.AddField(CModifyField::kRunFields, "lgHeader_RunAdditional1", "Marshal");
        comm.store.AddField(CModifyField::kEventFields, "lgHeader_EventAdditional0", "Chief");
        // A run the store knows, with an automatic finish and ignored timelines.
        run.SetFinishMethod(4);
        run.SetIgnoredTimelines({0x0A01, 0x0A02});
        // Both ids lead to the same run object. The store is given its address, which stays good
        // because the Harness is never moved.
        comm.store.m_runs[kRun] = &run;
        comm.store.m_runs[kSeedRunId] = &run;
    }

    // Bits 0 and 1 give the transponder usage, bit 2 the staggered start, bit 3 the run without a
    // track and bit 4 the owner's id. The first seed's byte is 18, which gives usage 2, the run on
    // the track and kRun as owner; the second seed's 8 gives usage 0 and the trackless run.
    void Reset(uint8_t flags) {
        comm.SetTransponderUsage(flags & 3);
        // The flags are also written when the bit is off, because the run is kept between inputs
        // and would still have the flag of an earlier one.
        run.SetFlags((flags & 4) != 0 ? CBaseRun::kFlagStartStaggered : 0);
        CBaseRun* bound = (flags & 8) != 0 ? &trackless : &run;
        CParameters owner;
        owner.SetUInt("UniqueID", (flags & 16) != 0 ? kRun : 0x80000002u);
        for (size_t i = 0; i < kViews; ++i) {
            const bool owned = i == kCompetitors || i == kAnnouncements;
            views[i] = std::make_unique<CVxView>(builders[i]->GetName(), static_cast<int32_t>(i),
                                                 false, owned ? owner : CParameters(), 0);
            AttachView(views[i].get());
        }
        for (size_t i = 0; i < kViews; ++i) {
            builders[i]->SetView(views[i].get(), bound);
        }
    }

    void OnViewColumnsChanged(CVxView* view) override {
        // The engine binds again when a view's columns change.
        for (size_t i = 0; i < kViews; ++i) {
            if (views[i].get() == view) {
                // Passing the builder's own run back keeps the choice that Reset made from the
                // input.
                builders[i]->SetView(view, builders[i]->GetRun());
            }
        }
    }

    // Finds the builder by the view's position and builds straight away, while the change is the
    // latest one. Removals go to the deletion message, and the other kinds of change to the normal
    // build.
    void OnViewRowsChanged(int32_t kind, CVxView* view) override {
        for (size_t i = 0; i < kViews; ++i) {
            if (views[i].get() != view) {
                continue;
            }
            // Set on each change, since BuildAll leaves the builders at false and they live on
            // into the next input.
            builders[i]->SetIncremental(true);
            if (kind == kRowsRemoved) {
                const std::vector<uint8_t> removal = builders[i]->BuildDeleteMessage();
                // MSG_NOT_SET in the table stands for a builder that must return no bytes for a
                // removal.
                if (deletions[i] != TramoxViews::View::MSG_NOT_SET) {
                    CheckBuilt(removal, deletions[i]);
                } else {
                    FUZZ_CHECK(removal.empty());
                }
            } else {
                CheckBuilt(builders[i]->BuildMessage(), kinds[i]);
            }
        }
    }

    // Runs over all eight views, including those the input sent no message to, so a builder must
    // give a View of its kind even without columns or rows.
    void BuildAll() {
        for (size_t i = 0; i < kViews; ++i) {
            builders[i]->SetIncremental(false);
            CheckBuilt(builders[i]->BuildMessage(), kinds[i]);
        }
    }

    // The order matters: the observer is detached and the builder unbound before the view is
    // freed, so neither is left with a pointer to a dead view.
    void Clear() {
        for (size_t i = 0; i < kViews; ++i) {
            DetachView(views[i].get());
            builders[i]->SetView(nullptr, nullptr);
            views[i].reset();
        }
    }

    // Declared ahead of the builders, which take the address of its comm: members are destroyed in
    // reverse order, so the comm outlives them.
    Comm comm;
    LaidTrack track;
    TrackedRun run{kRun, &track};
    TrackedRun trackless{kRun, nullptr};
    ResultPBView results{&comm.comm};
    RunInfoPBView runInfo{&comm.comm};
    FlagInfoPBView flags{&comm.comm};
    CompetitorPBView competitors{&comm.comm};
    TrackPBView tracks{&comm.comm};
    EventPBView events{&comm.comm};
    RunPBView runs{&comm.comm};
    AnnouncementPBView announcements{&comm.comm};
    // The position in this array is the view number of a record. The arrays kinds, deletions and
    // views and the seed layouts follow the same order and must be changed together with it.
    std::array<BasePBView*, kViews> builders{&results, &runInfo, &flags, &competitors,
                                             &tracks,  &events,  &runs,  &announcements};
    std::array<TramoxViews::View::MsgCase, kViews> kinds{
        TramoxViews::View::kResultView, TramoxViews::View::kRuninfoView,
        TramoxViews::View::kFlagView,   TramoxViews::View::kCompetitorView,
        TramoxViews::View::kTrackView,  TramoxViews::View::kEventView,
        TramoxViews::View::kRunView,    TramoxViews::View::kAnnouncementView};
    std::array<TramoxViews::View::MsgCase, kViews> deletions{
        TramoxViews::View::MSG_NOT_SET,         TramoxViews::View::MSG_NOT_SET,
        TramoxViews::View::MSG_NOT_SET,         TramoxViews::View::kDeleteCompetitorMessage,
        TramoxViews::View::kDeleteTrackMessage, TramoxViews::View::kDeleteEventMessage,
        TramoxViews::View::kDeleteRunMessage,   TramoxViews::View::MSG_NOT_SET};
    std::array<std::unique_ptr<CVxView>, kViews> views;
};

// Built on first use and shared by the seeds, which need its track for their columns, and by every
// input.
Harness& GetHarness() {
    static Harness harness;
    return harness;
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The first byte joins view and message: view 3 with kRemoved is 3 * 5 + 4 = 19, which splits
// again into 19 / 5 = 3 and 19 % 5 = 4. The payload size follows in two bytes, low byte first, so
// a payload may have at most 65535 bytes.
std::string Record(size_t view, Message message, const Bytes& payload) {
    std::string out(1, static_cast<char>(view * kMessageCount + message));
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    return out + Text(payload);
}

Bytes ColumnBlock(const Columns& columns) {
    std::vector<vm::Column> block;
    for (const auto& [type, key] : columns) {
        block.push_back({type, key, key});
    }
    return vm::ColumnBlock({}, block);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    Harness& harness = GetHarness();
    const Columns layouts[kViews] = {ResultColumns(&harness.track),
                                     RunInfoColumns(&harness.track),
                                     FlagInfoColumns(),
                                     CompetitorColumns(),
                                     TrackColumns(),
                                     EventColumns({"lgHeader_EventAdditional0"}),
                                     RunColumns({"lgHeader_RunAdditional0"}),
                                     AnnouncementColumns()};
    std::string seed(1, static_cast<char>(2 | 16));
    // The columns come first, as the rows are laid out by them. The later messages reuse the
    // values 1 and 3 from the full update, so the change and the removal concern rows already
    // sent.
    for (size_t i = 0; i < kViews; ++i) {
        const Columns& columns = layouts[i];
        seed += Record(i, kColumns, ColumnBlock(columns));
        seed += Record(i, kFull,
                       vm::Update({}, {RowOf(columns, 1), RowOf(columns, -1), RowOf(columns, 3)}));
        seed += Record(i, kModified, vm::Update({}, {RowOf(columns, 3)}));
        seed += Record(i, kRemoved, vm::Update({}, {RowOf(columns, 1)}));
    }
    // Columns of the right keys but other types, and a repeated key.
    Columns odd = layouts[0];
    for (auto& column : odd) {
        // Moves each type on by three and wraps at ten, so type 8 becomes 1 and no type from 0 to
        // 9 stays as it was.
        column.first = static_cast<uint8_t>((column.first + 3) % 10);
    }
    odd.push_back(odd.front());
    std::string other(1, static_cast<char>(8));
    other += Record(0, kColumns, ColumnBlock(odd));
    other += Record(0, kFull, vm::Update({}, {RowOf(odd, 0x7FFFFFFF), RowOf(odd, 2)}));
    return {seed, other};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Harness& harness = GetHarness();
    harness.Reset(input.Byte());
    while (!input.Empty()) {
        // The modulo makes every byte a valid code: 47 % 40 is 7, which is view 1 with kAdded.
        const uint8_t code = input.Byte() % (kViews * kMessageCount);
        const size_t length = input.Byte() | (static_cast<size_t>(input.Byte()) << 8);
        const std::string payload = input.Bytes(length);
        kApply[code % kMessageCount](*harness.views[code / kMessageCount],
                                     Bytes(payload.begin(), payload.end()));
    }
    // Must come before Clear, which takes the views away from the builders.
    harness.BuildAll();
    harness.Clear();
    // Drops the shared instance, so the next input does not start with the one this input used.
    CConversionHelper::DestroyInstance();
    return 0;
}
