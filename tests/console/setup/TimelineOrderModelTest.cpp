// The timelines panel's rules: the two lists by order, drags within a list (never across),
// "Apply Changes" sending only the orders that changed in one commit after the start/finish
// question, the flag toggles, and the deletion of a timeline that sections use, for each answer.
#include "console/setup/SectionModel.h"
#include "console/setup/TimelineOrderModel.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/setup/SetupTrack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using M = TimelineOrderModel;

// Three track timelines (start/finish, two splits) and two in the pit lane, orders 0-4; two
// sections: "A" from split 1 to split 2 and "B" from start/finish to split 1.
class TimelineOrderModelTest : public ::testing::Test {
protected:
    // The timelines are added with orders 2, 0, 1, 4, 3, so a list that comes out ascending has
    // been put in order by the order value and not by the sequence of adding.
    void SetUp() override {
        m_track.AddTimeline(0x0A02, "Split 2", "S2", 0x01, 2, 0.9);
        m_track.AddTimeline(0x0101, "Start/Finish", "SF", 0x03, 0, 0);
        m_track.AddTimeline(0x0A01, "Split 1", "S1", 0x01, 1, 0.2);
        m_track.AddTimeline(0x0601, "Pit out", "PO", 0x15, 4, 0.1);
        m_track.AddTimeline(0x0501, "Pit in", "PI", 0x0D, 3, 1.1);
        m_sectionA = m_track.AddSection("A", 0x0A01, 0x0A02);
        m_sectionB = m_track.AddSection("B", 0x0101, 0x0A01);
        m_model.SetLinks(&m_track.Data(), false);
        m_model.SetTrack(&m_track.Track());
        // The mark is the last step, so what a test reads with SentSinceMark starts after the
        // setup.
        m_track.Mark();
    }
    std::vector<uint32_t> Ids(M::List list) const { return m_model.Ids(list); }
    // Reads the orders from the records in the sequence the lists show them, the track list before
    // the pit list. A result of 0, 1, 2, ... therefore means that one numbering runs through both
    // lists without a gap and that the lists agree with it.
    std::vector<int> Orders() {
        std::vector<int> orders;
        for (M::List list : {M::kTrackList, M::kPitList}) {
            for (size_t row = 0; row < m_model.Count(list); ++row) {
                orders.push_back(m_model.At(list, row)->GetOrder());
            }
        }
        return orders;
    }
    // Returns nullptr once the track no longer holds the section, which is how the deletion tests
    // tell a deleted section from a moved one.
    const CBaseSection* Section(uint8_t id) {
        auto& sections = m_track.Track().GetSections();
        for (size_t i = 0; i < sections.GetCount(); ++i) {
            if (sections.GetAt(i)->GetId() == id) {
                return sections.GetAt(i);
            }
        }
        return nullptr;
    }
    // The section moved to start/finish in place of the timeline that goes.
    M::SectionEditor MoveTo(uint32_t timeline, bool cancel = false) {
        // The id is noted before the cancel is looked at, so a section whose dialog was cancelled
        // still appears in m_edited. The editor captures the fixture by this and must not outlive
        // it.
        return [this, timeline, cancel](uint32_t sectionId, uint32_t leaving) {
            m_edited.push_back(sectionId);
            if (cancel) {
                return false;
            }
            SectionModel::Input input;
            input.track = &m_track.Track();
            input.sectionId = sectionId;
            input.leavingTimelineId = leaving;
            SectionModel::Values values = SectionModel::Load(input);
            if (values.entryTimelineId == leaving) {
                values.entryTimelineId = timeline;
            }
            // Both ends are checked because split 1 is the entry of A and the exit of B. Moved to
            // 0x0101, A runs from start/finish to split 2, and B from start/finish to
            // start/finish.
            if (values.exitTimelineId == leaving) {
                values.exitTimelineId = timeline;
            }
            // The result decides whether the deletion goes on. The change itself is held back
            // until the deletion commits: in "CancelAtTheSecondSection" A is edited here, yet
            // nothing is sent.
            return SectionModel::Apply(m_track.Data(), input, values, false).applied;
        };
    }

    // Members are built in this order and destroyed in reverse: the language and the services are
    // there before the track and the model, and the model, which is given pointers into the track,
    // goes before the track does.
    EnglishLanguage m_english;
    FakeServices m_services;
    SetupTrack m_track{1.2};
    M m_model;
    uint8_t m_sectionA = 0;
    uint8_t m_sectionB = 0;
    std::vector<uint32_t> m_edited;
};

TEST_F(TimelineOrderModelTest, TheListsHoldTheTrackAndThePitTimelinesByOrder) {
    EXPECT_EQ(Ids(M::kTrackList), (std::vector<uint32_t>{0x0101, 0x0A01, 0x0A02}));
    EXPECT_EQ(Ids(M::kPitList), (std::vector<uint32_t>{0x0501, 0x0601}));
    EXPECT_EQ(m_model.CellText(M::kTrackList, 0, M::kShort), "SF");
    EXPECT_EQ(m_model.CellText(M::kTrackList, 2, M::kName), "Split 2");
    // Four decimals are shown, so a distance of 0.9 reads "0.9000".
    EXPECT_EQ(m_model.CellText(M::kTrackList, 2, M::kDistance), "0.9000");
    // The order is shown counted from one: pit out holds order 4 and its cell reads "5".
    EXPECT_EQ(m_model.CellText(M::kPitList, 1, M::kOrder), "5");
    // The image follows the flags: 0x03 has the bit 0x02 that 0x01 lacks, 0x0D has the pit-in bit
    // 0x08 and 0x15 the pit-out bit 0x10.
    EXPECT_EQ(m_model.RowImage(M::kTrackList, 0), M::kLapCounterImage);
    EXPECT_EQ(m_model.RowImage(M::kTrackList, 1), M::kNoImage);
    EXPECT_EQ(m_model.RowImage(M::kPitList, 0), M::kPitInImage);
    EXPECT_EQ(m_model.RowImage(M::kPitList, 1), M::kPitOutImage);
}

TEST_F(TimelineOrderModelTest, RowsMoveWithinTheirListOnly) {
    struct Case {
        const char* title;
        M::List list;
        size_t from;
        size_t to;
        // Also the expected HasPendingOrder, since a refused move must not leave an order waiting
        // to be applied.
        bool moved;
        std::vector<uint32_t> after;
    };
    // The target is the row's place after the move: from 0 to 2 puts start/finish last, behind
    // both splits. Row 3 equals the length of the track list and is refused instead of being taken
    // as its end.
    const std::vector<Case> cases = {
        {"onto itself", M::kTrackList, 1, 1, false, {0x0101, 0x0A01, 0x0A02}},
        {"down", M::kTrackList, 0, 2, true, {0x0A01, 0x0A02, 0x0101}},
        {"up", M::kTrackList, 2, 0, true, {0x0A02, 0x0101, 0x0A01}},
        {"beyond the list", M::kTrackList, 0, 3, false, {0x0101, 0x0A01, 0x0A02}},
        {"in the pit list", M::kPitList, 1, 0, true, {0x0601, 0x0501}},
    };
    for (const Case& c : cases) {
        // Setting the track again reads the lists anew and drops the pending order, so each case
        // starts from the stored order and not from the result of the one before.
        m_model.SetTrack(&m_track.Track());
        EXPECT_EQ(m_model.MoveRow(c.list, c.from, c.to), c.moved) << c.title;
        EXPECT_EQ(Ids(c.list), c.after) << c.title;
        EXPECT_EQ(m_model.HasPendingOrder(), c.moved) << c.title;
    }
    EXPECT_TRUE(M::CanDrop(M::kTrackList, M::kTrackList));
    EXPECT_FALSE(M::CanDrop(M::kTrackList, M::kPitList));
    EXPECT_FALSE(M::CanDrop(M::kPitList, M::kTrackList));
    EXPECT_TRUE(m_track.SentSinceMark().empty()) << "a drag changes no record";
}

TEST_F(TimelineOrderModelTest, ApplyOrderSendsOnlyTheOrdersThatChangedInOneCommit) {
    // Without a move the answer is still kApplied; kNothing is what a read-only panel gives.
    EXPECT_EQ(m_model.ApplyOrder(), M::Applied::kApplied);
    EXPECT_EQ(m_model.LastModifications(), 0u);
    EXPECT_TRUE(m_track.SentSinceMark().empty()) << "nothing moved, nothing sent";
    EXPECT_TRUE(m_services.messageBox.shown.empty()) << "start/finish is first";

    // Split 2 takes order 1 and split 1 order 2, pit out takes 3 and pit in 4. Start/finish keeps
    // 0, which leaves four records to send.
    ASSERT_TRUE(m_model.MoveRow(M::kTrackList, 2, 1));
    ASSERT_TRUE(m_model.MoveRow(M::kPitList, 1, 0));
    EXPECT_EQ(m_model.ApplyOrder(), M::Applied::kApplied);
    EXPECT_EQ(m_model.LastModifications(), 4u);
    // The parentheses build four equal elements; braces would make a list of the two values 4 and
    // DM_ModifyTimeline.
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>(4, DM_ModifyTimeline));
    m_track.Rm().Answer();
    // Read again from the track, so the lists below prove that the answered records carry the new
    // order, not just that the model remembers the drag.
    m_model.SetTrack(&m_track.Track());
    EXPECT_EQ(Ids(M::kTrackList), (std::vector<uint32_t>{0x0101, 0x0A02, 0x0A01}));
    EXPECT_EQ(Ids(M::kPitList), (std::vector<uint32_t>{0x0601, 0x0501}));
    EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(TimelineOrderModelTest, AStartFinishLineNotFirstIsAskedAbout) {
    ASSERT_TRUE(m_model.MoveRow(M::kTrackList, 0, 2));
    m_services.messageBox.answers = {IDNO};
    EXPECT_EQ(m_model.ApplyOrder(), M::Applied::kDeclined);
    // An ASSERT, because the next lines read shown[0], which an empty list does not have.
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The first timeline on the track is not a Start/Finish timeline.\r\n"
              "Are you sure this is correct?");
    EXPECT_EQ(m_services.messageBox.shown[0].style, unsigned{MB_YESNO | MB_ICONQUESTION});
    EXPECT_TRUE(m_track.SentSinceMark().empty());
    EXPECT_TRUE(m_model.HasPendingOrder()) << "the new order is kept, unsent";
    EXPECT_EQ(Ids(M::kTrackList), (std::vector<uint32_t>{0x0A01, 0x0A02, 0x0101}));

    // The kept order is applied without a new drag. Split 1 goes from 1 to 0, split 2 from 2 to 1
    // and start/finish from 0 to 2; the pit timelines stay at 3 and 4, so three changes are sent.
    m_services.messageBox.answers = {IDYES};
    EXPECT_EQ(m_model.ApplyOrder(), M::Applied::kApplied);
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>(3, DM_ModifyTimeline));
}

TEST_F(TimelineOrderModelTest, ANewTimelineEndsItsListAndTakesTheNextOrder) {
    // The new timeline arrives with order 255, behind the pit timelines. It is OnTimelineAdded
    // that gives it its place at the end of the track list and sends the renumbering, with no call
    // of ApplyOrder.
    m_track.AddTimeline(0x0A03, "Split 3", "S3", 0x01, 255, 1.0);
    m_model.OnTimelineAdded(*m_track.Track().FindTimeline(0x0A03));
    EXPECT_EQ(Ids(M::kTrackList), (std::vector<uint32_t>{0x0101, 0x0A01, 0x0A02, 0x0A03}));
    // Split 3 takes 3; the pit timelines move on to 4 and 5.
    EXPECT_EQ(m_model.LastModifications(), 3u);
    m_track.Rm().Answer();
    EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(TimelineOrderModelTest, ASecondStartFinishLineIsReportedAsAConflict) {
    // Carries the same flags, 0x03, as the existing start/finish line, which is what makes the two
    // conflict.
    m_track.AddTimeline(0x0102, "Second line", "L2", 0x03, 255, 0.5);
    m_model.OnTimelineAdded(*m_track.Track().FindTimeline(0x0102));
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "The added timeline conflicts with an existing timeline.");
}

TEST_F(TimelineOrderModelTest, FlagTogglesChangeOneBitInOneCommit) {
    struct Case {
        M::List list;
        size_t row;
        uint8_t bit;
        uint32_t id;
        uint8_t after;
    };
    // The cases build on one another, as the track is not reset between them. The second takes
    // back the first (0x01, 0x21, 0x01), and the last starts from the 0x1D left by the third: 0x0D
    // with 0x10 added, then with 0x08 taken away, gives 0x15.
    const std::vector<Case> cases = {
        {M::kTrackList, 1, CBaseTimeline::kFirstAfterPitOut, 0x0A01, 0x21},
        {M::kTrackList, 1, CBaseTimeline::kFirstAfterPitOut, 0x0A01, 0x01},
        {M::kPitList, 0, CBaseTimeline::kPitOut, 0x0501, 0x1D},
        {M::kPitList, 0, CBaseTimeline::kPitIn, 0x0501, 0x15},
    };
    for (const Case& c : cases) {
        m_track.Mark();
        EXPECT_TRUE(m_model.ToggleFlag(c.list, c.row, c.bit));
        EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>{DM_ModifyTimeline});
        m_track.Rm().Answer();
        EXPECT_EQ(m_track.Track().FindTimeline(c.id)->GetFlags(), c.after);
    }
}

TEST_F(TimelineOrderModelTest, AReadOnlyPanelChangesAndSendsNothing) {
    m_model.SetLinks(&m_track.Data(), true);
    // The drag is refused at its start and MoveRow refuses by itself as well, so the rule does not
    // depend on the list asking first.
    EXPECT_FALSE(m_model.CanStartDrag(M::kTrackList, 0));
    EXPECT_FALSE(m_model.MoveRow(M::kTrackList, 0, 2));
    EXPECT_FALSE(m_model.ToggleFlag(M::kTrackList, 1, CBaseTimeline::kFirstAfterPitOut));
    // Refused before the question is put, as the empty message box list below shows.
    EXPECT_FALSE(m_model.Delete(M::kTrackList, 1, MoveTo(0x0101)));
    EXPECT_EQ(m_model.ApplyOrder(), M::Applied::kNothing);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    EXPECT_TRUE(m_track.SentSinceMark().empty());
}

// Split 1 is the entry of A and the exit of B.
struct DeleteCase {
    const char* title;
    std::vector<int> answers;  // the deletion, then a section question each
    // Makes the editor from MoveTo return false, as if the section dialog had been cancelled.
    bool editorCancels;
    // The messages in the order they are sent. Empty stands for a deletion that was given up:
    // Delete returns false and the timeline stays.
    std::vector<uint16_t> sent;
    std::vector<bool> sectionsLeft;  // A, B
    // Places instead of ids, because the cases are built before SetUp has created the sections;
    // the test turns them into ids.
    std::vector<size_t> edited;      // 0: A, 1: B
};

// GoogleTest finds this overload by its name and prints the title for a failed case in place of
// the raw bytes of the struct.
void PrintTo(const DeleteCase& c, std::ostream* out) {
    *out << c.title;
}

class DeleteTimelineTest : public TimelineOrderModelTest,
                           public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTimelineTest, TheSectionsAreHandledAsAnswered) {
    const DeleteCase& c = GetParam();
    m_services.messageBox.answers.assign(c.answers.begin(), c.answers.end());
    const bool sent = m_model.Delete(M::kTrackList, 1, MoveTo(0x0101, c.editorCancels));
    EXPECT_EQ(sent, !c.sent.empty());
    EXPECT_EQ(m_track.SentSinceMark(), c.sent);
    // As many questions as answers, so a cancelled deletion asks nothing further.
    ASSERT_EQ(m_services.messageBox.shown.size(), c.answers.size());
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Are you sure you want to delete Split 1?");
    // Starts at 1, since the first box is the question about the timeline itself.
    for (size_t i = 1; i < c.answers.size(); ++i) {
        EXPECT_EQ(m_services.messageBox.shown[i].caption, "Confirm Delete Section");
        EXPECT_EQ(m_services.messageBox.shown[i].style,
                  unsigned{MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2});
    }
    std::vector<uint32_t> edited;
    for (size_t which : c.edited) {
        edited.push_back(which == 0 ? m_sectionA : m_sectionB);
    }
    EXPECT_EQ(m_edited, edited);
    m_track.Rm().Answer();
    const bool gone = m_track.Track().FindTimeline(0x0A01) == nullptr;
    if (gone) {
        // As the panel hears of it from the track.
        m_model.OnTimelineRemoved(0x0A01);
    }
    EXPECT_EQ(Section(m_sectionA) != nullptr, c.sectionsLeft[0]);
    EXPECT_EQ(Section(m_sectionB) != nullptr, c.sectionsLeft[1]);
    EXPECT_EQ(gone, !c.sent.empty());
    // No section is left pointing at a timeline the track lacks.
    auto& sections = m_track.Track().GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        EXPECT_NE(m_track.Track().FindTimeline(sections.GetAt(i)->GetEntryTimelineId()), nullptr);
        EXPECT_NE(m_track.Track().FindTimeline(sections.GetAt(i)->GetExitTimelineId()), nullptr);
    }
    // Nothing queued is left behind for another window's commit.
    m_track.Mark();
    // This commit would send whatever a cancelled deletion had left in the queue, for example the
    // modified section A of "CancelAtTheSecondSection".
    m_track.Data().CommitChanges(0, 0);
    EXPECT_TRUE(m_track.SentSinceMark().empty());
    if (gone) {
        EXPECT_EQ(Ids(M::kTrackList), (std::vector<uint32_t>{0x0101, 0x0A02}));
        // OnTimelineRemoved has already sent the orders that close the gap, before the mark above.
        // This answer brings them into the track: split 2 goes from 2 to 1, pit in from 3 to 2 and
        // pit out from 4 to 3.
        m_track.Rm().Answer();
        EXPECT_EQ(Orders(), (std::vector<int>{0, 1, 2, 3}));
    } else {
        EXPECT_EQ(Ids(M::kTrackList), (std::vector<uint32_t>{0x0101, 0x0A01, 0x0A02}));
    }
}

// A is asked about before B. IDYES deletes the section, IDNO opens the editor, and IDCANCEL or a
// cancelled editor gives up the whole deletion, including what was already decided: in
// "CancelInTheSectionDialog" A was to be deleted and is still there. The titles become the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteTimelineTest,
    ::testing::Values(
        DeleteCase{"NoToTheDeletion", {IDNO}, false, {}, {true, true}, {}},
        DeleteCase{"BothSectionsDeleted",
                   {IDYES, IDYES, IDYES},
                   false,
                   {DM_DeleteSection, DM_DeleteSection, DM_DeleteTimeline},
                   {false, false},
                   {}},
        DeleteCase{"OneDeletedOneMoved",
                   {IDYES, IDYES, IDNO},
                   false,
                   {DM_DeleteSection, DM_ModifySection, DM_DeleteTimeline},
                   {false, true},
                   {1}},
        DeleteCase{"BothMoved",
                   {IDYES, IDNO, IDNO},
                   false,
                   {DM_ModifySection, DM_ModifySection, DM_DeleteTimeline},
                   {true, true},
                   {0, 1}},
        DeleteCase{
            "CancelAtTheSecondSection", {IDYES, IDNO, IDCANCEL}, false, {}, {true, true}, {0}},
        DeleteCase{"CancelInTheSectionDialog", {IDYES, IDYES, IDNO}, true, {}, {true, true}, {1}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.title; });

TEST_F(TimelineOrderModelTest, ATimelineNoSectionUsesGoesWithoutSectionQuestions) {
    m_services.messageBox.answers = {IDYES};
    // Row 1 of the pit list is pit out, which is neither the entry nor the exit of A or B.
    EXPECT_TRUE(m_model.Delete(M::kPitList, 1, MoveTo(0x0101)));
    EXPECT_EQ(m_track.SentSinceMark(), std::vector<uint16_t>{DM_DeleteTimeline});
    EXPECT_EQ(m_services.messageBox.shown.size(), 1u);
}

}  // namespace
