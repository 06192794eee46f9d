// The live run against the data manager's messages: its lists opened by the first observer and
// closed after the last, passings asked for and refreshed, run modifications, ranges and
// commits.
#include "core/model/Run.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainer.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyAnnouncement.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyPassing.h"
#include "core/model/PassingsObserver.h"
#include "core/model/RangesObserver.h"
#include "core/model/RunsObserver.h"
#include "tests/core/model/DataManagerMessages.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kRunId = 0x40000007;
constexpr int64_t kTag = 0x7001;

// One notification of whatever kind. All kinds share a single list, so the order between, say,
// competitors and announcements can be checked too.
struct Note {
    std::string what;
    int32_t kind;
    int64_t requestNumber;
};

// Hears of everything a run publishes.
class Recorder : public CCompetitorsObserver,
                 public CAnnouncementsObserver,
                 public CPassingsObserver,
                 public CRangesObserver,
                 public CRunsObserver {
public:
    void OnCompetitorsChanged(int32_t kind, CCompetitorsSubject*, int64_t number) override {
        m_notes.push_back({"competitors", kind, number});
    }
    void OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject*, int64_t number) override {
        m_notes.push_back({"announcements", kind, number});
    }
    // A notification may come without a list, which is counted as 0. Only the size at the time of
    // the call is kept.
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                           int64_t number) override {
        m_notes.push_back({"passings", kind, number});
        m_passingCounts.push_back(passings == nullptr ? 0 : passings->GetCount());
    }
    // Copies the first number during the call, so the tests can still compare it after a removed
    // range has left the run.
    void OnRangesChanged(int32_t kind, CBaseRange* range, int64_t number) override {
        m_notes.push_back({"ranges", kind, number});
        m_rangeFirsts.push_back(range->GetFirst());
    }
    void OnRunsChanged(int32_t kind, CBaseRun*, int64_t number) override {
        m_notes.push_back({"runs", kind, number});
    }

    std::vector<Note> m_notes;
    std::vector<size_t> m_passingCounts;
    std::vector<uint32_t> m_rangeFirsts;
};

// Keeps the order of the hooks.
class HookedRun : public CRun {
public:
    using CRun::CRun;
    void OnRunRead(int64_t) override { m_hooks.push_back("read"); }
    void OnBeforeModify() override { m_hooks.push_back("before"); }
    void OnModified(int64_t) override { m_hooks.push_back("modified"); }
    void OnRangeAdded(CBaseRange*, int64_t) override { m_hooks.push_back("range added"); }
    void OnRangeModified(CBaseRange*, int64_t) override { m_hooks.push_back("range modified"); }
    // Notes the first number of the range as well, which shows that a removed range can still be
    // read inside the hook.
    void OnRangeRemoved(CBaseRange* range, int64_t) override {
        m_hooks.push_back("range removed " + std::to_string(range->GetFirst()));
    }
    void OnAnnouncementsReloaded(int64_t) override { m_hooks.push_back("announcements"); }
    void OnAnnouncementAdded(int64_t) override { m_hooks.push_back("announcement added"); }
    void OnCompetitorsAdded(int64_t) override { m_hooks.push_back("competitors added"); }
    std::vector<std::string> m_hooks;
};

// A run modification as the data manager sends it, after the run id.
Bytes RunBody(uint32_t flags, const std::string& name = "Race") {
    CBaseRun run;
    run.SetId(kRunId);
    run.SetFlags(flags);
    run.SetRunName(name);
    // The links test registers its event under this same id, so a modification built here leads
    // the run to that event.
    run.SetEventId(0x80000002);
    CVxBuffer buffer(64);
    run.Serialize(buffer, false);
    const Bytes bytes = Content(buffer);
    // Cuts off the four bytes of the run id, which the live run does not expect in the body.
    return Bytes(bytes.begin() + 4, bytes.end());
}

// The passings carry nothing but their id; the tests that use them only count, find and walk them.
Bytes Passings(const std::vector<uint32_t>& ids) {
    return RecordList(ids, [](uint32_t id) { return CBasePassing(id); });
}

// Names follow the id, so 3 becomes "Driver3".
Bytes Competitors(const std::vector<uint32_t>& ids) {
    return RecordList(ids, [](uint32_t id) {
        CBaseCompetitor competitor;
        competitor.SetId(id);
        competitor.SetLastName("Driver" + std::to_string(id));
        return competitor;
    });
}

Bytes Announcements(const std::vector<uint32_t>& ids) {
    return RecordList(ids, [](uint32_t id) {
        CBaseAnnouncement announcement;
        announcement.SetId(id);
        announcement.SetText("text");
        return announcement;
    });
}

// Twelve bytes: first, last and a third number that stays zero here. The same layout follows the
// run id when the run sends a range itself.
Bytes Range(uint32_t first, uint32_t last) {
    return WireBytes().U32(first).U32(last).U32(0).Get();
}

class LiveRunTest : public ::testing::Test {
protected:
    LiveRunTest() : m_run(&m_module, &m_store) {
        m_run.SetId(kRunId);
        // Run changes are announced through the store. The lists, passings and ranges are
        // published by the run, and each test attaches to those it needs.
        m_recorder.CRunsObserver::Attach(&m_store);
    }

    // Delivers a payload as if the data manager had sent it. The tag is the same for all, so a
    // notification caused by a message can be told from one with kNoRequestNumber.
    bool Apply(uint16_t id, const Bytes& payload) {
        auto message = Incoming(id, payload, kTag);
        return m_run.HandleMessage(*message);
    }

    // Puts the kind behind the name as a number: 0 is a reload, 1 an addition, 2 a change and 3 a
    // removal. "competitors 3" therefore reads as competitors removed.
    std::vector<std::string> NoteList() {
        std::vector<std::string> list;
        for (const Note& note : m_recorder.m_notes) {
            list.push_back(note.what + " " + std::to_string(note.kind));
        }
        return list;
    }

    // Adds ranges of one hundred numbers, so 100 covers 100 to 199, by way of real messages. The
    // notes and hooks this causes are cleared, leaving the test with only its own.
    void AddRanges(std::vector<uint32_t> firsts) {
        for (const uint32_t first : firsts) {
            ASSERT_TRUE(Apply(DM_AddRange, Range(first, first + 99)));
        }
        m_recorder.m_notes.clear();
        m_recorder.m_rangeFirsts.clear();
        m_run.m_hooks.clear();
    }

    // The run points to the store and the module, so both are declared first and are destroyed
    // after it.
    FakeDataStore m_store;
    FakeModule m_module;
    HookedRun m_run;
    Recorder m_recorder;
};

TEST_F(LiveRunTest, StartsClosedWithoutPassings) {
    EXPECT_EQ(m_run.GetCompetitors(), nullptr);
    EXPECT_EQ(m_run.GetAnnouncements(), nullptr);
    EXPECT_FALSE(m_run.ArePassingsLoaded());
    EXPECT_FALSE(m_run.ArePassingsRequested());
    // The fixture has already set the record's id. The passings subject keeps a run id of its own,
    // which stays at kNoRun until a record or a modification has been read.
    EXPECT_EQ(m_run.GetRunId(), CPassingsSubject::kNoRun);
    EXPECT_EQ(m_run.GetPassingCount(), 0u);
}

TEST_F(LiveRunTest, TheFirstObserverOpensTheListsOnceAndTheLastClosesThem) {
    Recorder second;
    m_recorder.CCompetitorsObserver::Attach(&m_run);
    ASSERT_EQ(SentIds(m_module), std::vector<uint16_t>{DM_OpenRun});
    EXPECT_EQ(Content(*m_module.Sent()[0]), WireBytes().U32(kRunId).Get());
    // One competitors observer is enough to create both lists, because they are opened by the same
    // message.
    EXPECT_NE(m_run.GetCompetitors(), nullptr);
    EXPECT_NE(m_run.GetAnnouncements(), nullptr);
    EXPECT_TRUE(m_recorder.m_notes.empty());

    // Joins lists that are already open: no further request is sent, and the observer gets a
    // reload right away so that it can fetch the present contents.
    second.CCompetitorsObserver::Attach(&m_run);
    EXPECT_EQ(SentIds(m_module).size(), 1u);
    ASSERT_EQ(second.m_notes.size(), 1u);
    EXPECT_EQ(second.m_notes[0].kind, kChangeReloaded);
    EXPECT_EQ(second.m_notes[0].requestNumber, kNoRequestNumber);

    m_recorder.CCompetitorsObserver::Detach(&m_run);
    second.CCompetitorsObserver::Detach(&m_run);
    EXPECT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_OpenRun, DM_CloseRun}));
    EXPECT_EQ(Content(*m_module.Sent()[1]), WireBytes().U32(kRunId).Get());
    EXPECT_EQ(m_run.GetCompetitors(), nullptr);
    EXPECT_EQ(m_run.GetAnnouncements(), nullptr);
}

TEST_F(LiveRunTest, AnAnnouncementObserverAloneOpensTheListsAndEitherKeepsThemOpen) {
    Recorder competitors;
    // Either kind of observer opens the lists, and both kinds are counted together. Losing the
    // last announcements observer must not close them while a competitors observer is attached.
    m_recorder.CAnnouncementsObserver::Attach(&m_run);
    EXPECT_EQ(SentIds(m_module), std::vector<uint16_t>{DM_OpenRun});
    competitors.CCompetitorsObserver::Attach(&m_run);
    ASSERT_EQ(competitors.m_notes.size(), 1u);
    EXPECT_EQ(competitors.m_notes[0].what, "competitors");
    m_recorder.CAnnouncementsObserver::Detach(&m_run);
    EXPECT_EQ(SentIds(m_module).size(), 1u);
    EXPECT_NE(m_run.GetCompetitors(), nullptr);
    competitors.CCompetitorsObserver::Detach(&m_run);
    EXPECT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_OpenRun, DM_CloseRun}));
}

TEST_F(LiveRunTest, TheOpenReplyFillsBothListsAndMessagesFollowThem) {
    // Accepted but without effect, since the lists are not open. The later count of 2 comes from
    // the reply alone.
    EXPECT_TRUE(Apply(DM_AddCompetitor, Competitors({1})));
    m_recorder.CCompetitorsObserver::Attach(&m_run);
    m_recorder.CAnnouncementsObserver::Attach(&m_run);
    Bytes reply = Competitors({3, 1});
    const Bytes announcements = Announcements({5});
    // The reply is one payload with the competitors first and the announcements straight after, so
    // the run must read them in that order.
    reply.insert(reply.end(), announcements.begin(), announcements.end());
    ASSERT_TRUE(Apply(DM_OpenRun, reply));
    EXPECT_EQ(m_run.GetCompetitors()->GetCompetitors().GetCount(), 2u);
    EXPECT_EQ(m_run.GetAnnouncements()->GetCount(), 1u);

    ASSERT_TRUE(Apply(DM_DeleteCompetitor, WireBytes().I32(1).U32(3).Get()));
    // An added announcement travels as a single record without a count in front, unlike added
    // competitors.
    CVxBuffer added(64);
    CBaseAnnouncement announcement;
    announcement.SetId(6);
    announcement.Serialize(added, false);
    ASSERT_TRUE(Apply(DM_AddAnnouncement, Content(added)));

    // The announcements observer joined the lists the competitors observer had opened.
    EXPECT_EQ(NoteList(),
              (std::vector<std::string>{"announcements 0", "competitors 1", "announcements 0",
                                        "competitors 3", "announcements 1"}));
    EXPECT_EQ(m_recorder.m_notes[0].requestNumber, kNoRequestNumber);
    for (size_t i = 1; i < m_recorder.m_notes.size(); ++i) {
        EXPECT_EQ(m_recorder.m_notes[i].requestNumber, kTag);
    }
    // The reload given to the newly attached announcements observer goes to that observer only, so
    // "announcements" appears once here but twice among the notes. The removed competitor is
    // missing because HookedRun does not override a hook for it.
    EXPECT_EQ(m_run.m_hooks, (std::vector<std::string>{"competitors added", "announcements",
                                                       "announcement added"}));
}

TEST_F(LiveRunTest, AShortListReplyIsRefused) {
    m_recorder.CCompetitorsObserver::Attach(&m_run);
    const Bytes reply = Competitors({3, 1});
    m_module.ClearSent();
    // The list breaks off one byte before its end. Competitor 3 was complete, yet it is not kept
    // either: the reply is taken whole or refused.
    EXPECT_FALSE(Apply(DM_OpenRun, Bytes(reply.begin(), reply.end() - 1)));
    EXPECT_EQ(m_run.GetCompetitors()->GetCompetitors().GetCount(), 0u);
    EXPECT_TRUE(m_recorder.m_notes.empty());
}

TEST_F(LiveRunTest, PassingsAreAskedForOnceAndFollowedOnlyOnceLoaded) {
    m_recorder.CPassingsObserver::Attach(&m_run);
    // There is nothing to refresh before passings have been loaded, so the run answers false and
    // sends nothing.
    EXPECT_FALSE(m_run.RefreshPassings());
    EXPECT_TRUE(SentIds(m_module).empty());

    // The second call finds a request still under way and does not repeat it.
    m_run.RequestPassings();
    m_run.RequestPassings();
    ASSERT_EQ(SentIds(m_module), std::vector<uint16_t>{DM_GetPassings});
    EXPECT_EQ(Content(*m_module.Sent()[0]), WireBytes().U32(kRunId).Get());

    // Additions that arrive before the reply are accepted and ignored. The reply then brings the
    // full list of 10 and 11, and from there on an addition such as 12 is followed.
    ASSERT_TRUE(Apply(DM_AddPassings, Passings({1})));
    EXPECT_EQ(m_run.GetPassingCount(), 0u);
    ASSERT_TRUE(Apply(DM_GetPassings, Passings({10, 11})));
    EXPECT_TRUE(m_run.ArePassingsLoaded());
    EXPECT_FALSE(m_run.ArePassingsRequested());
    ASSERT_TRUE(Apply(DM_AddPassings, Passings({12})));
    EXPECT_EQ(m_run.GetPassingCount(), 3u);
    // A second reply that nobody asked for changes nothing.
    ASSERT_TRUE(Apply(DM_GetPassings, Passings({20})));
    EXPECT_EQ(m_run.FindPassing(20), nullptr);

    // The run itself remembers the position between GetFirstPassing and GetNextPassing, and null
    // ends the walk. Passings come in the order they arrived.
    std::vector<uint32_t> walked;
    for (CBasePassing* p = m_run.GetFirstPassing(); p != nullptr; p = m_run.GetNextPassing()) {
        walked.push_back(p->GetId());
    }
    EXPECT_EQ(walked, (std::vector<uint32_t>{10, 11, 12}));
    CObjectVector<CBasePassing> all;
    m_run.GetPassings(all, CRun::kAllCompetitors);
    EXPECT_EQ(all.GetCount(), 3u);
    // One reload for the reply and one addition for passing 12. The early addition and the
    // unrequested reply were not announced.
    EXPECT_EQ(NoteList(), (std::vector<std::string>{"passings 0", "passings 1"}));

    // A refresh drops the passings, tells the store about it and sends its own message. The run
    // then no longer counts as loaded, which is why the addition of 13 is ignored.
    EXPECT_TRUE(m_run.RefreshPassings());
    EXPECT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_GetPassings, DM_RefreshRun}));
    EXPECT_EQ(m_run.GetPassingCount(), 0u);
    EXPECT_FALSE(m_run.ArePassingsLoaded());
    EXPECT_EQ(m_store.m_passingsClearedCalls, std::vector<CBaseRun*>{&m_run});
    ASSERT_TRUE(Apply(DM_AddPassings, Passings({13})));
    EXPECT_EQ(m_run.GetPassingCount(), 0u);
}

TEST_F(LiveRunTest, ARestartEmptiesThePassingsAndKeepsFollowingThem) {
    // Puts the run into the stopped state first, because the restart is recognised by the step
    // from stopped to started.
    ASSERT_TRUE(Apply(DM_ModifyRun, RunBody(CBaseRun::kFlagStopped | 0x30)));
    m_run.RequestPassings();
    ASSERT_TRUE(Apply(DM_GetPassings, Passings({10, 11})));
    m_module.ClearSent();

    // In contrast to a refresh, the passings remain marked as loaded and nothing is requested. The
    // emptied list can therefore take passing 14 directly.
    ASSERT_TRUE(Apply(DM_ModifyRun, RunBody(CBaseRun::kFlagStarted | 0x30)));
    EXPECT_EQ(m_run.GetPassingCount(), 0u);
    EXPECT_TRUE(m_run.ArePassingsLoaded());
    EXPECT_TRUE(SentIds(m_module).empty());
    ASSERT_TRUE(Apply(DM_AddPassings, Passings({14})));
    EXPECT_EQ(m_run.GetPassingCount(), 1u);
}

TEST_F(LiveRunTest, ModificationsNotifyRemovalRestoreAndChangeAndFollowTheStartedBit) {
    // Each step is judged against the state the one before left. The deleted bit coming and going
    // gives removal and addition; with that bit unchanged the result is a plain change, even in
    // the last step, which repeats the flags before it.
    const std::vector<std::pair<uint32_t, int32_t>> steps = {
        {0x30 | CBaseRun::kFlagDeleted, kChangeRemoved},
        {0x30, kChangeAdded},
        {0x30 | CBaseRun::kFlagStarted, kChangeModified},
        {0x30 | CBaseRun::kFlagStarted | CBaseRun::kFlagUtcPassingTimes, kChangeModified},
        {0x30 | CBaseRun::kFlagStopped, kChangeModified},
        {0x30 | CBaseRun::kFlagStopped, kChangeModified},
    };
    for (const auto& [flags, kind] : steps) {
        ASSERT_TRUE(Apply(DM_ModifyRun, RunBody(flags)));
        ASSERT_FALSE(m_recorder.m_notes.empty());
        EXPECT_EQ(m_recorder.m_notes.back().kind, kind);
        EXPECT_EQ(m_recorder.m_notes.back().requestNumber, kTag);
    }
    EXPECT_EQ(m_recorder.m_notes.size(), steps.size());
    // Told when the started bit is set or changes: steps 3, 4 and 5.
    EXPECT_EQ(m_store.m_currentRunCalls.size(), 3u);
    EXPECT_EQ(m_run.GetRunId(), kRunId);
    EXPECT_FALSE(m_run.GetUseUtcTime());
    EXPECT_EQ(m_run.GetRunName(), "Race");
    // Each modification calls the hooks before and after it, so six steps make twelve entries.
    EXPECT_EQ(m_run.m_hooks.size(), 2 * steps.size());
}

TEST_F(LiveRunTest, TheUtcBitReachesThePassingsSubject) {
    ASSERT_TRUE(Apply(DM_ModifyRun, RunBody(0x30 | CBaseRun::kFlagUtcPassingTimes)));
    EXPECT_TRUE(m_run.GetUseUtcTime());
    // The subject follows the bit in both directions, so a later modification without it has to
    // switch UTC times off again.
    ASSERT_TRUE(Apply(DM_ModifyRun, RunBody(0x30)));
    EXPECT_FALSE(m_run.GetUseUtcTime());
}

TEST_F(LiveRunTest, AShortModificationIsRefusedAndLogged) {
    // The deleted flag and the changed name make a half-applied modification visible. Every
    // shorter length must leave the initial name "New Run" and yield one log item.
    const Bytes body = RunBody(0x30 | CBaseRun::kFlagDeleted, "Changed");
    for (size_t n = 0; n < body.size(); ++n) {
        m_module.ClearSent();
        EXPECT_FALSE(Apply(DM_ModifyRun, Bytes(body.begin(), body.begin() + n))) << n;
        ASSERT_EQ(m_module.m_sent.size(), 1u);
        EXPECT_EQ(m_module.m_sent[0]->GetId(), FakeModule::kLogItem);
    }
    EXPECT_EQ(m_run.GetRunName(), "New Run");
    EXPECT_FALSE(m_run.HasFlag(CBaseRun::kFlagDeleted));
    EXPECT_TRUE(m_recorder.m_notes.empty());
}

TEST_F(LiveRunTest, ReadRecordNotifiesExceptForTheBulkLoad) {
    auto bulk = Incoming(DM_ConnectAck, RunBody(0x30, "Bulk"), kTag);
    EXPECT_FALSE(m_run.ReadRecord(*bulk));
    EXPECT_EQ(m_run.GetRunName(), "Bulk");
    // The bulk load announces nothing and returns false, but it does set the run id of the
    // passings subject.
    EXPECT_EQ(m_run.GetRunId(), kRunId);
    EXPECT_TRUE(m_recorder.m_notes.empty());
    auto added = Incoming(0x0041, RunBody(0x30, "Added"), kTag);
    EXPECT_TRUE(m_run.ReadRecord(*added));
    EXPECT_EQ(NoteList(), std::vector<std::string>{"runs 1"});
    EXPECT_EQ(m_run.m_hooks, std::vector<std::string>{"read"});
}

// A track whose timelines a test fills.
class FilledTrack : public CBaseTrack {
public:
    // Enters the timeline both in the map by id and in the list, so the track looks the same
    // whether it is searched or walked.
    void AddTimeline(uint32_t id) {
        auto* timeline = new CBaseTimeline();
        timeline->SetId(id);
        m_timelineMap.SetAt(id, timeline);
        m_timelines.Add(timeline);
    }
};

TEST_F(LiveRunTest, LinksFollowTheEventTreeToTheTrack) {
    // The run's own event has no track set. The track id 4 is on the root event, so the run has to
    // go from its event to the root and from there to the track.
    CBaseEvent group;
    CBaseEvent meeting;
    meeting.SetTrackId(4);
    FilledTrack track;
    track.AddTimeline(0x101);
    m_store.m_events[0x80000002] = &group;
    m_store.m_rootEvents[&group] = &meeting;
    m_store.m_tracks[4] = &track;
    // Applying a modification also resolves the links, so no separate call is needed at this
    // point.
    ASSERT_TRUE(Apply(DM_ModifyRun, RunBody(0x30)));
    EXPECT_EQ(m_run.GetEvent(), &group);
    EXPECT_EQ(m_run.GetTrack(), &track);
    ASSERT_NE(m_run.FindTimeline(0x101), nullptr);
    EXPECT_EQ(m_run.FindTimeline(0x101)->GetId(), 0x101u);
    EXPECT_EQ(m_run.FindTimeline(0x102), nullptr);

    m_store.m_rootEvents.clear();
    // The run does not notice changes in the store's maps by itself, hence the explicit call.
    // Without a root event the track is dropped and no timeline is found, while the event link
    // stays.
    m_run.ResolveLinks();
    EXPECT_EQ(m_run.GetEvent(), &group);
    EXPECT_EQ(m_run.GetTrack(), nullptr);
    EXPECT_EQ(m_run.FindTimeline(0x101), nullptr);
}

TEST_F(LiveRunTest, RangeMessagesChangeTheListAndTellTheObservers) {
    m_recorder.CRangesObserver::Attach(&m_run);
    ASSERT_TRUE(Apply(DM_AddRange, Range(100, 199)));
    ASSERT_TRUE(Apply(DM_AddRange, Range(300, 399)));
    // The index in front selects the range to replace: 1 is the range starting at 300, which
    // becomes 350 to 399.
    ASSERT_TRUE(Apply(DM_ModifyRange, WireBytes().I32(1).Append(Range(350, 399)).Get()));
    // Index 5 lies beyond the list, and the -1 further down lies before it. Both messages count as
    // handled but change and announce nothing.
    ASSERT_TRUE(Apply(DM_ModifyRange, WireBytes().I32(5).Append(Range(1, 2)).Get()));
    ASSERT_TRUE(Apply(DM_DeleteRange, WireBytes().I32(0).Get()));
    ASSERT_TRUE(Apply(DM_DeleteRange, WireBytes().I32(-1).Get()));

    EXPECT_EQ(NoteList(),
              (std::vector<std::string>{"ranges 1", "ranges 1", "ranges 2", "ranges 3"}));
    // The final 100 shows that observers are still given the removed range itself and not just an
    // index.
    EXPECT_EQ(m_recorder.m_rangeFirsts, (std::vector<uint32_t>{100, 300, 350, 100}));
    EXPECT_EQ(m_run.m_hooks, (std::vector<std::string>{"range added", "range added",
                                                       "range modified", "range removed 100"}));
    ASSERT_EQ(m_run.GetRanges().GetCount(), 1u);
    EXPECT_EQ(m_run.GetRanges().GetAt(0)->GetFirst(), 350u);
    EXPECT_TRUE(m_run.IsInRanges(360));
}

TEST_F(LiveRunTest, ShortRangeMessagesAreRefused) {
    AddRanges({100});
    // An addition needs twelve bytes and gets eight, the modification breaks off after the first
    // number, and the deletion has two bytes where its index takes four. The one range must come
    // through unchanged.
    EXPECT_FALSE(Apply(DM_AddRange, WireBytes().U32(1).U32(2).Get()));
    EXPECT_FALSE(Apply(DM_ModifyRange, WireBytes().I32(0).U32(1).Get()));
    EXPECT_FALSE(Apply(DM_DeleteRange, WireBytes().U16(0).Get()));
    ASSERT_EQ(m_run.GetRanges().GetCount(), 1u);
    EXPECT_EQ(m_run.GetRanges().GetAt(0)->GetFirst(), 100u);
    EXPECT_TRUE(m_recorder.m_notes.empty());
}

TEST_F(LiveRunTest, ReadRangesReplacesTheListWhole) {
    AddRanges({100});
    auto full =
        Incoming(0x0041, WireBytes().I32(2).Append(Range(1, 2)).Append(Range(5, 6)).Get(), kTag);
    ASSERT_TRUE(m_run.ReadRanges(*full));
    ASSERT_EQ(m_run.GetRanges().GetCount(), 2u);
    EXPECT_EQ(m_run.GetRanges().GetAt(1)->GetFirst(), 5u);
    // Announces two ranges but holds only one. The list read before is kept, so a replacement
    // takes place only once all ranges could be read.
    auto shortList = Incoming(0x0041, WireBytes().I32(2).Append(Range(7, 8)).Get(), kTag);
    EXPECT_FALSE(m_run.ReadRanges(*shortList));
    EXPECT_EQ(m_run.GetRanges().GetCount(), 2u);
    // The written form is a count followed by the ranges, the same layout that ReadRanges takes.
    CVxBuffer written(64);
    m_run.WriteRanges(written);
    EXPECT_EQ(Content(written), WireBytes().I32(2).Append(Range(1, 2)).Append(Range(5, 6)).Get());
}

TEST_F(LiveRunTest, CommitRangesSendsAdditionsBeforeModifications) {
    AddRanges({100, 200, 300});
    // Returns an editable copy which remembers its place in the list, here index 2. A range that
    // does not belong to the run gives null.
    CModifyRange* modified = m_run.ModifyRange(m_run.GetRanges().GetAt(2));
    ASSERT_NE(modified, nullptr);
    EXPECT_EQ(modified->GetIndex(), 2);
    modified->SetLast(310);
    CBaseRange stranger;
    EXPECT_EQ(m_run.ModifyRange(&stranger), nullptr);
    CModifyRange* added = m_run.NewRange();
    added->SetFirst(400);
    m_module.ClearSent();

    m_run.CommitRanges(kTag);
    ASSERT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_AddRange, DM_ModifyRange}));
    // A new range whose last number was not set goes out with 0xFFFFFFFF there. It is sent first
    // although the modification was begun earlier.
    EXPECT_EQ(Content(*m_module.Sent()[0]),
              WireBytes().U32(kRunId).U32(400).U32(0xFFFFFFFF).U32(0).Get());
    // A modification carries the index between the run id and the range. The first number 300 is
    // sent along unchanged with the new last number 310.
    EXPECT_EQ(Content(*m_module.Sent()[1]),
              WireBytes().U32(kRunId).I32(2).U32(300).U32(310).U32(0).Get());
    for (const CMessage* message : m_module.Sent()) {
        EXPECT_EQ(message->GetRequestTag(), kTag);
    }
    // The run changes with the data manager's echo only.
    EXPECT_EQ(m_run.GetRanges().GetCount(), 3u);
    EXPECT_EQ(m_run.GetRanges().GetAt(2)->GetLast(), 399u);
    // The first commit used up the collected edits, so another one has nothing to send.
    m_module.ClearSent();
    m_run.CommitRanges(kTag);
    EXPECT_TRUE(SentIds(m_module).empty());
}

TEST_F(LiveRunTest, DeleteRangeSendsTheIndexAtOnce) {
    AddRanges({100, 200, 300});
    m_module.ClearSent();
    // Deletions of ranges do not wait for a commit: the index goes out immediately. The run's own
    // list still has three entries, because it changes when the data manager sends the deletion
    // back.
    m_run.DeleteRange(m_run.GetRanges().GetAt(2));
    CBaseRange stranger;
    m_run.DeleteRange(&stranger);
    ASSERT_EQ(SentIds(m_module), std::vector<uint16_t>{DM_DeleteRange});
    EXPECT_EQ(Content(*m_module.Sent()[0]), WireBytes().U32(kRunId).I32(2).Get());
    EXPECT_EQ(m_run.GetRanges().GetCount(), 3u);
}

TEST_F(LiveRunTest, CommitChangesSendsPassingsRangesAnnouncementsThenCompetitors) {
    // Opens the lists, without which NewCompetitor and NewAnnouncement return null. Their contents
    // need not have arrived for new entries to be made.
    m_recorder.CCompetitorsObserver::Attach(&m_run);
    m_run.RequestPassings();
    ASSERT_TRUE(Apply(DM_GetPassings, Passings({10})));
    AddRanges({100});
    m_module.ClearSent();

    // The edits are made in a different order from the one expected below, so the order of the
    // messages must come from CommitChanges.
    m_run.NewCompetitor()->SetLastName("New");
    m_run.NewAnnouncement()->SetText("Yellow");
    // Asking for the editable copy is enough. The range is sent even though no value was changed,
    // and the same goes for passing 10.
    m_run.ModifyRange(m_run.GetRanges().GetAt(0));
    m_run.NewPassing();
    ASSERT_NE(m_run.ModifyPassing(10), nullptr);
    EXPECT_EQ(m_run.ModifyPassing(99), nullptr);
    m_run.CommitChanges(kTag);
    EXPECT_EQ(SentIds(m_module), (std::vector<uint16_t>{DM_AddPassings, DM_ModifyPassings,
                                                        DM_ModifyRange, DM_AddAnnouncement,
                                                        DM_AddCompetitor}));
}

TEST_F(LiveRunTest, ListOperationsWaitForTheOpenLists) {
    // With the lists closed, each edit returns null or does nothing, the commit sends nothing and
    // writing leaves the buffer empty.
    EXPECT_EQ(m_run.NewCompetitor(), nullptr);
    EXPECT_EQ(m_run.ModifyCompetitor(1), nullptr);
    EXPECT_EQ(m_run.NewAnnouncement(), nullptr);
    EXPECT_EQ(m_run.ModifyAnnouncement(1), nullptr);
    m_run.DeleteCompetitor(1);
    m_run.DeleteAnnouncement(1);
    m_run.CommitCompetitors(kTag);
    CVxBuffer competitors(64);
    m_run.WriteCompetitors(competitors);
    EXPECT_EQ(competitors.GetLength(), 0u);
    EXPECT_TRUE(SentIds(m_module).empty());

    m_recorder.CCompetitorsObserver::Attach(&m_run);
    Bytes reply = Competitors({2});
    // The reply must contain the announcements part even if there are none, since the run reads
    // both lists from it.
    const Bytes none = Announcements({});
    reply.insert(reply.end(), none.begin(), none.end());
    ASSERT_TRUE(Apply(DM_OpenRun, reply));
    CVxBuffer written(64);
    m_run.WriteCompetitors(written);
    // Compares only the count at the start; the competitor's record follows it.
    EXPECT_EQ(Bytes(written.GetData(), written.GetData() + 4), WireBytes().I32(1).Get());
    CVxBuffer announcements(64);
    m_run.WriteAnnouncements(announcements);
    // An open but empty list writes a count of zero, whereas a closed one writes nothing.
    EXPECT_EQ(Content(announcements), WireBytes().I32(0).Get());
    m_module.ClearSent();
    // The editable copy belongs to competitor 2 from the reply. The commit sends it as one
    // modification that starts with the run id.
    m_run.ModifyCompetitor(2)->SetNumber("5");
    m_run.CommitCompetitors(kTag);
    ASSERT_EQ(SentIds(m_module), std::vector<uint16_t>{DM_ModifyCompetitor});
    EXPECT_EQ(Bytes(m_module.Sent()[0]->GetData(), m_module.Sent()[0]->GetData() + 4),
              WireBytes().U32(kRunId).Get());
}

}  // namespace
