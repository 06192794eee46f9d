// The track, event, run and announcement builders on the server's own record views, mirrored
// through the loopback over the result manager's data store: every field is compared with the
// record it came from, then tracks, events and runs are added, changed and deleted through the
// store and each update is built as the feed builds it.
#include "distribution/datafeed/AnnouncementPBView.h"
#include "distribution/datafeed/EventPBView.h"
#include "distribution/datafeed/RunPBView.h"
#include "distribution/datafeed/TrackPBView.h"

#include <gtest/gtest.h>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseField.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyField.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewAnnouncement.pb.h"
#include "distribution/protobuf/TramoxViewEvent.pb.h"
#include "distribution/protobuf/TramoxViewRun.pb.h"
#include "distribution/protobuf/TramoxViewTrack.pb.h"
#include "tests/distribution/datafeed/BuilderKit.h"
#include "tests/fakes/FakeRMComm.h"
#include "tests/server/views/StoreViewFixture.h"
#include "tests/support/DebugCapture.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using builderkit::Parse;
using builderkit::WrittenFields;
using Fields = std::vector<std::string>;

// Stands for an event without a track or without a parent. The feed sends it unchanged, as
// 4294967295, so a receiver must not expect 0 or an absent field there.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kRace = 0x40000003;
constexpr uint32_t kMilesFlag = 0x02;
// The same bit marks a deleted track, event or run. A deletion reaches the store as a modified
// record with this bit set, and the store's view then reports the row as removed.
constexpr uint8_t kDeletedFlag = 0x01;

// Builds on every change of its view as the feed does: the deletion for removed rows, the message
// for any other change; it binds the builder again whenever the columns change.
class FeedingObserver : public CVxViewObserver {
public:
    struct Built {
        int32_t kind;
        TramoxViews::View view;
    };

    // The builder is held by reference and the run as a bare pointer, so both must outlive the
    // observer. The run is passed on when the view is bound; the announcement builder takes its
    // run id and record from it, while the other feeds here leave it null.
    explicit FeedingObserver(BasePBView& builder, CBaseRun* run = nullptr)
        : m_builder(builder), m_run(run) {}

    // This is what binds the fixtures' builders to their subscribed views. A builder whose
    // observer has not had this call yet has no rows to build from.
    void OnViewColumnsChanged(CVxView* view) override { m_builder.SetView(view, m_run); }
    void OnViewRowsChanged(int32_t kind, CVxView* /*view*/) override {
        // The mode is set again on each change because BuildAll switches the same builder to full
        // messages. The build has to happen inside this callback: the changed or removed rows
        // belong to the update in progress, and a removed row is gone from the view afterwards.
        m_builder.SetIncremental(true);
        built.push_back({kind, Parse(kind == kRowsRemoved ? m_builder.BuildDeleteMessage()
                                                          : m_builder.BuildMessage())});
    }
    // What was built since the last call.
    std::vector<Built> Take() { return std::exchange(built, {}); }

    std::vector<Built> built;

private:
    BasePBView& m_builder;
    CBaseRun* m_run;
};

CParameters FeedParameters() {
    CParameters parameters;
    parameters.SetInt("OnlyEventRoot", 0);
    parameters.SetInt("UseStandardizedLocale", 1);
    parameters.SetInt("UseFullTransponderNumber", 1);
    return parameters;
}

std::vector<uint32_t> Ids(const google::protobuf::RepeatedField<uint32_t>& ids) {
    return {ids.begin(), ids.end()};
}

Fields Texts(const google::protobuf::RepeatedPtrField<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

// Two tracks, the club race on the first with a group below it, three runs with different start
// and finish rules and ignored timelines, three run and two event field definitions. The second
// run definition is renamed and the second event definition added after the views were
// subscribed, so that neither has a column in them: the values of the others must stay beside
// their own names.
class RecordPBViewsTest : public ::testing::Test, public StoreViewFixture {
protected:
    // The order matters. The first definitions and the records must exist before the views are
    // subscribed, so that the columns and rows include them. The rename and the late event
    // definition must come after it, or they would get columns of their own and the tests for keys
    // without a column would lose their subject.
    RecordPBViewsTest() {
        AddField(CModifyField::kRunFields, "lgHeader_RunAdditional0", "Weather");
        AddField(CModifyField::kRunFields, "lgHeader_RunAdditional1", "Marshal");
        AddField(CModifyField::kRunFields, "lgHeader_RunAdditional2", "Sponsor");
        AddField(CModifyField::kEventFields, "lgHeader_EventAdditional0", "Chief");

        Put(MakeTrack(2, "Assen", "Drenthe", 4.542, 0, 3, 500, 2000));
        Put(MakeTrack(3, "Laguna Seca", "Monterey", 2.238, kMilesFlag, 2, 0, 0));
        // The fourth detail line, "1", is the sport code: this event is sent as ST_KARTING. The
        // group below has a single line, hence no code, and is sent as ST_CAR_RACING.
        Put(MakeEvent(kEvent, "Club race", 2, kNone, {"Anna", "", "", "1"}));
        Put(MakeEvent(kGroup, "Saloons", kNone, kEvent, {"Bob"}));

        // Practice: starts on the first passing, no automatic finish, nothing ignored.
        Put(MakeRun(kRun, "Practice", kGroup, 0, CBaseRun::kFlagRecord, {"Dry", "Jan", "Acme"}));
        // Qualifying: the first passing is a lap, starts on green, ends on time; two timelines
        // ignored, not in id order.
        CModifyRun& qualifying = MakeRun(
            kOtherRun, "Qualifying", kGroup, 1,
            CBaseRun::kFlagFirstPassingIsLap | CBaseRun::kFlagStartOnFlag, {"Wet", "", "Bolt"});
        // The method goes out as the enum value of the same number: 1 is FM_TIME, 2 is FM_LAPS and
        // 4 is FM_TIME_OR_LAPS.
        qualifying.SetFinishMethod(1);
        qualifying.SetRaceTime(15 * 60 * 1'000'000LL);
        qualifying.SetIgnoredTimelines({0x0A02, 0x0A01});
        qualifying.SetMinimumLapTime(40'000'000);
        Put(qualifying);
        // The race: staggered, running with data, ends on time or laps.
        CModifyRun& race =
            MakeRun(kRace, "Race", kEvent, 2,
                    CBaseRun::kFlagStartStaggered | CBaseRun::kFlagStarted | CBaseRun::kFlagStopped,
                    {"Dry", "Kim"});
        // This run has two text lines for three definitions. Its output is "Dry" and two empty
        // entries: the second because the renamed definition has no column, the third because the
        // record has no value for it.
        race.SetFinishMethod(4);
        race.SetRaceDistance(20);
        race.SetRaceTime(30 * 60 * 1'000'000LL);
        race.SetIgnoredTimelines({0x0A03});
        race.SetShortName("R1");
        race.SetDateTime(1'765'700'000);
        Put(race);

        tracks = Subscribe("lgView_Tracks", trackFeed);
        events = Subscribe("lgView_Events", eventFeed);
        runList = Subscribe("lgView_Runs", runFeed);
        RenameField(CModifyField::kRunFields, 1, "lgHeader_RunMarshal");
        AddField(CModifyField::kEventFields, "lgHeader_EventAdditional1", "Clerk");
        // Subscribing and the later definition changes may already have made the observers build.
        // Emptying them here lets a test count only the updates it causes itself.
        for (FeedingObserver* feed : {&trackFeed, &eventFeed, &runFeed}) {
            feed->Take();
        }
    }

    // Each record is made anew under its id and kept for the comparisons.
    CModifyTrack& MakeTrack(uint32_t id, const std::string& name, const std::string& venue,
                            double length, uint8_t flags, uint8_t decimals, uint32_t separation,
                            uint32_t timeout) {
        CModifyTrack& track = Fresh(trackRecords, id);
        track.SetName(name);
        track.SetVenue(venue);
        track.SetLength(length);
        track.SetFlags(flags);
        track.SetDecimals(decimals);
        track.SetPhotocellSeparation(separation);
        track.SetPhotocellTimeout(timeout);
        return track;
    }
    CModifyEvent& MakeEvent(uint32_t id, const std::string& name, uint32_t track, uint32_t parent,
                            const Fields& lines) {
        CModifyEvent& event = Fresh(eventRecords, id);
        event.SetEventName(name);
        event.SetShortName(name.substr(0, 3));
        event.SetTrackId(track);
        event.SetParentId(parent);
        // The low byte of the id shifts the date by as many seconds, so events whose ids differ in
        // that byte have different dates, and a value taken from the wrong event would show up.
        event.SetStartDate(1'765'000'000 + (id & 0xFF));
        event.SetDetailLines(lines);
        return event;
    }
    CModifyRun& MakeRun(uint32_t id, const std::string& name, uint32_t event, uint8_t type,
                        uint32_t flags, const Fields& lines) {
        CModifyRun& run = Fresh(runRecords, id);
        run.SetRunName(name);
        run.SetEventId(event);
        run.SetType(type);
        run.SetFlags(flags);
        run.SetTextLines(lines);
        return run;
    }
    template <typename Record>
    static Record& Fresh(std::map<uint32_t, std::unique_ptr<Record>>& kept, uint32_t id) {
        // Making a record again under a known id destroys the earlier one, so references to it
        // from a previous call are invalid from here on. In return, fields that are not set again
        // go back to their defaults. The pointer keeps a record at its address while the map
        // grows.
        auto& record = kept[id] = std::make_unique<Record>();
        record->SetId(id);
        return *record;
    }

    // Sends the record as the data manager does: added the first time, modified after (the
    // data set holds the club race already).
    void Put(CModifyTrack& track) { Put(track, DM_AddTrack, DM_ModifyTrack); }
    void Put(CModifyEvent& event) { Put(event, DM_AddEvent, DM_ModifyEvent); }
    void Put(CModifyRun& run) { Put(run, DM_AddRun, DM_ModifyRun); }
    template <typename Record>
    void Put(Record& record, uint16_t added, uint16_t modified) {
        // The insertion runs first, so the id is noted even for the club race. The set is shared
        // by tracks, events and runs and looks at the id alone: a track and a run with the same id
        // would make the second one go out as modified although the store had not seen it.
        const bool known = !sent.insert(record.GetId()).second || record.GetId() == kEvent;
        Send(known ? modified : added, record);
    }

    void RenameField(uint32_t kind, uint32_t index, const std::string& key) {
        // Works on a copy, so the store's definition changes only through the delivered message.
        // The message carries the position first, kind and index, and then the whole field; the
        // position says which definition is replaced.
        CBaseField field = *Data().GetField(kind, index);
        field.SetCaption(key);
        Deliver(DM_ModifyField, [&](CVxBuffer& buffer) {
            DMFieldPosition position;
            position.kind = kind;
            position.index = index;
            position.WriteTo(buffer, true);
            WriteVxObject(buffer, field);
        });
    }

    // The one row the feed built when the run was sent again (an empty row when it built
    // otherwise, which fails the test).
    TramoxViewRun::RunViewRow PutAndTakeRow(CModifyRun& run) {
        Put(run);
        const std::vector<FeedingObserver::Built> built = runFeed.Take();
        EXPECT_EQ(built.size(), 1u);
        // Checked again after the expectation because that one does not stop the function, and the
        // code below indexes the first update and its first row.
        if (built.size() != 1 || built[0].view.run_view().run_view_row_size() != 1) {
            ADD_FAILURE() << "not one run";
            return {};
        }
        return built[0].view.run_view().run_view_row(0);
    }

    CVxView* Subscribe(const std::string& name, FeedingObserver& feed) {
        CVxView* view = Loopback().AddClient().Subscribe(name, FeedParameters(), &feed);
        // A fatal assertion cannot be used in a function that returns a value, so a failed
        // subscription is reported here and the null pointer is handed to the caller.
        EXPECT_NE(view, nullptr) << name;
        return view;
    }

    static TramoxViews::View BuildAll(BasePBView& builder) {
        // Full mode puts all rows of the view into the message, as for a new client. The builder
        // stays in this mode until the observer sees the next row change.
        builder.SetIncremental(false);
        return Parse(builder.BuildMessage());
    }

    // Compared with the store's record, which sets its own record bit (bit 4, the count during
    // yellow) whenever it is read.
    void ExpectRun(const TramoxViewRun::RunViewRow& out, const Fields& fields) {
        SCOPED_TRACE(out.name());
        const CBaseRun* run = Data().FindRun(out.unique_id());
        // Leaves this helper only; the calling test goes on with its next statement.
        ASSERT_NE(run, nullptr);
        const uint32_t flags = run->GetFlags();
        EXPECT_EQ(out.event_id(), run->GetEventId());
        EXPECT_EQ(out.name(), run->GetRunName());
        EXPECT_EQ(out.short_name(), run->GetShortName());
        // The flag names do not match the message's fields: kFlagStarted is sent as running, and
        // kFlagStopped is sent as having data. A run with both flags set, like the race here, is
        // running and has data.
        EXPECT_EQ(out.is_running(), (flags & CBaseRun::kFlagStarted) != 0);
        EXPECT_EQ(out.has_data(), (flags & CBaseRun::kFlagStopped) != 0);
        EXPECT_EQ(static_cast<uint32_t>(out.type()), run->GetType());
        EXPECT_EQ(out.count_first_passing(), (flags & CBaseRun::kFlagFirstPassingIsLap) != 0);
        EXPECT_EQ(out.count_during_yellow(), (flags & CBaseRun::kFlagRecord) != 0);
        EXPECT_EQ(out.has_staggered_start(), (flags & CBaseRun::kFlagStartStaggered) != 0);
        EXPECT_EQ(out.start_on_green(), (flags & CBaseRun::kFlagStartOnFlag) != 0);
        EXPECT_EQ(out.minimum_lap_time(), run->GetMinimumLapTime());
        EXPECT_EQ(out.date_time(), run->GetDateTime());
        EXPECT_EQ(out.auto_finish_laps(), run->GetRaceDistance());
        EXPECT_EQ(out.auto_finish_time(), run->GetRaceTime());
        EXPECT_EQ(static_cast<uint32_t>(out.auto_finish_method()), run->GetFinishMethod());
        EXPECT_EQ(Ids(out.ignored_timeline_id()), run->GetIgnoredTimelines());
        EXPECT_EQ(Texts(out.additional_field()), fields);
        EXPECT_EQ(WrittenFields(out).count("count_during_red"), 0u);
        // The record as sent, besides what the store made of it.
        const CModifyRun& sentRun = *runRecords.at(out.unique_id());
        // The store's record alone would not reveal a value lost on the way into the store, since
        // output and record would then agree on the wrong value. These lines tie both back to what
        // was sent.
        EXPECT_EQ(out.name(), sentRun.GetRunName());
        EXPECT_EQ(run->GetFinishMethod(), sentRun.GetFinishMethod());
        EXPECT_EQ(run->GetIgnoredTimelines(), sentRun.GetIgnoredTimelines());
    }

    // The unknown-column lines of the definitions without a column stay out of the output.
    DebugCapture quiet;
    // The declaration order is needed: the communication object takes the store from the base
    // class, the builders take the communication object, and the observers take the builders.
    // Members are constructed in this order, whatever the order in which they are used.
    FakeRMComm comm{&Data()};
    TrackPBView trackBuilder{&comm};
    EventPBView eventBuilder{&comm};
    RunPBView runBuilder{&comm};
    FeedingObserver trackFeed{trackBuilder};
    FeedingObserver eventFeed{eventBuilder};
    FeedingObserver runFeed{runBuilder};
    std::map<uint32_t, std::unique_ptr<CModifyTrack>> trackRecords;
    std::map<uint32_t, std::unique_ptr<CModifyEvent>> eventRecords;
    std::map<uint32_t, std::unique_ptr<CModifyRun>> runRecords;
    std::set<uint32_t> sent;
    CVxView* tracks = nullptr;
    CVxView* events = nullptr;
    CVxView* runList = nullptr;
};

TEST_F(RecordPBViewsTest, ANewClientGetsEveryRunAsItsRecordWithEachFieldBesideItsName) {
    DebugCapture debug;
    // No SetView is needed, as the observer bound the builder on subscription. For the additional
    // fields the builder goes through the store's definitions and looks up each key among the
    // view's columns. That is why the renamed key finds nothing and still takes up its place in
    // the list.
    const TramoxViews::View built = BuildAll(runBuilder);
    ASSERT_EQ(built.msg_case(), TramoxViews::View::kRunView);
    const auto& rows = built.run_view().run_view_row();
    ASSERT_EQ(rows.size(), 3);
    // The renamed definition has no column: its entry is empty and the sponsor stays third.
    EXPECT_EQ(rows[0].unique_id(), kRun);
    ExpectRun(rows[0], {"Dry", "", "Acme"});
    EXPECT_EQ(rows[1].unique_id(), kOtherRun);
    ExpectRun(rows[1], {"Wet", "", "Bolt"});
    EXPECT_EQ(rows[2].unique_id(), kRace);
    ExpectRun(rows[2], {"Dry", "", ""});

    // A run without an automatic finish.
    EXPECT_EQ(rows[0].auto_finish_laps(), 65535u);
    EXPECT_EQ(rows[0].auto_finish_time(), 9'223'372'036'854'775'807LL);
    EXPECT_EQ(WrittenFields(rows[0]).count("auto_finish_method"), 0u);
    EXPECT_EQ(WrittenFields(rows[0]).count("ignored_timeline_id"), 0u);
    // The three start methods.
    EXPECT_FALSE(rows[0].start_on_green() || rows[0].has_staggered_start());
    EXPECT_TRUE(rows[1].start_on_green());
    EXPECT_TRUE(rows[2].has_staggered_start());
    EXPECT_EQ(rows[1].auto_finish_method(), TramoxBaseEnums::FM_TIME);
    EXPECT_EQ(rows[2].auto_finish_method(), TramoxBaseEnums::FM_TIME_OR_LAPS);
    EXPECT_EQ(Ids(rows[1].ignored_timeline_id()), (std::vector<uint32_t>{0x0A02, 0x0A01}));
    EXPECT_EQ(rows[2].short_name(), "R1");
    EXPECT_TRUE(rows[2].is_running());

    // Only the renamed definition's key is unknown to the view: once per run.
    EXPECT_EQ(debug.Count("Error: GetValue from unknown column lgHeader_RunMarshal in view "
                          "lgView_Runs\r\n"),
              3u);
    // The total equals the count above, so the lookup of the other keys logged nothing.
    EXPECT_EQ(debug.Lines().size(), 3u);
}

TEST_F(RecordPBViewsTest, ANewClientGetsEveryEventAndGroupAndEveryTrack) {
    DebugCapture debug;
    const TramoxViews::View built = BuildAll(eventBuilder);
    ASSERT_EQ(built.msg_case(), TramoxViews::View::kEventView);
    const auto& rows = built.event_view().event_view_row();
    ASSERT_EQ(rows.size(), 2);
    for (const auto& out : rows) {
        SCOPED_TRACE(out.name());
        const CModifyEvent& event = *eventRecords.at(out.unique_id());
        EXPECT_EQ(out.track_id(), event.GetTrackId());
        EXPECT_EQ(out.parent_event_id(), event.GetParentId());
        EXPECT_EQ(out.name(), event.GetEventName());
        EXPECT_EQ(out.date(), event.GetStartDate());
        // The definition added later has no column yet: an empty entry, as many as definitions.
        EXPECT_EQ(Texts(out.additional_field()), (Fields{event.GetDetailLines()[0], ""}));
    }
    EXPECT_EQ(rows[0].unique_id(), kEvent);
    EXPECT_EQ(rows[0].track_id(), 2u);
    EXPECT_EQ(rows[0].parent_event_id(), 4'294'967'295u);
    EXPECT_EQ(rows[0].sport(), TramoxBaseEnums::ST_KARTING);
    EXPECT_EQ(rows[1].unique_id(), kGroup);
    EXPECT_EQ(rows[1].track_id(), 4'294'967'295u);
    EXPECT_EQ(rows[1].parent_event_id(), kEvent);
    EXPECT_EQ(rows[1].sport(), TramoxBaseEnums::ST_CAR_RACING) << "no sport code";
    EXPECT_EQ(debug.Count("Error: GetValue from unknown column lgHeader_EventAdditional1 in view "
                          "lgView_Events\r\n"),
              2u);

    // Drops the two lines of the event build, so that the check below sees the track build alone.
    debug.Clear();
    const TramoxViews::View trackList = BuildAll(trackBuilder);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << "every key is the server's";
    ASSERT_EQ(trackList.msg_case(), TramoxViews::View::kTrackView);
    const auto& trackRows = trackList.track_view().track_view_row();
    ASSERT_EQ(trackRows.size(), 2);
    for (const auto& out : trackRows) {
        SCOPED_TRACE(out.name());
        const CModifyTrack& track = *trackRecords.at(out.unique_id());
        EXPECT_EQ(out.name(), track.GetName());
        // The track message has no venue field in this comparison: the venue travels as the short
        // name.
        EXPECT_EQ(out.short_name(), track.GetVenue());
        EXPECT_EQ(out.length(), track.GetLength());
        EXPECT_EQ(out.length_unit(), (track.GetFlags() & kMilesFlag) != 0
                                         ? TramoxBaseEnums::LU_MILE
                                         : TramoxBaseEnums::LU_KILOMETER);
        EXPECT_EQ(out.no_of_decimals(), track.GetDecimals());
        EXPECT_EQ(out.photocell_separation(), track.GetPhotocellSeparation());
        EXPECT_EQ(out.photocell_timeout(), track.GetPhotocellTimeout());
    }
    EXPECT_EQ(trackRows[1].length_unit(), TramoxBaseEnums::LU_MILE);
    EXPECT_EQ(trackRows[1].photocell_timeout(), 0u);
}

// One record of each list added, changed and deleted through the store: each update is built
// alone, a deletion as the delete message only, and its id is the one the rows carried.
TEST_F(RecordPBViewsTest, AddedChangedAndDeletedRecordsReachTheFeedOneUpdateEach) {
    using View = TramoxViews::View;
    constexpr uint32_t kSprint = 0x40000004;
    // Added.
    Put(MakeRun(kSprint, "Sprint", kGroup, 2, CBaseRun::kFlagStartOnFlag, {"Hot"}));
    // The three kinds of records go to three separate views, so each observer must have seen
    // exactly one update when it is emptied below. More than one would mean that a change in one
    // list also woke another list or was sent twice.
    Put(MakeEvent(kHeat, "Heat A", 3, kGroup, {"Cleo"}));
    Put(MakeTrack(4, "Zolder", "Heusden", 3.977, 0, 3, 300, 1000));
    std::vector<FeedingObserver::Built> run = runFeed.Take();
    ASSERT_EQ(run.size(), 1u);
    ASSERT_EQ(run[0].view.msg_case(), View::kRunView);
    ASSERT_EQ(run[0].view.run_view().run_view_row_size(), 1);
    ExpectRun(run[0].view.run_view().run_view_row(0), {"Hot", "", ""});
    std::vector<FeedingObserver::Built> event = eventFeed.Take();
    ASSERT_EQ(event.size(), 1u);
    ASSERT_EQ(event[0].view.event_view().event_view_row_size(), 1);
    EXPECT_EQ(event[0].view.event_view().event_view_row(0).unique_id(), kHeat);
    EXPECT_EQ(event[0].view.event_view().event_view_row(0).track_id(), 3u);
    std::vector<FeedingObserver::Built> track = trackFeed.Take();
    ASSERT_EQ(track.size(), 1u);
    ASSERT_EQ(track[0].view.track_view().track_view_row_size(), 1);
    EXPECT_EQ(track[0].view.track_view().track_view_row(0).short_name(), "Heusden");

    // Changed: only the changed row goes.
    CModifyRun& changedRun = *runRecords.at(kOtherRun);
    // The kept record is changed in place and sent whole, so the name, flags and text lines stay
    // as they were. The emptied timeline list must replace the earlier two entries and not be
    // added to them.
    changedRun.SetFinishMethod(2);
    changedRun.SetRaceDistance(12);
    changedRun.SetIgnoredTimelines({});
    Put(changedRun);
    CModifyEvent& changedEvent = *eventRecords.at(kGroup);
    changedEvent.SetEventName("Touring cars");
    Put(changedEvent);
    CModifyTrack& changedTrack = *trackRecords.at(2);
    changedTrack.SetVenue("Assen TT");
    Put(changedTrack);
    run = runFeed.Take();
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run[0].kind, CVxViewObserver::kRowsModified);
    ASSERT_EQ(run[0].view.run_view().run_view_row_size(), 1);
    ExpectRun(run[0].view.run_view().run_view_row(0), {"Wet", "", "Bolt"});
    EXPECT_EQ(run[0].view.run_view().run_view_row(0).auto_finish_method(),
              TramoxBaseEnums::FM_LAPS);
    event = eventFeed.Take();
    ASSERT_EQ(event.size(), 1u);
    ASSERT_EQ(event[0].view.event_view().event_view_row_size(), 1);
    EXPECT_EQ(event[0].view.event_view().event_view_row(0).name(), "Touring cars");
    track = trackFeed.Take();
    ASSERT_EQ(track.size(), 1u);
    ASSERT_EQ(track[0].view.track_view().track_view_row_size(), 1);
    EXPECT_EQ(track[0].view.track_view().track_view_row(0).unique_id(), 2u);
    EXPECT_EQ(track[0].view.track_view().track_view_row(0).short_name(), "Assen TT");

    // Deleted: the server takes the row out in one update of removed rows.
    TakeUpdates();
    // The id was sent before, so Put sends a modification here, not a message of its own for
    // deletions. The run keeps its other flags and gains the deleted bit.
    CModifyRun& deletedRun = *runRecords.at(kSprint);
    deletedRun.SetFlags(deletedRun.GetFlags() | kDeletedFlag);
    Put(deletedRun);
    CModifyEvent& deletedGroup = *eventRecords.at(kHeat);
    deletedGroup.SetFlags(kDeletedFlag);
    Put(deletedGroup);
    CModifyTrack& deletedTrack = *trackRecords.at(3);
    // The flags are written as a whole, so the miles bit has to be given again beside the deleted
    // bit.
    deletedTrack.SetFlags(kMilesFlag | kDeletedFlag);
    Put(deletedTrack);
    // The updates of the additions and changes were taken before the deletions were sent;
    // otherwise they would stand in this list as well.
    EXPECT_EQ(TakeUpdates(), (std::vector<uint16_t>{kRemoved, kRemoved, kRemoved}));
    run = runFeed.Take();
    ASSERT_EQ(run.size(), 1u);
    ASSERT_EQ(run[0].view.msg_case(), View::kDeleteRunMessage);
    EXPECT_EQ(Ids(run[0].view.delete_run_message().unique_id()), std::vector<uint32_t>{kSprint});
    event = eventFeed.Take();
    ASSERT_EQ(event.size(), 1u);
    ASSERT_EQ(event[0].view.msg_case(), View::kDeleteEventMessage);
    EXPECT_EQ(Ids(event[0].view.delete_event_message().unique_id()), std::vector<uint32_t>{kHeat});
    track = trackFeed.Take();
    ASSERT_EQ(track.size(), 1u);
    ASSERT_EQ(track[0].view.msg_case(), View::kDeleteTrackMessage);
    EXPECT_EQ(Ids(track[0].view.delete_track_message().unique_id()), std::vector<uint32_t>{3});
    // Track 3 is gone, while 2 and the newly added 4 remain, so the deletion took out that row and
    // no other.
    EXPECT_EQ(mirror::RowIds(*tracks), (std::vector<uint32_t>{2, 4}));
}

TEST_F(RecordPBViewsTest, TheSixFlagsAreTheirBitsOfTheRunsFlagWord) {
    // The deleted bit 0x01 is in none of the words, since it would take the row out of the view
    // and leave no row to compare. 0x7E is the sum of the six flag bits 0x02 to 0x40, and
    // 0xFFFFFF80 covers the bits above them.
    struct Case {
        uint32_t word;
        // running, has data, first passing a lap, yellow counts, staggered, on green
        std::vector<bool> flags;
    };
    // Bit 4 is the record's own bit, set whenever the store reads a run.
    const Case cases[] = {
        {0x00, {false, false, false, true, false, false}},
        {0x02, {true, false, false, true, false, false}},
        {0x04, {false, true, false, true, false, false}},
        {0x08, {false, false, true, true, false, false}},
        {0x40, {false, false, false, true, true, false}},
        {0x20, {false, false, false, true, false, true}},
        // Bits the feed does not send change nothing.
        {0xFFFFFF80, {false, false, false, true, false, false}},
        {0x7E, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const TramoxViewRun::RunViewRow out =
            PutAndTakeRow(MakeRun(kRun, "Practice", kGroup, 0, c.word, {}));
        // The values are listed in the order of the case's flags. Swapping two of them here
        // without doing so in the table would compare the wrong bits.
        EXPECT_EQ((std::vector<bool>{out.is_running(), out.has_data(), out.count_first_passing(),
                                     out.count_during_yellow(), out.has_staggered_start(),
                                     out.start_on_green()}),
                  c.flags)
            << std::hex << c.word;
        EXPECT_EQ(WrittenFields(out).count("count_during_red"), 0u);
    }
}

TEST_F(RecordPBViewsTest, TheFinishMethodIsTheRunRecordsCodeAsItIs) {
    // The codes are passed on as numbers without a check against a list, 9 as well as 4. Code 0 is
    // the field's default and is therefore not written at all, so a reader sees 0 either way.
    for (uint32_t code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9u}) {
        SCOPED_TRACE(code);
        CModifyRun& run = *runRecords.at(kRun);
        run.SetFinishMethod(static_cast<uint8_t>(code));
        const TramoxViewRun::RunViewRow out = PutAndTakeRow(run);
        EXPECT_EQ(static_cast<uint32_t>(out.auto_finish_method()), code);
        EXPECT_EQ(WrittenFields(out).count("auto_finish_method"), code != 0 ? 1u : 0u) << code;
    }
}

TEST_F(RecordPBViewsTest, ARunTheStoreDoesNotKnowSendsNeitherFinishMethodNorIgnoredTimelines) {
    // The console's store without the race's record: the view's row is all there is.
    builderkit::FieldStore other;
    // This store has one definition against three in the store behind the view. The number of
    // additional entries follows the definitions of the builder's own store, so the race gets
    // "Dry" and no empty entries after it.
    other.AddField(CModifyField::kRunFields, "lgHeader_RunAdditional0", "Weather");
    FakeRMComm otherComm{&other};
    RunPBView builder(&otherComm);
    builder.SetView(runList, nullptr);
    const TramoxViews::View built = BuildAll(builder);
    ASSERT_EQ(built.run_view().run_view_row_size(), 3);
    const auto& race = built.run_view().run_view_row(2);
    EXPECT_EQ(race.unique_id(), kRace);
    // The lap limit is a column of the view and is still sent. The finish method and the ignored
    // timelines come from the run record, which this store does not have, so they are left out
    // instead of being sent with a made-up value.
    EXPECT_EQ(race.auto_finish_laps(), 20u);
    EXPECT_EQ(WrittenFields(race).count("auto_finish_method"), 0u);
    EXPECT_EQ(WrittenFields(race).count("ignored_timeline_id"), 0u);
    EXPECT_EQ(Texts(race.additional_field()), Fields{"Dry"});
}

// ---------------------------------------------------------------------------------------------
// Announcements of the followed run

class AnnouncementRecordTest : public ::testing::Test, public StoreViews {
protected:
    static constexpr uint8_t kOfficial = 0x01;
    static constexpr uint8_t kRaceControl = 0x02;

    // The feed follows the run, whose list then opens with an official and a race-control
    // message.
    AnnouncementRecordTest() {
        CParameters parameters = FeedParameters();
        // Selects the run whose announcements the view lists. The subscription comes before
        // OpenRun, so the two messages arrive as changes to a view that is already there, and the
        // observer is emptied afterwards.
        parameters.SetUInt("UniqueID", kRun);
        view = Loopback().AddClient().Subscribe("lgView_Announcements", parameters, &feed);
        OpenRun({}, {MakeAnnouncement(1, 1'765'700'000'000'000LL, kOfficial, "Track open"),
                     MakeAnnouncement(2, 1'765'700'060'000'000LL, kRaceControl, "Car 7 warned")});
        feed.Take();
    }

    FakeRMComm comm{&Data()};
    AnnouncementPBView builder{&comm};
    // Looked up before the observer is constructed, because the observer copies this pointer.
    // Placed after it, the observer would get an indeterminate value.
    CBaseRun* run = Data().FindRun(kRun);
    FeedingObserver feed{builder, run};
    CVxView* view = nullptr;
};

TEST_F(AnnouncementRecordTest, EveryAnnouncementIsItsRecordAndItsKindComesFromTheRun) {
    ASSERT_NE(view, nullptr);
    ASSERT_NE(run, nullptr);
    builder.SetIncremental(false);
    DebugCapture debug;
    const TramoxViews::View built = Parse(builder.BuildMessage());
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << "every key is the server's";
    ASSERT_EQ(built.msg_case(), TramoxViews::View::kAnnouncementView);
    const auto& list = built.announcement_view();
    EXPECT_EQ(list.run_id(), kRun);
    ASSERT_EQ(list.announcement_row_size(), 2);
    EXPECT_EQ(list.announcement_row(0).announcement_id(), 1u);
    EXPECT_EQ(list.announcement_row(0).time_of_day(), 1'765'700'000'000'000LL);
    EXPECT_EQ(list.announcement_row(0).message(), "Track open");
    // The official kind is the field's default value and is not written; the race-control kind
    // below is.
    EXPECT_EQ(WrittenFields(list.announcement_row(0)).count("announcement_type"), 0u);
    EXPECT_EQ(list.announcement_row(1).announcement_id(), 2u);
    EXPECT_EQ(list.announcement_row(1).time_of_day(), 1'765'700'060'000'000LL);
    EXPECT_EQ(list.announcement_row(1).announcement_type(), TramoxBaseEnums::AT_RACE_CONTROL);

    // A new message goes alone; a removed one sends nothing.
    SendAnnouncement(DM_AddAnnouncement,
                     MakeAnnouncement(3, 1'765'700'120'000'000LL, kRaceControl, "Red flag"));
    std::vector<FeedingObserver::Built> update = feed.Take();
    ASSERT_EQ(update.size(), 1u);
    ASSERT_EQ(update[0].view.announcement_view().announcement_row_size(), 1);
    EXPECT_EQ(update[0].view.announcement_view().run_id(), kRun);
    EXPECT_EQ(update[0].view.announcement_view().announcement_row(0).message(), "Red flag");
    EXPECT_EQ(update[0].view.announcement_view().announcement_row(0).announcement_type(),
              TramoxBaseEnums::AT_RACE_CONTROL);
    // The message names the run first and then the announcement. In the other order, run 1 would
    // be asked for an announcement it cannot have.
    Deliver(DM_DeleteAnnouncement, [](CVxBuffer& buffer) {
        buffer.PutUInt32(kRun);
        buffer.PutUInt32(1);
    });
    update = feed.Take();
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0].kind, CVxViewObserver::kRowsRemoved);
    // The removal still calls the observer, which builds a delete message of no bytes. Parsing
    // that gives a View without a member, hence one update with nothing in it.
    EXPECT_EQ(update[0].view.msg_case(), TramoxViews::View::MSG_NOT_SET) << "nothing to send";
    EXPECT_TRUE(builder.BuildDeleteMessage().empty());
}

// The run record against the view's priority, for rows the console's record holds and does not
// hold yet, a row that stands for no announcement, and no rows at all.
TEST_F(AnnouncementRecordTest, TheRecordDecidesTheKindAndThePriorityOnlyWithoutIt) {
    using namespace builderkit;
    namespace vm = ViewMessages;
    ASSERT_NE(run, nullptr);
    // The cells must stand in the order of AnnouncementColumns. The two time cells are scaled
    // differently so that the test can tell them apart: for id 2 they hold 2'000'000 and 2'000,
    // and the message must carry the 2'000 of the second one.
    const auto row = [](int32_t id, uint32_t priority) {
        return vm::Row(
            id, 0,
            vm::Cat({vm::DWordCell(static_cast<uint32_t>(id)), vm::TimeCell(id * 1'000'000LL, ""),
                     vm::TimeCell(id * 1'000LL, ""), vm::StringCell("type"),
                     vm::StringCell("text " + std::to_string(id)), vm::DWordCell(priority)}));
    };
    // Id 2 is race control in the run's record and stays so with priority 0. Ids 7 and 8 are not
    // in the record, so their priority decides: 3 gives race control and 0 gives official. Id -1
    // stands for no announcement and yields a view without rows.
    struct Case {
        const char* name;
        int32_t id;
        uint32_t priority;
        bool sent;
        TramoxBaseEnums::AnnouncementType type;
    };
    const Case cases[] = {
        {"official in the record", 1, 0, true, TramoxBaseEnums::AT_OFFICIAL},
        {"race control in the record", 2, 3, true, TramoxBaseEnums::AT_RACE_CONTROL},
        {"the record over the priority", 2, 0, true, TramoxBaseEnums::AT_RACE_CONTROL},
        {"not held yet, priority 3", 7, 3, true, TramoxBaseEnums::AT_RACE_CONTROL},
        {"not held yet, priority 0", 8, 0, true, TramoxBaseEnums::AT_OFFICIAL},
        {"no announcement", -1, 3, false, TramoxBaseEnums::AT_OFFICIAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallView view(AnnouncementColumns(), "lgView_Announcements");
        view.Full({row(c.id, c.priority)});
        builder.SetView(view.get(), run);
        builder.SetIncremental(false);
        const TramoxViews::View built = Parse(builder.BuildMessage());
        ASSERT_EQ(built.msg_case(), TramoxViews::View::kAnnouncementView);
        EXPECT_EQ(built.announcement_view().run_id(), kRun);
        ASSERT_EQ(built.announcement_view().announcement_row_size(), c.sent ? 1 : 0);
        if (c.sent) {
            const auto& out = built.announcement_view().announcement_row(0);
            EXPECT_EQ(out.announcement_id(), static_cast<uint32_t>(c.id));
            EXPECT_EQ(out.announcement_type(), c.type);
            EXPECT_EQ(out.time_of_day(), c.id * 1'000LL) << "the time column";
            EXPECT_EQ(out.message(), "text " + std::to_string(c.id));
        }
        // The small view ends with this pass while the builder goes on to the next, so the builder
        // must let go of it first.
        builder.SetView(nullptr, nullptr);
    }
    // No rows: the run's id alone, still sent.
    SmallView empty(AnnouncementColumns(), "lgView_Announcements");
    empty.Full({});
    builder.SetView(empty.get(), run);
    builder.SetIncremental(false);
    const std::vector<uint8_t> bytes = builder.BuildMessage();
    // 62 is field 12 with a length of six bytes, and 08 opens the run id, 0x40000001 as a varint.
    // An empty list therefore still tells the receiver which run it belongs to.
    EXPECT_EQ(Hex(bytes), "62 06 08 81 80 80 80 04");
}

// ---------------------------------------------------------------------------------------------
// On small mirrors

TEST(RecordBuildersTest, EachBuildIsOneViewOfItsKindAlsoWithoutRows) {
    using View = TramoxViews::View;
    FakeRMComm comm;
    TrackPBView tracks(&comm);
    EventPBView events(&comm);
    RunPBView runs(&comm);
    AnnouncementPBView announcements(&comm);
    struct Case {
        BasePBView& builder;
        View::MsgCase message;
        View::MsgCase deletion;
        // The View of an empty list: the member's field with length 0.
        const char* empty;
    };
    // The tags follow from the field numbers: 12, 1A and 22 are fields 2, 3 and 4 with a length.
    // The length 0 is written although there are no rows, because a chosen member of the View is
    // sent even when it is empty.
    const Case cases[] = {
        {tracks, View::kTrackView, View::kDeleteTrackMessage, "12 00"},
        {events, View::kEventView, View::kDeleteEventMessage, "1A 00"},
        {runs, View::kRunView, View::kDeleteRunMessage, "22 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder.GetName());
        for (bool all : {false, true}) {
            c.builder.SetIncremental(!all);
            EXPECT_EQ(builderkit::Hex(c.builder.BuildMessage()), c.empty) << "unbound";
        }
        EXPECT_EQ(Parse(c.builder.BuildDeleteMessage()).msg_case(), c.deletion);
        // The track columns serve all three builders here, as a view without rows gives them no
        // cell to look up.
        builderkit::SmallView view(builderkit::TrackColumns(), c.builder.GetName());
        view.Full({});
        c.builder.SetView(view.get(), nullptr);
        EXPECT_EQ(builderkit::Hex(c.builder.BuildMessage()), c.empty) << "no rows";
        c.builder.SetView(nullptr, nullptr);
    }
    EXPECT_EQ(Parse(announcements.BuildMessage()).msg_case(), View::kAnnouncementView);
    // Announcements are kept out of the table above because their deletion is no message at all,
    // where the other three send an empty one of their own kind.
    EXPECT_TRUE(announcements.BuildDeleteMessage().empty()) << "removals are never sent";
}

// Several rows out in one update: their ids in the update's order, packed into one field.
TEST(RecordBuildersTest, ADeletionPacksTheRemovedRowIdsIntoOneField) {
    using namespace builderkit;
    FieldStore store;
    FakeRMComm comm(&store);
    TrackPBView tracks(&comm);
    EventPBView events(&comm);
    RunPBView runs(&comm);
    struct Case {
        BasePBView& builder;
        Columns columns;
        std::vector<int32_t> ids;
        // For the tracks, 7A is field 15 and 04 its length; inside, 0A is field 1 and 02 the
        // length of the packed ids 09 and 03, in the order of removal and not sorted. Fields 16
        // and 17, for events and runs, need two-byte tags, 82 01 and 8A 01.
        const char* bytes;
    };
    // Event ids have the top bit set, so as row ids they are negative. The message must carry them
    // as unsigned 32-bit values: 0x80000002 is 82 80 80 80 08, five bytes, whereas a sign-extended
    // value would take ten.
    constexpr auto kGroup = static_cast<int32_t>(0x80000002);
    constexpr auto kEventId = static_cast<int32_t>(0x80000001);
    const Case cases[] = {
        {tracks, TrackColumns(), {9, 3}, "7A 04 0A 02 09 03"},
        {events,
         EventColumns({}),
         {kGroup, kEventId},
         "82 01 0C 0A 0A 82 80 80 80 08 81 80 80 80 08"},
        {runs, RunColumns({}), {0x40000004}, "8A 01 07 0A 05 84 80 80 80 04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder.GetName());
        SmallView view(c.columns, c.builder.GetName());
        std::vector<Bytes> rows;
        for (int32_t id : c.ids) {
            rows.push_back(RowOf(c.columns, id));
        }
        view.Full(rows);
        c.builder.SetView(view.get(), nullptr);
        std::vector<uint8_t> removal;
        // The message is built within the callback, while the update still offers the removed
        // rows. After the call the view is empty, as checked below, and there would be no ids left
        // to read.
        view.Removed(rows, [&] { removal = c.builder.BuildDeleteMessage(); });
        EXPECT_EQ(Hex(removal), c.bytes);
        EXPECT_EQ(view->GetRowCount(), 0u);
        c.builder.SetView(nullptr, nullptr);
    }
}

TEST(RecordBuildersTest, AnyNonZeroFlagCellIsTrue) {
    using namespace builderkit;
    namespace vm = ViewMessages;
    const Columns columns = RunColumns({});
    SmallView view(columns, "lgView_Runs");
    std::vector<Bytes> cells;
    for (const auto& [type, key] : columns) {
        const bool flag = type == kInteger;
        // The values separate "not zero" from narrower tests: 2 and 0x40 have the lowest bit
        // clear, and -1 is negative, so comparing with 1 or masking that bit would fail.
        // Start_On_Green is 0 to show that a flag can still be false. The cells are made in column
        // order, which the row relies on.
        cells.push_back(flag              ? vm::IntegerCell(key == "lgHeader_IsRunning"        ? 2
                                                            : key == "lgHeader_HasData"        ? -1
                                                            : key == "lgHeader_Start_On_Green" ? 0
                                                                                               : 0x40)
                        : type == kString ? vm::StringCell("")
                        : type == kTime   ? vm::TimeCell(kNoTime, "")
                                          : vm::DWordCell(0x40000004));
    }
    view.Full({vm::Row(0x40000004, 0, vm::Cat(cells))});
    // Without a store there are neither field definitions nor a run record. The flags must
    // therefore come from the row's cells alone, and the fields that depend on the store stay
    // unwritten.
    FakeRMComm comm;
    RunPBView builder(&comm);
    builder.SetView(view.get(), nullptr);
    builder.SetIncremental(false);
    const TramoxViews::View built = Parse(builder.BuildMessage());
    ASSERT_EQ(built.run_view().run_view_row_size(), 1);
    const auto& out = built.run_view().run_view_row(0);
    EXPECT_TRUE(out.is_running());
    EXPECT_TRUE(out.has_data());
    EXPECT_TRUE(out.count_first_passing());
    EXPECT_TRUE(out.count_during_yellow());
    EXPECT_TRUE(out.has_staggered_start());
    EXPECT_FALSE(out.start_on_green());
    EXPECT_EQ(WrittenFields(out).count("additional_field"), 0u) << "no definitions";
    EXPECT_EQ(WrittenFields(out).count("auto_finish_method"), 0u) << "no store";
}

}  // namespace
