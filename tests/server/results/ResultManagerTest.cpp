// The result manager driven as its container would: a scripted data manager (module 4) answers
// its greeting and sends the full data set, consoles greet it and ask for the snapshot, and what
// it sends is kept from its kernel hook. The mirror's runs are a test run that counts the
// recalculations asked of it.
#include "server/results/ResultManager.h"

#include "core/comm/Data.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Package.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRange.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ResultsObserver.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "server/results/RMRun.h"
#include "server/results/ViewRequests.h"
#include "server/views/TheMatrix.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kConsole = 0x38;
constexpr uint16_t kFeed = 0x39;
constexpr uint32_t kProcess = 7;
constexpr uint64_t kConsoleComputer = 0xC0C0;
constexpr uint32_t kServerProcess = 1;
// Log items leave through the same hook as other messages, so the tests count them by this id and
// SentTo leaves them out.
constexpr uint16_t kLogItem = 0x3A;

// A result run that only counts the recalculations asked of it.
class CTestRun : public CRMRun {
public:
    using CRMRun::CRMRun;
    // Replaces the real work by a counter, so a test can tell one scheduled recalculation from
    // two, and nothing is calculated in between.
    void ScheduleRecalculation() override { ++m_recalculations; }
    // Records the id and gives no answer, so a test can see which requests module 5 handed to the
    // run instead of forwarding them.
    std::unique_ptr<CMessage> HandleResultRequest(CMessage& message) override {
        m_requests.push_back(message.GetId());
        return nullptr;
    }
    int m_recalculations = 0;
    std::vector<uint16_t> m_requests;
};

// Used both for what the data manager sends and for the bytes expected afterwards, so those
// comparisons check that module 5 passes the record on unchanged and do not depend on its layout.
void PutCompetitor(CVxBuffer& buffer, uint32_t id, const std::string& number) {
    CBaseCompetitor competitor;
    competitor.SetId(id);
    competitor.SetNumber(number);
    competitor.Serialize(buffer, false);
}

void PutAnnouncement(CVxBuffer& buffer, uint32_t id) {
    CBaseAnnouncement announcement;
    announcement.SetId(id);
    announcement.SetType(2);
    announcement.Serialize(buffer, false);
}

// Takes the payload from its start, whatever the read position, and with an explicit length
// because it may contain zero bytes. Id and destination are not part of it, which is why expected
// messages can be built with destination 0.
std::string Bytes(const CVxBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

class ResultManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CResultManager>(CResultManager::MirrorOf<CTestRun>());
        CBaseModule::KernelHooks hooks;
        // Takes ownership of each message module 5 sends and delivers none of them. What another
        // module would answer has to be fed in by the test through FromDataManager or FromClient.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CResultManager::kModuleId, std::move(hooks));
        // Some tests count log items in m_sent, so the priority limit is raised before the module
        // starts.
        m_manager->SetMaxLogPriority(255);
        m_manager->OnStart();
        // Read after OnStart from the manager's own store. FromDataManager uses it as the source
        // computer, so the scripted data manager appears to run on this computer.
        m_ownComputer = m_manager->GetData()->GetOwnComputer();
    }

    // The data manager of this server comes up, greets back and sends its data.
    void LoadData(const ServerForms::FullDataSet& set) {
        // The three steps follow the real order: module 4 is reported active, it answers the
        // greeting, then it sends the full set. Without the last one the mirror is not ready and
        // greetings from clients stay unanswered.
        m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 1);
        FromDataManager(DM_Connected,
                        [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
        FromDataManager(DM_ConnectAck, [&set](CVxBuffer& b) { set.WriteTo(b); });
        // A failed assertion here leaves this helper only; the calling test still goes on.
        ASSERT_TRUE(m_manager->IsDataReady());
        // Drops the manager's own greeting and everything else sent while loading, so the tests
        // count from an empty list. Pointers taken from Sent or SentTo before such a clear are
        // dangling afterwards.
        m_sent.clear();
    }
    ServerForms::FullDataSet StandardSet() {
        ServerForms::FullDataSet set;
        set.events = {{0x80000001, "Club race"}};
        // The first run is the running one (flag 0x2), the second is not. A mirror loaded from
        // this set holds three runs, one more than are listed here.
        set.runs = {{0x40000001, 0x2}, {0x40000002, 0}};
        // These are the values later changes are compared with: setting set_best_in_pit to "1" is
        // a change because the set delivers "0".
        set.settings = {{"set_best_in_pit", "0"}, {"strength_low", "20"}};
        return set;
    }

    void FromDataManager(uint16_t id, const std::function<void(CVxBuffer&)>& write,
                         int64_t tag = 0) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(CResultManager::kDataManager, kServerProcess, m_ownComputer);
        // The tag is the request number that module 5 has to carry on to the clients; 0 stands for
        // a change whose number the test does not look at.
        message.SetRequestTag(tag);
        write(message);
        message.Rewind();
        m_manager->HandleMessage(message);
    }
    std::unique_ptr<CMessage> FromClient(uint16_t id, uint16_t module,
                                         const std::function<void(CVxBuffer&)>& write = {},
                                         int64_t tag = 0) {
        CMessage message(id, CResultManager::kModuleId, 0, 0);
        message.SetSource(module, kProcess, kConsoleComputer);
        message.SetRequestTag(tag);
        // The default argument is an empty std::function, and calling that would throw, so a
        // request without a payload skips it.
        if (write)
            write(message);
        message.Rewind();
        auto reply = m_manager->HandleMessage(message);
        // The reply is rewound as well, so a test can read it like a freshly received message. A
        // null reply means that module 5 had no immediate answer; later answers are found in
        // m_sent.
        if (reply)
            reply->Rewind();
        return reply;
    }
    // Kind 1 greets as a full client and kind 0 as a light one. The version defaults to the one
    // module 5 accepts, so a test passes it only to be refused.
    std::unique_ptr<CMessage> Hello(uint16_t module, int32_t kind,
                                    uint32_t version = kResultManagerProtocol) {
        return FromClient(RM_Hello, module, [&](CVxBuffer& b) {
            DMGreeting{kind, version}.WriteTo(b);
        });
    }

    // The pointers are borrowed from m_sent: they survive further sending, because the messages
    // themselves do not move, but not a clear of m_sent.
    std::vector<CMessage*> Sent(uint16_t id) {
        std::vector<CMessage*> sent;
        for (auto& message : m_sent) {
            if (message->GetId() == id)
                sent.push_back(message.get());
        }
        return sent;
    }
    // Message 1 to clients; the kernel's own request of that id goes to module 0.
    std::vector<CMessage*> Resets() {
        std::vector<CMessage*> sent;
        for (CMessage* message : Sent(DM_Disconnect)) {
            // Module 0 is left out here so that the kernel's own use of this id does not count as
            // a client reset.
            if (message->GetDestinationModule() != 0)
                sent.push_back(message);
        }
        return sent;
    }
    std::vector<CMessage*> SentTo(uint16_t module) {
        std::vector<CMessage*> sent;
        for (auto& message : m_sent) {
            if (message->GetId() != kLogItem && message->GetDestinationModule() == module)
                sent.push_back(message.get());
        }
        return sent;
    }
    std::vector<CTestRun*> Runs() {
        std::vector<CTestRun*> runs;
        CData& data = *m_manager->GetData();
        // The store itself keeps the position of this walk, as GetNextRun takes no argument.
        // Collecting the runs first lets callers do other work with the store while they go
        // through the list.
        for (CRun* run = data.GetFirstRun(); run != nullptr; run = data.GetNextRun())
            runs.push_back(static_cast<CTestRun*>(run));
        return runs;
    }
    // Sums over all runs of the mirror, so a test comparing with 1 also proves that no other run
    // was touched.
    int Recalculations() {
        int count = 0;
        for (CTestRun* run : Runs())
            count += run->m_recalculations;
        return count;
    }
    void ChangeSetting(const std::string& key, const std::string& value, int64_t tag = 0) {
        FromDataManager(
            DM_SettingValue,
            [&](CVxBuffer& b) {
                DMSetting{key, value}.WriteTo(b);
            },
            tag);
    }

    CKernelTestEnvironment m_environment;
    std::unique_ptr<CResultManager> m_manager;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    uint64_t m_ownComputer = 0;
};

TEST_F(ResultManagerTest, StartsTheRuleTableAndGreetsTheDataManager) {
    // The rule table's file has to exist in the package's data folder after OnStart alone, before
    // any data manager is there.
    EXPECT_TRUE(std::filesystem::exists(m_environment.Data().Path() / CTheMatrix::kFilePath));
    m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 1);
    const auto greetings = SentTo(CResultManager::kDataManager);
    ASSERT_EQ(greetings.size(), 1u);
    EXPECT_EQ(greetings[0]->GetId(), DM_Connected);
    CMessage expected(DM_Connected, 0, 0, 0);
    // Module 5 greets the data manager with that module's protocol word, whereas its own clients
    // have to greet it with kResultManagerProtocol.
    DMGreeting{1, kDataManagerProtocol}.WriteTo(expected);
    EXPECT_EQ(Bytes(*greetings[0]), Bytes(expected));
}

TEST_F(ResultManagerTest, HelloIsAnsweredWithTheHostNameAndAddsTheClientOnce) {
    LoadData(StandardSet());
    CMessage expected(RM_Hello, 0, 0, 0);
    DMGreetingAnswer{CPackage::Current()->GetHostName()}.WriteTo(expected);
    // The second greeting gets the same full answer as the first, but the client count below must
    // still be 1, or later changes would reach this console twice.
    for (int i = 0; i < 2; ++i) {
        auto reply = Hello(kConsole, 1);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->GetId(), RM_Hello);
        EXPECT_EQ(reply->GetDestinationModule(), kConsole);
        EXPECT_EQ(Bytes(*reply), Bytes(expected));
    }
    EXPECT_EQ(m_manager->GetFullClientCount(), 1u);
    // A full client that greets as light stays what it was.
    Hello(kConsole, 0);
    EXPECT_EQ(m_manager->GetLightClientCount(), 0u);
    Hello(kFeed, 0);
    EXPECT_EQ(m_manager->GetLightClientCount(), 1u);
}

TEST_F(ResultManagerTest, ForeignVersionIsRefusedWithMessage2AndShortHelloIsDropped) {
    // The data manager's protocol word is a valid one, but not for module 5. The refusal is an
    // empty DM_DataReset in place of the greeting answer, and the sender is not added as a client.
    auto reply = Hello(kConsole, 1, kDataManagerProtocol);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), DM_DataReset);
    EXPECT_EQ(reply->GetLength(), 0u);
    EXPECT_EQ(m_manager->GetFullClientCount(), 0u);
    // Only the kind is sent and the version is missing. Such a greeting gets no reply at all, not
    // even the refusal, and leaves a log item.
    EXPECT_FALSE(FromClient(RM_Hello, kConsole, [](CVxBuffer& b) { b.PutInt32(1); }));
    EXPECT_EQ(m_manager->GetFullClientCount(), 0u);
    EXPECT_FALSE(Sent(kLogItem).empty());
}

// The snapshot read by a console's store, as the console reads it.
struct ConsoleStore {
    // Declared before comm, which is constructed with its address, and so also destroyed after it.
    FakeModule module;
    CDataComm<CTrack, Cevent, CRun, CMerge> comm{&module, nullptr};
    bool Read(CMessage& snapshot) {
        // Reading starts at the first byte even if a test has already read from the message.
        snapshot.Rewind();
        // The makers decide which classes the records get. Here they are the plain model classes,
        // bound to this store, so the snapshot is proved readable without any of module 5's own
        // classes.
        CData::RecordMakers makers;
        makers.track = [this] { return std::make_unique<CTrack>(&module, &comm.GetData()); };
        makers.event = [this] { return std::make_unique<Cevent>(&module, &comm.GetData()); };
        makers.run = [this] { return std::make_unique<CRun>(&module, &comm.GetData()); };
        makers.merge = [this] { return std::make_unique<CMerge>(&module, &comm.GetData()); };
        return comm.GetData().ReadFullDataSet(snapshot, makers);
    }
};

// A console that starts with the server greets before the mirror holds the data manager's data:
// it is answered once, when the data is there, so that it fetches one full data set.
TEST_F(ResultManagerTest, HelloBeforeTheDataIsAnsweredOnceWhenTheDataArrives) {
    // Only the data manager's presence is reported. Its greeting answer and data come further
    // down, so the mirror is still empty when the clients greet.
    m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 1);
    EXPECT_FALSE(Hello(kConsole, 1)) << "answered before the data was there";
    EXPECT_FALSE(Hello(kFeed, 0));
    // The clients are on the lists although they have had no answer. That is how module 5 knows
    // whom to answer when the data arrives.
    EXPECT_EQ(m_manager->GetFullClientCount(), 1u);
    EXPECT_EQ(m_manager->GetLightClientCount(), 1u);
    EXPECT_TRUE(SentTo(kConsole).empty());
    EXPECT_TRUE(SentTo(kFeed).empty());

    FromDataManager(DM_Connected, [](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); });
    // This message completes the load and releases the answers that were held back. They leave
    // through the hook and not as replies, so they have to be looked for in m_sent.
    FromDataManager(DM_ConnectAck, [this](CVxBuffer& b) { StandardSet().WriteTo(b); });
    ASSERT_TRUE(m_manager->IsDataReady());
    CMessage expected(RM_Hello, 0, 0, 0);
    DMGreetingAnswer{CPackage::Current()->GetHostName()}.WriteTo(expected);
    for (const uint16_t client : {kConsole, kFeed}) {
        size_t answers = 0;
        for (CMessage* message : SentTo(client)) {
            // Other messages to a client are passed over, as the rule checked is that exactly one
            // of them is a greeting answer.
            if (message->GetId() == RM_Hello) {
                ++answers;
                EXPECT_EQ(Bytes(*message), Bytes(expected)) << "the answer to module " << client;
            }
        }
        EXPECT_EQ(answers, 1u) << "greeting answers to module " << client;
    }

    // The snapshot the answer calls for holds the data.
    auto snapshot = FromClient(RM_GetAllData, kConsole);
    ASSERT_TRUE(snapshot);
    ConsoleStore store;
    ASSERT_TRUE(store.Read(*snapshot));
    // The store holds one run more than the set lists: 2 listed runs give 3.
    EXPECT_EQ(store.comm.GetData().GetRunCount(), StandardSet().runs.size() + 1);
}

TEST_F(ResultManagerTest, SnapshotOfFullAndLightClients) {
    LoadData(StandardSet());
    // A range on the running run: the full client gets it, the light one a 0 in its place.
    FromDataManager(DM_AddRange, [](CVxBuffer& b) {
        b.PutUInt32(0x40000001);
        CBaseRange range;
        range.Serialize(b, false);
    });
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    auto full = FromClient(RM_GetAllData, kConsole);
    auto light = FromClient(RM_GetAllData, kFeed);
    ASSERT_TRUE(full && light);
    EXPECT_EQ(full->GetId(), RM_GetAllData);

    ConsoleStore fullStore;
    ASSERT_TRUE(fullStore.Read(*full));
    CData& fullData = fullStore.comm.GetData();
    EXPECT_EQ(fullData.GetTrackCount(), 1u);
    EXPECT_EQ(fullData.GetEventCount(), 1u);
    // Two runs come from StandardSet and one more from the load itself. The track, merge,
    // translation and championship counted here are not listed in StandardSet either; the form
    // writes them on its own.
    EXPECT_EQ(fullData.GetRunCount(), 3u);
    EXPECT_EQ(fullData.GetMergeCount(), 1u);
    EXPECT_EQ(fullData.GetTxTranslationCount(), 1u);
    EXPECT_EQ(fullData.GetChampionshipCount(), 1u);
    EXPECT_EQ(fullData.FindRun(0x40000001)->GetRanges().GetCount(), 1u);
    std::string value;
    EXPECT_TRUE(fullData.GetSetting("strength_low", value));
    EXPECT_EQ(value, "20");

    ConsoleStore lightStore;
    ASSERT_TRUE(lightStore.Read(*light));
    CData& lightData = lightStore.comm.GetData();
    // The light snapshot still reads as a complete data set with the same runs; what is left out
    // appears as empty lists, so one reader serves both forms.
    EXPECT_EQ(lightData.GetRunCount(), 3u);
    EXPECT_EQ(lightData.FindRun(0x40000001)->GetRanges().GetCount(), 0u);
    EXPECT_EQ(lightData.GetTxTranslationCount(), 0u);
    EXPECT_EQ(lightData.GetChampionshipCount(), 0u);
    // The light form differs exactly by the range and the two lists.
    EXPECT_LT(light->GetLength(), full->GetLength());

    // A client that never greeted gets nothing.
    EXPECT_FALSE(FromClient(RM_GetAllData, 0x3F));
}

// The light form byte for byte: the full form with a 32-bit 0 in place of the run's ranges and
// two 32-bit zeros in place of the translations and championships.
TEST_F(ResultManagerTest, LightSnapshotDiffersFromTheFullOneOnlyWhereItMust) {
    LoadData(StandardSet());
    CMessage rangeBytes(0, 0, 0, 0);
    // Builds the byte pattern to look for: the count 1, then the range itself. The unusual first
    // value keeps the pattern from turning up elsewhere in the snapshot by chance.
    rangeBytes.PutInt32(1);
    CBaseRange range;
    range.SetFirst(0x1234567);
    range.Serialize(rangeBytes, false);
    FromDataManager(DM_AddRange, [&](CVxBuffer& b) {
        b.PutUInt32(0x40000001);
        range.Serialize(b, false);
    });
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    const std::string full = Bytes(*FromClient(RM_GetAllData, kConsole));
    const std::string light = Bytes(*FromClient(RM_GetAllData, kFeed));

    // Both lists as they stand next to each other in the full form: count 1 and the translation,
    // then count 1 and the championship. The values have to be the ones the data set form writes,
    // or the pattern is not found.
    CMessage lists(0, 0, 0, 0);
    lists.PutInt32(1);
    ServerForms::PutTxTranslation(lists, 12, "Car 12");
    lists.PutInt32(1);
    ServerForms::PutChampionship(lists, 3, "<championship/>");
    std::string expected = full;
    const std::string withLists = Bytes(lists);
    // Equal first and last positions rule out a second occurrence, but they are also equal when
    // the pattern is absent, so the next check is needed as well.
    ASSERT_EQ(expected.find(withLists), expected.rfind(withLists));
    ASSERT_NE(expected.find(withLists), std::string::npos);
    // Eight zero bytes are two 32-bit counts of 0, one for each list.
    expected.replace(expected.find(withLists), withLists.size(), std::string(8, '\0'));
    const std::string withRange = Bytes(rangeBytes);
    ASSERT_EQ(expected.find(withRange), expected.rfind(withRange));
    ASSERT_NE(expected.find(withRange), std::string::npos);
    // Four zero bytes are the single count of 0 that replaces the count and the range.
    expected.replace(expected.find(withRange), withRange.size(), std::string(4, '\0'));
    EXPECT_EQ(light, expected);
}

TEST_F(ResultManagerTest, ResetClientsSendsMessage1ToEveryClientAndDropsThem) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    FromClient(RM_ResetClients, kConsole);
    const auto resets = Resets();
    ASSERT_EQ(resets.size(), 2u);
    // The full clients are told before the light ones, and the sender of the request is reset like
    // the others. After that both lists are empty, so a console has to greet again.
    EXPECT_EQ(resets[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(resets[1]->GetDestinationModule(), kFeed);
    EXPECT_EQ(resets[0]->GetLength(), 0u);
    EXPECT_EQ(m_manager->GetFullClientCount() + m_manager->GetLightClientCount(), 0u);
}

TEST_F(ResultManagerTest, SettingRules) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    Hello(kFeed, 0);

    // An unrelated setting only goes on, to the full clients, with its request number.
    m_sent.clear();
    // This key concerns neither results nor passings. The one message expected shows that the
    // light client is left out, and the empty list for module 4 that the change is not sent back
    // to where it came from.
    ChangeSetting("ClassifiedText", "Classified", 0x1234);
    auto relayed = Sent(DM_SettingValue);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(relayed[0]->GetRequestTag(), 0x1234);
    CMessage expected(DM_SettingValue, 0, 0, 0);
    DMSetting{"ClassifiedText", "Classified"}.WriteTo(expected);
    EXPECT_EQ(Bytes(*relayed[0]), Bytes(expected));
    EXPECT_EQ(Recalculations(), 0);
    EXPECT_TRUE(SentTo(CResultManager::kDataManager).empty());

    // The passing quality thresholds make every run reload its passings.
    for (const char* key : {"strength_low", "strenght_critical"}) {
        m_sent.clear();
        ChangeSetting(key, "30");
        // One request for passings is expected per run, three with this set. Recalculations stay
        // at 0, as nothing is recalculated at the moment the threshold changes.
        EXPECT_EQ(Sent(DM_GetPassings).size(), Runs().size()) << key;
        EXPECT_EQ(Recalculations(), 0) << key;
    }

    // Best lap in the pit: every run recalculates once, the table follows.
    ChangeSetting("set_best_in_pit", "1");
    EXPECT_EQ(m_manager->GetRuleTable()->GetBestInPit(), 1);
    for (CTestRun* run : Runs())
        EXPECT_EQ(run->m_recalculations, 1);
    ChangeSetting("set_best_in_pit", "1");
    // Sending the same value again must not schedule anything: the total stays at 3 and does not
    // become 6.
    EXPECT_EQ(Recalculations(), static_cast<int>(Runs().size()));

    // Transponder usage resets every client.
    m_sent.clear();
    ChangeSetting("transponderusage", "1");
    // One message for the full client and one for the light one. Both are also dropped from the
    // lists, so they have to greet and load again.
    EXPECT_EQ(Resets().size(), 2u);
    EXPECT_EQ(m_manager->GetFullClientCount(), 0u);
}

TEST_F(ResultManagerTest, RunChangesRelayAndRecalculateOnResultSettings) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    CTestRun* run = static_cast<CTestRun*>(m_manager->GetData()->FindRun(0x40000002));
    ASSERT_NE(run, nullptr);
    // The run uses the manager's own rule table and not a copy, so a rule changed by a setting is
    // seen by the run as well.
    EXPECT_EQ(run->GetRuleTable(), m_manager->GetRuleTable());
    // Sends the complete run record, as the data manager does for any change. Module 5 therefore
    // has to compare it with what it holds to find out whether the results are concerned.
    const auto modify = [&](uint32_t flags, const std::vector<uint32_t>& ignored) {
        FromDataManager(
            DM_ModifyRun,
            [&](CVxBuffer& b) {
                CModifyRun record;
                record.SetId(0x40000002);
                // The decimal form of the id 0x40000002.
                record.SetRunName("Run 1073741826");
                record.SetEventId(0x80000001);
                record.SetFlags(flags);
                record.SetIgnoredTimelines(ignored);
                WriteVxObject(b, record);
            },
            0x77);
    };
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<uint32_t> ignored;
        int recalculations;
    };
    // The rows build on each other: each record is compared with the one before it. The flag rows
    // add one bit at a time, up to 0x18009, which the last three rows keep so that only the list
    // can differ. {3, 5} to {5, 3} counts as a change, the same list sent again does not.
    const std::vector<Case> cases = {
        {"name only", 0, {}, 0},
        {"count first", 0x8, {}, 1},
        {"delete during red", 0x8 | 0x8000, {}, 1},
        {"all section times", 0x8 | 0x8000 | 0x10000, {}, 1},
        {"unrelated flag", 0x8 | 0x8000 | 0x10000 | 0x1, {}, 0},
        {"ignored timelines", 0x18009, {3, 5}, 1},
        {"ignored timelines reordered", 0x18009, {5, 3}, 1},
        {"unchanged", 0x18009, {5, 3}, 0},
    };
    for (const Case& test : cases) {
        m_sent.clear();
        // Cleared for each row, so the expected number is that of this change alone.
        run->m_recalculations = 0;
        modify(test.flags, test.ignored);
        EXPECT_EQ(run->m_recalculations, test.recalculations) << test.name;
        const auto relayed = Sent(DM_ModifyRun);
        // The record is relayed in every row, also when nothing is recalculated.
        ASSERT_EQ(relayed.size(), 2u) << test.name;  // full and light client
        EXPECT_EQ(relayed[0]->GetRequestTag(), 0x77);
    }
}

TEST_F(ResultManagerTest, RangeChangesGoToFullClientsWithTheRangeIndex) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    const auto range = [](CVxBuffer& b, uint32_t first) {
        CBaseRange record;
        record.SetFirst(first);
        record.Serialize(b, false);
    };
    // The ranges are addressed by position from here on: 10 gets index 0 and 20 gets index 1.
    for (uint32_t first : {10u, 20u}) {
        FromDataManager(DM_AddRange, [&](CVxBuffer& b) {
            b.PutUInt32(0x40000001);
            range(b, first);
        });
    }
    // Two ranges for one full client make two messages; a copy to the light client would make
    // four.
    ASSERT_EQ(Sent(DM_AddRange).size(), 2u);
    EXPECT_EQ(Sent(DM_AddRange)[0]->GetDestinationModule(), kConsole);
    m_sent.clear();
    // Removes the range at index 1, the one that starts at 20, and leaves a single range in the
    // run. The index 5 used below is therefore out of range.
    FromDataManager(DM_DeleteRange, [](CVxBuffer& b) { b.PutUInt32(0x40000001).PutInt32(1); });
    auto deleted = Sent(DM_DeleteRange);
    ASSERT_EQ(deleted.size(), 1u);
    CMessage expected(DM_DeleteRange, 0, 0, 0);
    expected.PutUInt32(0x40000001).PutInt32(1);
    EXPECT_EQ(Bytes(*deleted[0]), Bytes(expected));
    // A range the run does not hold: nothing.
    m_sent.clear();
    FromDataManager(DM_ModifyRange, [&](CVxBuffer& b) {
        b.PutUInt32(0x40000001).PutInt32(5);
        range(b, 30);
    });
    EXPECT_TRUE(Sent(DM_ModifyRange).empty());
}

TEST_F(ResultManagerTest, OtherRequestsGoToTheDataManagerWithTheirRequestNumber) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    // No immediate reply, because the answer to a forwarded request is up to the data manager. The
    // request number has to go along so that the resulting change can be matched to its sender.
    EXPECT_FALSE(FromClient(
        DM_SetSetting, kConsole,
        [](CVxBuffer& b) {
            DMSetting{"a", "b"}.WriteTo(b);
        },
        0x55));
    const auto forwarded = SentTo(CResultManager::kDataManager);
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0]->GetId(), DM_SetSetting);
    EXPECT_EQ(forwarded[0]->GetRequestTag(), 0x55);
    CMessage expected(DM_SetSetting, 0, 0, 0);
    DMSetting{"a", "b"}.WriteTo(expected);
    EXPECT_EQ(Bytes(*forwarded[0]), Bytes(expected));
}

TEST_F(ResultManagerTest, RecalculateAllAndViewRequestsWithoutViews) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    // Reaches the runs without a change of any setting, and schedules one recalculation for each.
    FromClient(RM_RecalculateAll, kConsole);
    for (CTestRun* run : Runs())
        EXPECT_EQ(run->m_recalculations, 1);
    m_sent.clear();
    // This manager was made without a view factory. The request is dropped, and although it is
    // sent twice only the first one is logged.
    EXPECT_FALSE(FromClient(RM_ViewList, kConsole));
    EXPECT_FALSE(FromClient(RM_ViewList, kConsole));
    EXPECT_EQ(Sent(kLogItem).size(), 1u);
}

TEST_F(ResultManagerTest, DisconnectsOfClientsAndOfTheDataManager) {
    LoadData(StandardSet());
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    // The console is reported as gone. It still gets message 1 itself, and the light client is
    // neither told nor dropped.
    m_manager->OnModuleInfo(kConsole, kProcess, kConsoleComputer, 0);
    auto goodbyes = Resets();
    ASSERT_EQ(goodbyes.size(), 1u);
    EXPECT_EQ(goodbyes[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(m_manager->GetFullClientCount(), 0u);
    EXPECT_EQ(m_manager->GetLightClientCount(), 1u);

    m_sent.clear();
    // Losing the data manager is different from losing a client: the mirror is no longer ready and
    // every remaining client is reset, so that none keeps working with data that is no longer
    // updated.
    m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 0);
    EXPECT_FALSE(m_manager->IsDataReady());
    ASSERT_EQ(Resets().size(), 1u);
    EXPECT_EQ(Resets()[0]->GetDestinationModule(), kFeed);
    EXPECT_EQ(m_manager->GetLightClientCount(), 0u);
}

TEST_F(ResultManagerTest, ClientOfTheVirtualDecoderManagerOfThisServer) {
    // No data has been loaded here: the connection to module 3 does not wait for the data manager.
    m_manager->OnModuleInfo(3, kServerProcess, m_ownComputer, 1);
    const auto greetings = SentTo(3);
    ASSERT_EQ(greetings.size(), 1u);
    EXPECT_EQ(greetings[0]->GetId(), DecoderManagerMessageIds::VDM_Connect);
    // Sends the same answer twice, differing only in whether it came over a link. Source module,
    // process and computer are the same both times, so the link flag alone decides.
    const auto reply = [&](bool fromLink) {
        CMessage message(DecoderManagerMessageIds::VDM_Connect, CResultManager::kModuleId, 0, 0);
        message.SetSource(3, kServerProcess, m_ownComputer);
        message.SetFromLink(fromLink);
        VdmConnectReply{}.WriteTo(message);
        message.Rewind();
        m_manager->HandleMessage(message);
    };
    reply(true);
    // The answer over the link has been ignored; the same bytes delivered locally then make the
    // connection.
    EXPECT_FALSE(m_manager->IsDecoderManagerConnected());
    reply(false);
    EXPECT_TRUE(m_manager->IsDecoderManagerConnected());
    m_manager->OnModuleInfo(3, kServerProcess, m_ownComputer, 0);
    EXPECT_FALSE(m_manager->IsDecoderManagerConnected());
    // Nothing of module 3 went to the data manager.
    EXPECT_TRUE(SentTo(CResultManager::kDataManager).empty());
}

TEST_F(ResultManagerTest, DataManagerMessagesFromALinkAreRefused) {
    m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 1);
    // The source is filled in exactly as for a genuine message of the data manager, so the refusal
    // can rest on the link flag only.
    CMessage message(DM_Connected, CResultManager::kModuleId, 0, 0);
    message.SetSource(CResultManager::kDataManager, kServerProcess, m_ownComputer);
    message.SetFromLink(true);
    DMGreetingAnswer{"elsewhere"}.WriteTo(message);
    message.Rewind();
    // Removes the greeting and anything logged so far, so that the single log item below is the
    // one for the refused message.
    m_sent.clear();
    m_manager->HandleMessage(message);
    EXPECT_TRUE(Sent(DM_ConnectAck).empty());
    EXPECT_EQ(Sent(kLogItem).size(), 1u);
}

TEST_F(ResultManagerTest, EventOpenWaitsForTheCompetitorsAndListsAConsoleOnce) {
    LoadData(StandardSet());
    // No console greets in this test. Who gets an event's competitors depends on having opened the
    // event, not on the client lists.
    const auto open = [&](uint16_t module, int64_t tag) {
        return FromClient(
            DM_OpenEvent, module, [](CVxBuffer& b) { b.PutUInt32(0x80000001); }, tag);
    };
    EXPECT_FALSE(open(kConsole, 0x10));
    // The same console asks again while the first request is still waiting. It is listed once and
    // the data manager is asked once, yet both requests are remembered for an answer.
    EXPECT_FALSE(open(kConsole, 0x11));
    auto* event = dynamic_cast<CRMEvent*>(m_manager->GetData()->FindEvent(0x80000001));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->CountClients(), 1u);
    auto asked = SentTo(CResultManager::kDataManager);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->GetId(), DM_OpenEvent);

    // The data manager's answer: both waiting requests are answered with their numbers.
    m_sent.clear();
    FromDataManager(DM_OpenEvent, [](CVxBuffer& b) {
        b.PutUInt32(0x80000001).PutInt32(2);
        PutCompetitor(b, 1, "7");
        PutCompetitor(b, 2, "12");
    });
    auto answers = Sent(DM_OpenEvent);
    // Two answers for one listed console, in the order of the requests, as each request number has
    // to be answered.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]->GetRequestTag(), 0x10);
    EXPECT_EQ(answers[1]->GetRequestTag(), 0x11);
    EXPECT_EQ(answers[0]->GetDestinationModule(), kConsole);
    CMessage expected(DM_OpenEvent, 0, 0, 0);
    expected.PutUInt32(0x80000001).PutInt32(2);
    PutCompetitor(expected, 1, "7");
    PutCompetitor(expected, 2, "12");
    EXPECT_EQ(Bytes(*answers[0]), Bytes(expected));

    // A second console is answered from the loaded list; changes go to both.
    auto second = open(kFeed, 0x12);
    ASSERT_TRUE(second);
    EXPECT_EQ(Bytes(*second), Bytes(expected));
    m_sent.clear();
    FromDataManager(
        DM_DeleteCompetitor, [](CVxBuffer& b) { b.PutUInt32(0x80000001).PutInt32(1).PutUInt32(2); },
        0x99);
    auto removed = Sent(DM_DeleteCompetitor);
    // One message for each console that opened the event, both with the request number of the
    // change.
    ASSERT_EQ(removed.size(), 2u);
    CMessage expectedRemoval(DM_DeleteCompetitor, 0, 0, 0);
    expectedRemoval.PutUInt32(0x80000001).PutInt32(1).PutUInt32(2);
    EXPECT_EQ(Bytes(*removed[0]), Bytes(expectedRemoval));
    EXPECT_EQ(removed[0]->GetRequestTag(), 0x99);

    // The list is given back when the last console is gone.
    m_sent.clear();
    FromClient(DM_CloseEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000001); });
    // The other console still has the event open, so the data manager must not be told yet.
    EXPECT_TRUE(SentTo(CResultManager::kDataManager).empty());
    // A console that disappears counts as having closed its events. It was the last one, so now
    // the data manager gets its DM_CloseEvent and the list is unloaded.
    m_manager->OnModuleInfo(kFeed, kProcess, kConsoleComputer, 0);
    auto closed = SentTo(CResultManager::kDataManager);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->GetId(), DM_CloseEvent);
    EXPECT_EQ(event->CountClients(), 0u);
    EXPECT_FALSE(event->AreCompetitorsLoaded());
}

TEST_F(ResultManagerTest, ListsThatDoNotComeAreAnsweredEmptyAfterTheTimeOutAndAskedAgain) {
    LoadData(StandardSet());
    FromClient(
        DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000001); }, 0x21);
    // The clock is moved by hand and OnTimer does the checking. At 20,000,000 units the request is
    // still waiting; a further 11,000,000 make 31,000,000, which is past the limit.
    m_environment.Clock().Advance(20'000'000);
    m_manager->OnTimer();
    EXPECT_TRUE(Sent(DM_OpenEvent).size() == 1u);  // only the request to the data manager
    m_sent.clear();
    m_environment.Clock().Advance(11'000'000);
    m_manager->OnTimer();
    auto answers = Sent(DM_OpenEvent);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->GetDestinationModule(), kConsole);
    EXPECT_EQ(answers[0]->GetRequestTag(), 0x21);
    CMessage empty(DM_OpenEvent, 0, 0, 0);
    // The form of an empty list: the event id and a count of 0. The console gets a regular answer
    // with its own request number and does not wait for ever.
    empty.PutUInt32(0x80000001).PutInt32(0);
    EXPECT_EQ(Bytes(*answers[0]), Bytes(empty));
    // The data manager is told to close the event, so the request that was given up does not stay
    // open there.
    EXPECT_EQ(Sent(DM_CloseEvent).size(), 1u);
    EXPECT_EQ(Sent(kLogItem).size(), 1u);
    // The next opening asks the data manager again.
    m_sent.clear();
    FromClient(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x80000001); });
    auto asked = SentTo(CResultManager::kDataManager);
    // Giving up has left no trace of a pending request, otherwise this opening would be queued
    // behind it and nothing would be sent.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->GetId(), DM_OpenEvent);
}

TEST_F(ResultManagerTest, RunOpenAnswersCompetitorsAndAnnouncements) {
    LoadData(StandardSet());
    EXPECT_FALSE(FromClient(
        DM_OpenRun, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x40000001); }, 0x31));
    ASSERT_EQ(SentTo(CResultManager::kDataManager).size(), 1u);
    EXPECT_EQ(SentTo(CResultManager::kDataManager)[0]->GetId(), DM_OpenRun);
    m_sent.clear();
    // A run carries two lists where an event carries one: a count with the competitors, then a
    // count with the announcements. The same function writes the data manager's message and the
    // expected answer, so both have identical contents.
    const auto lists = [](CVxBuffer& b) {
        b.PutInt32(1);
        PutCompetitor(b, 4, "44");
        b.PutInt32(1);
        PutAnnouncement(b, 9);
    };
    FromDataManager(DM_OpenRun, [&](CVxBuffer& b) {
        b.PutUInt32(0x40000001);
        lists(b);
    });
    auto answers = Sent(DM_OpenRun);
    ASSERT_EQ(answers.size(), 1u);
    // The run's request waited like an event's does, and its number comes back with the answer.
    EXPECT_EQ(answers[0]->GetRequestTag(), 0x31);
    CMessage expected(DM_OpenRun, 0, 0, 0);
    expected.PutUInt32(0x40000001);
    lists(expected);
    EXPECT_EQ(Bytes(*answers[0]), Bytes(expected));

    // An announcement removed goes to the run's console, one message each.
    m_sent.clear();
    FromDataManager(DM_DeleteAnnouncement,
                    [](CVxBuffer& b) { b.PutUInt32(0x40000001).PutUInt32(9); });
    auto removed = Sent(DM_DeleteAnnouncement);
    ASSERT_EQ(removed.size(), 1u);
    CMessage expectedRemoval(DM_DeleteAnnouncement, 0, 0, 0);
    expectedRemoval.PutUInt32(0x40000001).PutUInt32(9);
    EXPECT_EQ(Bytes(*removed[0]), Bytes(expectedRemoval));
}

TEST_F(ResultManagerTest, RequestsForUnknownRecordsAreDroppedAndResultRequestsGoToTheRun) {
    LoadData(StandardSet());
    m_sent.clear();
    // Neither id is in the mirror. The request is dropped without asking the data manager, as the
    // mirror is taken as complete once loaded.
    EXPECT_FALSE(FromClient(DM_OpenRun, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x4000FFFF); }));
    EXPECT_FALSE(FromClient(DM_OpenEvent, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x8000FFFF); }));
    EXPECT_FALSE(FromClient(RM_LapRows, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x4000FFFF); }));
    EXPECT_TRUE(SentTo(CResultManager::kDataManager).empty());
    // Cut short: logged and dropped.
    EXPECT_FALSE(FromClient(DM_OpenRun, kConsole, [](CVxBuffer& b) { b.PutUInt16(1); }));
    // The single log item belongs to the shortened request; the three for unknown records were
    // dropped without one.
    EXPECT_EQ(Sent(kLogItem).size(), 1u);
    // Some of these ids belong to the data manager's range of messages, and other such requests
    // are forwarded. These are handed to the run instead, which is why module 4 must have received
    // nothing.
    for (uint16_t id : {DM_GetPassings, DM_AddPassings, DM_RefreshRun, RM_LapRows, RM_LapRowAdded,
                        RM_LapRowsChanged, RM_LapViewClose, RM_SectionResults}) {
        FromClient(id, kConsole, [](CVxBuffer& b) { b.PutUInt32(0x40000002); });
    }
    auto* run = static_cast<CTestRun*>(m_manager->GetData()->FindRun(0x40000002));
    EXPECT_EQ(run->m_requests.size(), 8u);
    EXPECT_TRUE(SentTo(CResultManager::kDataManager).empty());
}

// Track changes: the track record to every client, its children to the full clients; the runs
// on the track recalculate when length or photocells change; clients are reset only when a
// timeline or section change meets a run whose results somebody watches.
TEST_F(ResultManagerTest, TrackChangesRecalculateOrResetAsTheyConcernTheResults) {
    LoadData(StandardSet());
    // The event has to come before the run, since the run names it by id and gets its track
    // through it: run 0x40000010, event 0x80000002, track 1.
    FromDataManager(DM_AddEvent, [](CVxBuffer& b) {
        CModifyEvent event;
        event.SetId(0x80000002);
        event.SetEventName("Endurance");
        event.SetParentId(0xFFFFFFFF);
        event.SetTrackId(1);
        WriteVxObject(b, event);
    });
    FromDataManager(DM_AddRun, [](CVxBuffer& b) {
        ServerForms::PutRun(b, 0x40000010, "Race", 0x2, 0x80000002);
    });
    auto* onTrack = static_cast<CTestRun*>(m_manager->GetData()->FindRun(0x40000010));
    ASSERT_NE(onTrack, nullptr);
    Hello(kConsole, 1);
    Hello(kFeed, 0);
    const auto modifyTrack = [&](double length) {
        FromDataManager(
            DM_ModifyTrack,
            [&](CVxBuffer& b) {
                CModifyTrack track;
                track.SetId(1);
                track.SetName("Def@ult Track Properties");
                track.SetLength(length);
                WriteVxObject(b, track);
            },
            0x42);
    };
    m_sent.clear();
    // The length differs from the loaded one, so the run on track 1 is recalculated. The runs of
    // StandardSet are not, as the total of 1 shows.
    modifyTrack(1500.0);
    EXPECT_EQ(onTrack->m_recalculations, 1);
    EXPECT_EQ(Recalculations(), 1);  // only the run on the track
    ASSERT_EQ(Sent(DM_ModifyTrack).size(), 2u);
    EXPECT_EQ(Sent(DM_ModifyTrack)[0]->GetRequestTag(), 0x42);
    EXPECT_TRUE(Resets().empty());
    modifyTrack(1500.0);
    // The second record holds the same length, so the counter stays at 1.
    EXPECT_EQ(onTrack->m_recalculations, 1);

    // A timeline added while nobody watches the run's results is only passed on.
    const auto addTimeline = [&](uint32_t id) {
        FromDataManager(DM_AddTimeline, [&](CVxBuffer& b) {
            b.PutUInt32(1);
            CModifyTimeline timeline;
            timeline.SetId(id);
            WriteVxObject(b, timeline);
        });
    };
    m_sent.clear();
    addTimeline(0x0102);
    // One message for two clients: the track record itself went to both, its timelines go to the
    // full client only.
    ASSERT_EQ(Sent(DM_AddTimeline).size(), 1u);
    EXPECT_EQ(Sent(DM_AddTimeline)[0]->GetDestinationModule(), kConsole);
    EXPECT_TRUE(Resets().empty());

    // A section renamed with its timelines kept is passed on without a reset, even while the
    // results are watched; a new timeline then resets every client.
    class Watcher : public CResultsObserver {};
    Watcher watcher;
    // An attached results observer is what makes the run count as watched. From here on a timeline
    // change can no longer be passed over quietly.
    watcher.Attach(onTrack);
    m_sent.clear();
    FromDataManager(DM_ModifySection, [](CVxBuffer& b) {
        b.PutUInt32(1);
        CModifySection section;
        section.SetId(1);
        section.SetName("Sector 1");
        WriteVxObject(b, section);
    });
    EXPECT_EQ(Sent(DM_ModifySection).size(), 1u);
    EXPECT_TRUE(Resets().empty());
    addTimeline(0x0103);
    // The call is the same kind as the one that caused no reset above; the observer attached in
    // between makes the difference.
    EXPECT_EQ(Resets().size(), 2u);
    EXPECT_EQ(m_manager->GetFullClientCount() + m_manager->GetLightClientCount(), 0u);
    // The observer is local to the test while the run belongs to the fixture and outlives it, so
    // it is detached before it goes away.
    watcher.Detach(onTrack);
}

// What module 5 hands its views.
class RecordingViews : public CViewRequests {
public:
    // Keeps the whole address of a lost subscriber, so a test can check that views are removed for
    // one exact module, process and computer.
    struct Removal {
        uint16_t module;
        uint32_t process;
        ComputerId computer;
        int64_t handle;
    };
    std::unique_ptr<CMessage> OnMessage(CMessage& message) override {
        ids.push_back(message.GetId());
        // The reply is built from the request, and the test sees the request's number in it. Other
        // ids are recorded and get no reply.
        return message.GetId() == RM_ViewList ? std::make_unique<CMessage>(RM_ViewList, message)
                                              : nullptr;
    }
    void RemoveSubscriber(uint16_t module, uint32_t process, ComputerId computer,
                          int64_t handle) override {
        removals.push_back({module, process, computer, handle});
    }
    // Counted and not just flagged, since a test has to tell a further deletion from earlier ones.
    void DeleteAllViews() override { ++deletions; }

    std::vector<uint16_t> ids;
    std::vector<Removal> removals;
    int deletions = 0;
};

class ResultManagerViewsTest : public ResultManagerTest {
protected:
    void SetUp() override {
        ResultManagerTest::SetUp();
        // Module 5 again, now with views made once its store and practice table exist.
        m_manager = std::make_unique<CResultManager>(
            CResultManager::MirrorOf<CTestRun>(),
            [this](CBaseModule& owner, CData& data, CPracticeTable& /*practice*/) {
                // Holds only if the factory runs after the new manager has been assigned to
                // m_manager, so not from within its constructor.
                EXPECT_EQ(&owner, m_manager.get());
                EXPECT_EQ(&data, m_manager->GetData());
                auto views = std::make_unique<RecordingViews>();
                // The manager owns the views; this pointer is for looking into them and is valid
                // as long as the manager keeps them.
                m_views = views.get();
                return views;
            });
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CResultManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        // Read again because it has to come from the store of the new manager.
        m_ownComputer = m_manager->GetData()->GetOwnComputer();
    }

    RecordingViews* m_views = nullptr;
};

TEST_F(ResultManagerViewsTest, ViewRequestsGoToTheViewsAndTheListIsAnswered) {
    ASSERT_NE(m_views, nullptr);
    LoadData(StandardSet());
    auto reply = FromClient(RM_ViewList, kConsole, {}, 12);
    ASSERT_NE(reply, nullptr);
    // The views' reply comes back through module 5 with the request number still in it.
    EXPECT_EQ(reply->GetRequestTag(), 12);
    EXPECT_EQ(FromClient(RM_ViewSubscribe, kConsole), nullptr);
    EXPECT_EQ(FromClient(RM_ViewRelease, kConsole), nullptr);
    // The requests arrive in the order they were sent and without any greeting from the console.
    EXPECT_EQ(m_views->ids, (std::vector<uint16_t>{RM_ViewList, RM_ViewSubscribe, RM_ViewRelease}));
}

TEST_F(ResultManagerViewsTest, APeersLossEndsItsSubscriptionsAndAResetEndsEveryView) {
    LoadData(StandardSet());
    // This console has never greeted and is on no client list, but its subscriptions must be ended
    // all the same. The handle kAnyHandle stands for whatever it may hold, and the views of others
    // stay, so no deletion is counted.
    m_manager->OnModuleInfo(kConsole, kProcess, kConsoleComputer, 0);
    ASSERT_EQ(m_views->removals.size(), 1u);
    EXPECT_EQ(m_views->removals[0].module, kConsole);
    EXPECT_EQ(m_views->removals[0].process, kProcess);
    EXPECT_EQ(m_views->removals[0].computer, kConsoleComputer);
    EXPECT_EQ(m_views->removals[0].handle, CViewRequests::kAnyHandle);
    EXPECT_EQ(m_views->deletions, 0);

    FromClient(RM_ResetClients, kConsole);
    EXPECT_GE(m_views->deletions, 1);

    // The reset has already raised the counter, so the loss of the data manager is measured
    // against the value reached so far.
    const int before = m_views->deletions;
    m_manager->OnModuleInfo(CResultManager::kDataManager, kServerProcess, m_ownComputer, 0);
    EXPECT_GT(m_views->deletions, before);
}

}  // namespace
