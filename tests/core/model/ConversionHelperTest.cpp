/*
 * Tests how signal strengths and temperatures become numbers, labels and text in the chosen units,
 * and how those units stay in step with the stored settings. The helper is a single shared
 * instance, bound to the facade that the first Instance call passes. It reads its units through
 * that facade, observes the facade's store for changes and writes changed units back. Since the
 * instance outlives a call, the fixture has to destroy it after each test, or the next test would
 * get the old binding.
 */
#include "core/model/ConversionHelper.h"

#include "core/model/ChangeKinds.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/FakeRMComm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class ConversionHelperTest : public ::testing::Test {
protected:
    // TearDown runs before the fixture's members are destroyed, so the helper can still detach
    // from m_store while it exists.
    void TearDown() override { CConversionHelper::DestroyInstance(); }

    // A helper bound to a facade whose store holds the two unit settings.
    CConversionHelper* Make(int64_t temperatureUnit, int64_t strengthUnit) {
        // Both settings must be stored before the Instance call, because a new helper reads its
        // units then. If an instance already exists, this call does not bind it anew.
        m_comm.m_settings["TemperatureUnit"] = temperatureUnit;
        m_comm.m_settings["StrengthUnit"] = strengthUnit;
        return CConversionHelper::Instance(&m_comm);
    }

    std::string Strength(double dbm, bool withUnit) {
        // The text set beforehand would show up in a comparison if the formatter left the buffer
        // untouched.
        char text[64] = "unchanged";
        return CConversionHelper::Instance()->FormatStrength(text, sizeof text, dbm, withUnit);
    }
    std::string Temperature(double celsius, bool withUnit) {
        char text[64] = "unchanged";
        return CConversionHelper::Instance()->FormatTemperature(text, sizeof text, celsius,
                                                                withUnit);
    }

    // The store is declared first, so it is destroyed after the facade that points to it.
    FakeDataStore m_store;
    FakeRMComm m_comm{&m_store};
};

TEST_F(ConversionHelperTest, LegacyStrengthIsTruncatedAndNeverBelowZero) {
    const CConversionHelper* helper = Make(0, 1);
    // Legacy values are whole numbers from 0 up to the int32_t maximum. A result below zero
    // becomes 0, NaN becomes 0, and 1e300 stops at the maximum, since casting an out-of-range
    // double to an integer is undefined.
    EXPECT_EQ(helper->ConvertStrength(-60), 117);
    EXPECT_EQ(helper->ConvertStrength(-110), 0);
    EXPECT_EQ(helper->ConvertStrength(-101.15), 0);  // -0.0 raw
    EXPECT_EQ(helper->ConvertStrength(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(helper->ConvertStrength(std::nan("")), 0);
    // The legacy text carries no unit, whether or not one is asked for.
    EXPECT_EQ(Strength(-60, true), "117");
    EXPECT_EQ(Strength(-60, false), "117");
}

TEST_F(ConversionHelperTest, DbmKeepsTheValueWithOneDecimal) {
    const CConversionHelper* helper = Make(0, 0);
    // In dBm the number passes through unrounded. Only the text is cut to one decimal, so -72.46
    // prints as -72.5.
    EXPECT_EQ(helper->ConvertStrength(-60.25), -60.25);
    EXPECT_EQ(Strength(-60, true), "-60.0 dBm");
    EXPECT_EQ(Strength(-60, false), "-60.0");
    EXPECT_EQ(Strength(-72.46, false), "-72.5");
}

TEST_F(ConversionHelperTest, TemperaturesInBothUnits) {
    struct Case {
        uint32_t unit;
        double celsius;
        bool withUnit;
        const char* expected;
    };
    // A reading of 255 or NaN stands for no value and prints as a dash without a unit. Zero prints
    // as 0 without a decimal, and this is decided after conversion: -160/9 C * 9/5 + 32 is 0 F.
    // The degree sign is split from the letter because C and F are hex digits and would be read as
    // part of the \xB0 escape.
    const Case cases[] = {
        {0, 255, true, "-"},
        {1, 255, true, "-"},
        {1, 23.5, true,
         "74.3 \xC2\xB0"
         "F"},
        {0, 23.5, true,
         "23.5 \xC2\xB0"
         "C"},
        {0, -3.5, false, "-3.5"},
        {0, 0, false, "0"},
        {0, 0, true,
         "0 \xC2\xB0"
         "C"},
        {1, -40, false, "-40.0"},
        {1, -160.0 / 9, true,
         "0 \xC2\xB0"
         "F"},  // -17.78 C is 0 F
        {0, 0.00005, false, "0"},
        {0, std::nan(""), true, "-"},
    };
    for (const Case& c : cases) {
        Make(c.unit, 0);
        EXPECT_EQ(Temperature(c.celsius, c.withUnit), c.expected) << c.celsius;
        // Without this the next Make would get the existing helper, still holding the units of
        // this case.
        CConversionHelper::DestroyInstance();
    }
}

TEST_F(ConversionHelperTest, NumbersUseAPointWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no comma locale installed";
    }
    Make(0, 0);
    EXPECT_EQ(Temperature(23.5, false), "23.5");
    EXPECT_EQ(Strength(-60.5, false), "-60.5");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(ConversionHelperTest, LabelsAndValuesFollowTheUnits) {
    CConversionHelper* helper = Make(1, 1);
    char text[32];
    EXPECT_STREQ(helper->GetTemperatureUnitLabel(text, sizeof text),
                 "\xC2\xB0"
                 "F");
    EXPECT_STREQ(helper->GetStrengthUnitLabel(text, sizeof text), "Vek Strength");
    char value[32];
    // The value form leaves the unit out, which suits a separate label: 100 * 9/5 + 32 gives
    // 212.0.
    EXPECT_STREQ(helper->FormatTemperatureValue(value, sizeof value, 100), "212.0");
    EXPECT_EQ(helper->ConvertTemperature(100), 212);
}

TEST_F(ConversionHelperTest, OutputIsBoundedByTheBufferSize) {
    Make(0, 0);
    // Five bytes hold four characters and the terminator, so "-60.0 dBm" is cut to "-60.".
    char text[5];
    EXPECT_STREQ(CConversionHelper::Instance()->FormatStrength(text, sizeof text, -60, true),
                 "-60.");
}

TEST_F(ConversionHelperTest, StoredValuesOtherThanZeroOrOneReadAsZero) {
    const CConversionHelper* helper = Make(7, -1);
    EXPECT_EQ(helper->GetTemperatureUnit(), 0u);
    EXPECT_EQ(helper->GetStrengthUnit(), 0u);
}

TEST_F(ConversionHelperTest, FollowsTheUnitSettingsOfTheStore) {
    CConversionHelper* helper = Make(0, 0);
    // Changing the settings alone does nothing to the helper; it reads them again when the store
    // sends a notice.
    m_comm.m_settings["TemperatureUnit"] = 1;
    m_comm.m_settings["StrengthUnit"] = 1;
    // Keys are compared exactly: a key in other letter case re-reads nothing.
    m_store.NotifySettingChanged(kChangeModified, "strengthunit", 1);
    EXPECT_EQ(helper->GetStrengthUnit(), 0u);
    EXPECT_EQ(helper->GetTemperatureUnit(), 0u);

    // An exact key re-reads that one unit. The temperature setting is already 1 but stays unread.
    m_store.NotifySettingChanged(kChangeModified, "StrengthUnit", 1);
    EXPECT_EQ(helper->GetStrengthUnit(), 1u);
    EXPECT_EQ(helper->GetTemperatureUnit(), 0u);

    m_comm.m_settings["StrengthUnit"] = 0;
    // A reload notice names no key and re-reads both units, so the temperature change from above
    // is picked up now as well.
    m_store.NotifySettingChanged(kChangeReloaded, "", kNoRequestNumber);
    EXPECT_EQ(helper->GetStrengthUnit(), 0u);
    EXPECT_EQ(helper->GetTemperatureUnit(), 1u);
}

TEST_F(ConversionHelperTest, SettingAUnitWritesTheSettingOnlyWhenItChanges) {
    CConversionHelper* helper = Make(1, 0);
    // The unit is 1 already, so nothing is written. The two real changes below give one write
    // each, in call order.
    helper->SetTemperatureUnit(1);
    EXPECT_TRUE(m_comm.m_writes.empty());
    helper->SetTemperatureUnit(0);
    helper->SetStrengthUnit(1);
    ASSERT_EQ(m_comm.m_writes.size(), 2u);
    EXPECT_EQ(m_comm.m_writes[0], std::make_pair(std::string("TemperatureUnit"), int64_t{0}));
    EXPECT_EQ(m_comm.m_writes[1], std::make_pair(std::string("StrengthUnit"), int64_t{1}));
}

TEST_F(ConversionHelperTest, TheFirstCallerDecidesTheSource) {
    CConversionHelper* first = Make(1, 0);
    FakeRMComm other;
    other.m_settings["TemperatureUnit"] = 0;
    // A later facade is ignored: reads on Reload and writes on SetStrengthUnit still go to m_comm.
    EXPECT_EQ(CConversionHelper::Instance(&other), first);
    first->Reload();
    EXPECT_EQ(first->GetTemperatureUnit(), 1u);
    first->SetStrengthUnit(1);
    EXPECT_TRUE(other.m_writes.empty());
    EXPECT_EQ(m_comm.m_writes.size(), 1u);
    // Reload attaches once only.
    EXPECT_EQ(static_cast<CSettingSubject&>(m_store).GetObserverCount(), 1u);
}

TEST_F(ConversionHelperTest, WithoutASourceUnitsStayInTheHelper) {
    CConversionHelper* helper = CConversionHelper::Instance();
    EXPECT_EQ(helper->GetTemperatureUnit(), 0u);
    helper->SetTemperatureUnit(1);
    EXPECT_EQ(helper->GetTemperatureUnit(), 1u);
    // With no source to read from, Reload drops the unit set by hand and returns to 0.
    helper->Reload();
    EXPECT_EQ(helper->GetTemperatureUnit(), 0u);
}

TEST_F(ConversionHelperTest, DestroyingTheInstanceLeavesTheStore) {
    Make(0, 0);
    EXPECT_EQ(static_cast<CSettingSubject&>(m_store).GetObserverCount(), 1u);
    CConversionHelper::DestroyInstance();
    EXPECT_EQ(static_cast<CSettingSubject&>(m_store).GetObserverCount(), 0u);
    EXPECT_NE(CConversionHelper::Instance(), nullptr);
}

// Server modules create their result manager clients on their own threads at start-up: they all
// get the one instance, the first caller's, and only that caller's going destroys it.
TEST_F(ConversionHelperTest, ClientsOnSeveralThreadsShareOneInstance) {
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<FakeRMComm>> comms;
    for (int i = 0; i < kClients; ++i) {
        comms.push_back(std::make_unique<FakeRMComm>());
    }
    // Each thread writes only its own slot of a vector that is already full size, so no lock is
    // needed, and the slots are read after the join.
    std::vector<CConversionHelper*> seen(kClients, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            // The threads spin until all eight have started, so that their Instance calls overlap
            // as closely as possible.
            while (ready.load() < kClients) {
            }
            seen[i] = CConversionHelper::Instance(comms[i].get());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (CConversionHelper* helper : seen) {
        EXPECT_EQ(helper, seen[0]);
    }
    int owners = 0;
    for (const auto& comm : comms) {
        owners += CConversionHelper::IsBoundTo(comm.get()) ? 1 : 0;
    }
    ASSERT_EQ(owners, 1);
    // Facades that do not own the instance ask for its destruction first, which must leave it
    // alone.
    for (const auto& comm : comms) {
        if (!CConversionHelper::IsBoundTo(comm.get())) {
            CConversionHelper::DestroyInstanceOf(comm.get());
        }
    }
    EXPECT_EQ(CConversionHelper::Instance(), seen[0]);
    // This round includes the owner, so the instance goes and no facade stays bound.
    for (const auto& comm : comms) {
        CConversionHelper::DestroyInstanceOf(comm.get());
    }
    for (const auto& comm : comms) {
        EXPECT_FALSE(CConversionHelper::IsBoundTo(comm.get()));
    }
}

TEST_F(ConversionHelperTest, AStoreThatGoesFirstIsForgotten) {
    auto store = std::make_unique<FakeDataStore>();
    FakeRMComm comm(store.get());
    CConversionHelper::Instance(&comm);
    // The store dies while the helper observes it. The helper must drop its pointer at that
    // moment, or DestroyInstance below would detach from freed memory.
    store.reset();
    comm.m_store = nullptr;
    CConversionHelper::DestroyInstance();
}

}  // namespace
