// The result-manager client: its connection and observers, the view list and the table views'
// subscriptions, record access by owner id, settings, manual passings and the commit of the
// store and its lap views.
#include "core/comm/RMComm.h"

#include "core/comm/Data.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMView.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewObserver.h"
#include "core/foundation/Parameters.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/ConversionHelper.h"
#include "core/model/ModifyPassing.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Times of day are written as multiples of this, so 12 * kSecond goes out and must come back as
// 12000000.
constexpr int64_t kSecond = 1000000;

// Tests reach the client through Comm(), and use m_comm itself where they report a lost server
// connection or destroy the client before the fixture does.
class RMCommTest : public ::testing::Test, public RMCommFixture {
protected:
    // Writes the answer's form: the number of names, then each name. An empty list is a valid
    // answer with a count of 0, and one test relies on that.
    void DeliverViewList(const std::vector<std::string>& names) {
        Deliver(RM_ViewList, [&](CVxBuffer& b) {
            b.PutInt32(static_cast<int32_t>(names.size()));
            for (const std::string& name : names) {
                b.PutString(name);
            }
        });
    }
};

// Gives the tests something to attach to and detach from a view. Row changes are ignored because
// only the subscription traffic and the list of attached views are checked.
class ViewWatcher : public CVxViewObserver {
public:
    void OnViewRowsChanged(int32_t, CVxView*) override {}
};

TEST_F(RMCommTest, TheStoreGreetsModuleFiveAndAFullDataSetAsksForTheViewListOnce) {
    Greet();
    const CMessage* greeting = nullptr;
    for (const CMessage* message : Sent()) {
        if (message->GetId() == DM_Connected) {
            greeting = message;
        }
    }
    // Stops here when no greeting went out, since the lines below dereference it.
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->GetDestinationModule(), kResultManager);
    CVxBuffer payload = Received(Content(*greeting));
    DMGreeting read;
    ASSERT_TRUE(read.ReadFrom(payload));
    EXPECT_EQ(read.protocolWord, 0x01010000u);
    EXPECT_TRUE(Comm().IsConnected());

    // Forgets what the greeting sent, so the count below covers only what the full data set
    // causes.
    ClearSent();
    Load();
    const std::vector<uint16_t> ids = SentIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), RM_ViewList), 1);
    for (const CMessage* message : Sent()) {
        if (message->GetId() == RM_ViewList) {
            // Request and answer share the id RM_ViewList; the request has no payload, the answer
            // carries the names.
            EXPECT_EQ(message->GetLength(), 0u);
        }
    }
}

TEST_F(RMCommTest, ObserversHearOfTheDataWhenTheViewListArrives) {
    RecordingCommObserver observer;
    observer.AttachComm(&Comm());
    Load();
    // No "ready" yet: the full data set brings the connection and the current run, but the view
    // list is still outstanding.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "current 40000001"}));

    observer.calls.clear();
    DeliverViewList({"Results", "Laps"});
    // The current run is told a second time after "ready", so an observer hears of it again once
    // the view names are there.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"ready", "current 40000001"}));
    DeliverViewList({"Sections"});
    // A further list adds its names behind those already held; it does not replace them.
    EXPECT_EQ(Comm().GetViewNames(), (std::vector<std::string>{"Results", "Laps", "Sections"}));

    // Late and repeated attachments.
    RecordingCommObserver late;
    late.AttachComm(&Comm());
    late.AttachComm(&Comm());
    // Attaching once the data is ready reports "ready" at once, without the current run. The
    // second attachment of the same observer adds no second call.
    EXPECT_EQ(late.calls, (std::vector<std::string>{"ready"}));
    late.calls.clear();
    // Even a list without names counts as an answer and tells the observers.
    DeliverViewList({});
    EXPECT_EQ(late.calls, (std::vector<std::string>{"ready", "current 40000001"}));
    // Two attachments leave one entry, which is also why the delivery above was heard once and not
    // twice.
    EXPECT_EQ(late.GetComms().size(), 1u);
}

// A view list that arrives after the server let the client go, before the new connection's full
// data set, answers the old connection's request: the store is empty, nobody hears of data. The
// new full data set asks again, and its answer tells the observers.
TEST_F(RMCommTest, AViewListOfAConnectionGoneTellsNobody) {
    Load();
    RecordingCommObserver observer;
    observer.AttachComm(&Comm());
    DeliverViewList({"Results"});
    // Drops the calls of the first, complete connection, so that the expectation starts at the
    // disconnect.
    observer.calls.clear();

    Deliver(DM_Disconnect, {});
    Greet();
    DeliverViewList({"Results"});
    // The late list adds no "ready" behind "connected", because no full data set has come since
    // the new greeting.
    EXPECT_EQ(observer.calls,
              (std::vector<std::string>{"disconnected", "current none", "connected"}));
    // "Results" was delivered on both connections, yet it is held once.
    EXPECT_EQ(Comm().GetViewNames(), (std::vector<std::string>{"Results"}));

    observer.calls.clear();
    ClearSent();
    Load();
    const std::vector<uint16_t> ids = SentIds();
    // The late answer must not pass for the new connection's own: the request still goes out once.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), RM_ViewList), 1);
    DeliverViewList({"Results"});
    EXPECT_EQ(observer.calls,
              (std::vector<std::string>{"connected", "current 40000001", "ready",
                                        "current 40000001"}));
}

TEST_F(RMCommTest, AnObserverLeavingDuringANotificationSkipsNoOther) {
    std::vector<std::string> journal;
    RecordingCommObserver a, b, c;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    // All three write to one journal, so it shows the order across observers and not just each
    // one's own calls.
    for (RecordingCommObserver* o : {&a, &b, &c}) {
        o->journal = &journal;
        o->AttachComm(&Comm());
    }
    // a removes itself and c; b removes itself.
    a.then = [&](const std::string&) {
        a.DetachComm(&Comm());
        c.DetachComm(&Comm());
    };
    b.then = [&](const std::string&) { b.DetachComm(&Comm()); };
    Greet();
    // b is still called although a left before it, and c, removed before its turn, hears nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"a connected", "b connected"}));

    RecordingCommObserver d, e;
    d.name = "d";
    e.name = "e";
    // Cleared before d and e attach, so the expectation below also shows that attaching to a
    // connected client without data reports nothing.
    journal.clear();
    for (RecordingCommObserver* o : {&d, &e}) {
        o->journal = &journal;
        o->AttachComm(&Comm());
    }
    // Here the leaving observer is directly followed by one that stays: e must not be passed over
    // when d's entry goes away in the middle of the round.
    d.then = [&](const std::string&) { d.DetachComm(&Comm()); };
    Deliver(DM_CreateBackup, [](CVxBuffer& b) { b.PutInt32(0); });
    EXPECT_EQ(journal, (std::vector<std::string>{"d backup 0", "e backup 0"}));
}

TEST_F(RMCommTest, ADisconnectTellsTheObserversBeforeTheViewsGo) {
    Load();
    DeliverViewList({"Results"});
    CVxView* view = Comm().GetView("Results", false, 0);
    ASSERT_NE(view, nullptr);
    std::vector<std::string> journal;
    RecordingCommObserver observer;
    observer.AttachComm(&Comm());
    // Counts the views at the moment of the call. Observers may still use their views then: the
    // count is 1 inside the notification and 0 once the connection call has returned.
    observer.then = [&](const std::string& line) {
        if (line == "disconnected") {
            journal.push_back("views " + std::to_string(Comm().GetViewCount()));
        }
    };
    m_comm->OnServerConnection(kResultManager, kServerProcess, kOwnComputer, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"views 1"}));
    EXPECT_EQ(Comm().GetViewCount(), 0u);
    EXPECT_FALSE(Comm().IsConnected());
    // The names read so far stay.
    EXPECT_EQ(Comm().GetViewNames().size(), 1u);
}

TEST_F(RMCommTest, AViewSubscribesWithItsFirstObserverAndReleasesAfterItsLast) {
    Load();
    CParameters parameters;
    parameters.SetString("class", "Pro");
    CVxView* view = Comm().GetView("Results", false, parameters, 0);
    ASSERT_NE(view, nullptr);
    // Getting the view is kept out of the count; what follows is caused by the observers alone.
    ClearSent();

    ViewWatcher first;
    first.AttachView(view);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewSubscribe}));
    CVxBuffer expected(64);
    // A subscription names the view, gives the client's id for it and appends the parameters it
    // was asked for with.
    expected.PutString("Results").PutInt32(view->GetId());
    parameters.Serialize(expected, false);
    EXPECT_EQ(Content(*Sent()[0]), Content(expected));

    // The same observer again sends the subscription again; another one does not.
    first.AttachView(view);
    ViewWatcher second;
    second.AttachView(view);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewSubscribe, RM_ViewSubscribe}));

    ClearSent();
    second.DetachView(view);
    // One observer is left, so the server must go on serving the view.
    EXPECT_TRUE(SentIds().empty());
    // This observer was attached twice, but a single detach is enough to make it the last one
    // gone.
    first.DetachView(view);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewRelease}));
    CVxBuffer release(64);
    release.PutString("").PutInt32(view->GetId());
    // The release carries a fresh parameter set, not the "class" parameter of the subscription;
    // the id tells which view is meant.
    CParameters().Serialize(release, false);
    EXPECT_EQ(Content(*Sent()[0]), Content(release));

    // Detaching from a view without observers releases it again.
    ClearSent();
    // Goes to the view directly, since second has already detached from it; the base type returned
    // by GetView is cast for that.
    static_cast<CRMView*>(view)->DetachObserver(&second);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{RM_ViewRelease}));
}

TEST_F(RMCommTest, ViewMessagesGoToTheViewOfTheirIdAndAReleaseFromTheServerDropsIt) {
    Load();
    CVxView* view = Comm().GetView("Results", false, 0);
    // Copied now because the view is dropped further down, after which the pointer must not be
    // used.
    const int32_t id = view->GetId();
    ViewWatcher watcher;
    watcher.AttachView(view);
    // Columns: none; an answer for a view id nobody holds is ignored.
    Deliver(RM_ViewSubscribe, [&](CVxBuffer& b) { b.PutInt32(id + 7).PutInt32(0).PutInt32(0); });
    EXPECT_NE(Comm().FindView(id), nullptr);

    Deliver(RM_ViewRelease, [&](CVxBuffer& b) { b.PutString("Results").PutInt32(id); });
    EXPECT_EQ(Comm().FindView(id), nullptr);
    // Dropping the view also takes it out of its observers' lists, so no watcher keeps a pointer
    // to it.
    EXPECT_TRUE(watcher.GetViews().empty());
}

TEST_F(RMCommTest, OwnerIdsSelectTheirRecordByKind) {
    Load();
    // Competitor lists are open only while observed; an empty run list is enough here.
    CRun* run = Comm().FindRun(kRun);
    ASSERT_NE(run, nullptr);
    RecordingLapObserver observer;
    observer.AttachLapView(Comm().GetLapView(kRun, 0));
    CBaseCompetitor anna;
    anna.SetId(7);
    anna.SetRegistration("R-7");
    anna.SetTransponderAt(0, 0);
    anna.SetTransponderAt(1, 1234);
    CBaseCompetitor carrier;
    carrier.SetId(9);
    carrier.SetRegistration("R-9");
    // The same number as anna's second transponder with a high bit set on top; the lookup below
    // still matches it to her.
    carrier.SetTransponderAt(0, 0x20000000 | 1234);
    carrier.SetTransponderAt(1, 555);
    Deliver(DM_OpenRun, [&](CVxBuffer& b) {
        b.PutUInt32(kRun).PutInt32(1);
        anna.Serialize(b, false);
        b.PutInt32(0);
    });
    ASSERT_EQ(Comm().GetCompetitorCount(kRun), 1u);
    EXPECT_EQ(Comm().FindCompetitor(kRun, 7)->GetId(), 7u);
    EXPECT_EQ(Comm().FindCompetitorByText(kRun, "R-7")->GetId(), 7u);
    // The text has to match the whole registration; a leading part finds nobody.
    EXPECT_EQ(Comm().FindCompetitorByText(kRun, "R-"), nullptr);
    EXPECT_EQ(Comm().FindCompetitorByTransponder(kRun, 1234)->GetId(), 7u);
    // Anna's first place holds 0, but 0 means no transponder there and must not match her.
    EXPECT_EQ(Comm().FindCompetitorByTransponder(kRun, 0), nullptr);
    EXPECT_EQ(Comm().FindCompetitorByTransponder(kRun, 0xFFFFFFFF), nullptr);
    // The first transponder whose number is not 0 decides, found or not.
    EXPECT_EQ(Comm().FindCompetitorByTransponders(kRun, anna)->GetId(), 7u);
    EXPECT_EQ(Comm().FindCompetitorByTransponders(kRun, carrier)->GetId(), 7u);
    CBaseCompetitor other;
    other.SetTransponderAt(0, 555);
    other.SetTransponderAt(1, 1234);
    // 555 is the first number that is not 0 and no one in the run has it; the 1234 behind it,
    // which is anna's, is not tried.
    EXPECT_EQ(Comm().FindCompetitorByTransponders(kRun, other), nullptr);

    struct Case {
        uint32_t owner;
        bool served;
    };
    const std::vector<Case> cases = {
        {kRun, true},        {0x20000001, false},  // a merge has no competitors
        {0x40000099, false},                       // a run the store does not hold
        {0x00000005, false}, {0x60000001, false},
    };
    // Lookup, count and creation have to agree on each owner: they serve the held run and refuse
    // the others with null or 0.
    for (const Case& c : cases) {
        EXPECT_EQ(Comm().FindCompetitor(c.owner, 7) != nullptr, c.served) << std::hex << c.owner;
        EXPECT_EQ(Comm().GetCompetitorCount(c.owner) != 0, c.served) << std::hex << c.owner;
        EXPECT_EQ(Comm().NewCompetitor(c.owner) != nullptr, c.served) << std::hex << c.owner;
    }
    // The kind of the owner limits what can be made: no merge row for a run, no range for a merge.
    EXPECT_EQ(Comm().NewMergeRow(kRun), nullptr);
    EXPECT_EQ(Comm().NewRange(0x20000001), nullptr);
    EXPECT_NE(Comm().NewRange(kRun), nullptr);
}

TEST_F(RMCommTest, SettingsGoToTheStoreAndADoubleInItsTextForm) {
    Load();
    ClearSent();
    EXPECT_TRUE(Comm().SetSettingDouble("gain", 2.5));
    EXPECT_TRUE(Comm().SetSettingInt("limit", -3));
    EXPECT_TRUE(Comm().SetSettingUInt16("port", 50020));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{DM_SetSetting, DM_SetSetting, DM_SetSetting}));
    CVxBuffer payload = Received(Content(*Sent()[0]));
    DMSetting setting;
    ASSERT_TRUE(setting.ReadFrom(payload));
    EXPECT_EQ(setting.key, "gain");
    // A double travels as text with six decimals, so 2.5 becomes "2.500000".
    EXPECT_EQ(setting.value, "2.500000");

    Deliver(DM_SetSetting, [](CVxBuffer& b) { DMSetting{"gain", "2.500000"}.WriteTo(b); });
    double gain = 0;
    ASSERT_TRUE(Comm().GetSettingDouble("gain", gain));
    EXPECT_EQ(gain, 2.5);
    // This getter returns the value itself, so the largest int64 stands for an absent key; the int
    // getter below reports it by its return value.
    EXPECT_EQ(Comm().GetSettingInt64("absent"), 0x7FFFFFFFFFFFFFFF);
    int32_t value = 0;
    EXPECT_FALSE(Comm().GetSettingInt("absent", value));

    // Without a server nothing is sent and the setter says so.
    m_comm->OnServerConnection(kResultManager, kServerProcess, kOwnComputer, false);
    EXPECT_FALSE(Comm().SetSettingDouble("gain", 3.0));
}

TEST_F(RMCommTest, ManualPassingsWaitForACurrentRunAndTransponder9991GoesOutAsNone) {
    Load();
    CModifyPassing* manual = Comm().NewPassing();
    manual->SetTransponderCode(9991);
    manual->SetBits(0x40);
    manual->SetTimeOfDay(12 * kSecond);
    CModifyPassing* plain = Comm().NewPassing();
    plain->SetTransponderCode(4711);

    // The current run stops: the passings stay until there is one again.
    Deliver(DM_ModifyRun,
            [](CVxBuffer& b) { ServerForms::PutRun(b, kRun, "Run", CBaseRun::kFlagStopped); });
    ASSERT_EQ(Comm().GetCurrentRun(), nullptr);
    ClearSent();
    // The commit fails without sending and keeps both passings, so the same call can succeed
    // later.
    EXPECT_FALSE(Comm().CommitPassings(1, 2));
    EXPECT_TRUE(SentIds().empty());
    EXPECT_EQ(Comm().GetPendingPassingCount(), 2u);

    Deliver(DM_ModifyRun,
            [](CVxBuffer& b) { ServerForms::PutRun(b, kRun, "Run", CBaseRun::kFlagStarted); });
    ASSERT_NE(Comm().GetCurrentRun(), nullptr);
    ClearSent();
    EXPECT_TRUE(Comm().CommitPassings(1, 2));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{DM_AddPassings}));
    EXPECT_EQ(Comm().GetPendingPassingCount(), 0u);
    const CMessage* message = Sent()[0];
    // The second argument fills the upper 32 bits of the tag and the first the lower: 1 and 2 give
    // 8589934593.
    EXPECT_EQ(message->GetRequestTag(), (int64_t{2} << 32) | 1);
    CVxBuffer payload = Received(Content(*message));
    uint32_t runId = 0;
    uint32_t count = 0;
    payload.GetUInt32(runId).GetUInt32(count);
    EXPECT_EQ(runId, kRun);
    ASSERT_EQ(count, 2u);
    // Each passing's id first, then the rest of its form.
    CModifyPassing first;
    CModifyPassing second;
    uint32_t id = 0;
    // GetUInt32 takes the id and hands back the buffer, so the object is read from right behind
    // it.
    ReadVxObject(payload.GetUInt32(id), first);
    ReadVxObject(payload.GetUInt32(id), second);
    ASSERT_FALSE(payload.Failed());
    EXPECT_EQ(first.GetTransponderCode(), 0u);
    // Sending 9991 as 0 also adds bit 0x04 to the 0x40 set above; the plain passing keeps its code
    // and its bits.
    EXPECT_EQ(first.GetBits(), 0x44);
    EXPECT_EQ(first.GetTimeOfDay(), 12 * kSecond);
    EXPECT_EQ(second.GetTransponderCode(), 4711u);
    EXPECT_EQ(second.GetBits(), 0);

    // Nothing pending: nothing sent.
    ClearSent();
    // Having nothing to send counts as success, unlike having no current run.
    EXPECT_TRUE(Comm().CommitPassings(1, 2));
    EXPECT_TRUE(SentIds().empty());
}

TEST_F(RMCommTest, CommitSendsTheStoresChangesThenEachLapViewsInRunIdOrder) {
    Load();
    RecordingLapObserver observer;
    // Views and rows are made for kOtherRun first, so the expected order, kRun first, can only
    // come from the run ids.
    observer.AttachLapView(Comm().GetLapView(kOtherRun, 0));
    observer.AttachLapView(Comm().GetLapView(kRun, 0));
    Comm().NewLapViewRow(kOtherRun)->MakeManual();
    Comm().NewLapViewRow(kRun)->MakeFlag();
    Comm().ModifyRun(kRun)->SetRunName("Final");
    ClearSent();

    ASSERT_TRUE(Comm().CommitChanges(7, 9));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{DM_ModifyRun, RM_LapRowAdded, RM_LapRowAdded}));
    for (const CMessage* message : Sent()) {
        // One commit puts the same tag on all its messages, the store's as well as the lap views'.
        EXPECT_EQ(message->GetRequestTag(), (int64_t{9} << 32) | 7);
    }
    uint32_t firstRun = 0;
    uint32_t secondRun = 0;
    // A row message begins with the id of its run, which is enough to tell the two apart.
    Received(Content(*Sent()[1])).GetUInt32(firstRun);
    Received(Content(*Sent()[2])).GetUInt32(secondRun);
    EXPECT_EQ(firstRun, kRun);
    EXPECT_EQ(secondRun, kOtherRun);
}

TEST_F(RMCommTest, ALapViewGoesWithItsRun) {
    Load();
    RecordingLapObserver observer;
    observer.AttachLapView(Comm().GetLapView(kOtherRun, 0));
    ASSERT_EQ(Comm().GetLapViewCount(), 1u);
    // A run list replaces the runs: the view of a run that is no longer held goes.
    Deliver(DM_RunList, [](CVxBuffer& b) {
        b.PutInt32(1);
        ServerForms::PutRun(b, kRun, "Run", CBaseRun::kFlagStarted);
        b.PutInt32(0);
    });
    EXPECT_EQ(Comm().GetLapViewCount(), 0u);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"gone"}));
}

TEST_F(RMCommTest, TheUnitConverterFollowsTheFirstCommAndGoesWithIt) {
    EXPECT_TRUE(CConversionHelper::IsBoundTo(&Comm()));
    {
        FakeModule other;
        CRMComm second(&other, 1);
        // A second client neither takes over the converter while the first lives nor unbinds it
        // when destroyed at the end of this block.
        EXPECT_TRUE(CConversionHelper::IsBoundTo(&Comm()));
    }
    EXPECT_TRUE(CConversionHelper::IsBoundTo(&Comm()));
    // Destroys the client early; Comm() must not be called after this.
    m_comm.reset();
    EXPECT_FALSE(CConversionHelper::IsBoundTo(nullptr));
}

TEST_F(RMCommTest, AShortViewListIsRefusedWithALogLine) {
    Load();
    RecordingCommObserver observer;
    observer.AttachComm(&Comm());
    observer.calls.clear();
    // Announces three names but holds one. The list is refused whole: the name that could be read
    // is not kept either.
    Deliver(RM_ViewList, [](CVxBuffer& b) { b.PutInt32(3).PutString("Results"); });
    Deliver(RM_ViewList, [](CVxBuffer& b) { b.PutInt32(-1); });
    EXPECT_TRUE(observer.calls.empty());
    EXPECT_TRUE(Comm().GetViewNames().empty());
    // One line for the short list and one for the negative count.
    EXPECT_EQ(LogTexts().size(), 2u);
}

}  // namespace
