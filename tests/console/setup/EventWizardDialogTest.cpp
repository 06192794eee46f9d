// The event wizard on screen, offscreen, against the result manager stand-in, with the track
// wizard stood in for: a new event on an empty store through every page with a new track (the
// dates refused while the end lies before the begin), a copy of a previous event's track chosen
// under its year with the wait for the server given up, an existing track chosen in the list,
// and the details of an existing event edited with OK; with the screenshots of the details and
// track pages.
#include "console/setup/EventAdvancedTrackPage.h"
#include "console/setup/EventFinishPage.h"
#include "console/setup/EventGeneralPage.h"
#include "console/setup/EventItem.h"
#include "console/setup/EventSimpleTrackPage.h"
#include "console/setup/EventWizardDialog.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8ComboBoxEx.h"
#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Id that the tests give to the track "Club". Where a second track is needed it takes the literal
// id 22, so the two can be told apart in the recorded sources and in the saved event.
constexpr uint32_t kTrack = 21;

// Members are built in declaration order and the constructor body runs after them, so the
// application exists before the styles, the fakes or a wizard touch Qt. Each wizard is a local of
// its test and is therefore gone before the fixture's members are destroyed.
class EventWizardDialogTest : public ::testing::Test {
protected:
    // The table is filled before it is made current, so a widget that asks for the current styles
    // finds the defaults loaded.
    EventWizardDialogTest() {
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while
    // m_styles still exists and never points at a dead table into the next test.
    ~EventWizardDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // A fresh installation: the competitor database and the default track alone.
    void LoadEmpty() {
        // The greeting comes first, then the acknowledgement that carries the whole data set. The
        // event list is replaced by the one entry given here, while the rest of the set stays as
        // FullDataSet builds it.
        m_rm.Greet();
        ServerForms::FullDataSet set;
        set.events = {{0x80000000, "Competitor Database"}};
        m_rm.Deliver(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
    }
    // Delivers the track as a message from the server, so it enters the store the way another
    // console's track would and leaves no modification pending on this side.
    void PutTrack(uint32_t id, const std::string& name) {
        CModifyTrack track;
        track.SetId(id);
        track.SetName(name);
        m_rm.Deliver(DM_AddTrack, [&](CVxBuffer& b) { WriteVxObject(b, track); });
    }
    // The end is set one day after the start, so 1'748'736'000 gives 1'748'822'400, the value the
    // edit test expects back. Tests pass DM_ModifyEvent for RMCommFixture::kEvent after Load(),
    // and the default DM_AddEvent for an event with a new id.
    void PutEvent(uint32_t id, const std::string& name, uint32_t trackId, uint32_t start,
                  const std::vector<std::string>& lines = {}, uint16_t message = DM_AddEvent) {
        CModifyEvent event;
        event.SetId(id);
        event.SetEventName(name);
        event.SetTrackId(trackId);
        event.SetStartDate(start);
        event.SetEndDate(start + 86'400);
        event.SetParentId(0xFFFFFFFF);
        event.SetDetailLines(lines);
        m_rm.Deliver(message, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    }
    // The track wizard's stand-in: a new track of the name, sent and reported back.
    int32_t MakeTrack(const std::string& name) {
        // The new track goes the full way: created in the store, named, committed, then confirmed
        // by Answer(). The pointer is not used after the commit; the track is looked up again by
        // name, and its id is what the wizard receives. With no match the result is -1, the same
        // value a cancelled track wizard returns.
        CModifyTrack* track = m_rm.Comm().GetStore().NewTrack();
        track->SetName(name);
        m_rm.Comm().GetStore().CommitChanges(0, 0);
        m_rm.Answer();
        // GetNextTrack() takes no argument, so the position of the walk is kept in the comm
        // object. Starting another track walk inside this loop would disturb it.
        for (CTrack* t = m_rm.Comm().GetFirstTrack(); t != nullptr;
             t = m_rm.Comm().GetNextTrack()) {
            if (t->GetName() == name) {
                return static_cast<int32_t>(t->GetId());
            }
        }
        return -1;
    }
    // Sets the control from code in local time with the minutes at zero. The page still reacts to
    // the change, which the test of the begin date pulling the end date along depends on.
    static void SetDate(CUTF8DateTimeCtrl& date, int year, int month, int day, int hour) {
        date.setDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0)));
    }
    // Flattens the box into strings, writing two spaces before an indented entry, so that one
    // comparison covers the order, the texts and the split between year headers and the events
    // below them.
    static std::vector<std::string> Items(CUTF8ComboBoxEx& box) {
        std::vector<std::string> items;
        for (int i = 0; i < box.count(); ++i) {
            items.push_back(std::string(box.GetItemIndent(i) > 0 ? "  " : "") +
                            box.itemText(i).toStdString());
        }
        return items;
    }
    // Finds an event by name because a test does not know the id a new event will get. It returns
    // the first match, or null when the store has none, so callers assert on the pointer before
    // using it.
    Cevent* EventNamed(const std::string& name) {
        for (Cevent* e = m_rm.Comm().GetFirstEvent(); e != nullptr;
             e = m_rm.Comm().GetNextEvent()) {
            if (e->GetEventName() == name) {
                return e;
            }
        }
        return nullptr;
    }

    // The comma expression calls Get() for its effect and stores true. It must stay the first
    // member, since the initialisers below it may already need the application.
    bool m_application = (OffscreenApplication::Get(), true);
    EnglishLanguage m_english;
    CZelStyleTable m_styles;
    FakeServices m_services;
    ResultManagerEcho m_rm;
};

TEST_F(EventWizardDialogTest, ANewEventOnAFreshInstallationWithANewTrack) {
    LoadEmpty();
    // The id kNewEvent selects the four-page wizard; with the id of an existing event the same
    // class shows a single page.
    CEventWizardDialog wizard(nullptr, m_rm.Comm(), CEventItem::kNewEvent);
    std::vector<int32_t> sources;
    // Records the source id of each call, so the test can tell a track made from nothing (-1) from
    // a copy of an existing one.
    wizard.SetTrackWizardRunner([&](int32_t source) {
        sources.push_back(source);
        return MakeTrack("Riverside");
    });
    // Shown before the checks on visibility, since Qt reports a child of an unshown window as not
    // visible and the check of the description field below would then prove nothing.
    wizard.show();
    ASSERT_EQ(wizard.GetPageCount(), 4u);
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Event Wizard");

    auto& general = *dynamic_cast<CEventGeneralPage*>(wizard.GetPage(0));
    EXPECT_EQ(general.Edit(CEventGeneralPage::kNameId).GetWindowTextUtf8(), "New event");
    EXPECT_EQ(general.Edit(CEventGeneralPage::kFooter1Id).GetWindowTextUtf8(),
              "Chief of Dozeze & Scoring");
    EXPECT_EQ(general.Edit(CEventGeneralPage::kFooter2Id).GetWindowTextUtf8(), "Race Director");
    EXPECT_EQ(general.SportBox().currentText().toStdString(), "Car Racing");
    EXPECT_EQ(general.SportBox().count(), 13);
    EXPECT_FALSE(general.Edit(CEventGeneralPage::kDescriptionId).isVisible());

    // An empty name closes the way forward through CanGoNext(), without a message. The date order
    // is treated differently: it is checked when the page is left, and then reported.
    general.Edit(CEventGeneralPage::kNameId).SetWindowTextUtf8("");
    EXPECT_FALSE(general.CanGoNext());
    general.Edit(CEventGeneralPage::kNameId).SetWindowTextUtf8("Spring meeting");
    general.Edit(CEventGeneralPage::kFooter3Id).SetWindowTextUtf8("Timing by the club");
    // The sport is stored as a number in the detail line at index 3: Motocross ends up as "2"
    // here, and the untouched Car Racing as "3" in the test of an existing track.
    general.SportBox().setCurrentIndex(general.SportBox().findText("Motocross"));
    // The begin moved past the end takes the end along; an end moved before the begin is
    // refused when the page is left.
    SetDate(general.Date(CEventGeneralPage::kEndId), 2026, 4, 9, 18);
    // The end stands at 9 April 18:00, so a begin of 10 April 09:00 passes it and the end becomes
    // exactly the begin. Equal dates are the result of the correction, not a gap of a day.
    SetDate(general.Date(CEventGeneralPage::kBeginId), 2026, 4, 10, 9);
    EXPECT_EQ(general.Date(CEventGeneralPage::kEndId).dateTime(),
              QDateTime(QDate(2026, 4, 10), QTime(9, 0)));
    // Setting the end back to 9 April is accepted by the control itself, so the wrong order lasts
    // until OnNext(), which stays on page 0 and shows one message.
    SetDate(general.Date(CEventGeneralPage::kEndId), 2026, 4, 9, 18);
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    // A position of 0 means the text starts with this sentence; whatever follows it is left open.
    EXPECT_EQ(m_services.messageBox.shown[0].text.find("The end date lies before the begin date"),
              0u);
    SetDate(general.Date(CEventGeneralPage::kEndId), 2026, 4, 12, 18);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(wizard, "setup", "event-wizard-details")));
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);

    // No previous event: the list is empty and closed; a new track is made.
    auto& simple = *dynamic_cast<CEventSimpleTrackPage*>(wizard.GetPage(1));
    EXPECT_TRUE(simple.Choice(CEventSimpleTrackPage::kNewId).isChecked());
    EXPECT_FALSE(simple.PreviousBox().isEnabled());
    EXPECT_EQ(simple.PreviousBox().count(), 0);
    // The track wizard runs inside this call, so the source can be checked straight after it. The
    // move to the next page comes later through the event loop, and it skips page 2, the list of
    // existing tracks.
    wizard.OnNext();
    EXPECT_EQ(sources, std::vector<int32_t>{-1});
    // The track page passes on by itself once the track is there; showing the last page sends
    // the event, and Finish waits for it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return wizard.GetCurrentIndex() == 3; }));
    // Nothing is pending because the event has already been sent. The Answer() inside MakeTrack
    // ran before that and covered the track alone, so the buttons stay locked until the next
    // Answer() confirms the event.
    EXPECT_EQ(m_rm.Comm().GetStore().HasPendingModifications(), false);
    EXPECT_FALSE(wizard.NextButton().isEnabled());
    EXPECT_FALSE(wizard.BackButton().isEnabled());
    EXPECT_FALSE(wizard.CancelButton().isEnabled());
    EXPECT_EQ(wizard.NextButton().GetWindowTextUtf8(), "Finish");
    m_rm.Answer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
    wizard.OnNext();
    EXPECT_EQ(wizard.result(), IDOK);

    const Cevent* event = EventNamed("Spring meeting");
    ASSERT_NE(event, nullptr);
    const CTrack* track = m_rm.Comm().FindTrack(event->GetTrackId());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetName(), "Riverside");
    // The mask leaves other flags out of the comparison.
    EXPECT_EQ(event->GetFlags() & CEventItem::kFlagActive, CEventItem::kFlagActive);
    // The order is footers 1 to 3, then the sport number, then footer 4, which was left empty but
    // still takes its place.
    EXPECT_EQ(event->GetDetailLines(),
              (std::vector<std::string>{"Chief of Dozeze & Scoring", "Race Director",
                                        "Timing by the club", "2", ""}));
    // Both values hold when local time is UTC. 2026-01-01 is 1'767'225'600; 99 days and 9 hours
    // later gives 1'775'811'600 for the begin, and 101 days and 18 hours gives 1'776'016'800 for
    // the end.
    EXPECT_EQ(event->GetStartDate(), 1'775'811'600u) << "2026-04-10 09:00 local (UTC)";
    EXPECT_EQ(event->GetEndDate(), 1'776'016'800u) << "2026-04-12 18:00 local (UTC)";
}

TEST_F(EventWizardDialogTest, APreviousEventsTrackChosenUnderItsYearAndTheWaitGivenUp) {
    // The clock is in place before the wizard is built and outlives it, so the wait is measured in
    // manual time. It counts in microseconds: the 10'000'000 added further down are the ten
    // seconds.
    CManualClock clock(1'000'000'000'000);
    m_rm.Load();
    PutTrack(kTrack, "Club");
    PutTrack(22, "Ring");
    // The starts are 2025-06-01 and 2026-01-01 at midnight UTC, so the two events fall under
    // different years and the newer year must come first in the list.
    PutEvent(RMCommFixture::kEvent, "Club race", kTrack, 1'748'736'000, {}, DM_ModifyEvent);
    PutEvent(0x80000002, "Winter cup", 22, 1'767'225'600);
    CEventWizardDialog wizard(nullptr, m_rm.Comm(), CEventItem::kNewEvent);
    std::vector<int32_t> sources;
    wizard.SetTrackWizardRunner([&](int32_t source) {
        sources.push_back(source);
        return MakeTrack("Ring 2026");
    });
    wizard.show();
    dynamic_cast<CEventGeneralPage*>(wizard.GetPage(0))
        ->Edit(CEventGeneralPage::kNameId)
        .SetWindowTextUtf8("Summer cup");
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);

    auto& simple = *dynamic_cast<CEventSimpleTrackPage*>(wizard.GetPage(1));
    EXPECT_EQ(Items(simple.PreviousBox()),
              (std::vector<std::string>{"2026", "  Ring - Winter cup [01/01/26]", "2025",
                                        "  Club - Club race [06/01/25]"}));
    EXPECT_FALSE(simple.PreviousBox().IsItemSelectable(0));
    EXPECT_EQ(simple.PreviousBox().currentIndex(), 1) << "never a header at first";
    simple.Choice(CEventSimpleTrackPage::kPreviousId).click();
    EXPECT_TRUE(simple.PreviousBox().isEnabled());
    // The box does not let a user pick a header, but an index set from code can land on one. That
    // reaches the page's own check, which must keep the page and not start the track wizard.
    simple.PreviousBox().setCurrentIndex(2);
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 1) << "a year cannot be chosen";
    EXPECT_TRUE(sources.empty());
    simple.PreviousBox().setCurrentIndex(1);
    EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(wizard, "setup", "event-wizard-track")));
    // Held back before the event is sent, and for this message alone: the track made by the runner
    // is still confirmed, so the wizard reaches the last page and waits there.
    m_rm.HoldBack(DM_AddEvent);
    wizard.OnNext();
    EXPECT_EQ(sources, std::vector<int32_t>{22});
    ASSERT_TRUE(ProcessEventsUntil([&] { return wizard.GetCurrentIndex() == 3; }));
    m_rm.Answer();

    // No confirmation: Cancel opens after ten seconds, and says what was and was not created.
    EXPECT_FALSE(wizard.CancelButton().isEnabled());
    // Moving the clock does not open Cancel by itself; events have to be processed before the
    // wizard notices that the time is up.
    clock.Advance(10'000'000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return wizard.CancelButton().isEnabled(); }));
    wizard.CancelButton().click();
    EXPECT_EQ(wizard.result(), IDCANCEL);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    const std::string report = m_services.messageBox.shown[0].text;
    EXPECT_NE(report.find("\"Summer cup\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"Ring 2026\""), std::string::npos) << report;
    // The confirmation arrives after Cancel has closed the wizard. The item must keep kNewEvent,
    // as the caller was already told that the event was not confirmed.
    m_rm.Release(DM_AddEvent);
    EXPECT_EQ(wizard.Item().GetEventId(), CEventItem::kNewEvent) << "a late event is not taken";
}

TEST_F(EventWizardDialogTest, EditingAnEventsDetailsIsOnePageWithOk) {
    m_rm.Load();
    PutTrack(kTrack, "Club");
    PutEvent(RMCommFixture::kEvent, "Club race", kTrack, 1'748'736'000,
             {"Chief", "Director", "", "5"}, DM_ModifyEvent);
    CEventWizardDialog wizard(nullptr, m_rm.Comm(), static_cast<int32_t>(RMCommFixture::kEvent));
    wizard.show();
    ASSERT_EQ(wizard.GetPageCount(), 1u);
    EXPECT_EQ(wizard.GetWindowTextUtf8(), "Edit event details");
    EXPECT_EQ(wizard.NextButton().GetWindowTextUtf8(), "&OK");
    EXPECT_FALSE(wizard.BackButton().isVisible());
    auto& general = *dynamic_cast<CEventGeneralPage*>(wizard.GetPage(0));
    EXPECT_EQ(general.Edit(CEventGeneralPage::kNameId).GetWindowTextUtf8(), "Club race");
    EXPECT_EQ(general.Edit(CEventGeneralPage::kFooter1Id).GetWindowTextUtf8(), "Chief");
    EXPECT_EQ(general.SportBox().currentText().toStdString(), "Car Racing")
        << "5 is no sport of the table";
    EXPECT_EQ(general.Date(CEventGeneralPage::kBeginId).dateTime(),
              QDateTime(QDate(2025, 6, 1), QTime(0, 0)));
    general.Edit(CEventGeneralPage::kFooter4Id).SetWindowTextUtf8("Fourth");
    // On the single page OnNext() acts as OK and closes the wizard at once. Unlike a new event,
    // nothing is waited for, and the answer is given only afterwards.
    wizard.OnNext();
    EXPECT_EQ(wizard.result(), IDOK);
    m_rm.Answer();
    const Cevent* event = m_rm.Comm().FindEvent(RMCommFixture::kEvent);
    EXPECT_EQ(event->GetDetailLines(),
              (std::vector<std::string>{"Chief", "Director", "", "5", "Fourth"}));
    EXPECT_EQ(event->GetFlags() & CEventItem::kFlagActive, CEventItem::kFlagActive);
    EXPECT_EQ(event->GetStartDate(), 1'748'736'000u);
    EXPECT_EQ(event->GetEndDate(), 1'748'822'400u);
}

TEST_F(EventWizardDialogTest, AnExistingTrackChosenInTheList) {
    m_rm.Load();
    PutTrack(kTrack, "Club");
    PutTrack(22, "Ring");
    CEventWizardDialog wizard(nullptr, m_rm.Comm(), CEventItem::kNewEvent);
    bool trackWizard = false;
    // Returning -1 stands for a cancelled track wizard; the flag proves that it was really called
    // and that the page was not kept for another reason.
    wizard.SetTrackWizardRunner([&](int32_t) {
        trackWizard = true;
        return -1;
    });
    wizard.show();
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    auto& simple = *dynamic_cast<CEventSimpleTrackPage*>(wizard.GetPage(1));
    // A cancelled track wizard keeps the page.
    wizard.OnNext();
    EXPECT_TRUE(trackWizard);
    EXPECT_EQ(wizard.GetCurrentIndex(), 1);
    // This choice leads to page 2, which the new and copied tracks pass over, and the track wizard
    // has no part in it.
    simple.Choice(CEventSimpleTrackPage::kExistingId).click();
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 2);

    auto& advanced = *dynamic_cast<CEventAdvancedTrackPage*>(wizard.GetPage(2));
    ASSERT_EQ(advanced.List().GetItemCount(), 2);
    EXPECT_FALSE(advanced.CanGoNext());
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 2) << "no track chosen";
    // Row 1 is "Ring", so the saved event must carry track id 22. Until a row is selected both
    // CanGoNext() and OnNext() refuse.
    advanced.List().selectRow(1);
    EXPECT_TRUE(advanced.CanGoNext());
    wizard.OnNext();
    // The last page is reached directly within OnNext(), with no event loop in between, because no
    // track had to be made first.
    ASSERT_EQ(wizard.GetCurrentIndex(), 3);
    m_rm.Answer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
    wizard.OnNext();
    EXPECT_EQ(wizard.result(), IDOK);
    const Cevent* event = EventNamed("New event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetTrackId(), 22u);
    EXPECT_EQ(event->GetDetailLine(3), "3");
}

}  // namespace
