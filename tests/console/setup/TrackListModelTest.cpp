// The track list's and tracks dialog's rules against a real result-manager client answered by the
// result manager stand-in: which tracks are listed in which order as the store reports changes, a
// reload that replaced every record, the cell texts, and the edit and delete commands with their
// refusals, questions and the recalculation after each close of the track setup dialog.
#include "console/setup/TrackListModel.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Track.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The ids rise in the order in which the fixture adds the tracks. A track added later with a lower
// id, such as 5, therefore shows whether rows follow arrival or id.
constexpr uint32_t kOval = 10;
constexpr uint32_t kRoad = 20;
constexpr uint32_t kKart = 30;
constexpr uint32_t kResultsEvent = 0x80000002;
constexpr uint32_t kResultsRun = 0x40000010;

// The tests fill the fields by position, so their order matters. Fields left out keep their
// defaults: a rename written as {kRoad, "Road course"} also sends flags 0, an empty venue, and
// zero length and photocell values.
struct TrackSpec {
    uint32_t id;
    std::string name;
    uint8_t flags = 0;
    std::string venue = {};
    double length = 0;
    uint32_t photocellTimeout = 0;
    uint32_t photocellSeparation = 0;
};

// Writes one complete track record, in the same form for an added track, a modified one and an
// entry of a whole track list. Counts around the record are left to the caller, as ReloadTracks
// shows.
void WriteTrack(CVxBuffer& buffer, const TrackSpec& spec) {
    CModifyTrack track;
    track.SetId(spec.id);
    track.SetName(spec.name);
    track.SetFlags(spec.flags);
    track.SetVenue(spec.venue);
    track.SetLength(spec.length);
    track.SetPhotocellTimeout(spec.photocellTimeout);
    track.SetPhotocellSeparation(spec.photocellSeparation);
    WriteVxObject(buffer, track);
}

// Changes are delivered as messages from the result manager's side, and their effect on the model
// is read back through Names, RowOf and m_heard. The constructor does not attach the model, so a
// test can first shape the store and must then call AttachAndFill itself.
class TrackListModelTest : public ::testing::Test {
protected:
    TrackListModelTest() {
        m_rm.Load();
        for (const TrackSpec& spec :
             {TrackSpec{kOval, "Oval"}, TrackSpec{kRoad, "Road"}, TrackSpec{kKart, "Kart"}}) {
            AddTrack(spec);
        }
        // Set before a test calls AttachAndFill, so that the fill is heard as well. The flag is
        // true when the number of rows changed and false when a repaint is enough. One word is
        // kept per call, which lets a test check how often the model reported, not just that it
        // did.
        m_model.SetChangedHandler(
            [this](bool countChanged) { m_heard.push_back(countChanged ? "count" : "repaint"); });
    }

    void AddTrack(const TrackSpec& spec) {
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteTrack(b, spec); });
    }
    void ModifyTrack(const TrackSpec& spec) {
        m_rm.Deliver(DM_ModifyTrack, [&](CVxBuffer& b) { WriteTrack(b, spec); });
    }
    // The server's whole track list again, as after a reload: new records for every track.
    void ReloadTracks(const std::vector<TrackSpec>& specs) {
        // The message starts with the number of tracks, and each track is followed by three counts
        // of its own. They are sent as zero, but they must be there: without them the reader would
        // take the next track's bytes for a count.
        m_rm.Deliver(DM_TrackList, [&](CVxBuffer& b) {
            b.PutInt32(static_cast<int32_t>(specs.size()));
            for (const TrackSpec& spec : specs) {
                WriteTrack(b, spec);
                b.PutInt32(0);  // timelines
                b.PutInt32(0);  // sections
                b.PutInt32(0);  // track records
            }
        });
    }
    // The event of the fixture's started run (and of its stopped one) moves onto the track.
    void PutActiveRunOn(uint32_t trackId) {
        // The event is already in the loaded data, so it is modified under its own id instead of
        // added. Its runs refer to the event, so they change track without being sent again.
        CModifyEvent event;
        event.SetId(RMCommFixture::kEvent);
        event.SetEventName("Club race");
        event.SetParentId(0xFFFFFFFF);
        event.SetTrackId(trackId);
        m_rm.Deliver(DM_ModifyEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    }
    // Another event on the track, with a run whose results were created.
    void PutResultsOn(uint32_t trackId) {
        // The event is delivered before its run, because the run names it by id and has no track
        // of its own here: the way from run to track goes through the event.
        CModifyEvent event;
        event.SetId(kResultsEvent);
        event.SetEventName("Spring cup");
        event.SetParentId(0xFFFFFFFF);
        event.SetTrackId(trackId);
        m_rm.Deliver(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        CModifyRun run;
        run.SetId(kResultsRun);
        run.SetRunName("Final");
        run.SetEventId(kResultsEvent);
        // A stopped run has results but is not active, which makes the difference between a track
        // that opens read-only and one whose editing is refused.
        run.SetFlags(CBaseRun::kFlagStopped);
        m_rm.Deliver(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
    }

    std::vector<std::string> Names() const {
        // The names are read through CellText and not from the store, so the comparison covers the
        // row order and the text the list would show.
        std::vector<std::string> names;
        for (size_t row = 0; row < m_model.GetCount(); ++row) {
            names.push_back(m_model.CellText(row, TrackListModel::kName));
        }
        return names;
    }
    // A track that is not listed gives kNoRow. Passing that on to Select clears the selection, so
    // a test that needs the row must check it first.
    int RowOf(uint32_t trackId) const {
        for (size_t row = 0; row < m_model.GetCount(); ++row) {
            if (m_model.TrackIdAt(row) == trackId) {
                return static_cast<int>(row);
            }
        }
        return TrackListModel::kNoRow;
    }
    CData& Data() { return m_rm.Comm().GetStore(); }
    size_t SentOf(uint16_t id) const { return m_rm.JournalOf(id).size(); }

    EnglishLanguage m_english;
    FakeServices m_services;
    ResultManagerEcho m_rm;
    // The model takes the client in its initializer, so m_rm has to be declared above it. The same
    // order makes the model go before the client it observes.
    TrackListModel m_model{m_rm.Comm()};
    std::vector<std::string> m_heard;
};

TEST_F(TrackListModelTest, ListsTheStoresTracksAndFollowsEachKindOfChange) {
    // The data set's default track and a deleted track are never listed.
    AddTrack({40, "Gone", CBaseTrack::kDeleted});
    // The deleted track was added before this call, so the fill itself has to leave it out. The
    // fill reports once for the whole list, not once for each of the three rows.
    m_model.AttachAndFill();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Oval", "Road", "Kart"}));
    EXPECT_EQ(m_heard, (std::vector<std::string>{"count"}));

    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> names;
        std::vector<std::string> heard;
    };
    // The steps build on one another: each expected list is the result of all steps before it, so
    // they cannot be reordered or run alone. The last two raise the removal directly on the
    // store's track subject, without a message from the result manager. The second of them repeats
    // the same removal, and the model must then stay silent because the track has no row any more.
    const Step steps[] = {
        {"a new track goes to the end, not in id order",
         [&] {
             AddTrack({5, "Hill"});
         },
         {"Oval", "Road", "Kart", "Hill"},
         {"count"}},
        {"a second default track is not listed",
         [&] {
             AddTrack({50, CData::kDefaultTrackName});
         },
         {"Oval", "Road", "Kart", "Hill"},
         {}},
        {"a renamed track is repainted in place",
         [&] {
             ModifyTrack({kRoad, "Road course"});
         },
         {"Oval", "Road course", "Kart", "Hill"},
         {"repaint"}},
        {"a track marked deleted leaves the list",
         [&] {
             ModifyTrack({kOval, "Oval", CBaseTrack::kDeleted});
         },
         {"Road course", "Kart", "Hill"},
         {"count"}},
        {"a deleted track that was not listed changes nothing but the paint",
         [&] {
             // Track 40 has been in the store as deleted since before the fill. The model reports
             // a modified track even when it has no row, but as a repaint, since the row count
             // stays at three.
             ModifyTrack({40, "Gone", CBaseTrack::kDeleted});
         },
         {"Road course", "Kart", "Hill"},
         {"repaint"}},
        {"a removed track leaves the list",
         [&] { Data().CTracksSubject::Notify(3, m_rm.Comm().FindTrack(kKart), 0); },
         {"Road course", "Hill"},
         {"count"}},
        {"a removed track that is not listed changes nothing",
         [&] { Data().CTracksSubject::Notify(3, m_rm.Comm().FindTrack(kKart), 0); },
         {"Road course", "Hill"},
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared for each step, so an empty expected list means that the handler was not called
        // at all during that step.
        m_heard.clear();
        step.act();
        EXPECT_EQ(Names(), step.names);
        EXPECT_EQ(m_heard, step.heard);
    }
}

TEST_F(TrackListModelTest, AReloadRebuildsTheListAndKeepsTheSelectionByTrackId) {
    m_model.AttachAndFill();
    AddTrack({5, "Hill"});
    ASSERT_EQ(Names(), (std::vector<std::string>{"Oval", "Road", "Kart", "Hill"}));
    // Kart is selected while the rows are Oval, Road, Kart, Hill. The reload below puts Hill first
    // and drops Road, so the rows around the selection change.
    m_model.Select(RowOf(kKart));

    // Every record is new after the reload; the rows are the store's tracks once each, in its
    // order, with the texts of the new records, and Road, gone from the server, is not listed.
    ReloadTracks({{1, CData::kDefaultTrackName}, {5, "Hill"}, {kOval, "Oval"}, {kKart, "Kart II"}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Hill", "Oval", "Kart II"}));
    EXPECT_EQ(m_model.GetSelectedRow(), 2);
    ASSERT_NE(m_model.GetSelectedTrack(), nullptr);
    // Comparing pointers shows that the model hands out the record now in the store. A pointer
    // kept from before the reload would refer to the record that was replaced.
    EXPECT_EQ(m_model.GetSelectedTrack(), m_rm.Comm().FindTrack(kKart));
    EXPECT_TRUE(m_model.CanEditOrDelete());

    // The selected track missing from the next reload leaves no selection.
    ReloadTracks({{kOval, "Oval"}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Oval"}));
    EXPECT_EQ(m_model.GetSelectedRow(), TrackListModel::kNoRow);
    EXPECT_EQ(m_model.GetSelectedTrack(), nullptr);
    EXPECT_FALSE(m_model.CanEditOrDelete());
}

// With rows Oval 0, Road 1 and Kart 2, deleting Oval must move the selection from 2 to 1, or it
// would point past the last row. Deleting the selected track clears the selection instead of
// passing it to a neighbour.
TEST_F(TrackListModelTest, SelectionFollowsItsTrackWhenRowsBeforeItGo) {
    m_model.AttachAndFill();
    m_model.Select(RowOf(kKart));
    ModifyTrack({kOval, "Oval", CBaseTrack::kDeleted});
    EXPECT_EQ(m_model.GetSelectedRow(), 1);
    ModifyTrack({kKart, "Kart", CBaseTrack::kDeleted});
    EXPECT_EQ(m_model.GetSelectedRow(), TrackListModel::kNoRow);
    // One row is left, so 7 is out of range. Selecting it is allowed and leaves nothing to edit or
    // delete.
    m_model.Select(7);
    EXPECT_FALSE(m_model.CanEditOrDelete());
}

TEST_F(TrackListModelTest, CellTexts) {
    // Photocell values are stored in thousandths and shown with three decimals: 2500 becomes
    // "2.500" and 125 becomes "0.125". The length is shown as stored, and kMiles changes the unit
    // text without converting the number, so 1.5 stays "1.500".
    AddTrack({60, "Speedway", CBaseTrack::kMiles, "Lowlands", 1.5, 2500, 125});
    AddTrack({61, "Ring", 0, "", 4.25, 0, 0});
    m_model.AttachAndFill();
    struct Case {
        uint32_t track;
        int column;
        std::string text;
    };
    const Case cases[] = {
        {60, TrackListModel::kName, "Speedway"},
        {60, TrackListModel::kVenue, "Lowlands"},
        {60, TrackListModel::kLength, "1.500"},
        {60, TrackListModel::kUnits, "miles"},
        {60, TrackListModel::kPhotocellTimeout, "2.500"},
        {60, TrackListModel::kPhotocellSeparation, "0.125"},
        {61, TrackListModel::kVenue, ""},
        {61, TrackListModel::kLength, "4.250"},
        {61, TrackListModel::kUnits, "km"},
        {61, TrackListModel::kPhotocellTimeout, "0.000"},
        {61, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.track) + " column " + std::to_string(c.column));
        const int row = RowOf(c.track);
        // kNoRow has to be ruled out here, because the row is cast to size_t for CellText.
        ASSERT_NE(row, TrackListModel::kNoRow);
        EXPECT_EQ(m_model.CellText(static_cast<size_t>(row), c.column), c.text);
    }
    std::vector<int> ids;
    for (const auto& column : TrackListModel::Columns()) {
        ids.push_back(column.id);
    }
    // Column ids are not consecutive: 4 is missing, and CellText answers that id with an empty
    // text. Code that walks the columns must take the ids from Columns() and not count upwards.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5, 6, 7}));
}

TEST_F(TrackListModelTest, EditRefusesWarnsOrOpensAndRecalculatesAfterEachClose) {
    PutActiveRunOn(kOval);
    PutResultsOn(kRoad);
    m_model.AttachAndFill();
    struct Case {
        uint32_t track;
        TrackListModel::Access access;
        std::vector<std::string> captions;  // of the message boxes shown
        unsigned style;                     // of the box shown
        bool opened;
        bool readOnly;
    };
    // One track for each outcome: the active run's track is refused with an error box, a track
    // with results opens read-only after a warning, and a track with neither opens at once. Kart
    // comes last because the checks after the loop need its selection and its empty message box
    // list.
    const Case cases[] = {
        {kOval,
         TrackListModel::Access::kRefused,
         {"Edit track setup"},
         MB_OK | MB_ICONERROR,
         false,
         false},
        {kRoad,
         TrackListModel::Access::kReadOnly,
         {"Edit track setup"},
         MB_OK | MB_ICONWARNING,
         true,
         true},
        {kKart, TrackListModel::Access::kEditable, {}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.track));
        m_services.messageBox.shown.clear();
        // The journal grows over the whole test, so each pass compares with the count at its own
        // start.
        const size_t recalculations = SentOf(RM_RecalculateAll);
        m_model.Select(RowOf(c.track));
        // The boxes were cleared just before, and the captions compared below must match exactly,
        // so this also shows that asking for the access displays no box by itself.
        EXPECT_EQ(m_model.AccessOf(c.track), c.access);

        bool opened = false;
        bool readOnly = false;
        // The callback takes the place of the track setup dialog, and its return stands for the
        // dialog closing. It is not called when access is refused.
        const auto access = m_model.EditSelected([&](uint32_t trackId, bool ro) {
            EXPECT_EQ(trackId, c.track);
            // The request goes once the dialog has closed, not before it opens.
            EXPECT_EQ(SentOf(RM_RecalculateAll), recalculations);
            opened = true;
            readOnly = ro;
        });
        m_rm.Answer();
        EXPECT_EQ(access, c.access);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(readOnly, c.readOnly);
        std::vector<std::string> captions;
        for (const auto& shown : m_services.messageBox.shown) {
            captions.push_back(shown.caption);
            EXPECT_EQ(shown.style, c.style);
        }
        EXPECT_EQ(captions, c.captions);
        // A read-only dialog is followed by a recalculation request too. A refused edit sends
        // none, since no dialog was closed.
        EXPECT_EQ(SentOf(RM_RecalculateAll), recalculations + (c.opened ? 1 : 0));
    }
    ASSERT_EQ(m_services.messageBox.shown.size(), 0u);

    // Each close asks again, whether or not anything was changed.
    const size_t before = SentOf(RM_RecalculateAll);
    // Kart is still selected from the last pass, so both calls open the dialog. The two requests
    // are not merged into one.
    m_model.EditSelected([](uint32_t, bool) {});
    m_model.EditSelected([](uint32_t, bool) {});
    m_rm.Answer();
    EXPECT_EQ(SentOf(RM_RecalculateAll), before + 2);
    EXPECT_EQ(m_rm.MessagesTo(RMCommFixture::kResultManager, RM_RecalculateAll).back()->GetLength(),
              0u)
        << "the request has no payload";

    // Nothing selected: nothing opens and nothing is asked for.
    m_model.Select(TrackListModel::kNoRow);
    bool opened = false;
    EXPECT_EQ(m_model.EditSelected([&](uint32_t, bool) { opened = true; }),
              TrackListModel::Access::kNone);
    m_rm.Answer();
    EXPECT_FALSE(opened);
    EXPECT_EQ(SentOf(RM_RecalculateAll), before + 2);
}

TEST_F(TrackListModelTest, DeleteAsksRefusesTheActiveRunsTrackAndMarksTheTrackDeleted) {
    PutActiveRunOn(kOval);
    m_model.AttachAndFill();
    struct Case {
        const char* name;
        uint32_t track;
        int answer;
        TrackListModel::DeleteOutcome outcome;
        std::vector<std::string> captions;
        std::vector<std::string> names;  // listed once the server answered
    };
    // Road is deleted in the last case, because the first two expect all three tracks to be listed
    // still. The refusal comes after the question: for the active run's track the operator answers
    // Yes first and then sees the second box.
    const Case cases[] = {
        {"No",
         kRoad,
         IDNO,
         TrackListModel::DeleteOutcome::kDeclined,
         {"Delete Track"},
         {"Oval", "Road", "Kart"}},
        {"the active run's track",
         kOval,
         IDYES,
         TrackListModel::DeleteOutcome::kRefused,
         {"Delete Track", "Unable to Delete Track"},
         {"Oval", "Road", "Kart"}},
        {"Yes",
         kRoad,
         IDYES,
         TrackListModel::DeleteOutcome::kSent,
         {"Delete Track"},
         {"Oval", "Kart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_services.messageBox.shown.clear();
        m_services.messageBox.answers = {c.answer};
        // Commits from earlier cases stay in the list, so the loop further down starts at this
        // index and looks at the new ones alone.
        const size_t commits = m_rm.Commits().size();
        m_model.Select(RowOf(c.track));
        EXPECT_EQ(m_model.DeleteSelected(), c.outcome);
        std::vector<std::string> captions;
        for (const auto& shown : m_services.messageBox.shown) {
            captions.push_back(shown.caption);
        }
        EXPECT_EQ(captions, c.captions);
        // Stops the test before front() is called, which is undefined on an empty container.
        ASSERT_FALSE(m_services.messageBox.shown.empty());
        const auto& question = m_services.messageBox.shown.front();
        // MB_DEFBUTTON2 makes No the default button, so pressing Enter without reading does not
        // delete the track.
        EXPECT_EQ(question.style,
                  static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_NE(question.text.find("Delete " + m_rm.Comm().FindTrack(c.track)->GetName() + "?"),
                  std::string::npos)
            << question.text;
        // Checked before the server has answered: the commands close as soon as the deletion is
        // sent, so it cannot be sent a second time while the row is still listed.
        if (c.outcome == TrackListModel::DeleteOutcome::kSent) {
            EXPECT_FALSE(m_model.CanEditOrDelete()) << "edit and delete close after a deletion";
        }
        m_rm.Answer();
        const auto& all = m_rm.Commits();
        std::vector<uint16_t> sent;
        for (size_t i = commits; i < all.size(); ++i) {
            sent.push_back(all[i].messageId);
            EXPECT_EQ(all[i].recordId, c.track);
        }
        // A deletion travels as a modified track carrying the deleted mark, not as a delete
        // message. Declining and being refused must both commit nothing.
        EXPECT_EQ(sent, c.outcome == TrackListModel::DeleteOutcome::kSent
                            ? std::vector<uint16_t>{DM_ModifyTrack}
                            : std::vector<uint16_t>{});
        EXPECT_EQ(Names(), c.names);
    }
    // The record stays in the store after the deletion, and it is the mark that keeps it out of
    // the list.
    EXPECT_TRUE(m_rm.Comm().FindTrack(kRoad)->IsDeleted());

    // Nothing selected: nothing is asked.
    m_services.messageBox.shown.clear();
    m_model.Select(TrackListModel::kNoRow);
    EXPECT_EQ(m_model.DeleteSelected(), TrackListModel::DeleteOutcome::kNothing);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
}

}  // namespace
