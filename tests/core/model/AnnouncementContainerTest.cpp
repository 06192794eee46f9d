/*
 * Exercises CAnnouncementContainer in both directions. Incoming messages go through HandleMessage,
 * which updates the stored announcements and tells the callback, passing on the request number;
 * the changed and removed lists are filled only while that callback runs. Local edits are
 * collected by NewAnnouncement, ModifyAnnouncement and DeleteAnnouncement until CommitChanges
 * sends them through the module, and they leave the stored set alone until a message comes back.
 * The fake module keeps what was sent, so the cases can compare ids, tags and bytes.
 */
#include "core/model/AnnouncementContainer.h"

#include "core/kernel/Message.h"
#include "core/model/AnnouncementContainerCallback.h"
#include "tests/core/model/DataManagerMessages.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The commit cases expect this id in front of the content of the messages sent.
constexpr uint32_t kOwnerId = 0x40000002;
// The default for cases where the number is of no interest; those that check how it is passed on
// use another, such as 31 or 12.
constexpr int64_t kRequestNumber = 9;

// Turns each call into a text such as "added 31", so one comparison covers the kind of call, its
// number and the order.
class Callback : public CAnnouncementContainerCallback {
public:
    void OnAnnouncementsLoaded(int64_t requestNumber) override { Record("loaded", requestNumber); }
    void OnAnnouncementAdded(int64_t requestNumber) override { Record("added", requestNumber); }
    void OnAnnouncementModified(int64_t requestNumber) override {
        Record("modified", requestNumber);
    }
    void OnAnnouncementRemoved(int64_t requestNumber) override { Record("removed", requestNumber); }

    std::vector<std::string> calls;
    // Runs inside the callback, which is the only moment when a test can see the changed and
    // removed lists filled. Left empty, it is skipped.
    std::function<void()> during;

private:
    void Record(const std::string& what, int64_t requestNumber) {
        calls.push_back(what + " " + std::to_string(requestNumber));
        if (during) {
            during();
        }
    }
};

// The form of one announcement in messages and in WriteAll: 32-bit id, 64-bit timestamp, 8-bit
// type, then the text.
Bytes AnnouncementBytes(uint32_t id, int64_t timestamp, uint8_t type, const std::string& text) {
    return WireBytes().U32(id).I64(timestamp).U8(type).Text(text).Get();
}

class AnnouncementContainerTest : public ::testing::Test {
protected:
    // Stores an announcement the way a received addition does. Timestamp 100 and type 0 are fixed,
    // and later cases expect exactly these values back.
    void Add(uint32_t id, const std::string& text) {
        m_container.HandleMessage(
            *Incoming(0x0046, AnnouncementBytes(id, 100, 0, text), kRequestNumber));
    }

    // The container takes pointers to the three objects before it, so it is declared last: it is
    // built after them and destroyed before them.
    FakeModule m_module;
    FakeDataStore m_store;
    Callback m_callback;
    CAnnouncementContainer m_container{&m_module, &m_store, &m_callback};
};

TEST_F(AnnouncementContainerTest, AnAdditionIsStoredAndReportedWithItsRequestNumber) {
    size_t changedDuringCall = 0;
    m_callback.during = [&] { changedDuringCall = m_container.GetChanged().GetCount(); };
    m_container.HandleMessage(
        *Incoming(0x0046, AnnouncementBytes(4, 1'700'000'000'000'000, 1, "Safety car"), 31));
    EXPECT_EQ(m_callback.calls, std::vector<std::string>{"added 31"});
    EXPECT_EQ(changedDuringCall, 1u);
    EXPECT_EQ(m_container.GetChanged().GetCount(), 0u);
    const CBaseAnnouncement* stored = m_container.Lookup(4);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetId(), 4u);
    EXPECT_EQ(stored->GetTimestamp(), 1'700'000'000'000'000);
    EXPECT_EQ(stored->GetType(), CBaseAnnouncement::kRaceControl);
    EXPECT_EQ(stored->GetText(), "Safety car");
}

// An addition under a known id updates the object already stored and is reported as "modified".
// Pointers obtained from Lookup stay valid and show the new text.
TEST_F(AnnouncementContainerTest, AnAdditionUnderAStoredIdIsAModificationInPlace) {
    Add(4, "first");
    const CBaseAnnouncement* held = m_container.Lookup(4);
    Add(4, "second");
    EXPECT_EQ(m_container.Lookup(4), held);
    EXPECT_EQ(held->GetText(), "second");
    EXPECT_EQ(m_container.GetCount(), 1u);
    EXPECT_EQ(m_callback.calls, (std::vector<std::string>{"added 9", "modified 9"}));
}

// A modification of an unknown id does not turn into an addition, and none of the three messages
// reaches the callback, so a listener is not told about an id it cannot look up.
TEST_F(AnnouncementContainerTest, ModificationsAndRemovalsOfUnknownIdsAreIgnored) {
    m_container.HandleMessage(*Incoming(0x0047, AnnouncementBytes(5, 1, 0, "x"), kRequestNumber));
    m_container.HandleMessage(*Incoming(0x0048, WireBytes().U32(5).Get(), kRequestNumber));
    m_container.HandleMessage(*Incoming(0x0050, WireBytes().U32(5).Get(), kRequestNumber));
    EXPECT_TRUE(m_callback.calls.empty());
    EXPECT_EQ(m_container.GetCount(), 0u);
}

TEST_F(AnnouncementContainerTest, AModificationIsReadInPlace) {
    Add(6, "old");
    const CBaseAnnouncement* held = m_container.Lookup(6);
    m_container.HandleMessage(*Incoming(0x0047, AnnouncementBytes(6, 200, 1, "new"), 12));
    EXPECT_EQ(held->GetText(), "new");
    EXPECT_EQ(held->GetTimestamp(), 200);
    EXPECT_EQ(m_callback.calls.back(), "modified 12");
}

// The order matters to listeners: during the callback the announcement is in the removed list and
// Lookup still finds it; it is deleted afterwards. A pointer taken from the list must not be kept
// beyond the call.
TEST_F(AnnouncementContainerTest, ARemovalReportsTheAnnouncementAliveThenDeletesIt) {
    Add(7, "going");
    std::string seenDuringCall;
    m_callback.during = [&] {
        // ASSERT_EQ returns from the lambda only, which works because the lambda returns void. It
        // guards the GetAt(0) that follows.
        ASSERT_EQ(m_container.GetRemoved().GetCount(), 1u);
        seenDuringCall = m_container.GetRemoved().GetAt(0)->GetText();
        EXPECT_NE(m_container.Lookup(7), nullptr);
    };
    m_container.HandleMessage(*Incoming(0x0048, WireBytes().U32(7).Get(), 13));
    EXPECT_EQ(seenDuringCall, "going");
    EXPECT_EQ(m_container.Lookup(7), nullptr);
    EXPECT_EQ(m_container.GetRemoved().GetCount(), 0u);
    EXPECT_EQ(m_callback.calls.back(), "removed 13");
}

// The list is merged and does not replace what is stored: id 1 stays and ids 3 and 2 join it,
// giving 3. The callback hears one "loaded" and no "added" for the entries.
TEST_F(AnnouncementContainerTest, AFullListAddsToWhatIsStoredAndReportsOneLoad) {
    Add(1, "kept");
    // Drops the "added 9" left by the setup, so that only the report of the list remains.
    m_callback.calls.clear();
    m_container.HandleMessage(*Incoming(0x0049,
                                        WireBytes()
                                            .I32(2)
                                            .Append(AnnouncementBytes(3, 1, 0, "c"))
                                            .Append(AnnouncementBytes(2, 1, 0, "b"))
                                            .Get(),
                                        kRequestNumber));
    EXPECT_EQ(m_container.GetCount(), 3u);
    EXPECT_EQ(m_callback.calls, std::vector<std::string>{"loaded 9"});

    // An empty list is reported too, so whoever asked under number 4 learns that the answer has
    // arrived.
    m_container.HandleMessage(*Incoming(0x0056, WireBytes().I32(0).Get(), 4));
    EXPECT_EQ(m_callback.calls.back(), "loaded 4");
}

// Two entries are announced, but the second lacks its last two bytes. Entry 1 is kept, entry 2 is
// not stored half read, the load is still reported, and one log item is sent.
TEST_F(AnnouncementContainerTest, AShortFullListKeepsWhatCameBeforeTheFault) {
    const Bytes second = AnnouncementBytes(2, 1, 0, "bbbb");
    m_container.HandleMessage(*Incoming(0x0049,
                                        WireBytes()
                                            .I32(2)
                                            .Append(AnnouncementBytes(1, 1, 0, "a"))
                                            .Append(Bytes(second.begin(), second.end() - 2))
                                            .Get(),
                                        kRequestNumber));
    EXPECT_EQ(m_container.GetCount(), 1u);
    EXPECT_NE(m_container.Lookup(1), nullptr);
    EXPECT_EQ(m_callback.calls, std::vector<std::string>{"loaded 9"});
    ASSERT_EQ(m_module.m_sent.size(), 1u);
    EXPECT_EQ(m_module.m_sent[0]->GetId(), FakeModule::kLogItem);
}

// Unlike a short list, a short single addition leaves nothing to keep: there is no callback, just
// the log item.
TEST_F(AnnouncementContainerTest, AShortAdditionIsRefusedAndLogged) {
    const Bytes form = AnnouncementBytes(8, 1, 0, "text");
    m_container.HandleMessage(
        *Incoming(0x0046, Bytes(form.begin(), form.end() - 1), kRequestNumber));
    EXPECT_EQ(m_container.GetCount(), 0u);
    EXPECT_TRUE(m_callback.calls.empty());
    ASSERT_EQ(m_module.m_sent.size(), 1u);
    EXPECT_EQ(m_module.m_sent[0]->GetId(), FakeModule::kLogItem);
}

TEST_F(AnnouncementContainerTest, CommitSendsOneMessagePerChangeAndLeavesNothingPending) {
    Add(20, "to delete");
    CModifyAnnouncement* first = m_container.NewAnnouncement();
    first->SetTimestamp(5);
    first->SetText("one");
    CModifyAnnouncement* second = m_container.NewAnnouncement();
    second->SetText("two");
    m_container.DeleteAnnouncement(20);
    // Id 21 is not stored, so this deletion adds no message, and ModifyAnnouncement returns null
    // for it. That leaves three changes: two additions and the deletion of 20.
    m_container.DeleteAnnouncement(21);
    EXPECT_EQ(m_container.ModifyAnnouncement(21), nullptr);
    m_container.CommitChanges(kOwnerId, 0x1122334455);

    ASSERT_EQ(m_module.m_sent.size(), 3u);
    const uint16_t ids[] = {0x0046, 0x0046, 0x0048};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_module.m_sent[i]->GetId(), ids[i]);
        EXPECT_EQ(m_module.m_sent[i]->GetRequestTag(), 0x1122334455);
        EXPECT_EQ(m_module.m_sent[i]->GetDestinationModule(), FakeDataStore::kDataManagerModule);
    }
    // A new announcement goes out with id 0.
    EXPECT_EQ(Content(*m_module.m_sent[0]),
              WireBytes().U32(kOwnerId).Append(AnnouncementBytes(0, 5, 0, "one")).Get());
    EXPECT_EQ(Content(*m_module.m_sent[2]), WireBytes().U32(kOwnerId).U32(20).Get());
    // The container changes only when the echo arrives.
    EXPECT_NE(m_container.Lookup(20), nullptr);

    // The changes were used up by the first commit, so the count of sent messages stays at 3.
    m_container.CommitChanges(kOwnerId, 1);
    EXPECT_EQ(m_module.m_sent.size(), 3u);
}

// ModifyAnnouncement hands out a copy, so editing it does not show in Lookup. The copy starts with
// the stored values, which is why the message carries timestamp 100 although only the text was
// set.
TEST_F(AnnouncementContainerTest, AModificationIsSentAsACopy) {
    Add(30, "before");
    CModifyAnnouncement* change = m_container.ModifyAnnouncement(30);
    ASSERT_NE(change, nullptr);
    change->SetText("after");
    EXPECT_EQ(m_container.Lookup(30)->GetText(), "before");
    m_container.CommitChanges(kOwnerId, 2);
    ASSERT_EQ(m_module.m_sent.size(), 1u);
    EXPECT_EQ(m_module.m_sent[0]->GetId(), 0x0047);
    EXPECT_EQ(Content(*m_module.m_sent[0]),
              WireBytes().U32(kOwnerId).Append(AnnouncementBytes(30, 100, 0, "after")).Get());
}

// Id 9 is added before id 3 but written after it, so the output does not depend on the order of
// arrival. An empty container still writes its count of 0.
TEST_F(AnnouncementContainerTest, WriteAllWritesTheCountAndEachFormInIdOrder) {
    CVxBuffer empty(64);
    m_container.WriteAll(empty);
    EXPECT_EQ(Content(empty), WireBytes().I32(0).Get());

    Add(9, "nine");
    Add(3, "three");
    CVxBuffer all(64);
    m_container.WriteAll(all);
    EXPECT_EQ(Content(all), WireBytes()
                                .I32(2)
                                .Append(AnnouncementBytes(3, 100, 0, "three"))
                                .Append(AnnouncementBytes(9, 100, 0, "nine"))
                                .Get());
}

}  // namespace
