// The diagnostics data page: its rules over a recording view at a result manager that answers
// (which event and run are shown, what each change of the run does to the lists and windows, the
// competitor filter, the range commands, a run that the store drops while it is shown), and the
// page itself: the CSV export read back, an export that cannot be written, the screenshot.
#include "console/controls/RMEventComboBox.h"
#include "console/controls/RMRunComboBox.h"
#include "console/decoders/CellSourceListCtrl.h"
#include "console/decoders/CompetitorListCtrl.h"
#include "console/decoders/DataPage.h"
#include "console/decoders/DataPagePresenter.h"
#include "console/decoders/PassingListCtrl.h"
#include "console/ui/UTF8Button.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseTimeline.h"
#include "core/model/Timeline.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Run.h"
#include "core/model/RunPassingsForm.h"
#include "core/model/Track.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Id of the run that the helpers below address. The expected call lines spell it out as 40000001,
// the way Hex prints it, so a changed fixture id also means changed strings in the tests.
constexpr uint32_t kRun = RMCommFixture::kRun;
// Noon counted in microseconds from midnight: 12 * 3600 * 1,000,000 = 43,200,000,000. That exceeds
// 32 bits, so the first factor is made 64 bits wide before the multiplication starts.
constexpr int64_t kNoon = int64_t{12} * 3600 * 1'000'000;

// What the rules asked of the window, one line per call.
class RecordingView : public IDataPageView {
public:
    QWidget* Owner() override { return nullptr; }
    void ShowPassingsOf(uint32_t runId) override { Add("passings " + Hex(runId)); }
    void RepaintPassings() override { Add("repaint passings"); }
    // The recorded line holds just the number of codes, so the codes are kept beside it for tests
    // that compare them. An empty vector stands for no filter, which shows every passing.
    void SetTransponderFilter(const std::vector<uint32_t>& transponders) override {
        filter = transponders;
        Add("filter " + std::to_string(transponders.size()));
    }
    // Nothing is written here. The path is recorded first and the result then comes from
    // exportWorks, so a test can choose a failed export and still see which file was asked for.
    bool ExportPassings(const std::string& path) override {
        Add("export " + path);
        return exportWorks;
    }
    void FillCompetitors(uint32_t runId) override { Add("fill competitors " + Hex(runId)); }
    void ClearCompetitors() override { Add("clear competitors"); }
    void AddCompetitors(uint32_t runId) override { Add("add competitors " + Hex(runId)); }
    void RemoveCompetitors(uint32_t runId) override { Add("remove competitors " + Hex(runId)); }
    void RepaintCompetitors() override { Add("repaint competitors"); }
    // The questions the presenter asks of the window (selection, open windows) are answered from
    // the public fields and leave no line in calls. The exact lists in the tests therefore do not
    // depend on how often the presenter asks.
    uint32_t SelectedCompetitor() override { return selectedCompetitor; }
    void ClearCompetitorSelection() override { Add("unselect competitors"); }
    // The row count alone is recorded; tests that care about the texts read them from the
    // presenter's RangeRows(). The same split holds for the announcements below.
    void ShowRanges(const std::vector<RangeRow>& rows) override {
        Add("ranges " + std::to_string(rows.size()));
    }
    void ShowAnnouncements(const std::vector<AnnouncementRow>& rows) override {
        Add("announcements " + std::to_string(rows.size()));
    }
    int SelectedRange() override { return selectedRange; }
    void SetRunCaption(const std::string& caption) override { Add("caption " + caption); }
    void EnableLists(bool enabled) override { Add(enabled ? "lists on" : "lists off"); }
    void EnableShowAll(bool enabled) override {
        showAll = enabled;
        Add(enabled ? "show all on" : "show all off");
    }
    void EnableSwitchToCurrentRun(bool enabled) override {
        Add(enabled ? "switch on" : "switch off");
    }
    // Whether there is a run is recorded, not the pointer. Run records are replaced when a data
    // set is read again, so a kept pointer could outlive its record.
    void AnalysisSetRun(CRun* run) override { Add(run ? "analysis run" : "analysis none"); }
    void AnalysisReload() override { Add("analysis reload"); }
    void AnalysisAddPassings(const std::vector<const CBasePassing*>& passings) override {
        Add("analysis add " + std::to_string(passings.size()));
    }
    void AnalysisSetStartTime(int64_t time) override {
        Add("analysis start " + std::to_string(time));
    }
    void AnalysisReset() override { Add("analysis reset"); }
    void ShowAnalysis() override { Add("show analysis"); }
    bool IsAnalysisShown() override { return analysisShown; }
    void SequenceSetRun(CRun* run) override { Add(run ? "sequence run" : "sequence none"); }
    void SequenceCompute() override { Add("sequence compute"); }
    void SequenceFillCompetitors() override { Add("sequence competitors"); }
    void SequenceHide() override { Add("sequence hide"); }
    void ShowSequence() override { Add("show sequence"); }
    bool IsSequenceShown() override { return sequenceShown; }
    void RunRunDialog(uint32_t runId) override { Add("run dialog " + Hex(runId)); }
    // For a new range the index is left out of the line, since there is no row to name: "range
    // dialog 40000001 new" against "range dialog 40000001 0" for editing the first one.
    void RunRangeDialog(uint32_t runId, size_t index, bool newRange) override {
        Add("range dialog " + Hex(runId) + (newRange ? " new" : " " + std::to_string(index)));
    }
    void EndDialogs() override { Add("end dialogs"); }

    // Lower-case digits without prefix or padding. A 32-bit id needs at most eight of them plus
    // the terminator, so 16 characters are enough; the id that stands for no run in the passing
    // list reads "ffffffff".
    static std::string Hex(uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", id);
        return text;
    }
    void Add(const std::string& line) { calls.push_back(line); }

    std::vector<std::string> calls;
    std::vector<uint32_t> filter;
    // The defaults describe a window where nothing is chosen: competitor 0 and range row -1 mean
    // no selection, because row 0 is a real range.
    uint32_t selectedCompetitor = 0;
    int selectedRange = -1;
    bool showAll = false;
    bool exportWorks = true;
    bool analysisShown = false;
    bool sequenceShown = false;
};

// The offset is given in milliseconds and the passing's time is in microseconds, hence the factor
// 1000: an offset of 61'250 puts the passing 61,250,000 microseconds, or 61.25 seconds, after
// kNoon.
CBasePassing Passing(uint32_t id, uint32_t timeline, uint32_t transponder, int64_t offsetMs) {
    CBasePassing passing(id);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(timeline);
    passing.SetTime(kNoon + offsetMs * 1000);
    passing.ComputeTimeOfDay(true);
    passing.SetHits(30);
    passing.SetStrength(120);
    return passing;
}

// Tests create their presenter or page as a local variable, so it is gone before the view and the
// store below, which it refers to, are destroyed with the fixture.
class DataPageTest : public ::testing::Test {
protected:
    // The application object comes first because Qt widgets cannot exist without one. Of the two
    // competitors, 1 carries transponder 1001 and 2 carries none; the filter tests need both
    // kinds.
    void SetUp() override {
        OffscreenApplication::Get();
        m_echo.Load();
        m_echo.SetCompetitors(kRun, {{1, "7", "Anna", "Berg", 1001}, {2, "12", "Ben", "Cole"}});
    }

    // Looks the run up again on every call, so after a reload it yields the new record. It
    // dereferences without a check and must not be called while the store does not hold the run.
    CRun& Run() { return *m_echo.Comm().FindRun(kRun); }
    // The message id decides what the same content means: DM_GetPassings brings the run's whole
    // list and is reported as a reload, DM_AddPassings brings further passings and is reported as
    // an addition.
    void DeliverPassings(uint16_t id, const std::vector<CBasePassing>& passings) {
        m_echo.Deliver(id, [&](CVxBuffer& b) { CRunPassingsForm::Write(b, kRun, passings); });
    }
    // Both ends belong to the range, so 100 to 149 covers 50. CBaseRange::kOpen as the last value
    // makes a range whose end is not known yet.
    void AddRange(uint32_t first, uint32_t last) {
        m_echo.Deliver(DM_AddRange, [&](CVxBuffer& b) {
            b.PutUInt32(kRun).PutUInt32(first).PutUInt32(last).PutUInt32(0);
        });
    }
    // A range is named by its position in the run's list, not by an id. Deleting position 0 moves
    // the range at 1 down to 0, which the deletion test relies on.
    void DeleteHeldRange(int32_t index) {
        m_echo.Deliver(DM_DeleteRange, [&](CVxBuffer& b) { b.PutUInt32(kRun).PutInt32(index); });
    }
    // The stamp is in microseconds and the type is a set of bits, as the announcement row test
    // shows. The run id goes ahead of the serialized announcement, so the receiver knows where it
    // belongs.
    void AddAnnouncement(uint32_t id, int64_t stamp, uint8_t type, const std::string& text) {
        m_echo.Deliver(DM_AddAnnouncement, [&](CVxBuffer& b) {
            b.PutUInt32(kRun);
            CBaseAnnouncement announcement;
            announcement.SetId(id);
            announcement.SetTimestamp(stamp);
            announcement.SetType(type);
            announcement.SetText(text);
            announcement.Serialize(b, false);
        });
    }
    // Counts over all the messages recorded as sent, including those from before the step under
    // test. Tests that expect a new request therefore take the count first and compare with it
    // afterwards.
    size_t Count(uint16_t id) const {
        size_t n = 0;
        for (const uint16_t sent : m_echo.SentIds()) {
            n += sent == id ? 1 : 0;
        }
        return n;
    }
    // The server's data set read again, with the event and these runs (id, flags): every run
    // record the store holds is replaced.
    void DeliverDataSet(const std::vector<std::pair<uint32_t, uint32_t>>& runs) {
        // Both events stay in the set, so a test that leaves a run out sees the loss of the run
        // alone and not that of its event.
        ServerForms::FullDataSet set;
        set.events = {{0x80000000, "Competitor Database"}, {RMCommFixture::kEvent, "Club race"}};
        set.runs = runs;
        m_echo.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    }
    // Shows the run and lets the server answer the opening of its lists.
    void Show(DataPagePresenter& presenter) {
        // SetRun sends the requests and Answer lets the replies in, so that they do not turn up
        // later among the calls a test compares. The recorded calls are not cleared here; that is
        // left to the test.
        presenter.SetRun(&Run());
        m_echo.Answer();
    }

    EnglishLanguage m_english;
    TestProfile m_profile;
    // Stands in for message boxes, file dialogs and menus. These run inside the call that opens
    // them, so a test queues its answers beforehand and reads afterwards what was shown.
    FakeServices m_services;
    ResultManagerEcho m_echo;
    RecordingView m_view;
};

TEST_F(DataPageTest, ShowingARunFollowsItsSubjectsInOrderAndLeavingItLetsGo) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    const size_t requestsBefore = Count(DM_GetPassings);
    // Used here instead of Show because the requests are not to be answered yet: the list below is
    // what selecting the run does by itself, before any reply. The windows get the run first and
    // the lists are enabled last.
    presenter.SetRun(&Run());
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{
                                "show all off", "analysis run", "sequence run", "clear competitors",
                                "passings 40000001", "fill competitors 40000001",
                                // the lists the announcements opened report at once
                                "fill competitors 40000001", "sequence competitors",
                                "caption Run diagnostics (ID : 0x40000001)", "ranges 0",
                                "announcements 0", "lists on"}));
    EXPECT_EQ(Count(DM_GetPassings), requestsBefore + 1) << "the run's passings are asked for";
    EXPECT_EQ(presenter.GetRunId(), kRun);

    // Another run: the first one's passings are fetched anew and it is left.
    m_view.calls.clear();
    presenter.SetRun(m_echo.Comm().FindRun(RMCommFixture::kOtherRun));
    // The passing list is taken off the old run before the new one is shown. Id ffffffff means no
    // run to that list, while GetRunId() uses 0 for the same state.
    EXPECT_EQ(m_view.calls[0], "passings ffffffff");
    m_view.calls.clear();
    // This callback carries no run, so the presenter cannot tell whose passings changed. It has to
    // stop listening to a run it leaves, which the delivery below checks with passings of the
    // first run.
    presenter.OnPassingsChanged(kChangeReloaded, nullptr, 0);
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"analysis reload", "sequence compute"}));
    m_view.calls.clear();
    DeliverPassings(DM_GetPassings, {Passing(1, 257, 1001, 0)});
    EXPECT_TRUE(m_view.calls.empty()) << "the left run's passings reach nothing";

    presenter.SetRun(nullptr);
    EXPECT_EQ(m_view.calls.back(), "lists off");
    EXPECT_EQ(presenter.GetRun(), nullptr);
}

// Each kind of change of each subject of the shown run, and what the page does with it.
TEST_F(DataPageTest, EachChangeOfTheShownRunReachesTheListsAndWindowsItConcerns) {
    // One presenter serves the whole table, so the cases build on each other and their order
    // matters: "range deleted" needs the range that the case before it added, and "ranges 0" holds
    // because that was the only one.
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    Show(presenter);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"passings all",
         [&] { DeliverPassings(DM_GetPassings, {Passing(1, 257, 1001, 0)}); },
         {"analysis reload", "sequence compute"}},
        {"passings added",
         [&] {
             // Two new passings go to the analysis as an increment of two. The sequence check is
             // not computed again for an addition, unlike for the reload in the case above.
             DeliverPassings(DM_AddPassings,
                             {Passing(2, 257, 1001, 60'000), Passing(3, 513, 1001, 70'000)});
         },
         {"analysis add 2"}},
        {"passings modified",
         [&] { presenter.OnPassingsChanged(kChangeModified, nullptr, 0); },
         {"repaint passings"}},
        {"passings removed", [&] { presenter.OnPassingsChanged(kChangeRemoved, nullptr, 0); }, {}},
        {"competitors all",
         [&] { presenter.OnCompetitorsChanged(kChangeReloaded, &Run(), 0); },
         {"fill competitors 40000001", "sequence competitors"}},
        {"competitors added",
         [&] { presenter.OnCompetitorsChanged(kChangeAdded, &Run(), 0); },
         {"add competitors 40000001", "sequence competitors"}},
        {"competitors modified",
         [&] { presenter.OnCompetitorsChanged(kChangeModified, &Run(), 0); },
         {"repaint competitors"}},
        {"competitors removed",
         [&] { presenter.OnCompetitorsChanged(kChangeRemoved, &Run(), 0); },
         {"remove competitors 40000001"}},
        {"competitors of another run",
         [&] {
             // The competitor and announcement handlers are told which run changed, and a run
             // other than the shown one must leave no call at all. An empty list is thus a real
             // expectation here, not an omitted one.
             presenter.OnCompetitorsChanged(kChangeAdded,
                                            m_echo.Comm().FindRun(RMCommFixture::kOtherRun), 0);
         },
         {}},
        {"announcement added",
         [&] { AddAnnouncement(5, kNoon, 0x01, "Yellow flag"); },
         {"announcements 1"}},
        {"announcement of another run",
         [&] {
             presenter.OnAnnouncementsChanged(kChangeAdded,
                                              m_echo.Comm().FindRun(RMCommFixture::kOtherRun), 0);
         },
         {}},
        {"range added", [&] { AddRange(10, 20); }, {"ranges 1"}},
        {"range deleted", [&] { DeleteHeldRange(0); }, {"ranges 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for every case, so the comparison is exact: an extra call fails the test just as
        // a missing one does.
        m_view.calls.clear();
        c.change();
        EXPECT_EQ(m_view.calls, c.calls);
    }
}

TEST_F(DataPageTest, ARangeChangeFetchesTheRunsPassingsAgainAndShowsAnOpenEnd) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    Show(presenter);
    // The requested passings are answered before the count is taken, so a later rise comes from
    // the range change and not from opening the run.
    DeliverPassings(DM_GetPassings, {Passing(1, 257, 1001, 0)});
    const size_t before = Count(DM_GetPassings);
    AddRange(100, CBaseRange::kOpen);
    // More requests than before is all that is asked for; how many one range change causes is left
    // open.
    EXPECT_GT(Count(DM_GetPassings), before);
    ASSERT_EQ(presenter.RangeRows().size(), 1u);
    EXPECT_EQ(presenter.RangeRows()[0].begin, "100");
    // An open range has no last value to print and no length to compute, so the row shows words in
    // place of the kOpen number.
    EXPECT_EQ(presenter.RangeRows()[0].end, "Unknown");
    EXPECT_EQ(presenter.RangeRows()[0].length, "-");

    // The open range closed: its length shows and the passings are fetched once more.
    const size_t again = Count(DM_GetPassings);
    // A change names the range by run and position, then gives both ends anew. With the end at 149
    // the length becomes 149 - 100 + 1 = 50.
    m_echo.Deliver(DM_ModifyRange, [&](CVxBuffer& b) {
        b.PutUInt32(kRun).PutInt32(0).PutUInt32(100).PutUInt32(149).PutUInt32(0);
    });
    EXPECT_GT(Count(DM_GetPassings), again);
    ASSERT_EQ(presenter.RangeRows().size(), 1u);
    EXPECT_EQ(presenter.RangeRows()[0].end, "149");
    EXPECT_EQ(presenter.RangeRows()[0].length, "50");
}

TEST_F(DataPageTest, AnnouncementRowsShowTimeTextKindAndId) {
    struct Case {
        uint8_t flags;
        const char* kind;
    };
    // Bit 0x01 is looked at before 0x02, so 0x03 with both set reads "Official". No bits, or just
    // an unknown one such as 0x04, gives an empty kind instead of a wrong one.
    const Case cases[] = {
        {0x01, "Official"}, {0x02, "Race Control"}, {0x03, "Official"}, {0x00, ""}, {0x04, ""}};
    for (const Case& c : cases) {
        CBaseAnnouncement announcement;
        announcement.SetId(4711);
        // 14:05:59 local time, stored as is.
        announcement.SetTimestamp((int64_t{14} * 3600 + 5 * 60 + 59) * 1'000'000 + 999'999);
        announcement.SetType(c.flags);
        announcement.SetText("Track clear");
        const DataPagePresenter::AnnouncementRow row =
            DataPagePresenter::MakeAnnouncementRow(announcement);
        // The stamp lies one microsecond short of 14:06:00. Seconds and fractions are cut off, not
        // rounded, so the row still reads 14:05.
        EXPECT_EQ(row.time, "14:05");
        EXPECT_EQ(row.text, "Track clear");
        // The flags are widened to int for the message, because a stream would print a uint8_t as
        // a character.
        EXPECT_EQ(row.type, c.kind) << int{c.flags};
        EXPECT_EQ(row.idText, "4711");
    }
}

TEST_F(DataPageTest, ACompetitorNarrowsThePassingsToItsTranspondersAndShowAllClears) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    Show(presenter);
    // Without the competitor in the store the click would find no transponders, and the checks
    // below would fail for a reason that has nothing to do with the filter.
    ASSERT_NE(Run().FindCompetitor(1), nullptr);
    m_view.selectedCompetitor = 1;
    presenter.OnCompetitorClick();
    EXPECT_EQ(m_view.filter, std::vector<uint32_t>{1001});
    EXPECT_TRUE(m_view.showAll);

    // A competitor without transponders shows every passing and leaves Show All off.
    m_view.selectedCompetitor = 2;
    presenter.OnCompetitorClick();
    EXPECT_TRUE(m_view.filter.empty());
    EXPECT_FALSE(m_view.showAll);

    // A filter is set once more so that Show All has something to clear. The view keeps reporting
    // competitor 1 as selected afterwards, so the empty filter comes from the presenter and not
    // from reading the selection again.
    m_view.selectedCompetitor = 1;
    presenter.OnCompetitorClick();
    m_view.calls.clear();
    presenter.OnShowAll();
    EXPECT_EQ(m_view.calls,
              (std::vector<std::string>{"show all off", "unselect competitors", "filter 0"}));
    EXPECT_TRUE(presenter.Filter().empty());
}

TEST_F(DataPageTest, ARangeIsDeletedOnlyOnYesAndOnlyWhileTheRowStillShowsIt) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    Show(presenter);
    // Two ranges are needed so that the chosen row is 1: an index of 0 in the message could not be
    // told from a presenter that ignores the selection.
    AddRange(1, 10);
    AddRange(11, CBaseRange::kOpen);
    m_view.selectedRange = 1;

    m_services.messageBox.answers = {IDNO};
    presenter.OnDeleteRange();
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text,
              "Are you sure you want to delete the selected range?");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Delete Range");
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter without reading does not delete
    // the range.
    EXPECT_EQ(m_services.messageBox.shown[0].style,
              unsigned{MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION});
    EXPECT_EQ(Count(DM_DeleteRange), 0u);

    m_services.messageBox.answers = {IDYES};
    presenter.OnDeleteRange();
    ASSERT_EQ(Count(DM_DeleteRange), 1u);
    // The request is the last message sent. It is rewound because reading has to start at its
    // first field, and the fields are read in the order they were written: run id, then position.
    // The start values 0 and -1 differ from the expected ones, so a field that was not read fails
    // the check.
    CMessage* sent = m_echo.Sent().back();
    sent->Rewind();
    uint32_t runId = 0;
    int32_t index = -1;
    sent->GetUInt32(runId);
    sent->GetInt32(index);
    EXPECT_EQ(runId, kRun);
    EXPECT_EQ(index, 1);

    // While the question waits, another console deletes the first range: the row's range moved,
    // and nothing is deleted on Yes.
    DeleteHeldRange(1);
    // Sending the request did not change the store, which waits for the server's message. The old
    // open range is therefore removed through a delivery, and this new one takes position 1 behind
    // the range from 1 to 10.
    AddRange(11, 40);
    m_view.selectedRange = 1;
    m_services.messageBox.answers = {IDYES};
    // Runs while the question is open. Once the first range is gone, 11 to 40 sits at position 0
    // and nothing is left at position 1, so sending the remembered index after Yes would name the
    // wrong range or none.
    m_services.messageBox.whileShown = [&] { DeleteHeldRange(0); };
    presenter.OnDeleteRange();
    EXPECT_EQ(Count(DM_DeleteRange), 1u);

    // No row chosen: no question.
    m_services.messageBox.whileShown = nullptr;
    m_view.selectedRange = -1;
    presenter.OnDeleteRange();
    // Three questions in all: the one answered No and the two answered Yes. A fourth would mean
    // the presenter asked without a chosen row.
    EXPECT_EQ(m_services.messageBox.shown.size(), 3u);
}

TEST_F(DataPageTest, TheRangeMenuOffersTheCommandsNoControlRaises) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    EXPECT_TRUE(presenter.RangesMenu().empty()) << "no run, no menu";
    Show(presenter);
    AddRange(1, 10);
    std::vector<ZMenuItem> items = presenter.RangesMenu();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, "Add Range");
    EXPECT_EQ(items[1].text, "Edit Range");
    // Edit and Delete act on a chosen row, so both are offered disabled while the view reports row
    // -1.
    EXPECT_FALSE(items[1].enabled);
    EXPECT_FALSE(items[2].enabled);
    EXPECT_EQ(items[4].text, "Run properties");
    m_view.selectedRange = 0;
    // The menu is a snapshot of the moment it was built. It has to be fetched again after the
    // selection changed; the earlier items would still be disabled.
    items = presenter.RangesMenu();
    EXPECT_TRUE(items[1].enabled);
    EXPECT_TRUE(items[2].enabled);

    m_view.calls.clear();
    // Delete is left out here because it asks a question first and has its own test. Editing uses
    // the row the view reports, hence the 0 in the second expected line.
    for (const uint32_t command : {DataPagePresenter::kAddRange, DataPagePresenter::kEditRange,
                                   DataPagePresenter::kRunProperties}) {
        EXPECT_TRUE(presenter.OnCommand(command));
    }
    EXPECT_EQ(m_view.calls,
              (std::vector<std::string>{"range dialog 40000001 new", "range dialog 40000001 0",
                                        "run dialog 40000001"}));
    // An id that is not among the presenter's commands is reported as not handled, so the caller
    // can tell it from one that was carried out.
    EXPECT_FALSE(presenter.OnCommand(34013));
}

TEST_F(DataPageTest, TasksWithoutARunAskForOneAndExportTellsWhenItCouldNotWrite) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    presenter.OnExportPassings();
    presenter.OnAnalyzeTransponders();
    presenter.OnCheckOutOfSequence();
    ASSERT_EQ(m_services.messageBox.shown.size(), 3u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Please select a run to export");
    EXPECT_EQ(m_services.messageBox.shown[1].text, "Please select a run to analyze");
    EXPECT_EQ(m_services.messageBox.shown[2].caption, "Select a Run");
    // The missing run is noticed before the file dialog opens, so the operator is not asked for a
    // file name that could not be used.
    EXPECT_TRUE(m_services.fileDialog.asked.empty());

    Show(presenter);
    m_view.calls.clear();
    presenter.OnAnalyzeTransponders();
    presenter.OnCheckOutOfSequence();
    presenter.OnExportPassings();  // cancelled
    // The cancelled file dialog leaves no export line: without a chosen file the view is not asked
    // to write.
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"show analysis", "show sequence"}));
    ASSERT_EQ(m_services.fileDialog.asked.size(), 1u);
    EXPECT_EQ(m_services.fileDialog.asked[0].title, "Passings file");
    EXPECT_EQ(m_services.fileDialog.asked[0].filter, "CSV files (*.csv)");
    EXPECT_EQ(m_services.fileDialog.asked[0].start, "Passings.csv");

    m_view.exportWorks = false;
    // The first member accepts the dialog and the second is the chosen path. The view then reports
    // failure, and the presenter has to turn that result into a message.
    m_services.fileDialog.answers.push_back({true, "/data/Passings.csv", 0});
    presenter.OnExportPassings();
    EXPECT_EQ(m_view.calls.back(), "export /data/Passings.csv");
    ASSERT_EQ(m_services.messageBox.shown.size(), 4u);
    EXPECT_EQ(m_services.messageBox.shown[3].text, "Unable to create export file");
}

TEST_F(DataPageTest, EventEntriesThatStandForNoEventPassTheChoiceDown) {
    struct Case {
        std::vector<int64_t> data;
        int selection;
        int entry;
    };
    // An entry of -1 stands for no event, and the search runs downwards from the selection: from 0
    // in {-1, -1, event} it reaches 2. It does not turn back, so {event, -1, -1} with selection 1
    // gives -1, as do an empty list and a selection of -1.
    const Case cases[] = {
        {{-1, 0x80000001, 0x80000002}, 0, 1}, {{-1, -1, 0x80000002}, 0, 2},
        {{0x80000001, -1, -1}, 1, -1},        {{0x80000001}, -1, -1},
        {{0x80000001, 0x80000002}, 1, 1},     {{}, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataPagePresenter::EventEntry(c.data, c.selection), c.entry);
    }
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    // True means the event really changed. The caller can thus tell a new choice from a repeated
    // one or an unknown id, both of which leave everything as it was.
    EXPECT_TRUE(presenter.ChooseEvent(RMCommFixture::kEvent));
    EXPECT_FALSE(presenter.ChooseEvent(RMCommFixture::kEvent)) << "the event already chosen";
    EXPECT_FALSE(presenter.ChooseEvent(0x80000077)) << "an event the store does not hold";
    // The same event again keeps the run shown.
    Show(presenter);
    EXPECT_FALSE(presenter.ChooseEvent(RMCommFixture::kEvent));
    EXPECT_EQ(presenter.GetRunId(), kRun);
    // A run the store does not hold keeps the shown one.
    EXPECT_FALSE(presenter.ChooseRun(0x40000077));
    EXPECT_EQ(presenter.GetRunId(), kRun);
}

TEST_F(DataPageTest, AnEventAndItsRunDeletedWhileShownLeaveThePageEmptyAndUsable) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    ASSERT_TRUE(presenter.ChooseEvent(RMCommFixture::kEvent));
    Show(presenter);
    // Gives the page a range to lose, so that the empty RangeRows() below proves the rows were
    // cleared with the run.
    AddRange(1, 10);
    m_view.calls.clear();
    // The server's data set without the event and its runs.
    ServerForms::FullDataSet set;
    set.events = {{0x80000000, "Competitor Database"}};
    // Set so that the form brings no run, in line with its empty run list. The assertion after the
    // delivery confirms that the store no longer holds the shown one, which is the precondition
    // for the rest.
    set.defaultRun = false;
    m_echo.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    ASSERT_EQ(m_echo.Comm().FindRun(kRun), nullptr);
    EXPECT_EQ(presenter.GetRun(), nullptr);
    EXPECT_TRUE(presenter.RangeRows().empty());
    EXPECT_EQ(m_view.calls.back(), "lists off");

    // The commands and tasks find no run now.
    m_view.selectedRange = 0;
    // A row is still reported as selected although its run is gone, so it is the missing run that
    // has to stop each of these calls, not a missing selection.
    presenter.OnDeleteRange();
    presenter.OnRunProperties();
    presenter.OnPassingClick(kNoon);
    EXPECT_EQ(Count(DM_DeleteRange), 0u);
    EXPECT_NE(m_view.calls.back(), "run dialog 40000001");
    EXPECT_FALSE(presenter.ChooseEvent(RMCommFixture::kEvent));
}

// The frame hands its current event to the pages again whenever the server changes that
// event's record: the shown run of that event stays; another event, or none, clears it.
TEST_F(DataPageTest, TheShownRunsEventHandedAgainKeepsTheRun) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    const CBaseEvent* event = m_echo.Comm().FindEvent(RMCommFixture::kEvent);
    ASSERT_NE(event, nullptr);
    // The operator's choice of the event comes back from the frame and clears the page.
    ASSERT_TRUE(presenter.ChooseEvent(RMCommFixture::kEvent));
    presenter.OnEventSelected(event);
    Show(presenter);
    m_view.calls.clear();
    presenter.OnEventSelected(event);
    EXPECT_EQ(presenter.GetRunId(), kRun);
    // Keeping the run is not enough: no call at all may reach the window, or the lists would be
    // filled again each time the server touches the event's record.
    EXPECT_TRUE(m_view.calls.empty());
    struct Case {
        const char* name;
        const CBaseEvent* event;
    };
    const Case cases[] = {
        {"another event", m_echo.Comm().FindEvent(CBaseEvent::kCompetitorDatabaseId)},
        {"no event", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has cleared the page, so the run is shown anew; otherwise the second
        // case would pass on an already empty page.
        Show(presenter);
        presenter.OnEventSelected(c.event);
        EXPECT_EQ(presenter.GetRun(), nullptr);
        EXPECT_EQ(m_view.calls.back(), "lists off");
    }
}

// A data set or run list read again replaces every run record, the shown one too: the page shows
// the run's new record with the tool windows that were open, as if nothing had happened.
TEST_F(DataPageTest, ARunListReadAgainShowsTheRunsNewRecordWithItsWindows) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    ASSERT_TRUE(presenter.ChooseEvent(RMCommFixture::kEvent));
    Show(presenter);
    // The state of the tool windows is set after the run is shown and before the reload, because
    // the presenter has to find out which were open when the old record goes away.
    m_view.analysisShown = true;
    m_view.calls.clear();
    const size_t requestsBefore = Count(DM_GetPassings);
    DeliverDataSet({{kRun, CBaseRun::kFlagStarted}, {RMCommFixture::kOtherRun, 0}});
    ASSERT_NE(m_echo.Comm().FindRun(kRun), nullptr);
    // The pointer is compared with a fresh lookup, since the old record is gone. A presenter still
    // holding the old address would fail here even though the run id is unchanged.
    EXPECT_EQ(presenter.GetRun(), m_echo.Comm().FindRun(kRun));
    EXPECT_EQ(presenter.GetRunId(), kRun);
    // The lost run id is set while the page waits for a dropped run to come back. Here the new
    // record arrives within the same delivery, so no wait may be left over.
    EXPECT_EQ(presenter.GetLostRunId(), 0u);
    EXPECT_EQ(Count(DM_GetPassings), requestsBefore + 1) << "the new record asks for its passings";
    ASSERT_FALSE(m_view.calls.empty());
    EXPECT_EQ(m_view.calls.back(), "show analysis");
    // The sequence window was closed before the reload and must stay closed; the windows that were
    // open come back, not both.
    EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "show sequence"), 0);
    EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "lists off"), 0)
        << "the page never went empty";
    // The new record's changes reach the page; its passings fill the windows.
    m_echo.Answer();
    m_view.calls.clear();
    AddAnnouncement(9, kNoon, 1, "after the reload");
    // The announcement was delivered to the new record, so the row shows that the presenter
    // listens there and not to the one that was replaced.
    ASSERT_EQ(presenter.AnnouncementRows().size(), 1u);
    DeliverPassings(DM_GetPassings, {Passing(1, 257, 1001, 0)});
    EXPECT_NE(std::find(m_view.calls.begin(), m_view.calls.end(), "analysis reload"),
              m_view.calls.end());
}

// A run missing from a data set read again leaves the page empty; when a later one brings it
// back, the page shows it again with its windows.
TEST_F(DataPageTest, ARunTheStoreDroppedIsShownAgainWhenItComesBack) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    ASSERT_TRUE(presenter.ChooseEvent(RMCommFixture::kEvent));
    Show(presenter);
    m_view.sequenceShown = true;
    DeliverDataSet({{RMCommFixture::kOtherRun, 0}});
    EXPECT_EQ(presenter.GetRun(), nullptr);
    // The id outlives the run: GetRun() is null, yet the presenter remembers which run to show
    // when a later data set contains it.
    EXPECT_EQ(presenter.GetLostRunId(), kRun);
    EXPECT_EQ(m_view.calls.back(), "lists off");
    // The view now reports the window as closed. It can come back just from what the presenter
    // noted when the run was dropped, not from asking again at its return.
    m_view.sequenceShown = false;
    m_view.calls.clear();
    DeliverDataSet({{kRun, CBaseRun::kFlagStarted}, {RMCommFixture::kOtherRun, 0}});
    ASSERT_NE(m_echo.Comm().FindRun(kRun), nullptr);
    EXPECT_EQ(presenter.GetRun(), m_echo.Comm().FindRun(kRun));
    EXPECT_EQ(presenter.GetLostRunId(), 0u);
    ASSERT_FALSE(m_view.calls.empty());
    EXPECT_EQ(m_view.calls.back(), "show sequence");
    EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "show analysis"), 0);
}

// What the operator or the frame chose while the run was away stands when it comes back.
TEST_F(DataPageTest, AChoiceWhileTheRunIsAwayEndsTheWaitForIt) {
    struct Case {
        const char* name;
        std::function<void(DataPagePresenter&)> choose;
        uint32_t shown;
    };
    // Each entry is one way to end the wait, with the run id expected after the dropped run is
    // back: the one chosen meanwhile, or 0 where the page must stay empty.
    const Case cases[] = {
        {"another run", [](DataPagePresenter& p) { p.ChooseRun(RMCommFixture::kOtherRun); },
         RMCommFixture::kOtherRun},
        {"the event again", [](DataPagePresenter& p) { p.OnEventSelected(nullptr); }, 0},
        {"the connection lost", [](DataPagePresenter& p) { p.OnDisconnected(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts both runs into the store at the start of a round, whatever the round before left
        // there. The presenter is local to the loop body, so two rounds never listen at the same
        // time.
        DeliverDataSet({{kRun, CBaseRun::kFlagStarted}, {RMCommFixture::kOtherRun, 0}});
        DataPagePresenter presenter(&m_echo.Comm(), m_view);
        ASSERT_TRUE(presenter.ChooseEvent(RMCommFixture::kEvent));
        Show(presenter);
        DeliverDataSet({{RMCommFixture::kOtherRun, 0}});
        ASSERT_EQ(presenter.GetLostRunId(), kRun);
        c.choose(presenter);
        EXPECT_EQ(presenter.GetLostRunId(), 0u);
        // The dropped run is back in the store, as in the test above, but the wait was ended, so
        // it must not push aside what was chosen.
        DeliverDataSet({{kRun, CBaseRun::kFlagStarted}, {RMCommFixture::kOtherRun, 0}});
        EXPECT_EQ(presenter.GetRunId(), c.shown);
    }
}

TEST_F(DataPageTest, LosingTheConnectionEndsTheDialogsAndForgetsTheRun) {
    DataPagePresenter presenter(&m_echo.Comm(), m_view);
    Show(presenter);
    m_view.calls.clear();
    presenter.OnDisconnected();
    // Dialogs are ended first, before the run they were opened for is let go; then the windows,
    // the lists and finally the enabling follow. The whole order is compared.
    EXPECT_EQ(m_view.calls,
              (std::vector<std::string>{"end dialogs", "analysis reset", "sequence hide",
                                        "passings ffffffff", "clear competitors", "ranges 0",
                                        "announcements 0", "lists off"}));
    EXPECT_EQ(presenter.GetRun(), nullptr);
    m_view.calls.clear();
    // The store can still report a change for the run after the connection is lost. Nothing may
    // reach the window, because the presenter no longer listens to it.
    AddAnnouncement(9, kNoon, 1, "late");
    EXPECT_TRUE(m_view.calls.empty());
}

// A live track (the passing list names timelines of one) with the timelines the test gives; a
// live track holds live timelines only.
class NamedTrack : public CTrack {
public:
    NamedTrack() : CTrack(nullptr, nullptr) {}
    void AddTimeline(uint32_t id, const std::string& name) {
        // The timeline is entered twice, in the map under its id and in the list of all timelines,
        // so that both ways of looking through the track find it.
        auto* timeline = new CTimeline;
        timeline->SetId(id);
        timeline->SetName(name);
        m_timelineMap.SetAt(id, timeline);
        m_timelines.Add(timeline);
    }
};

std::string ReadBytes(const std::filesystem::path& path) {
    // Read in binary so that line ends and the byte order mark arrive unchanged. A file that
    // cannot be opened gives an empty string, which the size check in the test then reports.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The page over the same server, with a track whose timeline names hold what a CSV must carry.
class DataPageWindowTest : public DataPageTest {
protected:
    void SetUp() override {
        DataPageTest::SetUp();
        // The names hold what breaks a careless CSV writer: quotes and the separator in the first,
        // a line break inside the cell and characters beyond ASCII in the second.
        m_track.AddTimeline(257, "Start \"Pit\" Lane, north");
        m_track.AddTimeline(513, "Ziel\r\nSüd ✓");
        // The process id keeps test processes that run at the same time out of each other's
        // folder. TearDown also runs after a failed assertion, so the folder does not stay behind.
        m_folder = std::filesystem::temp_directory_path() /
                   ("tramox-data-page-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void Fill(CDataPage& page) {
        // The track is a member of the fixture and the page a local of the test, so the track
        // outlives the page that is given its address.
        page.Passings().SetTrack(&m_track);
        page.Presenter().SetRun(&Run());
        m_echo.Answer();
        // A range change fetches the passings again: the server's answer comes after them.
        AddRange(1, 4);
        AddRange(5, CBaseRange::kOpen);
        // Transponders 1001 and 1002 have two passings each, so a filter on one competitor's
        // transponder leaves two rows out of four.
        DeliverPassings(DM_GetPassings,
                        {Passing(1, 257, 1001, 0), Passing(2, 513, 1002, 1'500),
                         Passing(3, 513, 1001, 61'250), Passing(4, 257, 1002, 62'000)});
        AddAnnouncement(3, kNoon + int64_t{125} * 1'000'000, 0x02, "Debris at turn 3");
        AddAnnouncement(4, kNoon + int64_t{300} * 1'000'000, 0x01, "Start delayed");
    }
    // Exports through the task to the file and answers the file dialog with it.
    void Export(CDataPage& page, const std::filesystem::path& path) {
        // The answer has to be queued before the command runs, because the file dialog is asked
        // inside that call. Without it the export would count as cancelled.
        m_services.fileDialog.answers.push_back({true, path.string(), 0});
        page.OnCommand(DataPagePresenter::kExportPassings);
    }

    NamedTrack m_track;
    std::filesystem::path m_folder;
};

TEST_F(DataPageWindowTest, ThePageShowsTheRunAndExportsItsPassingsAsCsvThatSurvivesQuotes) {
    // Created before the page, so that complaints about missing resources during its construction
    // are caught as well; they are checked at the end.
    DebugCapture log;
    std::unique_ptr<CDataPage> page = CDataPage::Create(nullptr, &m_echo.Comm());
    EXPECT_EQ(page->GetCaption(), "Diagnostics");
    EXPECT_FALSE(page->Passings().isEnabled());
    EXPECT_FALSE(page->ShowAllButton().isEnabled());
    EXPECT_FALSE(page->SwitchRunButton().isVisible());
    Fill(*page);
    EXPECT_TRUE(page->Passings().isEnabled());
    EXPECT_EQ(page->RunLabel().text().toStdString(), "Run diagnostics (ID : 0x40000001)");
    EXPECT_EQ(page->Passings().GetItemCount(), 4);
    EXPECT_EQ(page->Competitors().GetItemCount(), 2);
    ASSERT_EQ(page->Ranges().GetItemCount(), 2);
    // Row 1 is the open range that Fill added second; columns 1 and 2 show its end and its length.
    EXPECT_EQ(page->Ranges().GetItemTextUtf8(1, 1), "Unknown");
    EXPECT_EQ(page->Ranges().GetItemTextUtf8(1, 2), "-");
    ASSERT_EQ(page->Announcements().GetItemCount(), 2);
    EXPECT_EQ(page->Tasks().Tasks().FindTask(DataPagePresenter::kExportPassings)->caption,
              "Export passings");

    const std::filesystem::path path = m_folder / "Passings.csv";
    Export(*page, path);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 3u);
    // The UTF-8 byte order mark, which lets spreadsheet programs recognise the encoding of the
    // names outside ASCII.
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const ExportedList::Csv csv = ExportedList::ReadCsv(bytes);
    ASSERT_TRUE(csv.read) << "every line ends in CR LF and every cell is quoted";
    EXPECT_TRUE(csv.captions.empty());
    // One line of headers plus the four passings. The line break inside a timeline name must not
    // raise this number, since it lies within a quoted cell.
    ASSERT_EQ(csv.records.size(), 5u);
    // The export follows the columns as they are arranged on screen, not their internal numbers,
    // so each cell is looked up through this order.
    const std::vector<int> order = page->Passings().GetColumnOrderArray();
    ASSERT_EQ(csv.records[0].size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(csv.records[0][i], page->Passings().GetHeaderText(order[i]));
    }
    for (int row = 0; row < 4; ++row) {
        for (size_t i = 0; i < order.size(); ++i) {
            // The header occupies record 0, so list row 0 is found in record 1.
            EXPECT_EQ(csv.records[static_cast<size_t>(row) + 1][i],
                      page->Passings().GetItemText(row, order[i]));
        }
    }
    const std::string pit = "Start \"Pit\" Lane, north";
    // The loop above would also pass if list and file lost the same characters, so the two
    // difficult names are looked for literally, in the rows of passings 1 and 2.
    EXPECT_NE(std::find(csv.records[1].begin(), csv.records[1].end(), pit), csv.records[1].end());
    const std::string finish = "Ziel\r\nSüd ✓";
    EXPECT_NE(std::find(csv.records[2].begin(), csv.records[2].end(), finish),
              csv.records[2].end());

    // A competitor's filter: only its passings are written.
    for (int row = 0; row < page->Competitors().GetItemCount(); ++row) {
        // Exactly the row with record id 1 is selected and the others are deselected. The row is
        // found by its id because its position depends on the list's sorting.
        page->Competitors().SetRowSelected(row, page->Competitors().GetItemRecordID(row) == 1);
    }
    page->OnCompetitorClick();
    EXPECT_TRUE(page->ShowAllButton().isEnabled());
    EXPECT_EQ(page->Passings().GetItemCount(), 2);
    Export(*page, path);
    // The header and the two passings of transponder 1001. The same path is written again, so rows
    // left from the first export would show up in this number.
    EXPECT_EQ(ExportedList::ReadCsv(ReadBytes(path)).records.size(), 3u);
    page->ShowAllButton().click();
    EXPECT_EQ(page->Passings().GetItemCount(), 4);
    EXPECT_FALSE(page->ShowAllButton().isEnabled());

    page->EventCombo().SelectEvent(m_echo.Comm().FindEvent(RMCommFixture::kEvent));
    page->resize(1280, 660);
    page->show();
    const std::string shot = Screenshot::Write(*page, "decoders", "data-page");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    for (const char* fault : {"resource missing", "Unable to load"}) {
        EXPECT_FALSE(log.AnyStartsWith(fault)) << log.Text();
    }
}

TEST_F(DataPageWindowTest, AnExportThatCannotBeWrittenIsShownAndLeavesNoFile) {
    std::unique_ptr<CDataPage> page = CDataPage::Create(nullptr, &m_echo.Comm());
    Fill(*page);
    // A folder that is a file: no one, root included, can create a file in it.
    const std::filesystem::path notAFolder = m_folder / "plain.txt";
    std::ofstream(notAFolder) << "x";
    Export(*page, notAFolder / "Passings.csv");
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "Unable to create export file");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "Export error");
    // Asking for a path below a plain file is not an error for exists(); it just answers false.
    EXPECT_FALSE(std::filesystem::exists(notAFolder / "Passings.csv"));
}

TEST_F(DataPageWindowTest, TheRangesListsMenuDeletesTheChosenRowsRangeAfterAsking) {
    std::unique_ptr<CDataPage> page = CDataPage::Create(nullptr, &m_echo.Comm());
    Fill(*page);
    page->Ranges().SetRowSelected(1, true);
    // Both answers are queued up front: the menu runs inside ShowRangesMenu, and the command
    // chosen there opens the question before the call returns.
    m_services.menuRunner.choices = {DataPagePresenter::kDeleteRange};
    m_services.messageBox.answers = {IDYES};
    page->ShowRangesMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(m_services.menuRunner.shown[0][2].text, "Delete Range");
    EXPECT_TRUE(m_services.menuRunner.shown[0][2].enabled);
    ASSERT_EQ(Count(DM_DeleteRange), 1u);
    CMessage* sent = m_echo.Sent().back();
    sent->Rewind();
    uint32_t runId = 0;
    int32_t index = -1;
    sent->GetUInt32(runId);
    sent->GetInt32(index);
    EXPECT_EQ(runId, kRun);
    // Row 1 selected in the real list has to arrive as position 1 in the message, so row and range
    // position must stay the same number in this list.
    EXPECT_EQ(index, 1);
}

TEST_F(DataPageWindowTest, ChoosingAnEventInTheComboListsItsRunsAndClearsTheShownRun) {
    std::unique_ptr<CDataPage> page = CDataPage::Create(nullptr, &m_echo.Comm());
    page->Presenter().SetRun(&Run());
    // The entry is searched by the event's id, because its position depends on what else the combo
    // lists. If it is missing, -1 stops the test before the handler is called.
    int entry = -1;
    for (int i = 0; i < page->EventCombo().GetCount(); ++i) {
        if (page->EventCombo().GetItemData(i) == RMCommFixture::kEvent) {
            entry = i;
        }
    }
    ASSERT_GE(entry, 0);
    page->OnEventComboChanged(entry);
    EXPECT_EQ(page->Presenter().GetEventId(), RMCommFixture::kEvent);
    // Choosing an event in the combo lets go of the run even though it belongs to that same event:
    // the page had no event chosen until then, so this counts as a new choice.
    EXPECT_EQ(page->Presenter().GetRun(), nullptr);
    EXPECT_FALSE(page->Passings().isEnabled());
}

// The frame handing the page its own event again keeps the run, and the run combo shows it.
TEST_F(DataPageWindowTest, TheFramesEventHandedAgainKeepsTheRunChosenInTheCombo) {
    std::unique_ptr<CDataPage> page = CDataPage::Create(nullptr, &m_echo.Comm());
    CBaseEvent* event = m_echo.Comm().FindEvent(RMCommFixture::kEvent);
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(page->Presenter().ChooseEvent(RMCommFixture::kEvent));
    page->OnEventSelected(event);
    int entry = -1;
    for (int i = 0; i < page->RunCombo().GetCount(); ++i) {
        if (page->RunCombo().GetItemData(i) == kRun) {
            entry = i;
        }
    }
    ASSERT_GE(entry, 0);
    // The combo's selection is set and its handler called by hand, which puts both in the state
    // they have after an operator's choice.
    page->RunCombo().SetCurSel(entry);
    page->OnRunComboChanged(entry);
    ASSERT_EQ(page->Presenter().GetRunId(), kRun);
    page->OnEventSelected(event);
    EXPECT_EQ(page->Presenter().GetRunId(), kRun);
    // The selection is checked before it is used as an index: a combo refilled without restoring
    // its choice would report no entry, although the presenter still holds the run.
    ASSERT_GE(page->RunCombo().GetCurSel(), 0);
    EXPECT_EQ(page->RunCombo().GetItemData(page->RunCombo().GetCurSel()), kRun);
}

}  // namespace
