// The connection data store: greeting and takeover, the full data set, the echoes of changes
// with their request numbers, detail subscriptions, passings, requests, and the faults a store
// must survive (cut messages, a server that changes, records that go while windows hold them).
#include "core/comm/Data.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/KernelMessageIds.h"
#include "core/model/ChangeKinds.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/EventsObserver.h"
#include "core/model/PassingsObserver.h"
#include "core/model/RunsObserver.h"
#include "core/model/SettingObserver.h"
#include "core/model/TracksObserver.h"
#include "core/model/TxTranslationsObserver.h"
#include "tests/core/comm/DataStoreFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ServerForms;

// In decimal this is 1073741825, the form in which RecordingCallback writes a run's id.
constexpr uint32_t kRun = 0x40000001;
constexpr uint32_t kOtherRun = 0x40000002;
constexpr uint32_t kEvent = 0x80000001;
constexpr uint32_t kStarted = CBaseRun::kFlagStarted;
// The request tag that CommitChanges(7, 9) puts on its messages: the first argument in the low 32
// bits, the second in the high ones. The cast comes before the shift, because shifting a 32-bit 9
// by 32 would be undefined.
constexpr int64_t kSevenNine = (int64_t{9} << 32) | 7;

// The set most tests start from: one event, a started run that becomes the current one, and a run
// that is not started. One setting holds a number and one holds text, so that both outcomes of a
// numeric read can be tested. The loaded store counts three runs, since the set also brings the
// default run 0x40000000.
FullDataSet SmallRace() {
    FullDataSet set;
    set.events = {{kEvent, "Club race"}};
    set.runs = {{kRun, kStarted}, {kOtherRun, 0}};
    set.settings = {{"transponderusage", "1"}, {"name", "Tramox"}};
    return set;
}

// Every notification of the record subjects, as "<kind letter><change kind> <id> <tag>".
class RecordingObserver : public CTracksObserver,
                          public CEventsObserver,
                          public CRunsObserver,
                          public CTxTranslationsObserver,
                          public CSettingObserver,
                          public CPassingsObserver {
public:
    // Each base has an Attach of its own, so the calls must name the base. Attaching to the store,
    // not to a run, means that passings are heard here only for the list of all. Tests create the
    // observer after the load unless they want to see the load's own notifications.
    explicit RecordingObserver(CData& data) {
        CTracksObserver::Attach(&data);
        CEventsObserver::Attach(&data);
        CRunsObserver::Attach(&data);
        CTxTranslationsObserver::Attach(&data);
        CSettingObserver::Attach(&data);
        CPassingsObserver::Attach(&data);
    }
    // A reload concerns the whole kind and comes without a record, so null is written as id 0.
    // Seen('r', 0, 0, 5) therefore stands for "all runs replaced, tag 5".
    void OnTracksChanged(int32_t kind, CBaseTrack* track, int64_t tag) override {
        Add('t', kind, track != nullptr ? track->GetId() : 0, tag);
    }
    void OnEventsChanged(int32_t kind, CBaseEvent* event, int64_t tag) override {
        Add('e', kind, event != nullptr ? event->GetId() : 0, tag);
    }
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t tag) override {
        Add('r', kind, run != nullptr ? run->GetId() : 0, tag);
    }
    void OnTxTranslationsChanged(int32_t kind, CBaseTxTranslation* t, int64_t tag) override {
        Add('x', kind, t != nullptr ? t->GetId() : 0, tag);
    }
    // Settings have a text key and no id. A reload comes with an empty key, which leaves two
    // spaces in a row, as in "s0  5".
    void OnSettingChanged(int32_t kind, const std::string& key, int64_t tag) override {
        seen.push_back("s" + std::to_string(kind) + " " + key + " " + std::to_string(tag));
    }
    // The middle number is the count of passings handed over with the notification, not the total
    // the store holds; null counts as 0.
    void OnPassingsChanged(int32_t kind, CObjectVector<CBasePassing>* passings,
                           int64_t tag) override {
        seen.push_back("p" + std::to_string(kind) + " " +
                       std::to_string(passings != nullptr ? passings->GetCount() : 0) + " " +
                       std::to_string(tag));
    }

    std::vector<std::string> seen;

private:
    // The longest line needs 43 bytes with its terminator: one letter, 11 characters of kind, 8 of
    // id, 20 of tag and two spaces. The buffer of 64 therefore does not cut it.
    void Add(char what, int32_t kind, uint32_t id, int64_t tag) {
        char text[64];
        std::snprintf(text, sizeof text, "%c%d %08X %lld", what, kind, id,
                      static_cast<long long>(tag));
        seen.emplace_back(text);
    }
};

// Builds the expected line with the same format as RecordingObserver::Add, and the two must change
// together. Seen('r', 2, 0x40000002, 4) gives "r2 40000002 4".
std::string Seen(char what, int32_t kind, uint32_t id, int64_t tag) {
    char text[64];
    std::snprintf(text, sizeof text, "%c%d %08X %lld", what, kind, id, static_cast<long long>(tag));
    return text;
}

// Being a fixture itself, each test starts with a store that has called Connect but has no server
// yet. Tests that need a fresh store per case create further DataStoreFixture objects beside it.
class DataTest : public ::testing::Test, public DataStoreFixture {};

// ---------------------------------------------------------------------------------------------
// Greeting

TEST_F(DataTest, ConnectAsksTheKernelAndGreetsTheFirstServerModule) {
    // The fixture's constructor has called Connect, so the question about the topology is already
    // in the sent list before the test does anything.
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{KernelMessageId::kTopology});
    EXPECT_EQ(Sent()[0]->GetDestinationModule(), 0);
    ClearSent();
    // Another module's report is not the store's business.
    Data().OnServerConnection(kResultManagerModule, 5, kOwnComputer, true);
    EXPECT_TRUE(Sent().empty());

    // Only the report of the data manager's module triggers the greeting, and the greeting goes to
    // exactly the module, process and computer that the report named.
    Report(kOwnComputer);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{DM_Connected});
    const CMessage& greeting = *Sent()[0];
    EXPECT_EQ(greeting.GetDestinationModule(), kDataManagerModule);
    EXPECT_EQ(greeting.GetDestinationProcess(), kServerProcess);
    EXPECT_EQ(greeting.GetDestinationComputer(), kOwnComputer);
    // The raw bytes are compared, not read back through the payload type. A change of field order
    // or width made in reader and writer alike would pass a round trip but shows here.
    EXPECT_EQ(std::vector<uint8_t>(greeting.GetData(), greeting.GetData() + greeting.GetLength()),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 1}));
    // A greeting that has been sent is not yet a connection; the answer makes it one.
    EXPECT_FALSE(Data().IsConnected());

    ClearSent();
    Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
    EXPECT_TRUE(Data().IsConnected());
    EXPECT_EQ(Data().GetHostName(), "timing-pc");
    EXPECT_EQ(m_callback.calls, std::vector<std::string>{"connected"});
    // The answer to the greeting makes the store ask for the full data at once. The request has no
    // payload, and the data comes back under the same message id.
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{DM_ConnectAck});
    EXPECT_EQ(Sent()[0]->GetLength(), 0u);
}

TEST_F(DataTest, ARefusedGreetingAsksForNoData) {
    Report(kOwnComputer);
    ClearSent();
    // A server refuses the greeting by answering with this id in place of DM_Connected. The owner
    // hears "refused" and the request for the full data must not follow. The greeting itself was
    // cleared from the sent list just before, so an empty list proves it.
    Deliver(DM_DataReset, nullptr);
    EXPECT_EQ(m_callback.calls, std::vector<std::string>{"refused"});
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Data().IsConnected());
}

// Who serves the store after a report: the computers are fed in, the own one is kOwnComputer.
TEST_F(DataTest, ALocalServerTakesOverFromARemoteOneNeverTheReverse) {
    struct Case {
        const char* name;
        uint64_t first;   // the server greeted first
        uint64_t second;  // the module reported next
        bool secondConnected;
        uint64_t server;                    // the server afterwards
        std::vector<uint16_t> sentToFirst;  // after the first greeting
        std::vector<uint16_t> sentToSecond;
    };
    // The expected lists hold only what is sent after the first greeting was answered. Just the
    // first case sends anything to a data manager: the remote server is told goodbye and the local
    // one is greeted. In the last case the loss is reported with process 88 although the server
    // came with 77, and the store still has to drop it, as the computer is the same.
    const Case cases[] = {
        {"local over remote", kRemoteComputer, kOwnComputer, true, kOwnComputer, {DM_Disconnect},
         {DM_Connected}},
        {"remote never over local", kOwnComputer, kRemoteComputer, true, kOwnComputer, {}, {}},
        {"second remote ignored", kRemoteComputer, 0xC0C0, true, kRemoteComputer, {}, {}},
        {"other computer's loss ignored", kOwnComputer, kRemoteComputer, false, kOwnComputer, {},
         {}},
        {"server lost", kOwnComputer, kOwnComputer, false, CData::kNoComputer, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, since the outcome depends on which server was greeted
        // before.
        DataStoreFixture store;
        store.Report(c.first);
        store.Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"a"}.WriteTo(b); });
        store.ClearSent();
        store.Report(c.second, 88, c.secondConnected);
        EXPECT_EQ(store.Data().GetServerComputer(), c.server);
        std::vector<uint16_t> toFirst;
        std::vector<uint16_t> toSecond;
        // Messages to other modules, such as the topology question with destination 0, are left
        // out. The rest is sorted by computer; where both reports name the same computer,
        // everything counts as sent to the first.
        for (const CMessage* m : store.Sent()) {
            if (m->GetDestinationModule() != kDataManagerModule) {
                continue;
            }
            (m->GetDestinationComputer() == c.first ? toFirst : toSecond).push_back(m->GetId());
        }
        EXPECT_EQ(toFirst, c.sentToFirst);
        EXPECT_EQ(toSecond, c.sentToSecond);
    }
}

TEST_F(DataTest, TakeoverClearsTheMirrorAndTheOwnerHearsItFirst) {
    Report(kRemoteComputer);
    Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"remote"}.WriteTo(b); });
    Deliver(DM_ConnectAck, [](CVxBuffer& b) { SmallRace().WriteTo(b); });
    // Two runs of the set and the default run.
    ASSERT_EQ(Data().GetRunCount(), 3u);
    m_callback.calls.clear();
    // The report alone is enough for the takeover: the mirror is empty and the server is the new
    // one before that server has answered, so the store is not connected in between.
    Report(kOwnComputer);
    EXPECT_EQ(Data().GetRunCount(), 0u);
    EXPECT_EQ(Data().GetCurrentRun(), nullptr);
    EXPECT_FALSE(Data().IsConnected());
    EXPECT_EQ(Data().GetServerComputer(), kOwnComputer);
    ASSERT_FALSE(m_callback.calls.empty());
    // Only the first call is pinned. Others may follow, but the owner must learn of the disconnect
    // before it hears of anything that results from it.
    EXPECT_EQ(m_callback.calls.front(), "disconnected");
}

// ---------------------------------------------------------------------------------------------
// Full data set and lists

TEST_F(DataTest, TheFullDataSetFillsTheMirrorAndTellsEachKindOnce) {
    // Greet is used here and not Load, so that the observer is in place before the data set
    // arrives and hears its notifications.
    Greet();
    RecordingObserver observer(Data());
    m_callback.calls.clear();
    // The request number 5 has to come back as the tag of each notification the data set causes.
    Deliver(DM_ConnectAck, [](CVxBuffer& b) { SmallRace().WriteTo(b); }, 5);
    EXPECT_TRUE(m_comm.IsComplete());
    EXPECT_EQ(Data().GetTrackCount(), 1u);
    ASSERT_NE(Data().GetDefaultTrack(), nullptr);
    EXPECT_EQ(Data().GetDefaultTrack()->GetTimelines().GetCount(), 1u);
    EXPECT_EQ(Data().GetEventCount(), 1u);
    EXPECT_EQ(Data().GetRunCount(), 3u);
    ASSERT_NE(Data().GetDefaultRun(), nullptr);
    EXPECT_EQ(Data().GetDefaultRun()->GetId(), 0x40000000u);
    ASSERT_NE(Data().GetCurrentRun(), nullptr);
    EXPECT_EQ(Data().GetCurrentRun()->GetId(), kRun);
    EXPECT_EQ(Data().GetMergeCount(), 1u);
    EXPECT_EQ(Data().GetFieldCount(3), 1u);
    EXPECT_EQ(Data().GetField(3, 0)->GetFieldName(), "Team");
    // The competitor list holds one field, so index 1 is past its end. Kind 4 in the next check
    // has no list at all. Both give null, which callers must be ready for.
    EXPECT_EQ(Data().GetField(3, 1), nullptr);
    EXPECT_EQ(Data().GetField(4, 0), nullptr);
    ASSERT_NE(Data().FindTxTranslationByText("Car 12"), nullptr);
    EXPECT_EQ(Data().FindTxTranslationByText("Car 12")->GetId(), 12u);
    EXPECT_NE(Data().FindChampionship(3), nullptr);
    EXPECT_EQ(Data().GetSettingInt64("transponderusage"), 1);
    // "Tramox" is no number, and the numeric read gives the same value for it as for a key that
    // does not exist. A caller that must tell the two apart has to use GetSetting.
    EXPECT_EQ(Data().GetSettingInt64("name"), CData::kNoSetting);
    EXPECT_EQ(Data().GetSettingInt64("missing"), CData::kNoSetting);
    // One line per kind, in the order tracks, events, runs, settings. The observer is also
    // attached for translations and passings, and the full data set is expected to tell it nothing
    // about them.
    EXPECT_EQ(observer.seen,
              (std::vector<std::string>{Seen('t', 0, 0, 5), Seen('e', 0, 0, 5),
                                        Seen('r', 0, 0, 5), "s0  5"}));
    // The current run is announced before the load is reported, so an owner can already use it in
    // OnDataLoaded.
    EXPECT_EQ(m_callback.calls, (std::vector<std::string>{"current 1073741825", "loaded"}));
    // Walks go in ascending id.
    std::vector<uint32_t> ids;
    // GetNextRun takes no argument, so the position of the walk lies in the store. Starting a
    // second walk over the runs inside such a loop would disturb the first.
    for (CRun* run = Data().GetFirstRun(); run != nullptr; run = Data().GetNextRun()) {
        ids.push_back(run->GetId());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x40000000, kRun, kOtherRun}));
}

TEST_F(DataTest, AListMessageReplacesItsKindAndNotifiesOnce) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    // The list is the complete new state of its kind and is not merged with the old one. The
    // default run goes too, because the message does not name it, and the current run goes with
    // the record it pointed to. Three runs go and one comes, yet there is a single reload
    // notification, and the events stay as they were.
    Deliver(DM_RunList, [](CVxBuffer& b) {
        b.PutInt32(1);
        PutRun(b, 0x40000009, "Final", 0);
        b.PutInt32(0);
    }, 3);
    EXPECT_EQ(Data().GetRunCount(), 1u);
    EXPECT_EQ(Data().FindRun(kRun), nullptr);
    EXPECT_EQ(Data().GetCurrentRun(), nullptr);
    EXPECT_EQ(Data().GetDefaultRun(), nullptr);
    EXPECT_EQ(observer.seen, std::vector<std::string>{Seen('r', 0, 0, 3)});
    EXPECT_EQ(Data().GetEventCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Echoes of changes

TEST_F(DataTest, ChangesApplyOnlyOnTheirEchoAndTheKindFollowsTheDeletedFlag) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    CRun* run = Data().FindRun(kOtherRun);
    ASSERT_NE(run, nullptr);
    // ModifyRun gives out a copy for the change. The commit sends that copy and leaves the record
    // alone, so the old name and the silent observer are the proof that nothing is applied ahead
    // of the server.
    CModifyRun* change = Data().ModifyRun(*run);
    change->SetRunName("Heat 2");
    ASSERT_TRUE(Data().CommitChanges(7, 9));
    EXPECT_EQ(run->GetRunName(), "Run " + std::to_string(kOtherRun));  // not before the echo
    EXPECT_TRUE(observer.seen.empty());

    struct Step {
        const char* name;
        uint32_t flags;
        int32_t kind;
    };
    // The kind comes from comparing the deleted flag before and after, so the order of the steps
    // matters: each starts from the flags the last one left. Clear to clear is a modification,
    // clear to set a removal, set to set again a modification, and set to clear counts as an
    // addition.
    const Step steps[] = {{"modified", 0, kChangeModified},
                          {"deleted", CBaseRun::kFlagDeleted, kChangeRemoved},
                          {"still deleted", CBaseRun::kFlagDeleted, kChangeModified},
                          {"restored", 0, kChangeAdded}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        observer.seen.clear();
        Deliver(DM_ModifyRun, [&](CVxBuffer& b) { PutRun(b, kOtherRun, "Heat 2", step.flags); },
                kSevenNine);
        EXPECT_EQ(observer.seen, std::vector<std::string>{Seen('r', step.kind, kOtherRun,
                                                               kSevenNine)});
        // The pointer taken before the first step is still used after the removal. A run marked as
        // deleted stays in the store as the same object, which is what lets the last step bring it
        // back.
        EXPECT_EQ(run->GetRunName(), "Heat 2");
    }
}

TEST_F(DataTest, TheCurrentRunFollowsTheStartedFlag) {
    Load(SmallRace());
    m_callback.calls.clear();
    // Taking the started flag from the current run leaves the store without one, and the owner
    // hears that as a call with null. It does not fall back to another run until one arrives with
    // the flag set.
    Deliver(DM_ModifyRun, [](CVxBuffer& b) { PutRun(b, kRun, "Run", 0); });
    EXPECT_EQ(Data().GetCurrentRun(), nullptr);
    Deliver(DM_ModifyRun, [](CVxBuffer& b) { PutRun(b, kOtherRun, "Run", kStarted); });
    ASSERT_NE(Data().GetCurrentRun(), nullptr);
    EXPECT_EQ(Data().GetCurrentRun()->GetId(), kOtherRun);
    EXPECT_EQ(m_callback.calls,
              (std::vector<std::string>{"current none", "current " + std::to_string(kOtherRun)}));
}

TEST_F(DataTest, ARecordAddedUnderAHeldIdIsAppliedInPlace) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    CRun* held = Data().FindRun(kOtherRun);
    // A second record with the same id must not replace the object, since windows may hold a
    // pointer to it. The new values are written into the held run, and observers are told of a
    // modification, because for them no run was added.
    Deliver(DM_AddRun, [](CVxBuffer& b) { PutRun(b, kOtherRun, "Again", 0); }, 4);
    EXPECT_EQ(Data().FindRun(kOtherRun), held);
    EXPECT_EQ(held->GetRunName(), "Again");
    EXPECT_EQ(observer.seen, std::vector<std::string>{Seen('r', kChangeModified, kOtherRun, 4)});
    observer.seen.clear();
    // The counterpart: an id the store does not hold creates a record and is told as an addition.
    Deliver(DM_AddRun, [](CVxBuffer& b) { PutRun(b, 0x40000005, "New", 0); }, 4);
    ASSERT_NE(Data().FindRun(0x40000005), nullptr);
    EXPECT_EQ(observer.seen, std::vector<std::string>{Seen('r', kChangeAdded, 0x40000005, 4)});
}

TEST_F(DataTest, ChangesOfRecordsTheStoreDoesNotHoldTellNobody) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    // None of these ids is in the small race. An echo for an unknown id must not create a record
    // either, otherwise a modification would bring in runs, events or tracks that were never
    // added.
    Deliver(DM_ModifyRun, [](CVxBuffer& b) { PutRun(b, 0x40000077, "Ghost", 0); });
    Deliver(DM_ModifyEvent, [](CVxBuffer& b) { PutEvent(b, 0x80000077, "Ghost", 0xFFFFFFFF); });
    Deliver(DM_ModifyTrack, [](CVxBuffer& b) { PutTrack(b, 77, "Ghost"); });
    Deliver(DM_DeleteTxTranslation, [](CVxBuffer& b) { DMRecordId{77}.WriteTo(b); });
    Deliver(DM_ModifyTxTranslation, [](CVxBuffer& b) { PutTxTranslation(b, 77, "Ghost"); });
    EXPECT_TRUE(observer.seen.empty());
}

TEST_F(DataTest, TranslationsKeepTheirIdsAndAreRemovedAfterTheNotification) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    Deliver(DM_AddTxTranslation, [](CVxBuffer& b) { PutTxTranslation(b, 99, "Car 99"); }, 1);
    Deliver(DM_ModifyTxTranslation, [](CVxBuffer& b) { PutTxTranslation(b, 99, "Kart 99"); }, 2);
    EXPECT_EQ(Data().FindTxTranslation(99)->GetText(), "Kart 99");
    // The observer reads the id from the record it is given, so the expected "x3 00000063 3" shows
    // that the translation still existed during the notification. Had it been gone already and
    // null been passed, the id would read 00000000. The lookup afterwards finds nothing.
    Deliver(DM_DeleteTxTranslation, [](CVxBuffer& b) { DMRecordId{99}.WriteTo(b); }, 3);
    EXPECT_EQ(Data().FindTxTranslation(99), nullptr);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{Seen('x', 1, 99, 1), Seen('x', 2, 99, 2),
                                                       Seen('x', 3, 99, 3)}));
}

TEST_F(DataTest, FieldMessagesOutsideTheListsChangeNothingAndAreLogged) {
    Load(SmallRace());
    m_callback.calls.clear();
    struct Case {
        const char* name;
        uint16_t id;
        uint32_t kind;
        uint32_t index;
        bool applies;
    };
    // The lists are numbered 0 to 3, so 4 and 7 name none. The order of the cases counts: the
    // track field deleted in the last one is the field that "add to list 0" put there.
    const Case cases[] = {
        {"add to list 4", DM_AddField, 4, 0, false},
        {"modify past the end", DM_ModifyField, 3, 1, false},
        {"delete past the end", DM_DeleteField, 3, 1, false},
        {"delete from list 7", DM_DeleteField, 7, 0, false},
        {"add to list 0", DM_AddField, 0, 0, true},
        {"modify the competitor field", DM_ModifyField, 3, 0, true},
        {"delete the track field", DM_DeleteField, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_callback.calls.clear();
        // Taken anew for each case, so that a rejected message must add exactly one log line and
        // an applied one none.
        const size_t logs = LogTexts().size();
        Deliver(c.id, [&](CVxBuffer& b) {
            // An added field goes to the end of its list, so its message names only the list; the
            // other two also carry the index.
            DMFieldPosition{c.kind, c.index}.WriteTo(b, c.id != DM_AddField);
            // A deletion is complete with the position and carries no field.
            if (c.id != DM_DeleteField) {
                CBaseField field;
                field.SetFieldName("Weather");
                WriteVxObject(b, field);
            }
        });
        EXPECT_EQ(m_callback.calls.size(), c.applies ? 1u : 0u);
        EXPECT_EQ(LogTexts().size(), logs + (c.applies ? 0 : 1));
    }
    // The track list is back to empty after its addition and deletion, and the competitor field
    // that came as "Team" has the new name.
    EXPECT_EQ(Data().GetFieldCount(0), 0u);
    EXPECT_EQ(Data().GetField(3, 0)->GetFieldName(), "Weather");
}

TEST_F(DataTest, SettingsAreSentOnlyWhenTheyDifferAndChangeOnTheEcho) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    ClearSent();
    // The value equals the stored one, so nothing is sent, and the call still returns true: for
    // the caller the setting has the value it asked for.
    EXPECT_TRUE(Data().SetSettingInt("transponderusage", 1));
    EXPECT_TRUE(Sent().empty());
    // The number 2 goes out as the text "2". The stored value stays 1 until the server's echo
    // arrives, as the check after the sent message shows.
    EXPECT_TRUE(Data().SetSettingUInt16("transponderusage", 2));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{DM_SetSetting});
    DMSetting sent;
    Sent()[0]->Rewind();
    ASSERT_TRUE(sent.ReadFrom(*Sent()[0]));
    EXPECT_EQ(sent.value, "2");
    EXPECT_EQ(Data().GetSettingInt64("transponderusage"), 1);
    // The kind follows the message and not whether the key was known. The setting
    // "transponderusage" exists and is told as kind 1, while "limit" is new and is told as kind 2.
    Deliver(DM_SetSetting, [](CVxBuffer& b) { DMSetting{"transponderusage", "2"}.WriteTo(b); }, 6);
    Deliver(DM_SettingValue, [](CVxBuffer& b) { DMSetting{"limit", "-5"}.WriteTo(b); });
    Deliver(DM_DeleteSetting, [](CVxBuffer& b) { DMSettingKey{"name"}.WriteTo(b); });
    EXPECT_EQ(Data().GetSettingInt64("transponderusage"), 2);
    EXPECT_EQ(Data().GetSettingInt64("limit"), -5);
    std::string value;
    EXPECT_FALSE(Data().GetSetting("name", value));
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"s1 transponderusage 6", "s2 limit 0",
                                                       "s3 name 0"}));
    ClearSent();
    // The comparison uses the value the server sent last, so setting -5 again sends nothing.
    EXPECT_TRUE(Data().SetSettingInt("limit", -5));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DataTest, TheTopEventFollowsTheParentsAndNeedsThemAll) {
    Load(SmallRace());
    // The walk goes up from the group to the club race, which is the top. The orphan names the
    // parent 0x80000050, which the store does not hold; the result is then null and not the orphan
    // itself, so callers do not mistake a partly known chain for a complete one.
    Deliver(DM_AddEvent, [](CVxBuffer& b) { PutEvent(b, 0x80000002, "Group", kEvent); });
    Deliver(DM_AddEvent, [](CVxBuffer& b) { PutEvent(b, 0x80000003, "Orphan", 0x80000050); });
    EXPECT_EQ(Data().GetTopEvent(Data().FindEvent(0x80000002)), Data().FindEvent(kEvent));
    EXPECT_EQ(Data().GetTopEvent(Data().FindEvent(0x80000003)), nullptr);
    EXPECT_EQ(Data().GetTopEvent(nullptr), nullptr);
}

TEST_F(DataTest, ParentsThatFormALoopEndTheWalkAsAMissingParentAndAreLoggedOnce) {
    Load(SmallRace());
    // The heat arrives before its parent does, which the store accepts. The last message closes
    // the loop: 0x80000001 has the parent 0x80000002, whose parent is 0x80000001. The heat
    // 0x80000003 hangs below the loop without being part of it.
    Deliver(DM_AddEvent, [](CVxBuffer& b) { PutEvent(b, 0x80000003, "Heat", 0x80000002); });
    Deliver(DM_AddEvent, [](CVxBuffer& b) { PutEvent(b, 0x80000002, "Group", kEvent); });
    Deliver(DM_ModifyEvent, [](CVxBuffer& b) { PutEvent(b, kEvent, "Loop", 0x80000002); });
    const size_t logs = LogTexts().size();
    // Entered from below the loop, from each of its events, and again: one line for the loop.
    for (const uint32_t id : {0x80000003u, 0x80000002u, kEvent, 0x80000003u}) {
        EXPECT_EQ(Data().GetTopEvent(Data().FindEvent(id)), nullptr) << std::hex << id;
    }
    const std::vector<std::string> texts = LogTexts();
    ASSERT_EQ(texts.size(), logs + 1);
    // The first walk starts at the heat and meets 0x80000002 first, yet the text begins with
    // 0x80000001. The same loop has to give the same text wherever it is entered, or the four
    // walks would log more than one line.
    EXPECT_EQ(texts.back(), "The parents of events form a loop, taken as a missing parent: "
                            "0x80000001 -> 0x80000002 -> 0x80000001");
    // An event that is its own parent is a loop of its own.
    Deliver(DM_ModifyEvent, [](CVxBuffer& b) { PutEvent(b, 0x80000003, "Heat", 0x80000003); });
    // The shortest possible loop. It is a different one from the loop before, so it gets a log
    // line of its own.
    EXPECT_EQ(Data().GetTopEvent(Data().FindEvent(0x80000003)), nullptr);
    EXPECT_EQ(LogTexts().back(), "The parents of events form a loop, taken as a missing parent: "
                                 "0x80000003 -> 0x80000003");
}

TEST_F(DataTest, AnswersOfTheServerReachTheCallbackWithTheirStatus) {
    Load(SmallRace());
    m_callback.calls.clear();
    // An answer without payload counts as status 0. The same holds for the import answer below,
    // which carries the event's id and no status. The later backup answer does carry one and
    // arrives as 3.
    Deliver(DM_CreateBackup, nullptr);
    Deliver(DM_CreateBackup, [](CVxBuffer& b) { b.PutInt32(DMAnswerStatus::kFailed); });
    // The value of a progress message reaches the owner through OnRestoreResult.
    Deliver(DM_Progress, [](CVxBuffer& b) { DMProgress{2}.WriteTo(b); });
    Deliver(DM_ImportRunData, [](CVxBuffer& b) { DMRecordId{kEvent}.WriteTo(b); });
    Deliver(DM_ExportRunData, [](CVxBuffer& b) {
        DMExportRunDataAnswer{kEvent, "<runs/>", DMAnswerStatus{DMAnswerStatus::kMalformed}}
            .WriteTo(b);
    });
    const std::string event = std::to_string(kEvent);
    EXPECT_EQ(m_callback.calls,
              (std::vector<std::string>{"backup 0", "backup 3", "restore 2", "imported " + event + " 0",
                                        "exported " + event + " <runs/> 2"}));
}

// ---------------------------------------------------------------------------------------------
// Requests, details and passings

TEST_F(DataTest, RequestsCarryTheirPayloadsAndAnEventId) {
    Load(SmallRace());
    ClearSent();
    EXPECT_TRUE(Data().CreateBackup("Data/Backup/1"));
    EXPECT_TRUE(Data().RestoreBackup("Data/RestoreBackup", 1, 1252));
    EXPECT_TRUE(Data().RestoreData("Data/RestoreBackup", 0));
    EXPECT_TRUE(Data().DeleteField(3, 0));
    EXPECT_TRUE(Data().DeleteTxTranslation(12));
    EXPECT_TRUE(Data().DeleteChampionship(3));
    EXPECT_TRUE(Data().ImportRunData(kEvent, "<runs/>"));
    EXPECT_TRUE(Data().ExportRunData(kEvent));
    EXPECT_TRUE(Data().DeleteSetting("name"));
    EXPECT_TRUE(Data().RequestAllPassings(0, 0xFFFFFFFF));
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{DM_CreateBackup, DM_RestoreBackup, DM_RestoreData,
                                                DM_DeleteField, DM_DeleteTxTranslation,
                                                DM_DeleteChampionship, DM_ImportRunData,
                                                DM_ExportRunData, DM_DeleteSetting,
                                                DM_GetPassings}));
    // These requests go out at once and belong to no commit, so they carry the tag 0. Each message
    // is rewound here so that the reads below start at its first byte.
    for (CMessage* m : Sent()) {
        EXPECT_EQ(m->GetRequestTag(), 0);
        m->Rewind();
    }
    DMImportRunData import;
    // Index 6 is the import and index 9 the request for passings, counted in the order of the
    // calls above.
    ASSERT_TRUE(import.ReadFrom(*Sent()[6]));
    EXPECT_EQ(import.eventId, kEvent);
    DMPassingRequest range;
    ASSERT_TRUE(range.ReadFrom(*Sent()[9]));
    // RequestAllPassings names no run; the run id 0xFFFFFFFF stands for all of them.
    EXPECT_EQ(range.runId, 0xFFFFFFFFu);
    EXPECT_EQ(range.last, 0xFFFFFFFFu);
}

TEST_F(DataTest, WithoutAServerNothingIsSentAndRequestsFail) {
    // Removes the topology question of the constructor. No data manager has been reported, so from
    // here on an empty list means that no request left the store.
    ClearSent();
    EXPECT_FALSE(Data().CreateBackup("x"));
    EXPECT_FALSE(Data().SetSetting("a", "b"));
    EXPECT_FALSE(Data().RequestAllPassings(0, 0xFFFFFFFF));
    // Editing works without a server. The failed commit keeps the queue, so the work is not lost
    // and can be sent later.
    Data().NewTrack()->SetName("Oval");
    EXPECT_FALSE(Data().CommitChanges(1, 2));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Data().HasPendingModifications());
    // The same server again: the pending track goes now.
    Greet();
    ClearSent();
    // Going from no server to the first one keeps the queued track; changes are dropped when one
    // server computer gives way to another. The greeting answer is enough for a commit here, as no
    // data set has been delivered.
    EXPECT_TRUE(Data().CommitChanges(1, 2));
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{DM_AddTrack});
}

// Does nothing with what it hears. Its being attached is what makes the store subscribe to
// details.
class CompetitorWatcher : public CCompetitorsObserver {
public:
    void OnCompetitorsChanged(int32_t, CCompetitorsSubject*, int64_t) override {}
};

TEST_F(DataTest, DetailsOpenWithTheFirstObserverAndCloseAfterTheLast) {
    Load(SmallRace());
    ClearSent();
    {
        // The block ends the lives of the watchers, and their destruction detaches them. Nothing
        // calls Detach here, so the close messages show that a watcher which simply goes away also
        // ends its subscription.
        CompetitorWatcher first;
        CompetitorWatcher second;
        first.Attach(Data().FindEvent(kEvent));
        // The second watcher of the same event finds the details open, so no second DM_OpenEvent
        // goes out.
        second.Attach(Data().FindEvent(kEvent));
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{DM_OpenEvent});
        first.Attach(Data().FindRun(kRun));
        EXPECT_EQ(SentIds(), (std::vector<uint16_t>{DM_OpenEvent, DM_OpenRun}));
    }
    // One close per subject, though the event had two watchers. The one declared last goes first
    // and closes nothing, because the other still watches the event.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{DM_OpenEvent, DM_OpenRun, DM_CloseEvent,
                                                DM_CloseRun}));
}

TEST_F(DataTest, PassingsReachTheRunThatFollowsThemAndTheListOfAll) {
    Load(SmallRace());
    RecordingObserver observer(Data());
    CRun* run = Data().FindRun(kRun);
    ClearSent();
    // Marks the run as one that follows its passings and sends the request. Without this call the
    // run would keep none of those that arrive, as the other run shows further down.
    run->RequestPassings();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{DM_GetPassings});
    Sent()[0]->Rewind();
    DMPassingRequest request;
    ASSERT_TRUE(request.ReadFrom(*Sent()[0]));
    EXPECT_EQ(request.runId, kRun);

    // Builds the writer for a message with passings: the run's id, the count, then the passings.
    // The inner lambda captures by value because it is used after the outer one has returned and
    // its parameters are gone.
    auto passings = [](uint32_t runId, std::vector<uint32_t> ids) {
        return [runId, ids](CVxBuffer& b) {
            b.PutUInt32(runId).PutInt32(static_cast<int32_t>(ids.size()));
            for (uint32_t id : ids) {
                PutPassing(b, id, 1000 + id);
            }
        };
    };
    Deliver(DM_GetPassings, passings(kRun, {1, 2}));
    EXPECT_EQ(run->GetPassingCount(), 2u);
    EXPECT_EQ(Data().GetPassingCount(), 0u);  // a run's answer is the run's alone
    // A new passing of a following run goes to both places: the run now has 3, and the list of all
    // has its first.
    Deliver(DM_AddPassings, passings(kRun, {3}));
    EXPECT_EQ(run->GetPassingCount(), 3u);
    EXPECT_EQ(Data().GetPassingCount(), 1u);
    // A run that did not ask keeps nothing; the list of all passings takes them.
    Deliver(DM_AddPassings, passings(kOtherRun, {4}));
    EXPECT_EQ(Data().FindRun(kOtherRun)->GetPassingCount(), 0u);
    EXPECT_EQ(Data().GetPassingCount(), 2u);
    // An answer for all runs adds to the list of all and does not replace it: the two passings
    // added before and these two make 4.
    Deliver(DM_GetPassings, passings(0xFFFFFFFF, {5, 6}));
    EXPECT_EQ(Data().GetPassingCount(), 4u);
    // The observer is attached to the list of all, so the answer meant for the run alone is
    // missing here. The two additions come with one passing each, and the answer for all comes as
    // a reload without passings.
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"p1 1 0", "p1 1 0", "p0 0 0"}));
}

// ---------------------------------------------------------------------------------------------
// Commit

TEST_F(DataTest, ACommitSendsKindByKindWithTheRequestNumber) {
    Load(SmallRace());
    ClearSent();
    // The changes are made in a mixed order on purpose, the event before the track, so that the
    // order of sending can be seen to come from the kinds and not from the calls.
    Data().ModifyEvent(*Data().FindEvent(kEvent))->SetEventName("Renamed");
    Data().NewTrack()->SetName("Oval");
    // Two changes of the same run stay two messages and are not merged. They must go out in the
    // order they were made, or "First" would win over "Second" at the server.
    Data().ModifyRun(*Data().FindRun(kRun))->SetRunName("First");
    Data().ModifyRun(*Data().FindRun(kRun))->SetRunName("Second");
    Data().NewField(2)->SetFieldName("Weather");
    Data().ModifyField(3, 0)->SetFieldName("Club");
    // A modification needs a record the store holds. For an unknown position or id the result is
    // null and nothing is queued, so callers have to check it before use.
    EXPECT_EQ(Data().ModifyField(3, 1), nullptr);
    EXPECT_EQ(Data().ModifyTxTranslation(404), nullptr);
    EXPECT_EQ(Data().ModifyChampionship(404), nullptr);
    Data().NewTxTranslation()->SetId(55);
    Data().NewChampionship();
    CTrack* track = Data().GetDefaultTrack();
    // The timeline and the section belong to an existing track, yet they are sent together with
    // the tracks, directly after the new one.
    track->CreateNewTimeline();
    track->CreateNewSection();
    Data().NewPassing();

    ASSERT_TRUE(Data().CommitChanges(7, 9));
    EXPECT_EQ(SentIds(),
              (std::vector<uint16_t>{DM_AddTrack, DM_AddTimeline, DM_AddSection, DM_ModifyEvent,
                                     DM_ModifyRun, DM_ModifyRun, DM_AddTxTranslation,
                                     DM_AddChampionship, DM_AddField, DM_ModifyField,
                                     DM_AddPassings}));
    std::vector<int64_t> tags;
    for (CMessage* m : Sent()) {
        tags.push_back(m->GetRequestTag());
    }
    // The timeline at index 1 and the passings at index 10 go out with tag 0; the other nine carry
    // the request number. Code that waits for an echo with that number cannot rely on those two
    // kinds.
    EXPECT_EQ(tags, (std::vector<int64_t>{kSevenNine, 0, kSevenNine, kSevenNine, kSevenNine,
                                          kSevenNine, kSevenNine, kSevenNine, kSevenNine,
                                          kSevenNine, 0}));
    // A new record goes out with id -1; the run modifications in queue order.
    Sent()[0]->Rewind();
    uint32_t id = 0;
    Sent()[0]->GetUInt32(id);
    EXPECT_EQ(id, 0xFFFFFFFFu);
    CModifyRun second;
    // Index 5 is the later of the two run modifications, so finding "Second" there proves their
    // order.
    Sent()[5]->Rewind();
    ReadVxObject(*Sent()[5], second);  // the id first, as the record reads it
    Sent()[5]->Rewind();
    Sent()[5]->GetUInt32(id);
    second.Serialize(*Sent()[5], true);
    EXPECT_EQ(second.GetRunName(), "Second");
    // The field modification names its list and position.
    Sent()[9]->Rewind();
    DMFieldPosition position;
    ASSERT_TRUE(position.ReadFrom(*Sent()[9], true));
    EXPECT_EQ(position.kind, 3u);
    EXPECT_EQ(position.index, 0u);

    ClearSent();
    // A successful commit empties the queue. Another one then has nothing to send, which counts as
    // success and not as a failure.
    EXPECT_FALSE(Data().HasPendingModifications());
    EXPECT_TRUE(Data().CommitChanges(1, 1));
    EXPECT_TRUE(Sent().empty());
    // Nothing changed before the echo.
    EXPECT_EQ(Data().FindEvent(kEvent)->GetEventName(), "Club race");
}

TEST_F(DataTest, PendingChangesAreDroppedWhenTheServerComputerChanges) {
    Report(kRemoteComputer);
    Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"remote"}.WriteTo(b); });
    Deliver(DM_ConnectAck, [](CVxBuffer& b) { SmallRace().WriteTo(b); });
    Data().ModifyRun(*Data().FindRun(kRun))->SetRunName("Meant for the remote server");
    // The remote server comes back: its ids still hold.
    Report(kRemoteComputer, kServerProcess, false);
    Report(kRemoteComputer);
    EXPECT_TRUE(Data().HasPendingModifications());
    // A local one takes over: the queued copy names a run of another data folder.
    m_callback.calls.clear();
    // Record ids are only valid for the server that gave them out. Sending the queued copy to the
    // local server could rename an unrelated run that happens to have the same id, so the queue
    // goes, and the owner is told after it has heard of the disconnect.
    Report(kOwnComputer);
    EXPECT_FALSE(Data().HasPendingModifications());
    EXPECT_EQ(m_callback.calls, (std::vector<std::string>{"disconnected", "pending cleared"}));
    Deliver(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"local"}.WriteTo(b); });
    ClearSent();
    // The store is connected again, so a queued change would be sent now. A commit that succeeds
    // with an empty sent list shows that the change is really gone.
    EXPECT_TRUE(Data().CommitChanges(1, 0));
    EXPECT_TRUE(Sent().empty());
}

// ---------------------------------------------------------------------------------------------
// Windows that hold records across a disconnect

// A window that keeps the current run and reads it whenever the runs change, as a timing
// window does; it drops the run when the whole set is replaced.
class CurrentRunWindow : public CRunsObserver {
public:
    explicit CurrentRunWindow(CData& data) : m_data(data) {
        Attach(&data);
        m_run = data.GetCurrentRun();
    }
    // Reads the held run before it looks at the kind. This is the access that fails if the store
    // frees its runs before it notifies.
    void OnRunsChanged(int32_t kind, CBaseRun*, int64_t) override {
        if (m_run != nullptr) {
            names.push_back(m_run->GetRunName());  // must still be alive here
        }
        // Other kinds leave the run object in place, so the pointer can stay. After a reload the
        // old object is about to go, and the store must already name its new current run, or null,
        // when this is called.
        if (kind == kChangeReloaded) {
            m_run = m_data.GetCurrentRun();
        }
    }
    CBaseRun* Held() const { return m_run; }
    std::vector<std::string> names;

private:
    CData& m_data;
    CBaseRun* m_run = nullptr;
};

TEST_F(DataTest, AWindowHoldingTheCurrentRunHearsOfTheDisconnectBeforeTheRunGoes) {
    Load(SmallRace());
    CurrentRunWindow window(Data());
    ASSERT_NE(window.Held(), nullptr);
    Deliver(DM_Disconnect, nullptr);
    EXPECT_EQ(window.Held(), nullptr);
    // Exactly one name: the run was readable during the reload notification, and the window let go
    // of it there, so later notifications have nothing to read.
    EXPECT_EQ(window.names, std::vector<std::string>{"Run " + std::to_string(kRun)});
    EXPECT_FALSE(Data().IsConnected());
    EXPECT_EQ(Data().GetRunCount(), 0u);
    // The store asks its kernel again.
    EXPECT_EQ(SentIds().back(), KernelMessageId::kTopology);
    // A run list that replaces the runs does the same.
    Load(SmallRace());
    // Called by hand, so that the window holds the current run regardless of whether the load set
    // that run before or after it notified.
    window.OnRunsChanged(kChangeReloaded, nullptr, 0);
    ASSERT_NE(window.Held(), nullptr);
    Deliver(DM_RunList, [](CVxBuffer& b) { b.PutInt32(0); });
    EXPECT_EQ(window.Held(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Messages cut short

TEST_F(DataTest, EveryMessageCutShortIsRefusedWithoutACrash) {
    struct Case {
        const char* name;
        uint16_t id;
        std::function<void(CVxBuffer&)> write;
    };
    // Each entry needs a payload, because one that writes nothing would have no cut to test and
    // would pass unseen. Messages for which an empty payload is valid, such as the backup answer,
    // do not fit here.
    const Case cases[] = {
        {"full data set", DM_ConnectAck, [](CVxBuffer& b) { SmallRace().WriteTo(b); }},
        {"run list", DM_RunList,
         [](CVxBuffer& b) {
             b.PutInt32(1);
             PutRun(b, 0x40000009, "Final", 0);
             b.PutInt32(0);
         }},
        {"added run", DM_AddRun, [](CVxBuffer& b) { PutRun(b, 0x40000009, "Final", 0); }},
        {"modified run", DM_ModifyRun, [](CVxBuffer& b) { PutRun(b, kRun, "Final", 0); }},
        {"added event", DM_AddEvent,
         [](CVxBuffer& b) { PutEvent(b, 0x80000009, "Cup", 0xFFFFFFFF); }},
        {"added track", DM_AddTrack, [](CVxBuffer& b) { PutTrack(b, 9, "Oval"); }},
        {"added translation", DM_AddTxTranslation,
         [](CVxBuffer& b) { PutTxTranslation(b, 9, "Car 9"); }},
        {"added championship", DM_AddChampionship,
         [](CVxBuffer& b) { PutChampionship(b, 9, "<c/>"); }},
        {"setting", DM_SetSetting, [](CVxBuffer& b) { DMSetting{"key", "value"}.WriteTo(b); }},
        {"field", DM_ModifyField,
         [](CVxBuffer& b) {
             DMFieldPosition{3, 0}.WriteTo(b, true);
             CBaseField field;
             WriteVxObject(b, field);
         }},
        {"passings", DM_AddPassings,
         [](CVxBuffer& b) {
             b.PutUInt32(kRun).PutInt32(2);
             PutPassing(b, 1, 5);
             PutPassing(b, 2, 5);
         }},
        {"greeting answer", DM_Connected,
         [](CVxBuffer& b) { DMGreetingAnswer{"host"}.WriteTo(b); }},
        {"export answer", DM_ExportRunData,
         [](CVxBuffer& b) { DMExportRunDataAnswer{kEvent, "<x/>", {}}.WriteTo(b); }},
    };
    for (const Case& c : cases) {
        // Serves only to build the complete message, whose bytes are then copied. The cuts are
        // delivered to other stores.
        DataStoreFixture probe;
        const std::unique_ptr<CMessage> whole = probe.FromServer(c.id, c.write);
        const std::vector<uint8_t> bytes(whole->GetData(), whole->GetData() + whole->GetLength());
        // Runs through each length from an empty payload to one byte short of the whole. The
        // complete message is left out, as it would be accepted and log nothing.
        for (size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(length));
            // A new loaded store for each cut, so that whatever a partly read message leaves
            // behind cannot affect the next length.
            DataStoreFixture store;
            store.Load(SmallRace());
            RecordingObserver observer(store.Data());
            const size_t runs = store.Data().GetRunCount();
            const size_t logs = store.LogTexts().size();
            store.Deliver(c.id, [&](CVxBuffer& b) { b.PutBytes(bytes.data(), length); });
            // Each cut must leave a trace in the log; how many lines it takes is left open.
            EXPECT_GT(store.LogTexts().size(), logs);
            // A single change cut short changes nothing and tells nobody.
            if (c.id != DM_ConnectAck && c.id != DM_RunList && c.id != DM_AddPassings) {
                EXPECT_TRUE(observer.seen.empty());
                EXPECT_EQ(store.Data().GetRunCount(), runs);
            }
        }
    }
}

}  // namespace
