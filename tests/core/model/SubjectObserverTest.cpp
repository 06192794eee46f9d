/*
 * Exercises how the observer and subject pairs of the core model register, notify and part from
 * each other. Small watcher classes append every callback to a log, and a test compares that log,
 * whose order is the call order, with the expected entries. Watchers of runs and tracks can also
 * run an action from inside a callback, so that the list of observers changes while the subject is
 * walking it. The other families appear where their callback signature, virtual attach or copying
 * matters.
 */
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/CompetitorsSubject.h"
#include "core/model/PassingsObserver.h"
#include "core/model/PassingsSubject.h"
#include "core/model/RangesObserver.h"
#include "core/model/RangesSubject.h"
#include "core/model/RunsObserver.h"
#include "core/model/RunsSubject.h"
#include "core/model/SettingObserver.h"
#include "core/model/SettingSubject.h"
#include "core/model/TimelinesObserver.h"
#include "core/model/TimelinesSubject.h"
#include "core/model/TimerObserver.h"
#include "core/model/TimerSubject.h"
#include "core/model/TracksObserver.h"
#include "core/model/TracksSubject.h"

#include "core/model/BaseRange.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A runs observer that logs its calls under its name and can act from inside a notification.
class RunsWatcher : public CRunsObserver {
public:
    // The log is held by reference, so a test declares it before the observers and it dies after
    // them. A subject that dies at the end of a test may still write "gone" entries into it.
    RunsWatcher(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    // The entry reads name, kind, request number, such as "a 2 77". It is written before the
    // action runs, so entries of a nested notification follow the one that caused them.
    void OnRunsChanged(int32_t kind, CBaseRun*, int64_t requestNumber) override {
        m_log.push_back(m_name + " " + std::to_string(kind) + " " + std::to_string(requestNumber));
        if (m_action) {
            // A copy, since the action may replace itself or delete this observer.
            const std::function<void()> action = m_action;
            // No member may be used after this call, since the action may have deleted the
            // observer.
            action();
        }
    }
    void OnSubjectDestroyed(CRunsSubject*) override { m_log.push_back(m_name + " gone"); }

    // Empty by default, and then the observer only logs. Tests set it after construction, because
    // the action usually refers to the observer itself.
    std::function<void()> m_action;

private:
    std::string m_name;
    Log& m_log;
};

// The tracks counterpart of RunsWatcher. Its entries leave out the request number, as in "a 1",
// and it logs nothing when a subject is destroyed.
class TracksWatcher : public CTracksObserver {
public:
    TracksWatcher(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    void OnTracksChanged(int32_t kind, CBaseTrack*, int64_t) override {
        m_log.push_back(m_name + " " + std::to_string(kind));
        if (m_action) {
            // A copy, since the action may replace itself or delete this observer.
            const std::function<void()> action = m_action;
            action();
        }
    }

    std::function<void()> m_action;

private:
    std::string m_name;
    Log& m_log;
};

TEST(SubjectObserverTest, ObserversHearEveryNotificationInAttachOrder) {
    Log log;
    CRunsSubject subject;
    RunsWatcher a("a", log);
    RunsWatcher b("b", log);
    a.Attach(&subject);
    b.Attach(&subject);
    subject.Notify(kChangeReloaded, nullptr, kNoRequestNumber);
    subject.Notify(kChangeModified, nullptr, 77);
    // Two notifications to two observers give four entries: the first walk is finished before the
    // second starts. The long number is kNoRequestNumber, the largest 64-bit signed value, passed
    // on like an ordinary one.
    EXPECT_EQ(log, (Log{"a 0 9223372036854775807", "b 0 9223372036854775807", "a 2 77", "b 2 77"}));
}

TEST(SubjectObserverTest, RecordNotificationsCarryTheRecord) {
    struct Watcher : CRangesObserver {
        void OnRangesChanged(int32_t kind, CBaseRange* range, int64_t requestNumber) override {
            // Keeps only the address of the range. The test compares it with that of its own local
            // object, which shows that the observer gets the very record and no copy.
            seen.push_back({kind, range, requestNumber});
        }
        struct Call {
            int32_t kind;
            CBaseRange* range;
            int64_t requestNumber;
        };
        std::vector<Call> seen;
    };
    CRangesSubject subject;
    Watcher watcher;
    watcher.Attach(&subject);
    CBaseRange range;
    subject.Notify(kChangeAdded, &range, 5);
    subject.Notify(kChangeRemoved, &range, 6);
    // An ASSERT, since the lines below index the vector and must not run when a call is lacking.
    ASSERT_EQ(watcher.seen.size(), 2u);
    EXPECT_EQ(watcher.seen[0].kind, kChangeAdded);
    EXPECT_EQ(watcher.seen[0].range, &range);
    EXPECT_EQ(watcher.seen[0].requestNumber, 5);
    EXPECT_EQ(watcher.seen[1].kind, kChangeRemoved);
    EXPECT_EQ(watcher.seen[1].requestNumber, 6);
}

TEST(SubjectObserverTest, FamiliesThatPassTheSubjectPassTheNotifyingOne) {
    // This callback also names its subject, which lets an observer attached to several of them
    // tell which one called.
    struct TimelineWatcher : CTimelinesObserver {
        void OnTimelinesChanged(int32_t, CBaseTimeline*, int64_t, CTimelinesSubject* s) override {
            subject = s;
        }
        CTimelinesSubject* subject = nullptr;
    };
    struct TimerWatcher : CTimerObserver {
        // The timer callback has no kind, record or request number; the subject is its only
        // argument.
        void OnTimer(CTimerSubject* s) override { subject = s; }
        CTimerSubject* subject = nullptr;
    };
    CTimelinesSubject timelines;
    TimelineWatcher timelineWatcher;
    timelineWatcher.Attach(&timelines);
    timelines.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(timelineWatcher.subject, &timelines);

    CTimerSubject timer;
    TimerWatcher timerWatcher;
    timerWatcher.Attach(&timer);
    timer.Notify();
    EXPECT_EQ(timerWatcher.subject, &timer);
}

// The second Attach must add nothing. With a duplicate entry the log would hold "a 1 1" twice, and
// the single Detach would leave a count of 1 instead of 0.
TEST(SubjectObserverTest, AttachingTwiceKeepsOneEntryOnEachSide) {
    Log log;
    CRunsSubject subject;
    RunsWatcher a("a", log);
    a.Attach(&subject);
    a.Attach(&subject);
    EXPECT_EQ(subject.GetObserverCount(), 1u);
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"a 1 1"}));
    a.Detach(&subject);
    EXPECT_EQ(subject.GetObserverCount(), 0u);
}

// A record that derives from a subject with virtual attach operations and reacts to them, as a
// run does: it tells each new observer at once that its set is loaded.
class CountingRecord : public CCompetitorsSubject {
public:
    // The base call comes first so that the new observer is already in the list when Notify walks
    // it; the other way round it would miss its own first notification. Notify goes to the whole
    // list, so observers attached earlier hear it again.
    void Attach(CCompetitorsObserver* observer) override {
        ++attachCalls;
        CCompetitorsSubject::Attach(observer);
        Notify(kChangeReloaded, kNoRequestNumber);
    }
    void Detach(CCompetitorsObserver* observer) override {
        ++detachCalls;
        CCompetitorsSubject::Detach(observer);
    }
    // Counts calls, not list entries: a repeated Attach raises it although the observer count
    // stays the same.
    int attachCalls = 0;
    int detachCalls = 0;
};

// Keeps the kind and the subject of each call; the request number is dropped.
struct CompetitorsWatcher : CCompetitorsObserver {
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject, int64_t) override {
        calls.push_back({kind, subject});
    }
    std::vector<std::pair<int32_t, CCompetitorsSubject*>> calls;
};

TEST(SubjectObserverTest, VirtualAttachIsCalledEveryTimeAndMayNotifyAtOnce) {
    CountingRecord record;
    CompetitorsWatcher watcher;
    watcher.Attach(&record);
    // No Notify was sent by the test: this one call came out of Attach itself.
    ASSERT_EQ(watcher.calls.size(), 1u);
    EXPECT_EQ(watcher.calls[0].first, kChangeReloaded);
    EXPECT_EQ(watcher.calls[0].second, &record);

    // The observer must not skip the virtual call because it already knows the subject. The record
    // is asked again, so attachCalls goes to 2, while its list still has one entry.
    watcher.Attach(&record);
    EXPECT_EQ(record.attachCalls, 2);
    EXPECT_EQ(record.GetObserverCount(), 1u);

    watcher.Detach(&record);
    EXPECT_EQ(record.detachCalls, 1);
    EXPECT_EQ(record.GetObserverCount(), 0u);
}

// A runs subject that turns every observer away, as a run that cannot be opened does.
class RefusingSubject : public CRunsSubject {
public:
    // Leaves out the base call, so the observer never enters the list. The count of 0 is all that
    // the observer can see of the refusal.
    void Attach(CRunsObserver*) override { ++attachCalls; }
    void Detach(CRunsObserver* observer) override {
        ++detachCalls;
        CRunsSubject::Detach(observer);
    }
    int attachCalls = 0;
    int detachCalls = 0;
};

// An observer may remember a subject only if that subject really took it. One subject refuses and
// one accepts, and the inner block ends the observer's life while both are still there to be
// inspected.
TEST(SubjectObserverTest, ASubjectThatRefusesTheObserverIsNotKeptByIt) {
    Log log;
    RefusingSubject refusing;
    CRunsSubject other;
    {
        RunsWatcher a("a", log);
        a.Attach(&refusing);
        a.Attach(&other);
        EXPECT_EQ(refusing.attachCalls, 1);
        EXPECT_EQ(refusing.GetObserverCount(), 0u);
        EXPECT_EQ(other.GetObserverCount(), 1u);
    }
    // The dying observer left only the subject that took it: the refusing one, which might have
    // been deleted by now without telling it, is not touched.
    EXPECT_EQ(refusing.detachCalls, 0);
    // Proves that the destructor did run its detaching, so the zero detachCalls above is not just
    // a destructor that does nothing.
    EXPECT_EQ(other.GetObserverCount(), 0u);
}

// Here b was never attached, so its Detach must neither fail nor remove the entry of a.
TEST(SubjectObserverTest, DetachingAnObserverThatIsNotAttachedChangesNothing) {
    Log log;
    CRunsSubject subject;
    RunsWatcher a("a", log);
    RunsWatcher b("b", log);
    a.Attach(&subject);
    b.Detach(&subject);
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"a 1 1"}));
}

TEST(SubjectObserverTest, ANotificationWithoutObserversDoesNothing) {
    CRunsSubject subject;
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(subject.GetObserverCount(), 0u);
}

TEST(SubjectObserverTest, ADyingSubjectTellsItsObserversInAttachOrder) {
    Log log;
    RunsWatcher a("a", log);
    RunsWatcher b("b", log);
    // Declared outside the block so that it outlives the dying subject; a watches both of them.
    CRunsSubject other;
    {
        CRunsSubject subject;
        a.Attach(&subject);
        b.Attach(&subject);
        a.Attach(&other);
    }
    EXPECT_EQ(log, (Log{"a gone", "b gone"}));
    // The observers forgot the dead subject and still watch the other one.
    other.Notify(kChangeAdded, nullptr, 1);
    // Only the last entry is compared, because the two "gone" entries are still in the log.
    EXPECT_EQ(log.back(), "a 1 1");
}

// The subjects live longer than the observer here. Three of them are used so that leaving the
// first does not end the work early; an entry left in s2 would make the Notify below call a
// destroyed object.
TEST(SubjectObserverTest, ADyingObserverLeavesEverySubject) {
    Log log;
    CRunsSubject s1;
    CRunsSubject s2;
    CRunsSubject s3;
    {
        RunsWatcher a("a", log);
        a.Attach(&s1);
        a.Attach(&s2);
        a.Attach(&s3);
    }
    EXPECT_EQ(s1.GetObserverCount(), 0u);
    EXPECT_EQ(s2.GetObserverCount(), 0u);
    EXPECT_EQ(s3.GetObserverCount(), 0u);
    s2.Notify(kChangeAdded, nullptr, 1);
    EXPECT_TRUE(log.empty());
}

// When a leaves from position 0, b moves to 0 and c to 1. A walk that simply went on with position
// 1 would call c and miss b.
TEST(SubjectObserverTest, AnObserverThatDetachesItselfDoesNotMakeTheWalkSkipTheNext) {
    Log log;
    CRunsSubject subject;
    RunsWatcher a("a", log);
    RunsWatcher b("b", log);
    RunsWatcher c("c", log);
    a.Attach(&subject);
    b.Attach(&subject);
    c.Attach(&subject);
    a.m_action = [&] { a.Detach(&subject); };
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"a 1 1", "b 1 1", "c 1 1"}));
    log.clear();
    subject.Notify(kChangeModified, nullptr, 2);
    // Confirms that a really left: the second walk finds only b and c.
    EXPECT_EQ(log, (Log{"b 2 2", "c 2 2"}));
}

// Four observers named 0 to 3 stand in attach order, and one detaches another in the middle of the
// walk. An observer that leaves before its turn is not called, one that leaves after its turn has
// already been logged, and the rest are called exactly once. For example, when 2 detaches 0,
// observer 3 moves from position 3 to 2 and must still get its call.
TEST(SubjectObserverTest, CursorFamiliesSurviveDetachingInsideANotification) {
    struct Case {
        const char* name;
        int actor;     // index of the observer that acts
        int detached;  // index of the observer it detaches
        Log expected;
    };
    const Case cases[] = {
        {"itself", 1, 1, {"0 1", "1 1", "2 1", "3 1"}},
        {"a later one", 1, 2, {"0 1", "1 1", "3 1"}},
        {"an earlier one", 2, 0, {"0 1", "1 1", "2 1", "3 1"}},
        {"the last one", 0, 3, {"0 1", "1 1", "2 1"}},
    };
    for (const Case& c : cases) {
        Log log;
        CTracksSubject subject;
        std::vector<std::unique_ptr<TracksWatcher>> watchers;
        for (int i = 0; i < 4; ++i) {
            watchers.push_back(std::make_unique<TracksWatcher>(std::to_string(i), log));
            watchers.back()->Attach(&subject);
        }
        // Clearing m_action destroys the stored function while its code is running. That works
        // only because the watcher runs a local copy, which keeps the captured case alive.
        watchers[c.actor]->m_action = [&, c] {
            watchers[c.detached]->Detach(&subject);
            watchers[c.actor]->m_action = nullptr;
        };
        subject.Notify(kChangeAdded, nullptr, 1);
        EXPECT_EQ(log, c.expected) << c.name;
        // Four were attached and one was detached, whichever it was.
        EXPECT_EQ(subject.GetObserverCount(), 3u) << c.name;
    }
}

// The action destroys its own observer. The copy of the action on the callback's stack outlives
// it, and the destructor takes the observer out of the subject, so the walk goes on with the
// second one and the count drops to 1.
TEST(SubjectObserverTest, AnObserverThatDeletesItselfInsideANotificationIsSafe) {
    Log log;
    CTracksSubject subject;
    auto first = std::make_unique<TracksWatcher>("first", log);
    TracksWatcher second("second", log);
    first->Attach(&subject);
    second.Attach(&subject);
    first->m_action = [&] { first.reset(); };
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"first 1", "second 1"}));
    EXPECT_EQ(subject.GetObserverCount(), 1u);
}

// The new observer is appended behind a, and the walk looks at the list as it is now, not as it
// was at the start, so it still reaches the newcomer.
TEST(SubjectObserverTest, AnObserverAttachedDuringAWalkIsCalledInTheSameWalk) {
    Log log;
    CTracksSubject subject;
    TracksWatcher a("a", log);
    TracksWatcher late("late", log);
    a.Attach(&subject);
    a.m_action = [&] {
        late.Attach(&subject);
        a.m_action = nullptr;
    };
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"a 1", "late 1"}));
}

// Two walks over one list are active at once, each with its own position. The outer one logs a 1
// and b 1, the inner one runs completely as a 2, b 2, c 2, and then the outer one ends with c 1.
// So c hears the later change before the earlier one. The removal of b in the inner walk must also
// correct the position of the outer walk.
TEST(SubjectObserverTest, NestedNotificationsReachEveryObserverOnce) {
    Log log;
    CTracksSubject subject;
    TracksWatcher a("a", log);
    TracksWatcher b("b", log);
    TracksWatcher c("c", log);
    a.Attach(&subject);
    b.Attach(&subject);
    c.Attach(&subject);
    // b reacts to an addition with a modification of its own, and leaves during it.
    b.m_action = [&] {
        // The action is replaced before the nested Notify. Otherwise b would send another
        // modification each time it was called, without end.
        b.m_action = [&] { b.Detach(&subject); };
        subject.Notify(kChangeModified, nullptr, 2);
    };
    subject.Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"a 1", "b 1", "a 2", "b 2", "c 2", "c 1"}));
}

// The first observer deletes the subject whose Notify is still running. The walk has to notice
// this without reading the dead object and stop, so b is never called.
TEST(SubjectObserverTest, ASubjectDestroyedInsideANotificationEndsTheWalk) {
    Log log;
    auto subject = std::make_unique<CTracksSubject>();
    TracksWatcher a("a", log);
    TracksWatcher b("b", log);
    a.Attach(subject.get());
    b.Attach(subject.get());
    a.m_action = [&] { subject.reset(); };
    subject->Notify(kChangeAdded, nullptr, 1);
    EXPECT_EQ(log, (Log{"a 1"}));
}

// The data of a subject can be copied, but its observers belong to the one object they attached
// to. The copy has the run id and the UTC setting and a count of 0.
TEST(SubjectObserverTest, ACopyOfASubjectStartsWithoutObservers) {
    Log log;
    CPassingsSubject subject;
    subject.SetRunId(0x40000001);
    subject.SetUseUtcTime(true);
    struct Watcher : CPassingsObserver {
        void OnPassingsChanged(int32_t, CObjectVector<CBasePassing>*, int64_t) override {}
    } watcher;
    watcher.Attach(&subject);
    CPassingsSubject copy(subject);
    EXPECT_EQ(copy.GetObserverCount(), 0u);
    EXPECT_EQ(copy.GetRunId(), 0x40000001u);
    EXPECT_TRUE(copy.GetUseUtcTime());
    CPassingsSubject assigned;
    watcher.Attach(&assigned);
    assigned = CPassingsSubject();
    // Assignment leaves the target's own list alone: the temporary had no observers, yet the one
    // attached before is still there.
    EXPECT_EQ(assigned.GetObserverCount(), 1u);
    EXPECT_EQ(assigned.GetRunId(), CPassingsSubject::kNoRun);
}

TEST(SubjectObserverTest, SettingObserversGetTheKeyAndIgnoreANullSubject) {
    struct Watcher : CSettingObserver {
        void OnSettingChanged(int32_t kind, const std::string& key, int64_t) override {
            // Kind and key are joined without a space, hence "2StrengthUnit" below.
            calls.push_back(std::to_string(kind) + key);
        }
        void OnBackupFinished() override { calls.push_back("backup"); }
        Log calls;
    } watcher;
    CSettingSubject subject;
    watcher.Attach(&subject);
    // A null subject must be ignored and must not remove the real attachment, which the two
    // notifications after it prove.
    watcher.Detach(nullptr);
    subject.NotifySettingChanged(kChangeModified, "StrengthUnit", 3);
    subject.NotifyBackupFinished();
    EXPECT_EQ(watcher.calls, (Log{"2StrengthUnit", "backup"}));
}

}  // namespace
