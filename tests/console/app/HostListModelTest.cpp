/*
 * Checks how descriptions of found kernels become the list of timing servers an operator picks
 * from, with no window or network involved. Descriptions go in through OnKernelInfo, Rebuild turns
 * them into entries, and the tests then read back texts, addresses and the selected index.
 * Descriptions and entries are separate stores: a description shows among the entries once Rebuild
 * has run, and an entry can outlive its description until a rebuild whose first argument is true.
 * The refresh entry is expected last in each list checked here.
 */
#include "console/app/HostListModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint8_t kOwnProduct = 22;
// The lowest byte comes first when the identifier is written as text, so this value reads
// 112233445566.
constexpr ComputerId kOwnComputer = 0x0000665544332211;
constexpr const char* kLocal = "Local timing server";
constexpr const char* kRefresh = "<Refresh for more>";

// The defaults describe a running server of the own product with no missed searches. The arguments
// are positional, so a test that sets the miss count has to spell out product and kind as well.
CKernelInfo Host(int64_t key, const std::string& name, uint32_t address, ComputerId computer,
                 uint8_t product = kOwnProduct, uint32_t kind = 0, int32_t missed = 0) {
    CKernelInfo info(key);
    info.m_hostName = name;
    info.m_address = address;
    info.m_computerId = computer;
    info.m_productNumber = product;
    info.m_processKind = kind;
    info.m_missCount = missed;
    return info;
}

using Entry = HostListModel::Entry;

class HostListModelTest : public ::testing::Test {
protected:
    // Reduces the entries to their texts for tests in which the addresses don't matter; order and
    // duplicates are kept.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Entry& entry : m_model.GetEntries()) {
            texts.push_back(entry.text);
        }
        return texts;
    }

    HostListModel m_model{kOwnProduct, kOwnComputer, kLocal, kRefresh};
};

TEST_F(HostListModelTest, EmptyListHoldsOnlyTheRefreshEntrySelected) {
    m_model.Rebuild(true, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{kRefresh}));
    EXPECT_EQ(m_model.GetSelection(), 0);
    EXPECT_TRUE(m_model.IsEnabled());
}

// Reported as beta then alpha, listed as alpha then beta. Key order and name order agree here, so
// this test alone doesn't tell the two apart.
TEST_F(HostListModelTest, ServersOfTheOwnProductAreListedByNameWithTheirAddress) {
    m_model.OnKernelInfo(Host(2, "beta", 0x0200000A, 0xB));
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    m_model.OnKernelInfo(Host(3, "console", 0x0300000A, 0xC, kOwnProduct, 3));  // no server
    m_model.OnKernelInfo(Host(4, "other", 0x0400000A, 0xD, 7));                  // other product
    m_model.Rebuild(false, "");
    EXPECT_EQ(m_model.GetEntries(), (std::vector<Entry>{{"alpha", 0x0100000A},
                                                        {"beta", 0x0200000A},
                                                        {kRefresh, 0}}));
    EXPECT_EQ(m_model.GetSelection(), 0);
}

// The key identifies a kernel: three descriptions with key 1 count as one host. The last of them
// has 4 misses, so the rebuild lists nothing but the refresh entry.
TEST_F(HostListModelTest, DescriptionArrivingAgainReplacesItsCopy) {
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA, kOwnProduct, 0, 2));
    EXPECT_EQ(m_model.GetHostCount(), 1u);
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA, kOwnProduct, 0, 4));
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{kRefresh}));
}

// Pins the limit from both sides: 3 misses keep alpha, 4 remove it. The rebuilds pass false, so
// the entry goes because of the misses and not because the list was emptied.
TEST_F(HostListModelTest, FourMissedSearchesTakeTheEntryAwayByName) {
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    m_model.OnKernelInfo(Host(2, "beta", 0x0200000A, 0xB));
    m_model.Rebuild(false, "");
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA, kOwnProduct, 0, 3));
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"alpha", "beta", kRefresh}));
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA, kOwnProduct, 0, 4));
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"beta", kRefresh}));
    // A kernel of another product that stops answering takes an entry of its name too.
    m_model.OnKernelInfo(Host(9, "beta", 0x0900000A, 0xE, 7, 0, 4));
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{kRefresh}));
}

// Keys 5 and 6 share a name but differ in computer and address. The entry keeps 0x0500000A, from
// the description that came first and has the lower key.
TEST_F(HostListModelTest, SameNameIsListedOnceWithTheFirstAddress) {
    m_model.OnKernelInfo(Host(5, "track", 0x0500000A, 0xA));
    m_model.OnKernelInfo(Host(6, "track", 0x0600000A, 0xB));
    m_model.Rebuild(false, "");
    EXPECT_EQ(m_model.GetEntries(), (std::vector<Entry>{{"track", 0x0500000A}, {kRefresh, 0}}));
}

// The own computer is recognised by its identifier, not its name: "myself" is absent from the list
// and the local entry stands in for it with address 0.
TEST_F(HostListModelTest, OwnComputerIsOnlyTheLocalEntryOnTop) {
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    m_model.OnKernelInfo(Host(2, "myself", 0x0200000A, kOwnComputer));
    m_model.Rebuild(false, "");
    EXPECT_EQ(m_model.GetEntries(),
              (std::vector<Entry>{{kLocal, 0}, {"alpha", 0x0100000A}, {kRefresh, 0}}));
    // Rebuilt again: still once, still on top.
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{kLocal, "alpha", kRefresh}));
    // The local text is a label and no host name, so it has to be translated before a lookup;
    // other texts pass through unchanged.
    EXPECT_EQ(m_model.HostToResolve(kLocal), "localhost");
    EXPECT_EQ(m_model.HostToResolve("alpha"), "alpha");
}

TEST_F(HostListModelTest, LastConnectedHostIsSelectedWhenListed) {
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0x0000000000000A01));
    m_model.OnKernelInfo(Host(2, "beta", 0x0200000A, 0x00000000EEDDCCBB));
    // Computer 0x00000000EEDDCCBB written from its lowest byte up gives BB CC DD EE 00 00, which
    // is beta at index 1.
    m_model.Rebuild(false, "BBCCDDEE0000");
    EXPECT_EQ(m_model.GetSelection(), 1);
    m_model.Rebuild(true, "FFFFFFFFFFFF");  // matches none: the first
    EXPECT_EQ(m_model.GetSelection(), 0);
}

TEST_F(HostListModelTest, EntriesStayUntilTheListIsReset) {
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    m_model.Rebuild(false, "");
    // ClearHosts drops the descriptions but leaves the entries alone, so the operator's list
    // doesn't go blank while a new search is running.
    m_model.ClearHosts();
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"alpha", kRefresh}));
    m_model.Rebuild(true, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{kRefresh}));
}

// Choosing refresh drops descriptions and entries together, unlike ClearHosts. A server found
// afterwards goes in above the refresh entry.
TEST_F(HostListModelTest, RefreshForgetsEveryServerAndKeepsTheRefreshEntryLast) {
    m_model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    m_model.OnKernelInfo(Host(2, "myself", 0x0200000A, kOwnComputer));
    m_model.Rebuild(false, "");
    m_model.OnRefreshChosen("");
    EXPECT_EQ(m_model.GetHostCount(), 0u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kRefresh}));
    EXPECT_TRUE(m_model.IsEnabled());
    EXPECT_TRUE(m_model.IsRefreshText(kRefresh));
    m_model.OnKernelInfo(Host(3, "gamma", 0x0300000A, 0xC));
    m_model.Rebuild(false, "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"gamma", kRefresh}));
}

// The server the console was connected to stays listed and chosen across a loss, while the
// discovery forgets it or no longer finds it, so that Connect reaches it again without typing.
TEST_F(HostListModelTest, TheConnectedServerStaysChosenAcrossALoss) {
    // For the own computer EntryFor is expected to yield the local label instead of "myself",
    // while still carrying the address it was given.
    const struct {
        const char* label;
        HostListModel::Entry kept;
        std::vector<std::string> texts;
        int selection;
    } cases[] = {
        {"a server of another computer", m_model.EntryFor("beta", 0xB, 0x0200000A),
         {"alpha", "beta", kRefresh}, 1},
        {"the server of this computer", m_model.EntryFor("myself", kOwnComputer, 0x0500000A),
         {kLocal, "alpha", kRefresh}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A model for each case, since a server kept in the first case would otherwise still be
        // listed in the second.
        HostListModel model{kOwnProduct, kOwnComputer, kLocal, kRefresh};
        model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
        model.KeepServer(c.kept);
        // The loss: every description is forgotten and the list rebuilt from nothing.
        model.ClearHosts();
        model.Rebuild(true, "");
        model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
        // The lost server misses its searches.
        model.OnKernelInfo(Host(2, "beta", 0x0200000A, 0xB, kOwnProduct, 0, 4));
        // Four misses would normally take beta away by name; the kept entry has to withstand both
        // that and the emptying of the list.
        model.Rebuild(true, "");
        std::vector<std::string> texts;
        for (const Entry& entry : model.GetEntries()) {
            texts.push_back(entry.text);
        }
        EXPECT_EQ(texts, c.texts);
        // Asserted rather than expected, because the value is used as an index on the next line.
        ASSERT_EQ(model.GetSelection(), c.selection);
        const Entry& chosen = model.GetEntries()[static_cast<size_t>(c.selection)];
        EXPECT_EQ(chosen, c.kept);
        EXPECT_FALSE(model.IsRefreshText(chosen.text));
    }
    // A profile's last host that is listed still wins.
    HostListModel model{kOwnProduct, kOwnComputer, kLocal, kRefresh};
    model.KeepServer(model.EntryFor("beta", 0xB, 0x0200000A));
    model.OnKernelInfo(Host(1, "alpha", 0x0100000A, 0xA));
    // The kept beta would be chosen at index 1, but the identifier of alpha is given as the last
    // host and selects index 0.
    model.Rebuild(true, HostListModel::FormatComputerId(0xA));
    EXPECT_EQ(model.GetSelection(), 0);
}

// The two highest bytes are left out and zero bytes are written in full: 0xAB becomes AB followed
// by five times 00.
TEST(HostListModelFormat, ComputerIdIsItsSixBytesInOrder) {
    EXPECT_EQ(HostListModel::FormatComputerId(0x0000665544332211), "112233445566");
    EXPECT_EQ(HostListModel::FormatComputerId(0x00000000000000AB), "AB0000000000");
}

}  // namespace
