// The transponder usage setting: reading it from each source, the key test, and the start-up
// conversion of the older driver-id setting with its log lines.
#include "core/comm/TransponderUsage.h"

#include "core/foundation/Parameters.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeRMComm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using TransponderUsage::TransponderUsageModeKey;

// A store that holds only settings.
class SettingsStore : public FakeDataStore {
public:
    int64_t GetSettingInt64(const std::string& key) override {
        // The lookup uses find because operator[] would store a 0 and turn an absent setting into
        // mode 0.
        const auto it = settings.find(key);
        return it == settings.end() ? kNoSetting : it->second;
    }
    std::map<std::string, int64_t> settings;
};

// Collects the logged texts and on the way checks category, level and context of each line, so the
// tests that compare texts cover those too. The checks are EXPECT because ASSERT needs a function
// returning void.
std::vector<std::string> LogTexts(const FakeRMComm& comm) {
    std::vector<std::string> texts;
    for (const auto& line : comm.m_log) {
        EXPECT_EQ(line.category, "transponderusage");
        EXPECT_EQ(line.level, 100);
        EXPECT_EQ(line.context, 0u);
        texts.push_back(line.text);
    }
    return texts;
}

TEST(TransponderUsageTest, TheKeyIsTheOneSettingEveryoneReads) {
    EXPECT_STREQ(TransponderUsageModeKey, "transponderusage");
    struct Case {
        std::string bytes;
        bool isKey;
    };
    // The length counts as well as the characters. The last case is the 16-character key plus a
    // zero byte, 17 in all; a comparison that stops at the zero would take it for the key.
    const std::vector<Case> cases = {
        {"transponderusage", true},
        {"transponderusag", false},
        {"transponderusagee", false},
        {"TransponderUsage", false},
        {"", false},
        {std::string("transponderusage\0", 17), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransponderUsage::IsModeKey(c.bytes.data(), c.bytes.size()), c.isKey) << c.bytes;
    }
    EXPECT_FALSE(TransponderUsage::IsModeKey(nullptr, 0));
}

TEST(TransponderUsageTest, EverySourceGivesTheModeAndTheTestsCompareItsLowHalf) {
    struct Case {
        bool stored;
        int64_t value;
        bool automatic, manual, driverId;
    };
    // GetMode hands back the whole 64-bit value, while the mode tests look at the low half.
    // 0x100000001 has the low half 1 and so is manual. An absent setting comes back as
    // 0x7FFFFFFFFFFFFFFF, whose low half 0xFFFFFFFF is -1 when signed, so it matches none of the
    // three modes.
    const std::vector<Case> cases = {
        {true, 0, true, false, false},
        {true, 1, false, true, false},
        {true, 2, false, false, true},
        {true, 0x100000001, false, true, false},  // only the low 32 bits count
        {false, 0, false, false, false},          // absent reads -1
    };
    for (const Case& c : cases) {
        SettingsStore store;
        FakeRMComm comm(&store);
        CParameters parameters;
        if (c.stored) {
            store.settings[TransponderUsageModeKey] = c.value;
            comm.m_settings[TransponderUsageModeKey] = c.value;
            parameters.SetInt64(TransponderUsageModeKey, c.value);
        }
        const int64_t expected = c.stored ? c.value : 0x7FFFFFFFFFFFFFFF;
        EXPECT_EQ(TransponderUsage::GetMode(store), expected);
        EXPECT_EQ(TransponderUsage::GetMode(comm), expected);
        EXPECT_EQ(TransponderUsage::GetMode(parameters), expected);
        EXPECT_EQ(TransponderUsage::IsAutomatic(store), c.automatic) << c.value;
        EXPECT_EQ(TransponderUsage::IsManual(store), c.manual) << c.value;
        EXPECT_EQ(TransponderUsage::IsManual(comm), c.manual) << c.value;
        EXPECT_EQ(TransponderUsage::IsDriverId(store), c.driverId) << c.value;
        EXPECT_EQ(TransponderUsage::IsDriverId(comm), c.driverId) << c.value;
    }
}

TEST(TransponderUsageTest, SettingTheModeStoresAndLogsIt) {
    FakeRMComm comm;
    EXPECT_TRUE(TransponderUsage::SetMode(comm, 1));
    EXPECT_EQ(comm.m_settings[TransponderUsageModeKey], 1);
    EXPECT_EQ(LogTexts(comm),
              (std::vector<std::string>{"Transponder usage mode setting is changed to 1"}));
}

TEST(TransponderUsageTest, StartUpConvertsTheOlderDriverIdSetting) {
    FakeRMComm comm;
    // A DriverID of 1 outranks the stored mode: mode 1 is logged first, then replaced by 2.
    // DriverID goes to 0, so the next start finds nothing to convert and keeps whatever mode is
    // stored by then.
    comm.m_settings["DriverID"] = 1;
    comm.m_settings[TransponderUsageModeKey] = 1;
    TransponderUsage::InitMode(comm);
    EXPECT_EQ(comm.m_settings["DriverID"], 0);
    EXPECT_EQ(comm.m_settings[TransponderUsageModeKey], 2);
    EXPECT_EQ(LogTexts(comm),
              (std::vector<std::string>{"Transponder usage mode setting is 1",
                                        "Transponder usage mode setting is changed to 2"}));
}

TEST(TransponderUsageTest, StartUpKeepsAStoredModeAndWritesNothing) {
    FakeRMComm comm;
    comm.m_settings[TransponderUsageModeKey] = 1;
    TransponderUsage::InitMode(comm);
    // A stored mode is not written back, not even with the same value; it is only logged.
    EXPECT_TRUE(comm.m_writes.empty());
    EXPECT_EQ(LogTexts(comm), (std::vector<std::string>{"Transponder usage mode setting is 1"}));
}

TEST(TransponderUsageTest, StartUpKeepsAStoredModeWhenDriverIdIsNotExactlyOne) {
    FakeRMComm comm;
    comm.m_settings["DriverID"] = 2;
    // Mode 0 is a stored value like the others and must not be taken for an absent one, or
    // start-up would write it again. DriverID 2 has no effect, since only 1 starts the conversion.
    comm.m_settings[TransponderUsageModeKey] = 0;
    TransponderUsage::InitMode(comm);
    EXPECT_TRUE(comm.m_writes.empty());
}

TEST(TransponderUsageTest, StartUpWithNeitherSettingChoosesAutomatic) {
    FakeRMComm comm;
    // With nothing stored the low half reads -1, which the first log line shows before automatic,
    // 0, is set.
    TransponderUsage::InitMode(comm);
    EXPECT_EQ(comm.m_settings[TransponderUsageModeKey], 0);
    // Asked with count, which does not insert. DriverID must stay absent because there was nothing
    // to convert.
    EXPECT_EQ(comm.m_settings.count("DriverID"), 0u);
    EXPECT_EQ(LogTexts(comm),
              (std::vector<std::string>{"Transponder usage mode setting is -1",
                                        "Transponder usage mode setting is changed to 0"}));
}

}  // namespace
