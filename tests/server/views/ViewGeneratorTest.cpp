// The view generator and the view base as a client meets them: the bytes of the column and
// update messages, who shares which view, how subscriptions end, and what a request that cannot
// be read does.
#include "server/views/ViewGenerator.h"

#include "core/comm/ResultManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/LinkFrame.h"
#include "core/kernel/Message.h"
#include "core/model/BaseField.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/fakes/WireBytes.h"
#include "tests/server/views/TestViews.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the view generator through a loopback: a test sends subscribe, release or list requests
// under a client's address and compares the messages the server sends back, often byte by byte.
// ViewRequest builds the requests, the fixture sends them, and SentTo picks out the answers for
// one address in sending order. A view exists only once a subscription has created it, so tests
// that change a view subscribe first, fetch it with GetView, and clear the messages collected so
// far before the update they examine. The tests of the server's registry at the end use the full
// set of names instead of the three test views.
constexpr uint16_t kConsole = 0x20;
constexpr uint32_t kProcessA = 0x1001;
constexpr uint32_t kProcessB = 0x1002;
constexpr ComputerId kComputer = 0xC0FFEE;

struct Address {
    uint16_t module;
    uint32_t process;
    ComputerId computer;
};

// The two clients differ in nothing but the process number. Tests that use both therefore show
// that module and computer alone do not identify a subscriber.
constexpr Address kClientA{kConsole, kProcessA, kComputer};
constexpr Address kClientB{kConsole, kProcessB, kComputer};

// Two columns without a group, no rows.
void TwoColumns(TestView& view) {
    // The booleans end up in the flags byte of the column message: the first adds 1 and the second
    // adds 2. This column is sent with flags 1, the next one (false, true) with flags 2.
    view.AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_Pos", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeString, "lgHeader_Name", 130, 0, false, true);
}

// The three names share one column layout, so a difference between two views in these tests comes
// from the name or the parameters. They are entered out of byte order on purpose for the list
// test, which expects Announcements, Competitors, Results.
CViewGenerator::Registry TestRegistry() {
    CViewGenerator::Registry registry;
    registry["lgView_Results"] = TestViewCreator(TwoColumns);
    registry["lgView_Competitors"] = TestViewCreator(TwoColumns);
    registry["lgView_Announcements"] = TestViewCreator(TwoColumns);
    return registry;
}

CParameters Parameters(const std::string& key, const std::string& value) {
    CParameters parameters;
    parameters.SetString(key, value);
    return parameters;
}

// Builds a request in the order the server reads it: name, handle, parameter set. Subscribing and
// releasing use the same layout; the id alone tells them apart. The cut-request test slices the
// bytes made here, so a change of order or of field sizes moves its cut points too.
std::unique_ptr<CMessage> ViewRequest(uint16_t id, const std::string& name, uint32_t handle,
                                      const CParameters& parameters) {
    auto message = std::make_unique<CMessage>(id, ViewLoopback::kServerModule,
                                              ViewLoopback::kServerProcess,
                                              ViewLoopback::kServerComputer);
    message->PutString(name).PutUInt32(handle);
    // Serialize runs on a copy because the caller's set is const here; the set goes into the
    // message behind the handle.
    CParameters copy = parameters;
    copy.Serialize(*message, false);
    return message;
}

Bytes Payload(const CMessage& message) {
    return Content(message);
}

class ViewGeneratorTest : public testing::Test {
protected:
    void Subscribe(const Address& client, const std::string& name, uint32_t handle,
                   const CParameters& parameters = CParameters()) {
        m_loopback.Request(ViewRequest(RM_ViewSubscribe, name, handle, parameters), client.module,
                           client.process, client.computer);
    }
    // Sends the release with an empty parameter set, even for a view that was subscribed with
    // parameters. The subscription is therefore found by the client's address and the handle, not
    // by the set.
    void Unsubscribe(const Address& client, const std::string& name, uint32_t handle) {
        m_loopback.Request(ViewRequest(RM_ViewRelease, name, handle, CParameters()),
                           client.module, client.process, client.computer);
    }
    // The messages module 5 sent to the address, as (id, payload) in order.
    std::vector<std::pair<uint16_t, Bytes>> SentTo(const Address& client) const {
        std::vector<std::pair<uint16_t, Bytes>> sent;
        for (const auto& message : m_loopback.GetServerMessages()) {
            // All three parts of the address must match. Comparing the module alone would mix up
            // the two clients, which share module 0x20.
            if (message->GetDestinationModule() == client.module &&
                message->GetDestinationProcess() == client.process &&
                message->GetDestinationComputer() == client.computer) {
                sent.emplace_back(message->GetId(), Payload(*message));
            }
        }
        return sent;
    }
    std::vector<uint16_t> IdsSentTo(const Address& client) const {
        std::vector<uint16_t> ids;
        for (const auto& [id, payload] : SentTo(client)) {
            ids.push_back(id);
        }
        return ids;
    }
    CViewGenerator& Generator() { return m_loopback.Generator(); }

    // The fixture is built anew for each test, so view indexes start at 0 and no messages are left
    // over from another test. Tests that loop over cases build a local loopback instead, to get
    // the same fresh start for each case.
    ViewLoopback m_loopback{TestRegistry()};
};

// ---------------------------------------------------------------------------------------------
// Bytes

TEST_F(ViewGeneratorTest, ColumnsOfAViewWithoutGroupsCarryGroup255) {
    Subscribe(kClientA, "lgView_Results", 0x11223344);

    const auto sent = SentTo(kClientA);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, RM_ViewSubscribe);
    // Group 255 marks a column that belongs to no group, and the group count before the columns is
    // 0. The titles are empty because these columns have only a key; the type bytes are 0 for a
    // DWord and 3 for a string. The column ids 0 and 1 follow the order of the AddColumn calls.
    const Bytes expected = WireBytes()
                               .U32(0x11223344)  // handle
                               .I32(0)           // no groups
                               .I32(2)
                               // id, group, type, title, key, width, alignment, flags
                               .U32(0).U8(255).U8(0).Text("").Text("lgHeader_Pos").I32(40).U8(1).U8(1)
                               .U32(1).U8(255).U8(3).Text("").Text("lgHeader_Name").I32(130).U8(0).U8(2)
                               .Get();
    EXPECT_EQ(sent[0].second, expected);
}

TEST_F(ViewGeneratorTest, AnEmptyViewSendsNoTextsAndNoRowsAfterItsColumns) {
    Subscribe(kClientA, "lgView_Results", 7);

    const auto sent = SentTo(kClientA);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].first, RM_ViewAllRows);
    // After the handle come the number of texts and the number of rows, both 0. The message is
    // sent even for an empty view, so a client that has subscribed gets its columns and then a
    // rows message in either case.
    EXPECT_EQ(sent[1].second, WireBytes().U32(7).U32(0).U32(0).Get());
}

// A store with two competitor fields.
class FieldStore : public FakeDataStore {
public:
    // The first field has a name and the second has an empty one, so that both ways of titling a
    // field column are covered. The captions become the column keys and the sizes 70 and 50 become
    // the widths.
    FieldStore() {
        m_fields[0].SetFieldName("Sponsor");
        m_fields[0].SetCaption("lgHeader_CarAdditional0");
        m_fields[0].SetSize1(70);
        m_fields[1].SetFieldName("");
        m_fields[1].SetCaption("lgHeader_CarAdditional1");
        m_fields[1].SetSize1(50);
    }
    size_t GetFieldCount(uint32_t kind) override { return kind == 3 ? 2 : 0; }
    // Hands out pointers into the store's own array, so they hold as long as the store does. Any
    // other kind, or an index past 1, gives null, in step with GetFieldCount, which reports fields
    // for kind 3 alone.
    CBaseField* GetField(uint32_t kind, size_t index) override {
        return kind == 3 && index < 2 ? &m_fields[index] : nullptr;
    }

private:
    CBaseField m_fields[2];
};

TEST(ViewColumnsTest, TheCompetitorGroupWithTwoFieldColumns) {
    // Declared before the loopback, which is given its address: locals are destroyed in reverse
    // order, so the store outlives the views that read its fields.
    FieldStore store;
    CViewGenerator::Registry registry;
    registry["lgView_Competitors"] =
        TestViewCreator([](TestView& view) { view.AddCompetitorColumnGroup(false); });
    ViewLoopback loopback(std::move(registry), &store);
    loopback.Request(ViewRequest(RM_ViewSubscribe, "lgView_Competitors", 3, CParameters()),
                     kConsole, kProcessA, kComputer);

    ASSERT_FALSE(loopback.GetServerMessages().empty());
    const CMessage& columns = *loopback.GetServerMessages().front();
    WireBytes expected;
    // One group follows the handle: its number 0, its label key and the count of its columns. The
    // count is ten fixed columns plus one for each field of the store, so 12 here; a store with
    // three fields would make it 13.
    expected.U32(3).I32(1).U8(0).Text("lgLabel_Competitor_Columns").I32(12);
    struct Column {
        uint8_t type;
        std::string title;
        std::string key;
        int32_t width;
        uint8_t alignment;
        uint8_t flags;
    };
    // The field columns sit between the class and the registration numbers. A field with a name
    // uses it as the title, as with Sponsor, while the field with the empty name gets a title of
    // one space. That title is not empty, so the column does not count as one without a title of
    // its own.
    const Column table[] = {
        {3, "", "lgHeader_No", 40, 1, 1},
        {3, "", "lgHeader_First_Name", 60, 0, 0},
        {3, "", "lgHeader_Last_Name", 100, 0, 0},
        {3, "", "lgHeader_Name", 130, 0, 1},
        {3, "", "lgHeader_Class", 80, 0, 1},
        {3, "Sponsor", "lgHeader_CarAdditional0", 70, 0, 0},
        {3, " ", "lgHeader_CarAdditional1", 50, 0, 0},
        {3, "", "lgHeader_Car_RegNumber", 60, 0, 0},
        {3, "", "lgHeader_Driver_RegNumber", 60, 0, 0},
        {9, "", "lgHeader_Car_Transponders", 60, 1, 0},
        {3, "", "lgHeader_Label", 60, 1, 0},
        {0, "", "lgHeader_Main_Transponder", 60, 1, 0},
    };
    uint32_t id = 0;
    for (const Column& column : table) {
        expected.U32(id++).U8(0).U8(column.type).Text(column.title).Text(column.key);
        expected.I32(column.width).U8(column.alignment).U8(column.flags);
    }
    EXPECT_EQ(Content(columns), expected.Get());
}

TEST_F(ViewGeneratorTest, AnUpdateCarriesEveryNumberedTextTwiceInKeyOrder) {
    Subscribe(kClientA, "lgView_Results", 9);
    auto* view = static_cast<TestView*>(Generator().GetView(0));
    ASSERT_NE(view, nullptr);
    // The texts are set in the order 2, 1 and expected in the order 1, 2, which shows that the
    // message follows the key and not the order of the calls.
    view->SetText(2, "Class B");
    view->SetText(1, "Class A");
    CBaseViewRow* row = view->AddTestRow(0x0102, [](TestRow& cells, CBaseDataCommInterface*) {
        cells.PutDWordCell(5);
        cells.PutStringCell("Ann", 3);
    });
    row->SetCaptionKey(1);
    // Drops the columns and the empty rows message of the subscription, so that the single message
    // counted below is the update.
    m_loopback.ClearServerMessages();

    view->Update(CBaseView::kKindModified, {row});

    const auto sent = SentTo(kClientA);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, RM_ViewRowsModified);
    // A DWord cell is value, style, text: 5, the default style 0, and "5". A string cell is the
    // text followed by its style, here 3. No type is written with a cell, so a reader has to take
    // the types from the column message and read the cells in column order.
    const Bytes cells = WireBytes().U32(5).U8(0).Text("5").Text("Ann").U8(3).Get();
    // After the handle come the two texts, then one row: its id 0x0102, the caption key 1 set
    // above, a 16-bit field of 0xFFFF, and the length of the cell bytes before the cells
    // themselves. If a cell's layout changes, the length follows by itself, because it is taken
    // from the expected cells.
    const Bytes expected = WireBytes()
                               .U32(9)
                               .U32(2)
                               .U32(1).Text("Class A").Text("Class A")
                               .U32(2).Text("Class B").Text("Class B")
                               .U32(1)
                               .U32(0x0102).U32(1).U16(0xFFFF).U32(static_cast<uint32_t>(cells.size()))
                               .Append(cells)
                               .Get();
    EXPECT_EQ(sent[0].second, expected);
}

TEST_F(ViewGeneratorTest, AKindOutsideZeroToThreeBuildsNoMessage) {
    Subscribe(kClientA, "lgView_Results", 9);
    CBaseView* view = Generator().GetView(0);
    // Both ends of the range are tried: 4 is the first kind above it and -1 the first below. Kind
    // 3 still gives a message, even with no rows and no client, so the null results come from the
    // kind and not from the empty arguments.
    EXPECT_EQ(view->MakeUpdateMessage(4, {}, nullptr), nullptr);
    EXPECT_EQ(view->MakeUpdateMessage(-1, {}, nullptr), nullptr);
    EXPECT_NE(view->MakeUpdateMessage(3, {}, nullptr), nullptr);
}

TEST_F(ViewGeneratorTest, TwoSubscribersGetTheSamePayloadButForTheirHandles) {
    Subscribe(kClientA, "lgView_Results", 1);
    Subscribe(kClientB, "lgView_Results", 2);
    auto* view = static_cast<TestView*>(Generator().GetView(0));
    CBaseViewRow* row = view->AddTestRow(4, [](TestRow& cells, CBaseDataCommInterface*) {
        cells.PutDWordCell(1);
        cells.PutStringCell("x");
    });
    m_loopback.ClearServerMessages();

    view->Update(CBaseView::kKindAdded, {row});

    const auto toA = SentTo(kClientA);
    const auto toB = SentTo(kClientB);
    ASSERT_EQ(toA.size(), 1u);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toA[0].first, RM_ViewRowsAdded);
    EXPECT_EQ(toB[0].first, RM_ViewRowsAdded);
    ASSERT_EQ(toA[0].second.size(), toB[0].second.size());
    // The handle fills the first four bytes of the payload, and it is the one part that depends on
    // the subscriber. Cutting it off leaves the bytes that must be equal for both clients. The
    // sizes are compared first with ASSERT, so the ranges below cover the same length.
    EXPECT_EQ(Bytes(toA[0].second.begin(), toA[0].second.begin() + 4), WireBytes().U32(1).Get());
    EXPECT_EQ(Bytes(toB[0].second.begin(), toB[0].second.begin() + 4), WireBytes().U32(2).Get());
    EXPECT_EQ(Bytes(toA[0].second.begin() + 4, toA[0].second.end()),
              Bytes(toB[0].second.begin() + 4, toB[0].second.end()));
}

// The frame a link sends for the message: header, own bytes, shared tail.
Bytes FrameSent(const CMessage& message) {
    Bytes frame(kLinkFrameHeaderSize);
    EncodeLinkFrameHeader(message, frame.data());
    frame.insert(frame.end(), message.GetData(), message.GetData() + message.GetLength());
    if (message.HasSharedTail()) {
        frame.insert(frame.end(), message.GetSharedTail(),
                     message.GetSharedTail() + message.GetSharedTailLength());
    }
    return frame;
}

// An owner whose messages are kept as a kernel hook that takes shared tails (or not) gets them.
class KeepingModule : public CBaseModule {
public:
    explicit KeepingModule(bool takesSharedTails) {
        KernelHooks hooks;
        // The hook keeps the messages instead of passing them on, in the order they were sent. It
        // captures this, so the module must stay where it was built while a view can still send
        // through it.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        hooks.takesSharedTails = takesSharedTails;
        Bind(reinterpret_cast<CModuleContainer*>(this), 5, std::move(hooks));
    }
    std::unique_ptr<CMessage> HandleMessage(CMessage& /*message*/) override { return nullptr; }
    void NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) override {}

    std::vector<std::unique_ptr<CMessage>> m_sent;
};

// Sends one update to three subscribers and compares each kept frame with the one built for that
// subscriber alone. Sharing must change how the bytes are stored, not what is sent. Of the three
// cases, only a large body going to a hook that takes shared tails is shared; dropping either
// condition leads to messages that hold all their own bytes.
TEST(ViewSharingTest, EverySubscribersFrameIsTheOneItsOwnCopyWouldBeAndALargeBodyIsWrittenOnce) {
    struct Case {
        const char* what;
        int rows;
        bool kernelTakesSharedTails;
        bool shared;
    };
    const Case cases[] = {
        {"large body to the kernel", 100, true, true},
        {"large body to a hook that reads it", 100, false, false},
        {"small body", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepingModule owner(c.kernelTakesSharedTails);
        TestView view(&owner, nullptr, TwoColumns);
        view.Initialize(CParameters(), "lgView_Results");
        // Client A subscribes twice, under handles 1 and 3, with client B between them. Three
        // handles over two addresses show that sharing goes by subscription, and that messages
        // leave in the order the subscribers were added.
        for (const auto& [address, handle] :
             {std::pair{kClientA, 1u}, std::pair{kClientB, 2u}, std::pair{kClientA, 3u}}) {
            CMessage request(RM_ViewSubscribe, 5, 0, 0);
            request.SetSource(address.module, address.process, address.computer);
            view.AddSubscriber(request, handle);
        }
        // The name alone is 32 characters, so 100 rows carry more than 3200 bytes of names, while
        // the small case has a single row. The large cases have to stay well above the size at
        // which the body is shared.
        for (int row = 0; row < c.rows; ++row) {
            view.AddTestRow(static_cast<uint32_t>(row), [row](TestRow& cells, CBaseDataCommInterface*) {
                cells.PutDWordCell(static_cast<uint32_t>(row));
                cells.PutStringCell("A name long enough to fill a row");
            });
        }

        view.Update(CBaseView::kKindAll, view.GetRowOrder());

        // Exactly three messages, one for each subscriber of the update: adding the subscribers
        // directly to the view sent nothing, unlike a subscription through the generator, which is
        // answered with columns and rows.
        ASSERT_EQ(owner.m_sent.size(), 3u);
        for (size_t index = 0; index < 3; ++index) {
            const CClient& client = view.GetSubscribers()[index];
            // Asks the view for the message this one subscriber would get by itself. It must be
            // built from the same kind and row order as the update, and with the subscriber at the
            // same index, since the handle is part of the frame.
            const auto ownCopy =
                view.MakeUpdateMessage(CBaseView::kKindAll, view.GetRowOrder(), &client);
            EXPECT_EQ(FrameSent(*owner.m_sent[index]), FrameSent(*ownCopy)) << index;
            EXPECT_EQ(owner.m_sent[index]->HasSharedTail(), c.shared) << index;
            // Compares pointers, not contents: a shared body has to be the same memory in all
            // three messages. In the cases without sharing, the three still have to report the
            // same pointer.
            EXPECT_EQ(owner.m_sent[index]->GetSharedTail(), owner.m_sent[0]->GetSharedTail());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Sharing and the end of subscriptions

TEST_F(ViewGeneratorTest, SharingFollowsTheNameAndTheWholeParameterSet) {
    // Two clients subscribe to the same name with the given sets, and views is the number of views
    // held afterwards: 1 when the sets are equal, 2 when they differ in a key, in a value or by an
    // extra entry. The generator does not ask whether a view uses an option, so one it ignores
    // also keeps the views apart.
    struct Case {
        const char* what;
        CParameters first;
        CParameters second;
        size_t views;
    };
    const Case cases[] = {
        {"equal sets", Parameters("UniqueID", "1073741825"), Parameters("UniqueID", "1073741825"), 1},
        {"both empty", CParameters(), CParameters(), 1},
        {"a value differs", Parameters("UniqueID", "1073741825"), Parameters("UniqueID", "1073741826"), 2},
        {"an option the view ignores", CParameters(), Parameters("Ignored", "1"), 2},
        {"same value, other key", Parameters("A", "1"), Parameters("B", "1"), 2},
    };
    for (const Case& c : cases) {
        ViewLoopback loopback(TestRegistry());
        loopback.Request(ViewRequest(RM_ViewSubscribe, "lgView_Results", 1, c.first), kConsole,
                         kProcessA, kComputer);
        // Both clients use handle 1. That does not make them one subscriber, because a handle
        // counts together with the address it came from.
        loopback.Request(ViewRequest(RM_ViewSubscribe, "lgView_Results", 1, c.second), kConsole,
                         kProcessB, kComputer);
        EXPECT_EQ(loopback.Generator().GetViewCount(), c.views) << c.what;
        // Each subscriber got its columns and rows once, at its own subscription.
        EXPECT_EQ(loopback.GetServerMessages().size(), 4u) << c.what;
    }
}

TEST_F(ViewGeneratorTest, AViewGoesWithItsLastSubscriberInEitherOrder) {
    // Both orders are run because the client that created the view has no special standing:
    // whichever leaves first, the view stays with one subscriber and goes with the second.
    for (const bool firstLeavesFirst : {true, false}) {
        ViewLoopback loopback(TestRegistry());
        const auto request = [&](uint16_t id, const Address& client) {
            loopback.Request(ViewRequest(id, "lgView_Results", 5, CParameters()), client.module,
                             client.process, client.computer);
        };
        request(RM_ViewSubscribe, kClientA);
        request(RM_ViewSubscribe, kClientB);
        request(RM_ViewRelease, firstLeavesFirst ? kClientA : kClientB);
        ASSERT_EQ(loopback.Generator().GetViewCount(), 1u);
        EXPECT_EQ(loopback.Generator().GetView(0)->GetSubscriberCount(), 1u);
        request(RM_ViewRelease, firstLeavesFirst ? kClientB : kClientA);
        EXPECT_EQ(loopback.Generator().GetViewCount(), 0u);
    }
}

TEST_F(ViewGeneratorTest, APeerLostWithThreeViewsLeavesOnlyTheSharedOne) {
    Subscribe(kClientA, "lgView_Results", 1);
    Subscribe(kClientA, "lgView_Competitors", 2);
    Subscribe(kClientA, "lgView_Announcements", 3);
    Subscribe(kClientB, "lgView_Competitors", 8);
    ASSERT_EQ(Generator().GetViewCount(), 3u);

    // Takes client A out of all three views at once. Results and Announcements lose their last
    // subscriber and are deleted; Competitors stays for client B under handle 8. Views are thus
    // removed while the generator works through its list, and the one that stays moves to index 0.
    m_loopback.Disconnect(kClientA.module, kClientA.process, kClientA.computer);

    ASSERT_EQ(Generator().GetViewCount(), 1u);
    EXPECT_EQ(Generator().GetView(0)->GetName(), "lgView_Competitors");
    EXPECT_EQ(Generator().GetView(0)->GetSubscriberCount(), 1u);
    EXPECT_NE(Generator().GetView(0)->FindSubscriber(kConsole, kProcessB, kComputer, 8), nullptr);
}

TEST_F(ViewGeneratorTest, APeerLostEndsEverySubscriptionOfItsAddressToOneView) {
    // Two mirrors of one client (two private lists) share one server view under two handles.
    Subscribe(kClientA, "lgView_Results", 1);
    Subscribe(kClientA, "lgView_Results", 2);
    ASSERT_EQ(Generator().GetViewCount(), 1u);
    EXPECT_EQ(Generator().GetView(0)->GetSubscriberCount(), 2u);

    // The disconnect names an address and no handle, so both handles have to go in one step. If
    // just the first match were removed, the view would stay behind with one subscriber.
    m_loopback.Disconnect(kClientA.module, kClientA.process, kClientA.computer);

    EXPECT_EQ(Generator().GetViewCount(), 0u);
}

TEST_F(ViewGeneratorTest, ARepeatedSubscriptionOfOneHandleIsNotASecondSubscriber) {
    Subscribe(kClientA, "lgView_Results", 1);
    Subscribe(kClientA, "lgView_Results", 1);

    ASSERT_EQ(Generator().GetViewCount(), 1u);
    EXPECT_EQ(Generator().GetView(0)->GetSubscriberCount(), 1u);
    // Columns and rows went again.
    EXPECT_EQ(IdsSentTo(kClientA),
              (std::vector<uint16_t>{RM_ViewSubscribe, RM_ViewAllRows, RM_ViewSubscribe,
                                     RM_ViewAllRows}));
    // One unsubscribe ends it: no view left behind sending to a gone client.
    Unsubscribe(kClientA, "lgView_Results", 1);
    EXPECT_EQ(Generator().GetViewCount(), 0u);
}

TEST_F(ViewGeneratorTest, AHandleSubscribedAgainToAnotherViewLeavesTheFirst) {
    Subscribe(kClientA, "lgView_Results", 1);
    // The parameters differ, so this is a second view, but the handle is the same. Handle 1 moves
    // to the new view and the first one, now without subscribers, is deleted. The count therefore
    // stays at 1, and the parameter check shows which of the two is left.
    Subscribe(kClientA, "lgView_Results", 1, Parameters("UniqueID", "5"));

    ASSERT_EQ(Generator().GetViewCount(), 1u);
    EXPECT_TRUE(Generator().GetView(0)->GetParameters().HasValue("UniqueID"));
}

TEST_F(ViewGeneratorTest, AnUnknownNameIsAnsweredWithARelease) {
    Subscribe(kClientA, "lgView_ResultsByClass", 0x2A);

    const auto sent = SentTo(kClientA);
    ASSERT_EQ(sent.size(), 1u);
    // A refused subscription is answered with the release message, carrying the name and handle of
    // the request, so the client can tell which of its subscriptions came to nothing. No columns
    // are sent and no view is created.
    EXPECT_EQ(sent[0].first, RM_ViewRelease);
    EXPECT_EQ(sent[0].second, WireBytes().Text("lgView_ResultsByClass").U32(0x2A).Get());
    EXPECT_EQ(Generator().GetViewCount(), 0u);
}

TEST_F(ViewGeneratorTest, UnsubscribingAHandleNoViewHasIsStillAnswered) {
    Subscribe(kClientA, "lgView_Results", 1);
    m_loopback.ClearServerMessages();

    // The name belongs to a live view but the handle to none. The answer repeats the request's
    // name and handle, and the view held under handle 1 is left alone.
    Unsubscribe(kClientA, "lgView_Results", 99);

    const auto sent = SentTo(kClientA);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, RM_ViewRelease);
    EXPECT_EQ(sent[0].second, WireBytes().Text("lgView_Results").U32(99).Get());
    EXPECT_EQ(Generator().GetViewCount(), 1u);
}

TEST_F(ViewGeneratorTest, TheListIsAReplyWithTheNamesInByteOrder) {
    auto request = std::make_unique<CMessage>(RM_ViewList, ViewLoopback::kServerModule,
                                              ViewLoopback::kServerProcess,
                                              ViewLoopback::kServerComputer);
    // The tag lets the client match the reply to its request; the reply must bring back 77 as well
    // as go to the asking process. It is checked with the list because the other answers here are
    // sent without a request waiting for them.
    request->SetRequestTag(77);
    m_loopback.Request(std::move(request), kClientA.module, kClientA.process, kClientA.computer);

    ASSERT_EQ(m_loopback.GetServerMessages().size(), 1u);
    const CMessage& reply = *m_loopback.GetServerMessages().front();
    EXPECT_EQ(reply.GetId(), RM_ViewList);
    EXPECT_EQ(reply.GetRequestTag(), 77);
    EXPECT_EQ(reply.GetDestinationProcess(), kProcessA);
    EXPECT_EQ(Content(reply), WireBytes()
                                  .I32(3)
                                  .Text("lgView_Announcements")
                                  .Text("lgView_Competitors")
                                  .Text("lgView_Results")
                                  .Get());
}

TEST_F(ViewGeneratorTest, EveryViewCreatedAndDeletedIsLoggedWithTheCount) {
    Subscribe(kClientA, "lgView_Results", 1);
    Subscribe(kClientA, "lgView_Competitors", 2);
    Unsubscribe(kClientA, "lgView_Results", 1);
    // Competitors still has a subscriber at this point, so this shows that views deleted all
    // together are logged one by one too. The number in a line is the count after the change: 2
    // once the second view is created, 1 after the release, 0 after the last deletion.
    Generator().DeleteAllViews();

    EXPECT_EQ(m_loopback.GetLogLines(CViewGenerator::kLogCategory),
              (std::vector<std::string>{"Created view lgView_Results (1 views held)",
                                        "Created view lgView_Competitors (2 views held)",
                                        "Deleted view lgView_Results (1 views held)",
                                        "Deleted view lgView_Competitors (0 views held)"}));
}

// ---------------------------------------------------------------------------------------------
// Requests that cannot be read

TEST_F(ViewGeneratorTest, ARequestCutShortOrWithACorruptSetIsRefused) {
    Bytes whole;
    {
        auto message = ViewRequest(RM_ViewSubscribe, "lgView_Results", 1, Parameters("UniqueID", "7"));
        whole = Content(*message);
    }
    struct Case {
        const char* what;
        uint16_t id;
        Bytes bytes;
    };
    Bytes corruptSet = WireBytes().Text("lgView_Results").U32(1).I32(5).Get();  // 5 values, none there
    // The cut points are offsets into the whole request. Six bytes cannot hold the 14 characters
    // of the name, and dropping the last byte leaves the parameter set one byte short. The offsets
    // 20 and 19 fall in the handle, so they depend on the length of "lgView_Results"; with another
    // name they must be worked out again.
    const Case cases[] = {
        {"empty subscription", RM_ViewSubscribe, {}},
        {"name cut", RM_ViewSubscribe, Bytes(whole.begin(), whole.begin() + 6)},
        {"handle cut", RM_ViewSubscribe, Bytes(whole.begin(), whole.begin() + 20)},
        {"set cut", RM_ViewSubscribe, Bytes(whole.begin(), whole.end() - 1)},
        {"corrupt set", RM_ViewSubscribe, corruptSet},
        {"unsubscription cut", RM_ViewRelease, Bytes(whole.begin(), whole.begin() + 19)},
    };
    for (const Case& c : cases) {
        ViewLoopback loopback(TestRegistry());
        auto message = std::make_unique<CMessage>(c.id, ViewLoopback::kServerModule,
                                                  ViewLoopback::kServerProcess,
                                                  ViewLoopback::kServerComputer);
        message->PutBytes(c.bytes.data(), c.bytes.size());
        loopback.Request(std::move(message), kConsole, kProcessA, kComputer);
        EXPECT_TRUE(loopback.GetServerMessages().empty()) << c.what;
        EXPECT_EQ(loopback.Generator().GetViewCount(), 0u) << c.what;
        // One log line for the refusal. It is counted before the whole request below is sent,
        // since creating a view writes to the same category.
        EXPECT_EQ(loopback.GetLogLines(CViewGenerator::kLogCategory).size(), 1u) << c.what;
        // The module goes on: the next whole request is served.
        loopback.Request(ViewRequest(RM_ViewSubscribe, "lgView_Results", 1, CParameters()),
                         kConsole, kProcessA, kComputer);
        EXPECT_EQ(loopback.Generator().GetViewCount(), 1u) << c.what;
    }
}

TEST_F(ViewGeneratorTest, OtherMessagesAreIgnored) {
    // This id is one the server sends and does not take as a request. OnMessage is called
    // directly, so the null result can be seen as well as the lack of messages.
    auto message = std::make_unique<CMessage>(RM_ViewAllRows, 5, 0, 0);
    EXPECT_EQ(Generator().OnMessage(*message), nullptr);
    EXPECT_TRUE(m_loopback.GetServerMessages().empty());
}

// ---------------------------------------------------------------------------------------------
// The server's registry

TEST(ViewRegistryTest, ANameOutsideTheRegistryIsAnsweredWithARelease) {
    ViewLoopback loopback(CViewGenerator::MakeRegistry(nullptr));
    // The names are close to real ones: the registry has "lgView_RaceResultsByClass" and
    // "lgView_RaceResults", but neither "lgView_ResultsByClass" nor "lgView_Race". A lookup that
    // accepted part of a name would fail here.
    for (const char* name : {"lgView_ResultsByClass", "lgView_Passing", "lgView_Race"}) {
        loopback.ClearServerMessages();
        loopback.Request(ViewRequest(RM_ViewSubscribe, name, 5, CParameters()), kConsole,
                         kProcessA, kComputer);
        ASSERT_EQ(loopback.GetServerMessages().size(), 1u) << name;
        const CMessage& answer = *loopback.GetServerMessages().front();
        EXPECT_EQ(answer.GetId(), RM_ViewRelease) << name;
        EXPECT_EQ(Content(answer), WireBytes().Text(name).U32(5).Get()) << name;
        EXPECT_EQ(loopback.Generator().GetViewCount(), 0u) << name;
    }
}


TEST(ViewRegistryTest, TheListHoldsEveryServerViewInByteOrder) {
    ViewLoopback loopback(CViewGenerator::MakeRegistry(nullptr));
    loopback.Request(std::make_unique<CMessage>(RM_ViewList, ViewLoopback::kServerModule,
                                                ViewLoopback::kServerProcess,
                                                ViewLoopback::kServerComputer),
                     kConsole, kProcessA, kComputer);

    ASSERT_EQ(loopback.GetServerMessages().size(), 1u);
    const CMessage& reply = *loopback.GetServerMessages().front();
    EXPECT_EQ(reply.GetId(), RM_ViewList);
    EXPECT_EQ(Content(reply), WireBytes()
                                  .I32(43)
                                  .Text("lgView_Announcements")
                                  .Text("lgView_AtTheLine")
                                  .Text("lgView_CombinedCompetitors")
                                  .Text("lgView_CompetitorClass")
                                  .Text("lgView_Competitors")
                                  .Text("lgView_DebugLap")
                                  .Text("lgView_DriverCompetitors")
                                  .Text("lgView_DriverResults")
                                  .Text("lgView_EventClass")
                                  .Text("lgView_EventSchedule")
                                  .Text("lgView_Events")
                                  .Text("lgView_FlagInfo")
                                  .Text("lgView_Info")
                                  .Text("lgView_LapTimes")
                                  .Text("lgView_Lapchart")
                                  .Text("lgView_LapsOfComp")
                                  .Text("lgView_LapsOfCompEx")
                                  .Text("lgView_LeaderInfo")
                                  .Text("lgView_MergeInfo")
                                  .Text("lgView_MergeResults")
                                  .Text("lgView_Merges")
                                  .Text("lgView_OfficialMessage")
                                  .Text("lgView_PitInfo")
                                  .Text("lgView_Practice")
                                  .Text("lgView_PracticeInfo")
                                  .Text("lgView_PracticeTop")
                                  .Text("lgView_PrintEventHeader")
                                  .Text("lgView_PrintFooter")
                                  .Text("lgView_PrintHeader")
                                  .Text("lgView_QualifyResults")
                                  .Text("lgView_QualifyResultsByClass")
                                  .Text("lgView_RaceControlMessages")
                                  .Text("lgView_RaceResults")
                                  .Text("lgView_RaceResultsByClass")
                                  .Text("lgView_Results")
                                  .Text("lgView_ResultsOfLap")
                                  .Text("lgView_RunInfo")
                                  .Text("lgView_Runs")
                                  .Text("lgView_Sequencer")
                                  .Text("lgView_TrackResult")
                                  .Text("lgView_Tracks")
                                  .Text("lgView_TxTranslations")
                                  .Text("lgView_UnrelatedTx")
                                  .Get());
}

}  // namespace
