/*
 * Drives a C2WayManager through its public entry points, with recorded sends in place of a kernel.
 * Tests hand it messages as module 3 or as consoles, or call OnStart, OnModuleInfo and OnTimer;
 * whatever it sends lands in m_sent, from which the Take helpers remove messages by id. Replies to
 * the sender come back as HandleMessage's return value and never pass through m_sent. Most tests
 * need module 3 connected and a two-way decoder online first, which Ready arranges. Time moves
 * only when a test moves the manual clock. The last test checks the expiry rule on single
 * messages, without a manager.
 */
#include "server/app/TwoWayManager.h"

#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/TwoWayMessage.h"
#include "core/comm/TwoWayMessageIds.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/Base2WayPassing.h"
#include "server/app/MailBox.h"
#include "server/app/MessageContainer.h"
#include "tests/fakes/DecoderRecords.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/WireBytes.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace DecoderManagerMessageIds;
using namespace TwoWayMessageIds;

namespace {

// Message ids that the tests look for in m_sent, the first for log entries and the second for the
// timer request made at start.
constexpr uint16_t kLogItem = 0x3A;
constexpr uint16_t kTimerRequest = 0x30;
// Source module of the console messages; it shows up again as 0x0038 in the diagnostic text for an
// unknown id.
constexpr uint16_t kConsoleModule = 0x38;
constexpr uint32_t kConsoleA = 4001;
constexpr uint32_t kConsoleB = 4002;
constexpr ComputerId kConsoleComputer = 0x1234;
constexpr uint32_t kServerProcess = 77;
constexpr ComputerId kServerComputer = 0x5678;
constexpr uint32_t kDecoder = 0x21;
constexpr uint32_t kOtherDecoder = 0x22;
// Clock values are in microseconds, so 500'000 is half a second and a time-out of 10'000'000 is
// ten seconds.
constexpr int64_t kStart = 1'800'000'000'000'000;

// The decoder fills the upper 32 bits and the number the lower 32, so decoder 0x21 with number 1
// gives 0x2100000001. The shift is done unsigned, which keeps a decoder with its top bit set from
// overflowing a signed value.
int64_t IdOf(uint32_t decoder, uint32_t number) {
    return static_cast<int64_t>((static_cast<uint64_t>(decoder) << 32) | number);
}

// The records of a module-8 list message (count, then id and body each).
std::vector<C2WayMessage> ReadList(CMessage& message) {
    message.Rewind();
    uint32_t count = 0;
    message.GetUInt32(count);
    std::vector<C2WayMessage> records;
    // A failed read ends the loop, so a wrong count cannot make it append records endlessly.
    for (uint32_t i = 0; i < count && !message.Failed(); ++i) {
        int64_t id = 0;
        message.GetInt64(id);
        C2WayMessage& record = records.emplace_back(id);
        record.Read(message);
    }
    EXPECT_FALSE(message.Failed());
    // Leftover bytes count as an error too: a record with an extra field would otherwise go
    // unnoticed.
    EXPECT_EQ(message.GetPosition(), message.GetLength());
    return records;
}

// A request to module 3 in its wire form: decoder, target, number, status, payload, kind,
// time-out.
struct Request {
    uint32_t decoder = 0;
    uint32_t target = 0;
    uint32_t number = 0;
    uint16_t status = 0;
    std::vector<uint8_t> payload;
    uint8_t kind = 0;
    int64_t timeout = 0;
};

// Reads the fields in the order in which they are declared in Request and demands that nothing is
// left over, so a field added to or missing from the wire form fails here and not in some later
// comparison.
Request ReadRequest(CMessage& message) {
    message.Rewind();
    Request r;
    message.GetUInt32(r.decoder).GetUInt32(r.target).GetUInt32(r.number).GetUInt16(r.status);
    message.GetByteVector(r.payload).GetUInt8(r.kind).GetInt64(r.timeout);
    EXPECT_FALSE(message.Failed());
    EXPECT_EQ(message.GetPosition(), message.GetLength());
    return r;
}

// Each test gets a fresh fixture. The environment is declared before the module, so it is built
// first and destroyed last, and the module can rely on it for its whole life.
class TwoWayManagerTest : public ::testing::Test {
protected:
    TwoWayManagerTest() {
        m_environment.Clock().Set(kStart);
        CBaseModule::KernelHooks hooks;
        // Takes ownership of the message and keeps it in sending order, which is what lets tests
        // tell the first console's copy from the second's by index.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // An absent key hands back the fallback and reports false, so a test that leaves
        // m_settings empty runs with the module's own defaults.
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string& fallback) {
            const auto it = m_settings.find(key);
            value = it != m_settings.end() ? it->second : fallback;
            return it != m_settings.end();
        };
        m_module.Bind(reinterpret_cast<CModuleContainer*>(&m_module), C2WayManager::kModuleId,
                      std::move(hooks));
    }

    // Module 3 of this server comes up and answers the greeting of the module's client.
    void ConnectDecoderManager() {
        // The last argument is 1 when a module comes up; the tests pass 0 to report it gone.
        m_module.OnModuleInfo(3, kServerProcess, kServerComputer, 1);
        FromDecoderManager(VDM_Connect, WireBytes().U32(0).Text("timing-server").Get());
        // Whatever the greeting triggers is thrown away, so that later checks see only what the
        // test itself causes.
        m_sent.clear();
    }

    // Delivers the payload as if module 3 had sent it and returns the module's reply, if there is
    // one. With fromLink set, the message counts as coming over a link, which the manager refuses
    // for module 3.
    std::unique_ptr<CMessage> FromDecoderManager(uint16_t id, const Bytes& payload,
                                                 bool fromLink = false) {
        auto message = std::make_unique<CMessage>(id, C2WayManager::kModuleId, 0, 0);
        message->SetSource(3, kServerProcess, kServerComputer);
        message->SetFromLink(fromLink);
        message->PutRawVector(payload);
        // Writing leaves the position at the end; without the rewind the handler would find
        // nothing to read.
        message->Rewind();
        return m_module.HandleMessage(*message);
    }

    // Type 23 is what the manager treats as a two-way decoder; the test for dropped messages
    // passes 19 to get one that is not.
    void ReportDecoder(uint32_t id, bool online, int32_t type = 23) {
        DecoderRecordValues values;
        values.state = online ? 1 : 0;
        values.type = type;
        // A decoder that the client already knows has to be reported as changed and a new one as
        // added, so the helper asks the client first. Tests can therefore switch a decoder on and
        // off without keeping track.
        const bool known = m_module.GetDecoderManagerClient().FindDecoder(id) != nullptr;
        FromDecoderManager(known ? VDM_DecoderChanged : VDM_DecoderAdded,
                           WireBytes().U32(id).Append(DecoderRecord(values)).Get());
    }

    // Module 3's status notice in its status form.
    void Notice(uint32_t decoder, uint32_t number, uint16_t status, int64_t time,
                uint32_t target = 0, const Bytes& payload = {}) {
        // The wire order differs from the parameter order: target comes second here but fifth in
        // the call. The payload is preceded by its length, and 0x55 fills the parameter field,
        // which no test checks.
        FromDecoderManager(VDM_TwoWayMessageStatus, WireBytes()
                                                        .U32(decoder)
                                                        .U32(target)
                                                        .U32(number)
                                                        .U16(status)
                                                        .U32(static_cast<uint32_t>(payload.size()))
                                                        .Append(payload)
                                                        .U32(0x55)
                                                        .I64(time)
                                                        .Get());
    }

    // Returns a message without a body. A caller that adds one must rewind it before handing it
    // over. The link flag is set, as it is for all console messages here, so that flag alone must
    // not get a message refused.
    static std::unique_ptr<CMessage> FromConsole(uint16_t id, uint32_t process) {
        auto message = std::make_unique<CMessage>(id, C2WayManager::kModuleId, 0, 0);
        message->SetSource(kConsoleModule, process, kConsoleComputer);
        message->SetFromLink(true);
        return message;
    }

    std::unique_ptr<CMessage> Connect(uint32_t process) {
        return m_module.HandleMessage(*FromConsole(TWOWAY_Connect, process));
    }

    // A null answer means only that the message was not rejected. It may have been accepted or
    // silently dropped, so tests must look at the announcements or the container to tell which.
    void ConsoleAdd(uint32_t process, uint32_t target, uint32_t tag, int64_t timeout = 0,
                    uint32_t decoder = 0, const std::vector<uint8_t>& payload = {1, 2, 3}) {
        EXPECT_EQ(ConsoleAddAnswered(process, target, tag, timeout, decoder, payload), nullptr);
    }
    // The same; the module's answer.
    std::unique_ptr<CMessage> ConsoleAddAnswered(uint32_t process, uint32_t target, uint32_t tag,
                                                 int64_t timeout = 0, uint32_t decoder = 0,
                                                 const std::vector<uint8_t>& payload = {1, 2, 3}) {
        // The id is 0 and the number is left unset because the server assigns both. The fixed kind
        // 9 lets a test follow the field through to the announcement and the request.
        C2WayMessage record(0);
        record.SetDecoder(decoder);
        record.SetTarget(target);
        record.SetTag(tag);
        record.SetTimeout(timeout);
        record.SetKind(9);
        record.SetPayload(payload);
        auto message = FromConsole(TWOWAY_AddMessage, process);
        record.Write(*message);
        message->Rewind();
        return m_module.HandleMessage(*message);
    }

    // The sent messages of the id (to every destination), taken out of the record.
    std::vector<std::unique_ptr<CMessage>> Take(uint16_t id) {
        std::vector<std::unique_ptr<CMessage>> taken;
        std::vector<std::unique_ptr<CMessage>> others;
        // Splits the record in one pass and keeps the order within both halves. Messages of other
        // ids stay behind, so an empty m_sent after a Take proves that nothing else was sent.
        for (auto& message : m_sent) {
            (message->GetId() == id ? taken : others).push_back(std::move(message));
        }
        m_sent = std::move(others);
        return taken;
    }

    // Also checks the address of each request, so every test that uses this helper verifies that
    // requests go to module 3's process.
    std::vector<Request> TakeRequests() {
        std::vector<Request> requests;
        for (const auto& message : Take(VDM_TwoWayMessageRequest)) {
            EXPECT_EQ(message->GetDestinationModule(), 3);
            EXPECT_EQ(message->GetDestinationProcess(), kServerProcess);
            requests.push_back(ReadRequest(*message));
        }
        return requests;
    }

    std::vector<std::string> TakeLogTexts() {
        std::vector<std::string> texts;
        for (const auto& message : Take(kLogItem)) {
            message->Rewind();
            CLogItem item;
            // The flag true makes Serialize read from the message; false, as used for the passing
            // further down, makes it write.
            item.Serialize(*message, true);
            texts.push_back(item.GetText());
        }
        return texts;
    }

    // The consoles online, module 3 up and the two-way decoder online, its clear request taken.
    void Ready() {
        // Tests that want to see the request sent when a decoder comes online must do these steps
        // themselves, because the last one empties the record.
        ConnectDecoderManager();
        Connect(kConsoleA);
        Connect(kConsoleB);
        ReportDecoder(kDecoder, true);
        m_sent.clear();
    }

    CKernelTestEnvironment m_environment;
    C2WayManager m_module;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::map<std::string, std::string> m_settings;
};

TEST_F(TwoWayManagerTest, StartAsksForTheHalfSecondStep) {
    m_module.OnStart();
    const auto timers = Take(kTimerRequest);
    ASSERT_EQ(timers.size(), 1u);
    // The timer request starts with a key, which must be read past to reach the interval in
    // milliseconds.
    timers[0]->Rewind();
    int64_t timerKey = 0;
    int32_t interval = 0;
    timers[0]->GetInt64(timerKey).GetInt32(interval);
    EXPECT_EQ(interval, 500);
}

TEST_F(TwoWayManagerTest, ConsolesSubscribeOnceAndLeaveByGoodbyeOrLostLink) {
    // Console A connects twice. Each greeting is answered, but the count of 2 afterwards shows
    // that the repeat did not add a second subscription.
    for (const uint32_t process : {kConsoleA, kConsoleA, kConsoleB}) {
        std::unique_ptr<CMessage> reply = Connect(process);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->GetId(), TWOWAY_Connect);
        EXPECT_EQ(reply->GetDestinationProcess(), process);
        reply->Rewind();
        std::string host;
        reply->GetString(host);
        EXPECT_EQ(host, m_environment.Package().GetHostName());
    }
    EXPECT_EQ(m_module.GetClientCount(), 2u);

    EXPECT_EQ(m_module.HandleMessage(*FromConsole(TWOWAY_Disconnect, kConsoleA)), nullptr);
    EXPECT_EQ(m_module.GetClientCount(), 1u);
    // A console that vanishes without a goodbye is removed through the module notice with state 0.
    m_module.OnModuleInfo(kConsoleModule, kConsoleB, kConsoleComputer, 0);
    EXPECT_EQ(m_module.GetClientCount(), 0u);
}

TEST_F(TwoWayManagerTest, UnknownIdIsWrittenToTheDiagnosticOutputWithoutReply) {
    DebugCapture capture;
    EXPECT_EQ(m_module.HandleMessage(*FromConsole(0x2104, kConsoleA)), nullptr);
    EXPECT_EQ(capture.Count("Message 0x00002104 not implemented (0x0038 -> 0x0008)!\r\n"), 1u)
        << capture.Text();
}

TEST_F(TwoWayManagerTest, AddFromOneConsoleIsNumberedAnnouncedToBothAndRequestedOnce) {
    Ready();
    ConsoleAdd(kConsoleA, 0x700, 5, 0, 0, {0xAB, 0xCD});

    const auto announced = Take(TWOWAY_AddMessage);
    // One copy per console, in the order in which they connected; the console that added the
    // message gets one as well.
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0]->GetDestinationProcess(), kConsoleA);
    EXPECT_EQ(announced[1]->GetDestinationProcess(), kConsoleB);
    // Byte for byte: count, then id, decoder, target, number, status, payload, parameter,
    // status time, time-out, kind, tag.
    const Bytes expected = WireBytes()
                               .U32(1)
                               .I64(IdOf(kDecoder, 1))
                               .U32(0)
                               .U32(0x700)
                               .U32(1)
                               .U16(0)
                               .U32(2)
                               .U8(0xAB)
                               .U8(0xCD)
                               .U32(0)
                               .I64(INT64_MAX)
                               .I64(0)
                               .U8(9)
                               .U32(5)
                               .Get();
    for (const auto& message : announced) {
        EXPECT_EQ(Content(*message), expected);
    }

    const auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].decoder, kDecoder);
    EXPECT_EQ(requests[0].target, 0x700u);
    EXPECT_EQ(requests[0].number, 1u);
    // The request carries status 1, while the announcement of the same message above showed 0.
    EXPECT_EQ(requests[0].status, 1);
    EXPECT_EQ(requests[0].payload, (std::vector<uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(requests[0].kind, 9);

    // Console B uses the same tag, yet gets number 2: numbers are counted per decoder, not per
    // console or tag.
    ConsoleAdd(kConsoleB, 0x701, 5);
    const auto second = Take(TWOWAY_AddMessage);
    ASSERT_EQ(second.size(), 2u);
    const auto records = ReadList(*second[0]);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].GetId(), IdOf(kDecoder, 2));
    EXPECT_EQ(records[0].GetNumber(), 2u);
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetMessageCount(), 2u);
}

TEST_F(TwoWayManagerTest, ConsoleMessagesWithoutAnActiveTwoWayDecoderAreDropped) {
    ConnectDecoderManager();
    Connect(kConsoleA);
    ConsoleAdd(kConsoleA, 1, 1);  // no decoder at all
    ReportDecoder(kOtherDecoder, true, 19);
    ConsoleAdd(kConsoleA, 1, 1);  // not a two-way decoder
    ReportDecoder(kDecoder, true);
    // Removes the request that the decoder's arrival caused, so that the empty check below speaks
    // for the console message alone.
    m_sent.clear();
    ConsoleAdd(kConsoleA, 1, 1, 0, CMailBox::kNoDecoder);  // decoder -1
    EXPECT_TRUE(Take(TWOWAY_AddMessage).empty());
    EXPECT_TRUE(TakeRequests().empty());
    // Only the two-way decoder has a container; neither the type 19 decoder nor the value -1
    // created one.
    EXPECT_EQ(m_module.GetMailBox().GetContainerCount(), 1u);
    EXPECT_TRUE(TakeLogTexts().empty());
}

TEST_F(TwoWayManagerTest, MalformedConsoleMessageIsLoggedAndChangesNothing) {
    Ready();
    auto message = FromConsole(TWOWAY_AddMessage, kConsoleA);
    // The body breaks off after the id and the decoder, so reading the rest of the record fails.
    message->PutInt64(0).PutUInt32(kDecoder);
    message->Rewind();
    EXPECT_EQ(m_module.HandleMessage(*message), nullptr);
    EXPECT_TRUE(Take(TWOWAY_AddMessage).empty());
    EXPECT_EQ(TakeLogTexts().size(), 1u);
    // The next number is still 1, so a message that cannot be read uses up no number.
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetNextNumber(), 1u);
}

TEST_F(TwoWayManagerTest, DecoderOnlineClearsItsMessagesAndOfflineDropsTheHeldOnes) {
    ConnectDecoderManager();
    Connect(kConsoleA);
    ReportDecoder(kDecoder, true);
    auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].decoder, kDecoder);
    // Number 0 and target 0 with status 4 name no single message; this is the request that clears
    // everything the decoder holds.
    EXPECT_EQ(requests[0].number, 0u);
    EXPECT_EQ(requests[0].target, 0u);
    EXPECT_EQ(requests[0].status, 4);
    EXPECT_TRUE(requests[0].payload.empty());

    ConsoleAdd(kConsoleA, 1, 1);
    ConsoleAdd(kConsoleA, 2, 1);
    m_sent.clear();
    ReportDecoder(kDecoder, false);
    const auto dropped = Take(TWOWAY_ModifyMessage);
    // Both held messages travel in one list, and there is one list because only one console is
    // connected here.
    ASSERT_EQ(dropped.size(), 1u);
    const auto records = ReadList(*dropped[0]);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].GetNumber(), 1u);
    EXPECT_EQ(records[1].GetNumber(), 2u);
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer(), nullptr);

    // Offline: further console messages are dropped.
    ConsoleAdd(kConsoleA, 3, 1);
    EXPECT_TRUE(Take(TWOWAY_AddMessage).empty());

    // Back online: numbering goes on where it was.
    ReportDecoder(kDecoder, true);
    m_sent.clear();
    ConsoleAdd(kConsoleA, 3, 1);
    const auto added = Take(TWOWAY_AddMessage);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(ReadList(*added[0])[0].GetNumber(), 3u);
}

// A decoder can also become known through the full list, with no added or changed notice. The list
// must have the same effect, or a server that connects late would have no current decoder.
TEST_F(TwoWayManagerTest, DecoderAlreadyOnlineInTheWholeListBecomesCurrent) {
    ConnectDecoderManager();
    DecoderRecordValues values;
    values.type = 23;
    FromDecoderManager(VDM_GetDecoders, WireBytes()
                                            .I32(1)
                                            .U32(kDecoder)
                                            .Append(DecoderRecord(values))
                                            .Append(TimeBlock())
                                            .Get());
    ASSERT_NE(m_module.GetMailBox().GetCurrentContainer(), nullptr);
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetDecoderId(), kDecoder);
    EXPECT_TRUE(m_module.GetMailBox().GetCurrentContainer()->IsActive());
}

TEST_F(TwoWayManagerTest, SecondDecoderBecomesCurrentWhileTheFirstKeepsItsMessages) {
    Ready();
    ConsoleAdd(kConsoleA, 1, 1);
    ReportDecoder(kOtherDecoder, true);
    ConsoleAdd(kConsoleA, 2, 1);
    CMailBox& box = m_module.GetMailBox();
    EXPECT_EQ(box.GetCurrentContainer()->GetDecoderId(), kOtherDecoder);
    EXPECT_EQ(box.FindContainer(kDecoder)->GetMessageCount(), 1u);
    EXPECT_EQ(box.FindContainer(kOtherDecoder)->GetMessageCount(), 1u);
    m_sent.clear();

    // The notice names the first decoder, which is no longer current, so the lookup must go by the
    // notice's decoder and not by the current container.
    Notice(kDecoder, 1, 6, kStart + 5);
    const auto changed = Take(TWOWAY_MessageList);
    ASSERT_EQ(changed.size(), 2u);
    const auto records = ReadList(*changed[0]);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].GetId(), IdOf(kDecoder, 1));
    EXPECT_EQ(records[0].GetStatus(), 6);
    EXPECT_EQ(records[0].GetStatusTime(), kStart + 5);
    EXPECT_EQ(box.FindContainer(kDecoder)->GetMessageCount(), 0u);
}

TEST_F(TwoWayManagerTest, StatusNoticesUpdateRemoveOrReportNewMessages) {
    Ready();
    ConsoleAdd(kConsoleA, 1, 1);
    ConsoleAdd(kConsoleA, 2, 1);
    ConsoleAdd(kConsoleA, 3, 1);
    ConsoleAdd(kConsoleA, 4, 1);
    m_sent.clear();
    CMessageContainer& container = *m_module.GetMailBox().GetCurrentContainer();

    struct Case {
        uint32_t number;
        uint16_t status;
        bool stays;
    };
    // Status 2 keeps a message held, while 3, 4 and 6 remove it after the consoles have been told.
    // Message 1 has to stay, because the checks after the loop use it.
    for (const Case& c : {Case{1, 2, true}, Case{2, 3, false}, Case{3, 4, false},
                          Case{4, 6, false}}) {
        Notice(kDecoder, c.number, c.status, kStart + c.number);
        const auto changed = Take(TWOWAY_MessageList);
        ASSERT_EQ(changed.size(), 2u) << c.number;
        const auto records = ReadList(*changed[1]);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].GetNumber(), c.number);
        EXPECT_EQ(records[0].GetStatus(), c.status);
        EXPECT_EQ(records[0].GetStatusTime(), kStart + c.number);
        EXPECT_EQ(container.FindMessage(c.number) != nullptr, c.stays) << c.number;
    }

    // Unknown numbers and unlisted codes change nothing.
    Notice(kDecoder, 99, 2, kStart);
    // Codes 5 and 1 are ignored even for a message that is held, so its status remains 2 and the
    // consoles hear nothing.
    Notice(kDecoder, 1, 5, kStart);
    Notice(kDecoder, 1, 1, kStart);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(container.FindMessage(1)->GetStatus(), 2);

    // A message from the decoder side takes the next number and is not held.
    Notice(kDecoder, 0, 7, kStart + 9, 0x333, {0x0A});
    const auto received = Take(TWOWAY_AddMessage);
    ASSERT_EQ(received.size(), 2u);
    const auto records = ReadList(*received[0]);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].GetId(), IdOf(kDecoder, 5));
    EXPECT_EQ(records[0].GetNumber(), 5u);
    EXPECT_EQ(records[0].GetStatus(), 7);
    EXPECT_EQ(records[0].GetTarget(), 0x333u);
    EXPECT_EQ(records[0].GetTag(), 0u);
    EXPECT_EQ(records[0].GetPayload(), (std::vector<uint8_t>{0x0A}));
    EXPECT_EQ(container.FindMessage(5), nullptr);
    EXPECT_EQ(container.GetNextNumber(), 6u);
}

TEST_F(TwoWayManagerTest, NoticeForAnUnknownDecoderMakesAnInactiveContainer) {
    Ready();
    Notice(kOtherDecoder, 0, 7, kStart);
    CMessageContainer* container = m_module.GetMailBox().FindContainer(kOtherDecoder);
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->IsActive());
    // The received message used number 1, so counting starts with the first notice, before the
    // decoder has ever been reported online.
    EXPECT_EQ(container->GetNextNumber(), 2u);
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetDecoderId(), kDecoder);
}

TEST_F(TwoWayManagerTest, ExpiredMessageIsWithdrawnOnceThenWithGrowingPauses) {
    Ready();
    const int64_t timeout = 10'000'000;
    // The console names decoder 0x121, which does not exist here; the current decoder 0x21 takes
    // the message all the same.
    ConsoleAdd(kConsoleA, 1, 1, timeout, kDecoder + 0x100);
    ConsoleAdd(kConsoleA, 2, 1, 0);  // no time-out: never expires
    // Only status 2 starts the time-out, which then runs from the notice's status time, here
    // kStart.
    Notice(kDecoder, 1, 2, kStart);
    Notice(kDecoder, 2, 2, kStart);
    m_sent.clear();

    CManualClock& clock = m_environment.Clock();
    clock.Set(kStart + timeout);
    m_module.OnTimer();
    EXPECT_TRUE(TakeRequests().empty()) << "equal is not expired";

    clock.Set(kStart + timeout + 1);
    m_module.OnTimer();
    auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].number, 1u);
    EXPECT_EQ(requests[0].status, 4);
    // Through the decoder that took it, whatever decoder the console named.
    EXPECT_EQ(requests[0].decoder, kDecoder);

    // Half-second steps do not repeat it; each repeat waits twice as long as the last.
    std::vector<int64_t> repeats;
    // The 120 steps cover 60 seconds. The repeats come 5, 15 and 35 seconds after the first
    // withdrawal, with pauses of 5, 10 and 20 seconds; the next would be due at 75 seconds, past
    // the end of the loop.
    for (int step = 0; step < 120; ++step) {
        clock.Advance(500'000);
        m_module.OnTimer();
        if (!TakeRequests().empty()) {
            repeats.push_back(clock.GetClockTimeUs() - (kStart + timeout + 1));
        }
    }
    EXPECT_EQ(repeats, (std::vector<int64_t>{5'000'000, 15'000'000, 35'000'000}));
    EXPECT_TRUE(m_module.GetMailBox().GetCurrentContainer()->FindMessage(1)->IsWithdrawalPending());

    // A new status starts afresh; a deletion ends it.
    Notice(kDecoder, 1, 2, clock.GetClockTimeUs());
    clock.Advance(timeout + 1);
    m_module.OnTimer();
    EXPECT_EQ(TakeRequests().size(), 1u);
    Notice(kDecoder, 1, 4, clock.GetClockTimeUs());
    clock.Advance(600'000'000);
    m_module.OnTimer();
    EXPECT_TRUE(TakeRequests().empty());
    // What remains is message 2, whose time-out of 0 kept it from expiring through all of these
    // steps.
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetMessageCount(), 1u);
}

// A console names decoder 1 while decoder 2 is current: decoder 2 takes the message and is the
// one to withdraw it, and a withdrawal that cannot reach module 3 is not repeated.
TEST_F(TwoWayManagerTest, ExpiryWithdrawsThroughTheDecoderThatTookTheMessage) {
    Ready();
    ReportDecoder(kOtherDecoder, true);
    m_sent.clear();
    const int64_t timeout = 10'000'000;
    ConsoleAdd(kConsoleA, 1, 1, timeout, kDecoder);
    ConsoleAdd(kConsoleA, 2, 1, timeout, kDecoder);
    auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].decoder, kOtherDecoder);
    Notice(kOtherDecoder, 1, 2, kStart);
    Notice(kOtherDecoder, 2, 2, kStart);
    m_sent.clear();

    CManualClock& clock = m_environment.Clock();
    clock.Set(kStart + timeout + 1);
    m_module.OnTimer();
    requests = TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Request& request : requests) {
        EXPECT_EQ(request.decoder, kOtherDecoder);
        EXPECT_EQ(request.status, 4);
    }
    // Decoder 2 answers for the first; the second stays held.
    Notice(kOtherDecoder, 1, 4, clock.GetClockTimeUs());
    EXPECT_EQ(m_module.GetMailBox().FindContainer(kOtherDecoder)->GetMessageCount(), 1u);
    EXPECT_TRUE(m_module.GetMailBox().FindContainer(kDecoder) == nullptr ||
                m_module.GetMailBox().FindContainer(kDecoder)->GetMessageCount() == 0u);

    // Module 3 goes away: the next withdrawal is logged once and then given up.
    m_module.OnModuleInfo(3, kServerProcess, kServerComputer, 0);
    m_sent.clear();
    // 2000 steps make 1000 seconds, long enough for several growing pauses to pass, so a single
    // log entry shows that the attempts really stopped.
    for (int step = 0; step < 2000; ++step) {
        clock.Advance(500'000);
        m_module.OnTimer();
    }
    EXPECT_TRUE(TakeRequests().empty());
    // Decoder 34 is kOtherDecoder, 0x22 written in decimal.
    EXPECT_EQ(TakeLogTexts(),
              std::vector<std::string>{"Two-way message 2 of decoder 34 expired, but its "
                                       "withdrawal cannot reach the decoder manager"});
}

TEST_F(TwoWayManagerTest, AConsoleHoldsNoMoreMessagesThanItsShare) {
    // The limit is put in place before OnStart and is given as text, as settings are.
    m_settings[C2WayManager::kMessagesPerConsoleKey] = "2";
    m_module.OnStart();
    Ready();
    EXPECT_EQ(ConsoleAddAnswered(kConsoleA, 1, 1), nullptr);
    EXPECT_EQ(ConsoleAddAnswered(kConsoleA, 2, 1), nullptr);
    m_sent.clear();

    // The third is answered as rejected to its console alone, and neither held nor sent on.
    std::unique_ptr<CMessage> answer = ConsoleAddAnswered(kConsoleA, 3, 7);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetId(), TWOWAY_MessageList);
    EXPECT_EQ(answer->GetDestinationProcess(), kConsoleA);
    const auto refused = ReadList(*answer);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].GetStatus(), C2WayMessage::kRejected);
    EXPECT_EQ(refused[0].GetTarget(), 3u);
    EXPECT_EQ(refused[0].GetTag(), 7u);
    EXPECT_TRUE(Take(TWOWAY_AddMessage).empty());
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetMessageCount(), 2u);

    // Another console has its own share; a message that leaves makes room again.
    EXPECT_EQ(ConsoleAddAnswered(kConsoleB, 4, 1), nullptr);
    // Status 6 removes message 1 and frees one place in console A's share. The next message fills
    // it, which gives two for A and one for B, and the one after that is refused again.
    Notice(kDecoder, 1, 6, kStart);
    EXPECT_EQ(ConsoleAddAnswered(kConsoleA, 5, 1), nullptr);
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetMessageCount(), 3u);
    EXPECT_NE(ConsoleAddAnswered(kConsoleA, 6, 1), nullptr);
}

TEST_F(TwoWayManagerTest, EachConsoleMayHoldAThousandMessagesUnlessSetOtherwise) {
    m_module.OnStart();
    Ready();
    // Targets 0 to 999 are the thousand accepted messages; target 1000 is the first one refused.
    // ASSERT stops at the first failure instead of repeating it for every remaining message.
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(ConsoleAddAnswered(kConsoleA, i, 1), nullptr);
    }
    EXPECT_NE(ConsoleAddAnswered(kConsoleA, 1000, 1), nullptr);
}

TEST_F(TwoWayManagerTest, ConsoleWithdrawalAndDeletionByTargetAndTagAskModuleThree) {
    Ready();
    ConsoleAdd(kConsoleA, 7, 1);
    ConsoleAdd(kConsoleA, 8, 1);
    ConsoleAdd(kConsoleA, 7, 1);
    ConsoleAdd(kConsoleA, 7, 2);
    m_sent.clear();

    C2WayMessage record(IdOf(kDecoder, 2));
    record.SetNumber(2);
    // Console B withdraws a message that console A added, so the right to withdraw is not tied to
    // the sender.
    auto withdraw = FromConsole(TWOWAY_ModifyMessage, kConsoleB);
    record.Write(*withdraw);
    withdraw->Rewind();
    EXPECT_EQ(m_module.HandleMessage(*withdraw), nullptr);
    auto requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].number, 2u);
    // The record sent by the console has no target set; the 8 comes from the held message, which
    // is found by decoder and number.
    EXPECT_EQ(requests[0].target, 8u);
    EXPECT_EQ(requests[0].status, 4);
    EXPECT_EQ(requests[0].decoder, kDecoder);
    // All four are still held: asking for a withdrawal removes nothing, and a message leaves only
    // when module 3 reports its status.
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetMessageCount(), 4u);

    auto deletion = FromConsole(TWOWAY_DeleteMessage, kConsoleA);
    // Target 7 with tag 1 matches messages 1 and 3. Message 2 has another target and message 4
    // another tag, so neither is touched.
    deletion->PutUInt32(7).PutUInt32(1);
    deletion->Rewind();
    EXPECT_EQ(m_module.HandleMessage(*deletion), nullptr);
    requests = TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].number, 1u);
    EXPECT_EQ(requests[1].number, 3u);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(TwoWayManagerTest, TwoWayPassingsGoToEveryConsole) {
    Ready();
    CBase2WayPassing passing(42);
    CVxBuffer record(128);
    passing.Serialize(record, false);
    const Bytes one = Content(record);
    ASSERT_EQ(one.size(), 4u + CBase2WayPassing::kPackedSize);
    // Module 3's form has a leading field of 0 before the count of 1. The consoles get the count
    // and the record bytes unchanged, but not that leading field.
    Bytes payload = WireBytes().U32(0).U32(1).Get();
    // The reader's id, then the packed record that follows it.
    payload.insert(payload.end(), one.begin(), one.end());
    FromDecoderManager(VDM_TwoWayPassings, payload);
    const auto sent = Take(TWOWAY_MessageStatus);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Content(*sent[0]), WireBytes().U32(1).Append(one).Get());
}

TEST_F(TwoWayManagerTest, DecoderManagerMessagesOverALinkAreRefusedAndLogged) {
    Ready();
    ConsoleAdd(kConsoleA, 1, 1);
    m_sent.clear();
    // Status 4 for a held message would normally remove it and tell both consoles. Since it is
    // marked as coming over a link, the message stays and one log entry is written.
    FromDecoderManager(VDM_TwoWayMessageStatus,
                       WireBytes().U32(kDecoder).U32(0).U32(1).U16(4).U32(0).U32(0).I64(1).Get(),
                       true);
    EXPECT_TRUE(Take(TWOWAY_MessageList).empty());
    EXPECT_EQ(m_module.GetMailBox().GetCurrentContainer()->GetMessageCount(), 1u);
    EXPECT_EQ(TakeLogTexts().size(), 1u);
}

TEST(WM2WayMessageTest, ExpiresOnlyWhenAcceptedWithATimeoutThatPassed) {
    struct Case {
        uint16_t status;
        int64_t time;
        int64_t timeout;
        int64_t now;
        bool expired;
    };
    constexpr int64_t kMax = INT64_MAX;
    // A message expires only in status 2 and only when the time is strictly later than status time
    // plus time-out: 100 + 50 is not expired at 150 but is at 151. In the last two rows the sum
    // leaves the 64-bit range. A wrapped sum would turn both answers around, so the comparison has
    // to cope with overflow.
    const Case cases[] = {
        {0, CDM2WayMessage::kNoTime, 0, kStart, false},  // as constructed
        {2, 0, 0, kStart, false},                        // no time-out, however old
        {2, 100, 50, 150, false},                        // equal
        {2, 100, 50, 151, true},
        {1, 0, 1, kStart, false},
        {3, 0, 1, kStart, false},
        {4, 0, 1, kStart, false},
        {6, 0, 1, kStart, false},
        {7, 0, 1, kStart, false},
        {2, CDM2WayMessage::kNoTime, 1, kMax, false},  // no status time
        {2, kMax - 5, 10, kMax, false},                // the sum passes the largest value
        {2, INT64_MIN + 5, -10, INT64_MIN + 1, true},  // and the smallest
    };
    for (const Case& c : cases) {
        CWM2WayMessage message;
        message.SetStatus(c.status);
        message.SetStatusTime(c.time);
        message.SetTimeout(c.timeout);
        EXPECT_EQ(message.IsExpiredAt(c.now), c.expired)
            << c.status << " " << c.time << " " << c.timeout << " " << c.now;
    }
    // IsExpired takes no time argument and follows this clock, so the clock must exist before the
    // message is asked.
    CManualClock clock(kStart);
    CWM2WayMessage message;
    message.SetStatus(2);
    // Status time plus time-out equals kStart exactly, so the message is not expired yet and a
    // single microsecond more makes the difference.
    message.SetStatusTime(kStart - 10);
    message.SetTimeout(10);
    EXPECT_FALSE(message.IsExpired());
    clock.Advance(1);
    EXPECT_TRUE(message.IsExpired());
    EXPECT_TRUE(message.IsExpired()) << "the test changes nothing";
}

}  // namespace
