// The competitor container against the data manager's competitor messages: additions,
// modifications and removals, the transponder index, short names and commits.
#include "core/model/CompetitorContainer.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/CompetitorContainerCallback.h"
#include "tests/core/model/DataManagerMessages.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Wider than 32 bits, so a tag cut to 32 bits on its way to the owner or into a sent message would
// fail the comparisons.
constexpr int64_t kTag = 0x1122334455;

// What the owner was told, with the ids of the changed or removed list at that moment.
struct Call {
    // One of "added", "modified" or "removed", set by the override that was called.
    std::string what;
    int64_t requestNumber;
    std::vector<uint32_t> ids;
    std::vector<std::string> lastNames;  // of the removed competitors, read during the call
};

// Copies what it needs while the callback runs: the container's changed and removed lists are
// expected to be empty again once HandleMessage has returned, so a test could not read them
// afterwards.
class RecordingOwner : public CCompetitorContainerCallback {
public:
    void CompetitorsAdded(int64_t requestNumber) override {
        Record("added", requestNumber, m_container->GetChanged());
    }
    void CompetitorsModified(int64_t requestNumber) override {
        Record("modified", requestNumber, m_container->GetChanged());
    }
    void CompetitorsRemoved(int64_t requestNumber) override {
        Record("removed", requestNumber, m_container->GetRemoved());
    }

    // Set by the fixture after the container is built, since the container takes the owner in its
    // constructor and each needs the other. The overrides use it without a null check, so it has
    // to be set before the first message is handled.
    CCompetitorContainer* m_container = nullptr;
    std::vector<Call> m_calls;

private:
    // Reads ids and last names through the list's pointers for all three kinds of call. For
    // removals this also shows that the competitors still exist while the owner is being told.
    void Record(const char* what, int64_t requestNumber, CObjectVector<CBaseCompetitor>& list) {
        Call call{what, requestNumber, {}, {}};
        for (size_t i = 0; i < list.GetCount(); ++i) {
            call.ids.push_back(list.GetAt(i)->GetId());
            call.lastNames.push_back(list.GetAt(i)->GetLastName());
        }
        m_calls.push_back(call);
    }
};

// Builds a competitor without a full name; a test that expects one relies on the container's
// reading of the buffer to make it. SetTransponderAt skips zero and codes already in the list, so
// codes {5, 5} give a competitor with the single code 5.
CBaseCompetitor Competitor(uint32_t id, const std::string& first, const std::string& last,
                           std::vector<uint32_t> codes = {}) {
    CBaseCompetitor c;
    c.SetId(id);
    c.SetFirstName(first);
    c.SetLastName(last);
    for (size_t i = 0; i < codes.size(); ++i) {
        c.SetTransponderAt(i, codes[i]);
    }
    return c;
}

// The payload of a list message after the owner id: a count and each competitor's buffer form.
Bytes ListPayload(std::vector<CBaseCompetitor> competitors) {
    // The competitors come in by value because Serialize serves both directions and is called on a
    // modifiable object; false selects writing. The written form starts with the id.
    CVxBuffer buffer(64);
    buffer.PutInt32(static_cast<int32_t>(competitors.size()));
    for (CBaseCompetitor& c : competitors) {
        c.Serialize(buffer, false);
    }
    return Content(buffer);
}

// The removal form carries a count and bare ids, four bytes each: {1, 2} gives 12 bytes. The count
// is written from the vector, so repeated ids are counted and sent as they are.
Bytes IdsPayload(const std::vector<uint32_t>& ids) {
    WireBytes bytes;
    bytes.I32(static_cast<int32_t>(ids.size()));
    for (const uint32_t id : ids) {
        bytes.U32(id);
    }
    return bytes.Get();
}

class CompetitorContainerTest : public ::testing::Test {
protected:
    // Passes the addresses of the three fakes, then closes the loop by giving the owner its
    // container.
    CompetitorContainerTest() : m_container(&m_module, &m_store, &m_owner) {
        m_owner.m_container = &m_container;
    }

    // Hands back HandleMessage's own answer, so tests can expect a refusal as well as an
    // acceptance. True means only that the message was not refused; an id the container does not
    // handle gives true too.
    bool Apply(uint16_t id, const Bytes& payload) {
        auto message = Incoming(id, payload, kTag);
        return m_container.HandleMessage(*message);
    }

    // Three competitors, 1 to 3, with a code each.
    void Fill() {
        // Competitor 2 has a second code with the value 1 in its top three bits. The index leaves
        // those bits out, so that code is looked up as 202. A failed ASSERT here leaves Fill only,
        // and the calling test goes on.
        ASSERT_TRUE(Apply(DM_OpenRun,
                          ListPayload({Competitor(1, "Anna", "Berg", {101}),
                                       Competitor(2, "Ben", "Cole", {102, 0x20000000 | 202}),
                                       Competitor(3, "Cara", "Diaz", {103})})));
        // Forgets the call made for the filling itself, so that each test counts from zero.
        m_owner.m_calls.clear();
    }

    // Lists the short names in ascending id order, the order in which GetFirst and GetNext walk
    // the competitors. GetNext takes no position, so the walk's place is kept by the list itself
    // and two walks over it must not be nested.
    std::vector<std::string> ShortNames() {
        std::vector<std::string> names;
        auto& competitors = m_container.GetCompetitors();
        for (CBaseCompetitor* c = competitors.GetFirst(); c != nullptr; c = competitors.GetNext()) {
            names.push_back(c->GetShortName());
        }
        return names;
    }

    // Members are built in this order and destroyed in reverse. The container comes last, so the
    // fakes it points to are complete before it is built and still there when it is destroyed.
    FakeDataStore m_store;
    FakeModule m_module;
    RecordingOwner m_owner;
    CCompetitorContainer m_container;
};

TEST_F(CompetitorContainerTest, AListReplyAddsTheCompetitorsAndTellsTheOwnerOnce) {
    ASSERT_TRUE(Apply(
        DM_OpenEvent,
        ListPayload({Competitor(7, "Anna", "Berg", {101}), Competitor(3, "Ben", "Cole", {102})})));
    ASSERT_EQ(m_owner.m_calls.size(), 1u);
    EXPECT_EQ(m_owner.m_calls[0].what, "added");
    EXPECT_EQ(m_owner.m_calls[0].requestNumber, kTag);
    // The changed list keeps the order of the message, 7 before 3, and not the id order in which
    // the container walks its competitors.
    EXPECT_EQ(m_owner.m_calls[0].ids, (std::vector<uint32_t>{7, 3}));
    EXPECT_EQ(m_container.GetChanged().GetCount(), 0u);
    EXPECT_EQ(m_container.GetCompetitors().GetCount(), 2u);
    // The sender set no full name, so this one was built from first and last name while reading.
    EXPECT_EQ(m_container.Lookup(7)->GetFullName(), "Anna Berg");
    EXPECT_EQ(m_container.FindByTransponder(102), m_container.Lookup(3));
}

// A reply with count 0 still answers the request, so the owner hears "added" with no ids. A
// modification with count 0 is different: it tells nobody.
TEST_F(CompetitorContainerTest, AnEmptyListReplyIsReportedAsWell) {
    ASSERT_TRUE(Apply(DM_OpenRun, ListPayload({})));
    ASSERT_EQ(m_owner.m_calls.size(), 1u);
    EXPECT_EQ(m_owner.m_calls[0].what, "added");
    EXPECT_TRUE(m_owner.m_calls[0].ids.empty());
}

// One message holds a known id, 2, and a new one, 4. The known one is written into the existing
// object, so pointers to it stay valid, and it is reported as modified; just the new one is
// reported as added.
TEST_F(CompetitorContainerTest, AnAdditionUnderAHeldIdIsAppliedInPlace) {
    Fill();
    CBaseCompetitor* held = m_container.Lookup(2);
    // The message's competitor never had this value set, so finding 5 afterwards shows that an
    // update in place leaves the held value alone.
    held->SetHasCorrections(5);
    CBaseCompetitor again = Competitor(2, "Ben", "Cole", {555});
    again.SetNumber("22");
    again.SetShortName("COL");
    ASSERT_TRUE(Apply(DM_AddCompetitor,
                      ListPayload({again, Competitor(4, "Dan", "Eck")})));
    EXPECT_EQ(m_container.Lookup(2), held);
    EXPECT_EQ(held->GetNumber(), "22");
    EXPECT_EQ(held->GetHasCorrections(), 5);
    EXPECT_EQ(held->GetShortName(), "COL");
    EXPECT_EQ(m_container.FindByTransponder(555), held);
    // The incoming codes replace the old list as a whole, so the index must drop 102 as well as
    // gain 555.
    EXPECT_EQ(m_container.FindByTransponder(102), nullptr);
    ASSERT_EQ(m_owner.m_calls.size(), 2u);
    // Additions are told before modifications, although the known id came first in the message.
    // Each call sees a changed list with its own ids only.
    EXPECT_EQ(m_owner.m_calls[0].what, "added");
    EXPECT_EQ(m_owner.m_calls[0].ids, std::vector<uint32_t>{4});
    EXPECT_EQ(m_owner.m_calls[1].what, "modified");
    EXPECT_EQ(m_owner.m_calls[1].ids, std::vector<uint32_t>{2});
    EXPECT_EQ(m_container.GetCompetitors().GetCount(), 4u);
}

// Competitor 2 goes from the codes 102 and 202 to 302 alone. Both old numbers must leave the
// index; an entry left behind would still lead to a competitor that no longer has the code.
TEST_F(CompetitorContainerTest, AModificationChangesTheHeldCompetitorAndItsIndexEntries) {
    Fill();
    CBaseCompetitor* held = m_container.Lookup(2);
    ASSERT_TRUE(Apply(DM_ModifyCompetitor,
                      ListPayload({Competitor(2, "Ben", "Cole", {302})})));
    EXPECT_EQ(m_container.Lookup(2), held);
    EXPECT_EQ(m_container.FindByTransponder(302), held);
    EXPECT_EQ(m_container.FindByTransponder(102), nullptr);
    EXPECT_EQ(m_container.FindByTransponder(202), nullptr);
    ASSERT_EQ(m_owner.m_calls.size(), 1u);
    EXPECT_EQ(m_owner.m_calls[0].what, "modified");
    EXPECT_EQ(m_owner.m_calls[0].ids, std::vector<uint32_t>{2});
    EXPECT_EQ(m_container.GetChanged().GetCount(), 0u);
}

TEST_F(CompetitorContainerTest, AModificationSkipsUnknownIdsAndAppliesTheRest) {
    Fill();
    CBaseCompetitor first = Competitor(1, "Anna", "Berg-Lind", {101});
    // Placed between two known ids on purpose: the entry has to be read to its end even though it
    // is dropped, or the third competitor would be read from the wrong position.
    CBaseCompetitor unknown = Competitor(9, "Zed", "Zulu", {909});
    CBaseCompetitor third = Competitor(3, "Cara", "Diaz-Ruiz", {103});
    ASSERT_TRUE(
        Apply(DM_ModifyCompetitor, ListPayload({first, unknown, third})));
    EXPECT_EQ(m_container.Lookup(1)->GetLastName(), "Berg-Lind");
    EXPECT_EQ(m_container.Lookup(3)->GetLastName(), "Diaz-Ruiz");
    EXPECT_EQ(m_container.Lookup(9), nullptr);
    EXPECT_EQ(m_container.FindByTransponder(909), nullptr);
    ASSERT_EQ(m_owner.m_calls.size(), 1u);
    EXPECT_EQ(m_owner.m_calls[0].ids, (std::vector<uint32_t>{1, 3}));
}

// Both messages are accepted, but nothing held has changed, so there is no "modified" call with an
// empty list.
TEST_F(CompetitorContainerTest, AModificationOfNothingHeldOrOfNoEntriesTellsNobody) {
    Fill();
    ASSERT_TRUE(Apply(DM_ModifyCompetitor,
                      ListPayload({Competitor(9, "Zed", "Zulu")})));
    ASSERT_TRUE(Apply(DM_ModifyCompetitor, ListPayload({})));
    EXPECT_TRUE(m_owner.m_calls.empty());
}

TEST_F(CompetitorContainerTest, RemovedCompetitorsLiveDuringTheCallAndLeaveTheIndex) {
    Fill();
    // Id 8 is not held, and the second 2 is already gone when its turn comes. Both are passed over
    // without failing the message, and competitor 2 is reported once.
    ASSERT_TRUE(Apply(DM_DeleteCompetitor, IdsPayload({2, 8, 2})));
    ASSERT_EQ(m_owner.m_calls.size(), 1u);
    EXPECT_EQ(m_owner.m_calls[0].what, "removed");
    EXPECT_EQ(m_owner.m_calls[0].ids, std::vector<uint32_t>{2});
    // The name was read through the pointer during the call, so the object outlives its place in
    // the container until the owner has been told.
    EXPECT_EQ(m_owner.m_calls[0].lastNames, std::vector<std::string>{"Cole"});
    EXPECT_EQ(m_container.Lookup(2), nullptr);
    EXPECT_EQ(m_container.FindByTransponder(102), nullptr);
    EXPECT_EQ(m_container.FindByTransponder(202), nullptr);
    EXPECT_EQ(m_container.GetRemoved().GetCount(), 0u);
    EXPECT_EQ(m_container.GetCompetitors().GetCount(), 2u);
}

// An id the container does not handle gives true and has no effect, even though its payload names
// a held competitor. False is kept for messages that are refused.
TEST_F(CompetitorContainerTest, OtherMessageIdsAreIgnored) {
    Fill();
    EXPECT_TRUE(Apply(0x0065, IdsPayload({1})));
    EXPECT_TRUE(m_owner.m_calls.empty());
    EXPECT_EQ(m_container.GetCompetitors().GetCount(), 3u);
}

// The payload is a complete, valid message, which the test cuts short itself. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct CorruptCase {
    const char* name;
    uint16_t id;
    Bytes payload;
};

class CompetitorContainerCorruptTest : public CompetitorContainerTest,
                                       public ::testing::WithParamInterface<CorruptCase> {};

// Feeds the container each shorter length of the payload, from 0 bytes to one less than the whole.
// In the longer cuts the first entry is complete and just the second is damaged, so the test
// passes only if the whole message is read before anything is applied.
TEST_P(CompetitorContainerCorruptTest, EveryShortCopyIsRefusedWithoutAChange) {
    Fill();
    const Bytes& full = GetParam().payload;
    // A payload of four bytes would be a bare count, and no cut would then fall inside an entry.
    ASSERT_GT(full.size(), 4u);
    for (size_t n = 0; n < full.size(); ++n) {
        // Cleared in each round so that the size check below counts the log message of this round
        // alone.
        m_module.m_sent.clear();
        auto message = Incoming(GetParam().id, Bytes(full.begin(), full.begin() + n), kTag);
        EXPECT_FALSE(m_container.HandleMessage(*message)) << n << " bytes";
        EXPECT_TRUE(m_owner.m_calls.empty()) << n << " bytes";
        // Short names, a last name and an index entry together would show a half-applied message:
        // an added competitor would lengthen the list, "Lind" would replace "Berg", and a removal
        // of 2 would lose the code 202.
        EXPECT_EQ(ShortNames(), (std::vector<std::string>{"BER", "COL", "DIA"}));
        EXPECT_EQ(m_container.Lookup(1)->GetLastName(), "Berg");
        EXPECT_EQ(m_container.FindByTransponder(202), m_container.Lookup(2));
        // Each refusal sends exactly one message, a log item. The ASSERT guards the access to the
        // first element on the next line.
        ASSERT_EQ(m_module.m_sent.size(), 1u);
        EXPECT_EQ(m_module.m_sent[0]->GetId(), FakeModule::kLogItem);
    }
    // The whole message applies.
    auto message = Incoming(GetParam().id, full, kTag);
    EXPECT_TRUE(m_container.HandleMessage(*message));
    EXPECT_FALSE(m_owner.m_calls.empty());
}

// Each payload has a first entry that would visibly change the container if it were applied before
// the second was read. In Removals, a cut at 8 bytes leaves the count 2 and the whole id 1, yet
// competitor 1 must stay. Additions mixes the new id 5 with the held id 1, so both ways of
// applying an entry are covered.
INSTANTIATE_TEST_SUITE_P(
    Messages, CompetitorContainerCorruptTest,
    ::testing::Values(
        CorruptCase{"Additions", DM_AddCompetitor,
                    ListPayload({Competitor(5, "Eve", "Fox"), Competitor(1, "Anna", "Lind")})},
        CorruptCase{"Modifications", DM_ModifyCompetitor,
                    ListPayload({Competitor(2, "Ben", "Cole"), Competitor(1, "Anna", "Lind")})},
        CorruptCase{"Removals", DM_DeleteCompetitor, IdsPayload({1, 2})}),
    [](const auto& info) { return std::string(info.param.name); });

// A count below zero is an error in both forms, the competitor list and the id list. It is not
// treated like a count of 0, which is accepted.
TEST_F(CompetitorContainerTest, ANegativeCountIsRefused) {
    Fill();
    EXPECT_FALSE(Apply(DM_AddCompetitor, WireBytes().I32(-1).Get()));
    EXPECT_FALSE(Apply(DM_DeleteCompetitor, WireBytes().I32(-2).Get()));
    EXPECT_TRUE(m_owner.m_calls.empty());
}

TEST_F(CompetitorContainerTest, TheIndexSkipsUnsetCodesAndLetsTheHigherIdWin) {
    CBaseCompetitor zero = Competitor(1, "A", "Zero");
    // The low 29 bits of this value are 0x1FFFFFFF. Two competitors carry it, so if it were
    // indexed they would meet under one number; the lookups below show that it is left out, under
    // the whole value and under the masked one.
    zero.PutTransponderAt(0, 0xFFFFFFFF);
    CBaseCompetitor alsoUnset = Competitor(2, "B", "Unset");
    alsoUnset.PutTransponderAt(0, 0xFFFFFFFF);
    ASSERT_TRUE(Apply(DM_AddCompetitor,
                      ListPayload({zero, alsoUnset, Competitor(5, "C", "Low", {0x40000000 | 77}),
                                   Competitor(9, "D", "High", {77})})));
    EXPECT_EQ(m_container.FindByTransponder(0), nullptr);
    EXPECT_EQ(m_container.FindByTransponder(0xFFFFFFFF), nullptr);
    EXPECT_EQ(m_container.FindByTransponder(0x1FFFFFFF), nullptr);
    // 0x40000000 | 77 and 77 differ in the top three bits only, so both stand for the number 77.
    // Competitors 5 and 9 compete for it and the higher id gets it.
    EXPECT_EQ(m_container.FindByTransponder(77), m_container.Lookup(9));
}

TEST_F(CompetitorContainerTest, CompetitorsLoadedWithoutTransponderKeysNeverCollide) {
    // Two entries stored without codes and loaded back from their parameter sets.
    std::vector<CBaseCompetitor> loaded;
    // The set holds nothing but an id, so loading leaves the transponder list empty and puts no
    // filler code in it. Two such competitors therefore have nothing to share in the index.
    for (uint32_t id : {1u, 2u}) {
        CParameters params("id", id);
        CBaseCompetitor c;
        c.Exchange(params, true);
        loaded.push_back(c);
    }
    ASSERT_TRUE(Apply(DM_AddCompetitor, ListPayload(loaded)));
    EXPECT_EQ(m_container.FindByTransponder(0x1FFFFFFF), nullptr);
}

// The index holds plain pointers and accepts competitors the container does not hold. The return
// value is false for a competitor without codes and true once one was entered, here 123 with the
// top bits 3 removed.
TEST_F(CompetitorContainerTest, IndexTranspondersTellsWhetherItEnteredAny) {
    CBaseCompetitor none = Competitor(1, "A", "B");
    CBaseCompetitor some = Competitor(2, "A", "B", {0x60000000 | 123});
    EXPECT_FALSE(m_container.IndexTransponders(&none));
    EXPECT_TRUE(m_container.IndexTransponders(&some));
    EXPECT_EQ(m_container.FindByTransponder(123), &some);
    // Rebuilding starts from the held competitors, and there are none here, so the entry for the
    // local object goes. Without this the container, which outlives the test body, would keep a
    // pointer to a destroyed object.
    m_container.RebuildTransponderIndex();
    EXPECT_EQ(m_container.FindByTransponder(123), nullptr);
}

// Competitor 8 arrives first, yet 4 is found: the id decides and not the arrival. This is the
// reverse of the transponder index, where the higher id wins.
TEST_F(CompetitorContainerTest, FindByRegistrationTakesTheLowestId) {
    CBaseCompetitor a = Competitor(8, "A", "B");
    a.SetRegistration("R1");
    CBaseCompetitor b = Competitor(4, "C", "D");
    b.SetRegistration("R1");
    ASSERT_TRUE(Apply(DM_AddCompetitor, ListPayload({a, b})));
    EXPECT_EQ(m_container.FindByRegistration("R1"), m_container.Lookup(4));
    EXPECT_EQ(m_container.FindByRegistration("R2"), nullptr);
}

TEST_F(CompetitorContainerTest, FindByRegistrationTellsPrefixesAndTheEmptyTextApart) {
    // Texts that are easily confused: one is the start of another, one ends in a space, one
    // differs in case, and two are empty. "R10" and the empty text are each held twice, with the
    // higher id sent first.
    const std::vector<std::pair<uint32_t, std::string>> held = {
        {9, "R10"}, {3, "R1"}, {7, ""}, {5, "R1 "}, {2, "R10"}, {4, ""}, {6, "r1"}};
    std::vector<CBaseCompetitor> list;
    for (const auto& [id, registration] : held) {
        list.push_back(Competitor(id, "F", "L"));
        list.back().SetRegistration(registration);
    }
    ASSERT_TRUE(Apply(DM_AddCompetitor, ListPayload(list)));
    const std::vector<std::pair<std::string, uint32_t>> found = {
        {"R1", 3}, {"R10", 2}, {"", 4}, {"R1 ", 5}, {"r1", 6}, {"R", 0}, {"R100", 0}};
    // An id of 0 stands for "not found": nobody here has id 0, so Lookup(0) gives null, which is
    // what the search must give for "R" and "R100".
    for (const auto& [registration, id] : found) {
        EXPECT_EQ(m_container.FindByRegistration(registration), m_container.Lookup(id))
            << registration;
    }
    // The lowest id of a registration gone, the next one is found.
    ASSERT_TRUE(Apply(DM_DeleteCompetitor, IdsPayload({2, 4, 3})));
    EXPECT_EQ(m_container.FindByRegistration("R10"), m_container.Lookup(9));
    EXPECT_EQ(m_container.FindByRegistration(""), m_container.Lookup(7));
    // The competitor with "R1 " is still held, so a match that ignored the trailing space would
    // find 5 here.
    EXPECT_EQ(m_container.FindByRegistration("R1"), nullptr);
}

// The indexes against a walk of the competitors held, after every message of a long run of
// additions, modifications (numbers and registrations moving between competitors) and removals.
TEST_F(CompetitorContainerTest, TheIndexesFollowEveryChange) {
    constexpr uint32_t kIds = 40;
    constexpr uint32_t kNumbers = 30;  // fewer than ids, so that competitors share numbers
    const std::vector<std::string> registrations = {"", "R1", "R2", "R3"};
    uint32_t seed = 12345;
    // A generator with a fixed seed, so a failure repeats at the same step on each run. The
    // unsigned product wraps, and the upper 16 bits are used because the low bits of such a
    // generator repeat after short periods. The bound must not be 0.
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % bound;
    };
    auto competitor = [&](uint32_t id) {
        // Numbers start at 1, since 0 means no code. When both draws are equal SetTransponderAt
        // drops the second, and GetTransponderAt(1) then gives 0, which matches no number tried by
        // the check.
        CBaseCompetitor c = Competitor(id, "F", "L", {1 + next(kNumbers), 1 + next(kNumbers)});
        c.SetRegistration(registrations[next(registrations.size())]);
        return c;
    };
    // A failed ASSERT leaves only this lambda, so the steps go on; the step printed first is the
    // one to look at.
    auto check = [&](int step) {
        auto& competitors = m_container.GetCompetitors();
        for (uint32_t number = 1; number <= kNumbers; ++number) {
            CBaseCompetitor* expected = nullptr;
            for (CBaseCompetitor* c = competitors.GetFirst(); c != nullptr;
                 c = competitors.GetNext()) {
                if (c->GetTransponderAt(0) == number || c->GetTransponderAt(1) == number) {
                    expected = c;  // the walk ends at the highest id
                }
            }
            ASSERT_EQ(m_container.FindByTransponder(number), expected) << step << " " << number;
        }
        for (const std::string& registration : registrations) {
            CBaseCompetitor* expected = nullptr;
            // Stops at the first match, which is the lowest id. The empty registration is checked
            // like the others.
            for (CBaseCompetitor* c = competitors.GetFirst(); c != nullptr && expected == nullptr;
                 c = competitors.GetNext()) {
                if (c->GetRegistration() == registration) {
                    expected = c;
                }
            }
            ASSERT_EQ(m_container.FindByRegistration(registration), expected)
                << step << " " << registration;
        }
    };
    for (int step = 0; step < 400; ++step) {
        std::vector<CBaseCompetitor> list;
        std::vector<uint32_t> ids;
        // One to three entries per message. Ids may repeat within a message and may name
        // competitors that are not held, so those paths are exercised too.
        const uint32_t count = 1 + next(3);
        for (uint32_t i = 0; i < count; ++i) {
            ids.push_back(1 + next(kIds));
            // Made for removals as well, where it goes unused.
            list.push_back(competitor(ids.back()));
        }
        switch (next(3)) {
            case 0:
                ASSERT_TRUE(Apply(DM_AddCompetitor, ListPayload(list)));
                break;
            case 1:
                ASSERT_TRUE(Apply(DM_ModifyCompetitor, ListPayload(list)));
                break;
            default:
                ASSERT_TRUE(Apply(DM_DeleteCompetitor, IdsPayload(ids)));
                break;
        }
        // Checked after each message, so a stale entry is caught at the step that left it and not
        // after later messages have covered it up.
        check(step);
    }
}

struct ShortNameCase {
    std::vector<std::pair<std::string, std::string>> names;  // first, last, in id order
    // The expected names, in the same id order as the names above.
    std::vector<std::string> shortNames;
};

class ShortNameTest : public CompetitorContainerTest,
                      public ::testing::WithParamInterface<ShortNameCase> {};

// All competitors go in one message with ids counted up from 1, so each short name has to take
// account of those given earlier in that same message.
TEST_P(ShortNameTest, FollowsTheRules) {
    std::vector<CBaseCompetitor> competitors;
    uint32_t id = 1;
    for (const auto& [first, last] : GetParam().names) {
        competitors.push_back(Competitor(id++, first, last));
    }
    ASSERT_TRUE(Apply(DM_AddCompetitor, ListPayload(competitors)));
    EXPECT_EQ(ShortNames(), GetParam().shortNames);
}

// Smith gives SMI. Smithers would give SMI too, so Kate gets her own initial and two letters of
// the last name: KSM. Li is too short, so Wei gives WEI. With no first name, Leeds falls back from
// LEE to LE. Letters are counted as characters and not bytes, so øberg gives ØBE, and accents
// count as a difference: ZOË and ZOE can stand side by side.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortNameTest,
    ::testing::Values(
        ShortNameCase{{{"John", "Smith"}, {"Kate", "Smithers"}}, {"SMI", "KSM"}},
        ShortNameCase{{{"Wei", "Li"}}, {"WEI"}}, ShortNameCase{{{"-", "X"}}, {""}},
        ShortNameCase{{{"Marco", "van Basten"}}, {"BAS"}},
        ShortNameCase{{{"Ole", "øberg"}, {"Åsa", "Öst"}}, {"ØBE", "ÖST"}},
        ShortNameCase{{{"Kim", "Smith"}, {"Kate", "Smithers"}, {"Kyle", "Smits"}},
                      {"SMI", "KSM", "KSM"}},
        ShortNameCase{{{"Al", "Bo"}}, {"AL"}},
        ShortNameCase{{{"", "Lee"}, {"", "Leeds"}}, {"LEE", "LE"}},
        // Plain ASCII names and names beyond it share the names given so far.
        ShortNameCase{{{"Kim", "Smith"}, {"Åke", "Smith"}, {"Kai", "smith"}},
                      {"SMI", "ÅSM", "KSM"}},
        ShortNameCase{{{"Ömer", "Lee"}, {"Ann", "Lee"}, {"Örjan", "Lee"}}, {"LEE", "ALE", "ÖLE"}},
        ShortNameCase{{{"Zoë", "Ng"}, {"Zoe", "Ng"}, {"zoe", "ng"}}, {"ZOË", "ZOE", "ZNG"}},
        // The last word of the name, lower case made upper; a short last name
        // takes the last word of the first name.
        ShortNameCase{{{"Juan", "de la cruz"}, {"Mary ann", "Li"}, {"Ann", "de Li"}},
                      {"CRU", "ANN", "LI"}},
        // Taken twice over: the second choice is given even when taken as well.
        ShortNameCase{{{"Ann", "Nguyen"}, {"Al", "Nguyen"}, {"Aki", "Nguyen"}},
                      {"NGU", "ANG", "ANG"}}));

// AB1 does not follow from the name Zorn, yet it stays because the message gave it. Competitor 2
// arrives with an empty short name, so one is made from the new last name, YAL, and the held COL
// is not kept.
TEST_F(CompetitorContainerTest, AModificationKeepsAGivenShortNameAndFillsAnEmptyOne) {
    Fill();
    CBaseCompetitor renamed = Competitor(1, "Anna", "Zorn");
    renamed.SetShortName("AB1");
    CBaseCompetitor cleared = Competitor(2, "Ben", "Yale");
    ASSERT_TRUE(Apply(DM_ModifyCompetitor, ListPayload({renamed, cleared})));
    EXPECT_EQ(m_container.Lookup(1)->GetShortName(), "AB1");
    EXPECT_EQ(m_container.Lookup(2)->GetShortName(), "YAL");
}

// NewCompetitor and ModifyCompetitor hand out records to edit, and CommitChanges turns them into
// one message per kind. The held competitors are not touched on the way; they follow when the data
// manager sends the change back.
TEST_F(CompetitorContainerTest, CommitSendsAdditionsModificationsAndDeletionsInOrder) {
    Fill();
    CModifyCompetitor* added = m_container.NewCompetitor();
    added->SetLastName("New");
    CModifyCompetitor* first = m_container.ModifyCompetitor(1);
    first->SetNumber("11");
    // Asked for but never edited. It is sent all the same, which is why the expected modification
    // count is 2.
    CModifyCompetitor* second = m_container.ModifyCompetitor(3);
    m_container.DeleteCompetitor(2);
    // Nobody has id 42: the modification gives null, and the deletion is ignored and adds nothing
    // to the count of 1 expected below.
    EXPECT_EQ(m_container.ModifyCompetitor(42), nullptr);
    m_container.DeleteCompetitor(42);

    // The expected bytes are written before the commit, because the commit uses up the pending
    // records and the pointers to them should not be relied on afterwards. Each message holds the
    // owner id, a count and the entries.
    CVxBuffer expectedAdd(64);
    expectedAdd.PutUInt32(0x40000007).PutInt32(1);
    added->Serialize(expectedAdd, false);
    CVxBuffer expectedModify(64);
    expectedModify.PutUInt32(0x40000007).PutInt32(2);
    first->Serialize(expectedModify, false);
    second->Serialize(expectedModify, false);
    const Bytes expectedDelete = WireBytes().U32(0x40000007).I32(1).U32(2).Get();

    m_container.CommitChanges(0x40000007, kTag);
    const std::vector<CMessage*> sent = m_module.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]->GetId(), DM_AddCompetitor);
    EXPECT_EQ(sent[1]->GetId(), DM_ModifyCompetitor);
    EXPECT_EQ(sent[2]->GetId(), DM_DeleteCompetitor);
    for (const CMessage* message : sent) {
        EXPECT_EQ(message->GetRequestTag(), kTag);
        EXPECT_EQ(message->GetDestinationModule(), FakeDataStore::kDataManagerModule);
    }
    EXPECT_EQ(Content(*sent[0]), Content(expectedAdd));
    EXPECT_EQ(Content(*sent[1]), Content(expectedModify));
    EXPECT_EQ(Content(*sent[2]), expectedDelete);
    // The held competitors change only with the echo.
    EXPECT_EQ(m_container.Lookup(1)->GetNumber(), "");
    // Competitor 2 is still held although its deletion has been sent.
    EXPECT_NE(m_container.Lookup(2), nullptr);

    m_module.ClearSent();
    // A second commit sends nothing, so the first one emptied all three pending lists.
    m_container.CommitChanges(0x40000007, kTag);
    EXPECT_TRUE(m_module.Sent().empty());
}

// Comparing buffer forms covers the written fields in one step. The corrections value is checked
// by its getter as well, and the whole codes show that the top bits of 0x20000000 | 202 survive
// the copy.
TEST_F(CompetitorContainerTest, AModificationCopyCarriesEveryField) {
    Fill();
    CBaseCompetitor* held = m_container.Lookup(2);
    held->SetHasCorrections(3);
    held->SetHidden(1);
    CModifyCompetitor* copy = m_container.ModifyCompetitor(2);
    CVxBuffer original(64);
    held->Serialize(original, false);
    CVxBuffer copied(64);
    copy->Serialize(copied, false);
    EXPECT_EQ(Content(copied), Content(original));
    EXPECT_EQ(copy->GetHasCorrections(), 3);
    EXPECT_EQ(copy->GetTransponders(), (std::vector<uint32_t>{102, 0x20000000 | 202}));
}

}  // namespace
