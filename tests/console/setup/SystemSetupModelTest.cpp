/*
 * Checks the setup page's model without a page. Counting events, switching the active event and
 * disconnecting a decoder run against scripted servers, and the messages sent are compared.
 * Timers, tasks and the closing question run on a model whose hosts count its calls and return
 * prepared answers. Time is passed in through Start and Tick, so no test waits. Table cases that
 * change state build their own server or model, which keeps one case from affecting the next.
 */
#include "console/setup/SystemSetupModel.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/foundation/Clock.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseEvent.h"
#include "core/model/ModifyEvent.h"
#include "core/model/event.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/DecoderManagerScript.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kNoParent = CBaseEvent::kNoId;
constexpr uint32_t kFixtureEvent = RMCommFixture::kEvent;

// The defaults describe a live top-level event, so an id alone is enough for the plain case.
struct EventRecord {
    uint32_t id;
    uint32_t parentId = kNoParent;
    uint8_t flags = 0;
};

class SystemSetupEventCountTest : public ::testing::Test {
protected:
    // After Load the store holds the competitor database and one event, the state in which the
    // count is 1.
    SystemSetupEventCountTest() { m_rm.Load(); }

    // An id the store does not hold yet goes with DM_AddEvent; a change to a known one, such as
    // setting the deleted flag, goes with DM_ModifyEvent.
    void Put(const EventRecord& record, uint16_t message = DM_AddEvent) {
        CModifyEvent event;
        event.SetId(record.id);
        // The low 16 bits keep the name short: 0x80000030 becomes "Event 48".
        event.SetEventName("Event " + std::to_string(record.id & 0xFFFF));
        event.SetParentId(record.parentId);
        event.SetFlags(record.flags);
        m_rm.Deliver(message, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    }

    ResultManagerEcho m_rm;
};

TEST_F(SystemSetupEventCountTest, CountsTopLevelEventsBesideTheDatabase) {
    // The database is itself an event in the store. This makes sure it is there, so that an
    // expected 0 shows it being left out.
    ASSERT_NE(m_rm.Comm().FindEvent(CBaseEvent::kCompetitorDatabaseId), nullptr);
    struct Case {
        const char* name;
        bool fixtureEventDeleted;
        std::vector<EventRecord> added;
        int expected;
    };
    // In the groups case the fixture's event is deleted, 0x80000010 hangs below it and 0x80000011
    // below that, so both have a parent and the count is 0. A record added with the deleted flag
    // leaves the fixture's event as the one counted.
    const std::vector<Case> cases = {
        {"none: the database alone", true, {}, 0},
        {"the database and one event", false, {}, 1},
        {"groups only", true, {{0x80000010, kFixtureEvent}, {0x80000011, 0x80000010}}, 0},
        {"one event and its groups", false, {{0x80000010, kFixtureEvent}}, 1},
        {"two events", false, {{0x80000020}}, 2},
        {"a deleted event is gone", false, {{0x80000020, kNoParent, CBaseEvent::kFlagDeleted}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, because events of an earlier case would be counted too.
        ResultManagerEcho rm;
        rm.Load();
        const auto put = [&](const EventRecord& record, uint16_t message) {
            CModifyEvent event;
            event.SetId(record.id);
            event.SetEventName("Event");
            event.SetParentId(record.parentId);
            event.SetFlags(record.flags);
            rm.Deliver(message, [&](CVxBuffer& b) { WriteVxObject(b, event); });
        };
        // Load has already put this event in, so the way to none is to flag it as deleted, before
        // the case's own records arrive.
        if (c.fixtureEventDeleted) {
            put({kFixtureEvent, kNoParent, CBaseEvent::kFlagDeleted}, DM_ModifyEvent);
        }
        for (const EventRecord& record : c.added) {
            put(record, DM_AddEvent);
        }
        EXPECT_EQ(SystemSetupModel::CountEvents(rm.Comm()), c.expected);
    }
}

// The count is taken from the store at each call: 1, then 2 after the addition, then 1 again after
// the deletion.
TEST_F(SystemSetupEventCountTest, TheCountFollowsTheStore) {
    EXPECT_EQ(SystemSetupModel::CountEvents(m_rm.Comm()), 1);
    Put({0x80000030});
    EXPECT_EQ(SystemSetupModel::CountEvents(m_rm.Comm()), 2);
    Put({0x80000030, kNoParent, CBaseEvent::kFlagDeleted}, DM_ModifyEvent);
    EXPECT_EQ(SystemSetupModel::CountEvents(m_rm.Comm()), 1);
}

// A header is not a choice of its own: the choice moves on to the next event below it and not back
// to the one above.
TEST(SystemSetupSwitchTest, TheChoiceSkipsEntriesThatAreNotEvents) {
    const int64_t header = SystemSetupModel::kNotAnEvent;
    const std::vector<int64_t> entries = {header, 0x80000001, header, header, 0x80000002, header};
    struct Case {
        int index;
        int chosen;
    };
    // Index 2 is a header and so is 3, so the event at 4 is chosen. Index 5 is a header with
    // nothing after it, 6 lies past the end and -1 before the start; all three give -1.
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{2, 4}, Case{4, 4}, Case{5, -1}, Case{6, -1}, Case{-1, -1}}) {
        EXPECT_EQ(SystemSetupModel::ChosenEntry(entries, c.index), c.chosen) << c.index;
    }
}

TEST_F(SystemSetupEventCountTest, SwitchingMakesTheChosenEventActiveUnlessCancelled) {
    using Answer = SystemSetupModel::Answer;
    constexpr uint32_t kOther = 0x80000040;
    struct Case {
        const char* name;
        uint32_t chosen;
        Answer answer;
        bool asked;
        bool switched;
    };
    // The last two cases would answer Yes if asked, so their false results show that the current
    // event and an unknown id are turned away before the question.
    const std::vector<Case> cases = {
        {"Yes", kOther, Answer::kYes, true, true},
        // The question only decides about the remote clients: both answers switch here.
        {"No", kOther, Answer::kNo, true, true},
        {"Cancel", kOther, Answer::kCancel, true, false},
        {"the current event", kFixtureEvent, Answer::kYes, false, false},
        {"an id the store does not hold", 0x80000077, Answer::kYes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultManagerEcho rm;
        rm.Load();
        // Added without flags, so the active flag is clear at the start and a set one later comes
        // from the switch.
        CModifyEvent other;
        other.SetId(kOther);
        other.SetEventName("Other");
        other.SetParentId(kNoParent);
        rm.Deliver(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, other); });
        const size_t mark = rm.Commits().size();
        bool asked = false;
        EXPECT_EQ(SystemSetupModel::SwitchEvent(rm.Comm(), kFixtureEvent, c.chosen,
                                                [&] {
                                                    asked = true;
                                                    return c.answer;
                                                }),
                  c.switched);
        EXPECT_EQ(asked, c.asked);
        // Lets the server's answer in before the flags are read, so they show the state after the
        // round trip.
        rm.Answer();
        ASSERT_EQ(rm.Commits().size(), mark + (c.switched ? 1u : 0u));
        if (c.switched) {
            EXPECT_EQ(rm.Commits().back().messageId, DM_ModifyEvent);
            EXPECT_NE(rm.Comm().FindEvent(kOther)->GetFlags() & SystemSetupModel::kActiveFlag, 0);
        } else {
            EXPECT_EQ(rm.Comm().FindEvent(kOther)->GetFlags() & SystemSetupModel::kActiveFlag, 0);
        }
    }
}

TEST(SystemSetupDisconnectTest, TheDecodersPortClosesOnlyAfterYes) {
    struct Case {
        const char* name;
        int32_t decoder;
        bool yes;
        bool asked;
        std::vector<uint16_t> sent;
    };
    constexpr int32_t kOnPort = 5;
    constexpr int32_t kPortGone = 6;
    const std::vector<Case> cases = {
        {"Yes", kOnPort, true, true, {DecoderManagerMessageIds::VDM_ClosePort}},
        {"No", kOnPort, false, true, {}},
        {"no decoder selected", SystemSetupModel::kNoDecoder, true, false, {}},
        {"a decoder not held", 99, true, false, {}},
        {"its port is not held", kPortGone, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderManagerScript server;
        DecoderManagerScript::Decoder onPort{kOnPort, {}};
        onPort.values.linkId = 12;
        DecoderManagerScript::Decoder portGone{kPortGone, {}};
        portGone.values.linkId = 13;
        // Port 12 is the single one connected. Decoder 6 has link 13, so the client knows the
        // decoder but not its port.
        server.Connect({{12, "10.0.0.5"}}, {onPort, portGone});
        bool asked = false;
        // The return value says that the question was asked and answered with Yes, not that a
        // message went out: with the port missing it is true while nothing is sent.
        EXPECT_EQ(SystemSetupModel::DisconnectDecoder(server.Comm(), c.decoder,
                                                      [&] {
                                                          asked = true;
                                                          return c.yes;
                                                      }),
                  c.asked && c.yes);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(server.SentIds(), c.sent);
        if (!c.sent.empty()) {
            Bytes port = server.LastSent(DecoderManagerMessageIds::VDM_ClosePort);
            // The message carries the port's id, 12, and not the decoder's, 5, as four bytes with
            // the lowest first.
            EXPECT_EQ(port, (Bytes{12, 0, 0, 0}));
        }
    }
}

// Records what the model asked of the page.
class RecordingHost : public SystemSetupModel::IHost {
public:
    // The number is read at each call, so a test can change events between Start and the moment
    // the model counts.
    int CountEvents() override {
        ++counts;
        return events;
    }
    void OpenEventWizard() override { ++wizards; }
    void PollDecoderTasks() override { ++polls; }
    void CloseModelessDialogs() override { ++closes; }

    int events = 0;
    int counts = 0;
    int wizards = 0;
    int polls = 0;
    int closes = 0;
};

class SystemSetupTimersTest : public ::testing::Test {
protected:
    // RunUntil sets m_clock and then passes Now() to the model, so the tests depend on m_clock
    // being the clock that CClock::Current() returns.
    static int64_t Now() { return CClock::Current().GetCounterTimeUs(); }
    // Moves the clock to each moment the model asked for until `untilUs`, ticking there.
    void RunUntil(int64_t untilUs) {
        // The limit is inclusive: a timer due exactly at untilUs still fires. The loop ends
        // because Tick moves the next due time on; a tick that left it in place would keep the
        // loop running.
        while (m_model.NextDueUs() <= untilUs) {
            m_clock.Set(m_model.NextDueUs());
            m_model.Tick(Now());
        }
        m_clock.Set(untilUs);
    }

    CManualClock m_clock{1'000'000'000};
    RecordingHost m_host;
    SystemSetupModel m_model{m_host};
};

TEST_F(SystemSetupTimersTest, TheWizardOpensTwoSecondsAfterTheDataWhenFewerThanTwoEvents) {
    struct Case {
        int events;
        int wizards;
    };
    // The limit lies between 1 and 2 events. Each case has a host and a model of its own, so the
    // counts start at 0.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{5, 0}}) {
        SCOPED_TRACE(c.events);
        RecordingHost host;
        host.events = c.events;
        SystemSetupModel model(host);
        const int64_t start = Now();
        model.Start(start);
        // One microsecond early the wizard stays shut and the events are not counted either; the
        // count belongs to the moment the wizard is due.
        model.Tick(start + SystemSetupModel::kWizardDelayUs - 1);
        EXPECT_EQ(host.wizards, 0);
        EXPECT_EQ(host.counts, 0);
        model.Tick(start + SystemSetupModel::kWizardDelayUs);
        EXPECT_EQ(host.counts, 1);
        EXPECT_EQ(host.wizards, c.wizards);
        // Never again on this connection, however long it lasts.
        model.Tick(start + 100 * SystemSetupModel::kWizardDelayUs);
        EXPECT_EQ(host.counts, 1);
        EXPECT_EQ(host.wizards, c.wizards);
    }
}

TEST_F(SystemSetupTimersTest, TheEventsAreCountedWhenTheWizardIsDue) {
    m_host.events = 2;
    // Had the model counted here, it would have kept the 2 and opened no wizard.
    m_model.Start(Now());
    // Another console deleted one in the meantime.
    m_host.events = 1;
    RunUntil(Now() + SystemSetupModel::kWizardDelayUs);
    EXPECT_EQ(m_host.wizards, 1);
}

TEST_F(SystemSetupTimersTest, DataReadyAgainDoesNotStartASecondSetOfTimers) {
    const int64_t start = Now();
    m_model.Start(start);
    // The second call gives a time 1.5 s after the first. A second set of timers would add its own
    // polls to the ten, and a restart would shift them so that fewer than ten fit in.
    m_model.Start(start + 1'500'000);
    RunUntil(start + 10 * SystemSetupModel::kDecoderPollUs);
    EXPECT_EQ(m_host.polls, 10);
    EXPECT_EQ(m_host.wizards, 1);
}

TEST_F(SystemSetupTimersTest, TheDecoderTasksArePolledEverySecondAndOnceForALateTick) {
    const int64_t start = Now();
    m_model.Start(start);
    EXPECT_EQ(m_model.NextDueUs(), start + SystemSetupModel::kDecoderPollUs);
    RunUntil(start + 3 * SystemSetupModel::kDecoderPollUs);
    EXPECT_EQ(m_host.polls, 3);
    // The page's timer came 5 s late: one poll, and the next a full second later.
    const int64_t late = start + 8 * SystemSetupModel::kDecoderPollUs;
    // Three polls are done and the fourth was due after 4 periods. This tick at 8 makes one poll
    // and the next is due at 9, so missed polls are dropped and do not pile up.
    m_model.Tick(late);
    EXPECT_EQ(m_host.polls, 4);
    EXPECT_EQ(m_model.NextDueUs(), late + SystemSetupModel::kDecoderPollUs);
}

TEST_F(SystemSetupTimersTest, NothingRunsAfterThePageGoesAndTheNextConnectionStartsAfresh) {
    const int64_t start = Now();
    m_model.Start(start);
    RunUntil(start + SystemSetupModel::kDecoderPollUs);
    ASSERT_EQ(m_host.polls, 1);
    // Server lost before the wizard was due: the dialogs close, no timer is left.
    m_model.Stop();
    EXPECT_EQ(m_host.closes, 1);
    EXPECT_FALSE(m_model.HasTimers());
    EXPECT_EQ(m_model.NextDueUs(), SystemSetupModel::kNothingDue);
    // A tick that still arrives after the stop does nothing: the host stays at one poll, no wizard
    // and no count of events.
    m_model.Tick(start + 60 * SystemSetupModel::kDecoderPollUs);
    EXPECT_EQ(m_host.polls, 1);
    EXPECT_EQ(m_host.wizards, 0);
    EXPECT_EQ(m_host.counts, 0);
    // A second stop closes nothing more.
    m_model.Stop();
    EXPECT_EQ(m_host.closes, 1);

    // The server is back: one set of timers, and the wizard is due once more.
    m_clock.Set(start + 100 * SystemSetupModel::kDecoderPollUs);
    const int64_t again = Now();
    m_model.Start(again);
    EXPECT_TRUE(m_model.HasTimers());
    // The host keeps counting across the stop, so the one poll from before is added to the four
    // new ones. The wizard's delay starts again with this connection and ends within the four
    // periods.
    RunUntil(again + 4 * SystemSetupModel::kDecoderPollUs);
    EXPECT_EQ(m_host.polls, 1 + 4);
    EXPECT_EQ(m_host.wizards, 1);
}

TEST(SystemSetupTasksTest, TheTasksFollowTheEventItsTrackAndTheSelectedDecoder) {
    using M = SystemSetupModel;
    const std::vector<int> all = {M::kNewEvent,         M::kEditEvent,       M::kDeleteEvent,
                                  M::kConnectDecoder,   M::kDecoderSettings, M::kDisconnectDecoder,
                                  M::kManageTracks,     M::kEditTrackSetup,  M::kCheckSystem,
                                  M::kRestoredPassings, M::kTrackRecords,    M::kShowPassings};
    struct Case {
        const char* name;
        std::function<void(SystemSetupModel&)> steps;
        std::vector<int> enabled;
    };
    // New event, manage tracks and restored passings are enabled in each case. Editing and
    // deleting the event and the track records need an event; track setup and the system check
    // need its track as well. With both there and no selection reported yet, all tasks are
    // enabled. A reported selection then leaves either connecting, or the decoder's settings,
    // disconnecting and showing passings. Losing the event overrides the selection.
    const std::vector<Case> cases = {
        {"before any event",
         [](SystemSetupModel&) {},
         {M::kNewEvent, M::kConnectDecoder, M::kManageTracks, M::kRestoredPassings,
          M::kShowPassings}},
        {"no current event",
         [](SystemSetupModel& m) { m.OnCurrentEvent(false, true); },
         {M::kNewEvent, M::kManageTracks, M::kRestoredPassings}},
        {"an event whose track is missing",
         [](SystemSetupModel& m) { m.OnCurrentEvent(true, false); },
         {M::kNewEvent, M::kEditEvent, M::kDeleteEvent, M::kManageTracks, M::kRestoredPassings,
          M::kTrackRecords}},
        {"an event with its track", [](SystemSetupModel& m) { m.OnCurrentEvent(true, true); }, all},
        {"then the poll finds no decoder selected",
         [](SystemSetupModel& m) {
             m.OnCurrentEvent(true, true);
             m.OnDecoderSelection(M::kNoDecoder);
         },
         {M::kNewEvent, M::kEditEvent, M::kDeleteEvent, M::kConnectDecoder, M::kManageTracks,
          M::kEditTrackSetup, M::kCheckSystem, M::kRestoredPassings, M::kTrackRecords}},
        {"then a decoder is selected",
         [](SystemSetupModel& m) {
             m.OnCurrentEvent(true, true);
             m.OnDecoderSelection(M::kNoDecoder);
             m.OnDecoderSelection(7);
         },
         {M::kNewEvent, M::kEditEvent, M::kDeleteEvent, M::kDecoderSettings, M::kDisconnectDecoder,
          M::kManageTracks, M::kEditTrackSetup, M::kCheckSystem, M::kRestoredPassings,
          M::kTrackRecords, M::kShowPassings}},
        {"the event goes while a decoder is selected",
         [](SystemSetupModel& m) {
             m.OnCurrentEvent(true, true);
             m.OnDecoderSelection(7);
             m.OnCurrentEvent(false, false);
         },
         {M::kNewEvent, M::kManageTracks, M::kRestoredPassings}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        SystemSetupModel model(host);
        c.steps(model);
        std::vector<int> enabled;
        for (const int task : all) {
            if (model.IsTaskEnabled(task)) {
                enabled.push_back(task);
            }
        }
        std::vector<int> expected = c.enabled;
        // Both lists are sorted, so the order in which tasks are written in a case has no meaning.
        std::sort(expected.begin(), expected.end());
        std::sort(enabled.begin(), enabled.end());
        EXPECT_EQ(enabled, expected);
        // Commands the pane does not hold are never enabled.
        for (const int other : {9999, 10009, 10012, 10014, 10015, 10016}) {
            EXPECT_FALSE(model.IsTaskEnabled(other)) << other;
        }
    }
}

// Answers the close question and plays the backup wizard's end.
class ScriptedClose : public SystemSetupModel::ICloseHost {
public:
    bool IsArchiverAvailable() override { return archiver; }
    SystemSetupModel::Answer AskBackupBeforeClose() override {
        ++questions;
        return answer;
    }
    // Runs inside CanClose, where the model must already report a running backup. Without a model
    // set, the record stays false.
    SystemSetupModel::BackupOutcome RunBackup() override {
        ++backups;
        backupRunningInside = model != nullptr && model->IsBackupRunning();
        return outcome;
    }

    bool archiver = true;
    SystemSetupModel::Answer answer = SystemSetupModel::Answer::kNo;
    SystemSetupModel::BackupOutcome outcome = SystemSetupModel::BackupOutcome::kCreated;
    SystemSetupModel* model = nullptr;
    int questions = 0;
    int backups = 0;
    bool backupRunningInside = false;
};

TEST(SystemSetupCloseTest, TheBackupQuestionAtClosing) {
    using Answer = SystemSetupModel::Answer;
    using Outcome = SystemSetupModel::BackupOutcome;
    using Step = SystemSetupModel::CloseStep;
    struct Case {
        const char* name;
        bool archiver;
        Answer answer;
        Outcome outcome;
        int questions;
        int backups;
        Step step;
    };
    // After Yes, a created and a failed backup both close; only cancelling the wizard keeps the
    // window. The first case would answer Yes if asked, so its zero counts show that the question
    // is skipped.
    const std::vector<Case> cases = {
        {"no archiver: no question, closes", false, Answer::kYes, Outcome::kCreated, 0, 0,
         Step::kClose},
        {"No closes without a backup", true, Answer::kNo, Outcome::kCreated, 1, 0, Step::kClose},
        {"Cancel stays", true, Answer::kCancel, Outcome::kCreated, 1, 0, Step::kStay},
        {"Yes, backup created", true, Answer::kYes, Outcome::kCreated, 1, 1, Step::kClose},
        {"Yes, backup failed: the close goes on", true, Answer::kYes, Outcome::kFailed, 1, 1,
         Step::kClose},
        {"Yes, the wizard cancelled: stays", true, Answer::kYes, Outcome::kCancelled, 1, 1,
         Step::kStay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        SystemSetupModel model(host);
        ScriptedClose close;
        close.archiver = c.archiver;
        close.answer = c.answer;
        close.outcome = c.outcome;
        close.model = &model;
        EXPECT_EQ(model.CanClose(close), c.step);
        EXPECT_EQ(close.questions, c.questions);
        EXPECT_EQ(close.backups, c.backups);
        EXPECT_EQ(close.backupRunningInside, c.backups > 0);
        // The flag must be down after each outcome, cancelling included, or the next close would
        // get kWaitForBackup.
        EXPECT_FALSE(model.IsBackupRunning());
    }
}

// A close asked for while a File-menu backup runs waits for it; the close that follows its end
// asks the backup question only when no backup was made.
TEST(SystemSetupCloseTest, ARunningBackupEndsBeforeTheWindowGoes) {
    using Answer = SystemSetupModel::Answer;
    using Outcome = SystemSetupModel::BackupOutcome;
    using Step = SystemSetupModel::CloseStep;
    struct Case {
        const char* name;
        Outcome outcome;
        Answer answer;  // to the question, when it comes
        int questions;
        Step step;
    };
    // The created case carries Cancel as its answer: if the question came after all, the step
    // would be kStay and not kClose.
    const std::vector<Case> cases = {
        {"created: closes without asking", Outcome::kCreated, Answer::kCancel, 0, Step::kClose},
        {"failed: asked again, No closes", Outcome::kFailed, Answer::kNo, 1, Step::kClose},
        {"failed: asked again, Cancel stays", Outcome::kFailed, Answer::kCancel, 1, Step::kStay},
        {"cancelled: asked again, No closes", Outcome::kCancelled, Answer::kNo, 1, Step::kClose},
        {"cancelled: asked again, Cancel stays", Outcome::kCancelled, Answer::kCancel, 1,
         Step::kStay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        SystemSetupModel model(host);
        ScriptedClose close;
        close.answer = c.answer;
        model.OnBackupStarted();
        EXPECT_EQ(model.CanClose(close), Step::kWaitForBackup);
        EXPECT_EQ(close.questions, 0);
        EXPECT_TRUE(model.OnBackupEnded(c.outcome)) << "the page is not told to close again";
        EXPECT_FALSE(model.IsBackupRunning());
        // A created backup spares this one call its question, and the exemption is used up here.
        EXPECT_EQ(model.CanClose(close), c.step);
        EXPECT_EQ(close.questions, c.questions);
        EXPECT_EQ(close.backups, 0) << "a second backup for the same close";

        // Only the close that waited goes without the question: one asked for later (another
        // page kept the program open) asks as usual.
        close.answer = Answer::kNo;
        EXPECT_EQ(model.CanClose(close), Step::kClose);
        EXPECT_EQ(close.questions, c.questions + 1);
    }
}

// A backup that ends with no close waiting asks for nothing and spares no later question.
TEST(SystemSetupCloseTest, ABackupWithNoCloseWaitingChangesNoLaterClose) {
    for (const auto outcome :
         {SystemSetupModel::BackupOutcome::kCreated, SystemSetupModel::BackupOutcome::kFailed,
          SystemSetupModel::BackupOutcome::kCancelled}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        RecordingHost host;
        SystemSetupModel model(host);
        ScriptedClose close;
        // With Cancel as the answer, kStay shows that the question was asked, even after a created
        // backup.
        close.answer = SystemSetupModel::Answer::kCancel;
        model.OnBackupStarted();
        EXPECT_FALSE(model.OnBackupEnded(outcome));
        EXPECT_EQ(model.CanClose(close), SystemSetupModel::CloseStep::kStay);
        EXPECT_EQ(close.questions, 1);
    }
}

// The close agreed, the program's modules stop next: a wizard opened now would run its loop while
// the page under it is destroyed. A close the operator refused keeps the wizard due.
TEST(SystemSetupCloseTest, NoEventWizardOpensOnceTheCloseIsAgreed) {
    using Step = SystemSetupModel::CloseStep;
    struct Case {
        const char* name;
        SystemSetupModel::Answer answer;
        bool backupRunning;
        Step step;
        int wizards;
    };
    // Only an agreed close holds the wizard back. A close that waits for a backup is not agreed
    // yet, so its wizard still opens.
    const std::vector<Case> cases = {
        {"No: closes", SystemSetupModel::Answer::kNo, false, Step::kClose, 0},
        {"Cancel: stays", SystemSetupModel::Answer::kCancel, false, Step::kStay, 1},
        {"waits for a backup", SystemSetupModel::Answer::kNo, true, Step::kWaitForBackup, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CManualClock clock(1'000'000'000);
        RecordingHost host;
        SystemSetupModel model(host);
        ScriptedClose close;
        close.answer = c.answer;
        // The host's event count is left at 0, below the limit of two, so the wizard opens at its
        // time unless the close holds it back.
        model.Start(clock.GetCounterTimeUs());
        if (c.backupRunning) {
            model.OnBackupStarted();
        }
        ASSERT_EQ(model.CanClose(close), c.step);
        EXPECT_EQ(model.MayOpenEventWizard(), c.step != Step::kClose);
        // One tick at the wizard's time also covers the poll that was due earlier, which is why a
        // single poll is expected.
        model.Tick(clock.GetCounterTimeUs() + SystemSetupModel::kWizardDelayUs);
        EXPECT_EQ(host.wizards, c.wizards);
        // The poll goes on until the page goes.
        EXPECT_EQ(host.polls, 1);
        EXPECT_TRUE(model.HasTimers());
    }

    // A new connection offers the wizard again.
    CManualClock clock(1'000'000'000);
    RecordingHost host;
    SystemSetupModel model(host);
    ScriptedClose close;
    // Both starts get the same time, so the permission comes back through Stop and Start and not
    // through time passing.
    model.Start(clock.GetCounterTimeUs());
    ASSERT_EQ(model.CanClose(close), Step::kClose);
    model.Stop();
    model.Start(clock.GetCounterTimeUs());
    EXPECT_TRUE(model.MayOpenEventWizard());
    model.Tick(clock.GetCounterTimeUs() + SystemSetupModel::kWizardDelayUs);
    EXPECT_EQ(host.wizards, 1);
}

}  // namespace
