#include "core/foundation/ProductPackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextFunctions.h"
#include "tests/support/TempDir.h"

namespace {

class ProductPackageTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TRAMOX_DATA", (m_dir.Path() / "data").c_str(), 1); }
    void TearDown() override {
        CLanguages::SetCurrent(nullptr);
        unsetenv("TRAMOX_DATA");
    }
    TempDir m_dir;
};

TEST_F(ProductPackageTest, Identity) {
    CProductPackage package;
    EXPECT_EQ(package.GetProductNumber(), 22);
    EXPECT_EQ(package.GetVersion(), 0x05090000u);
    EXPECT_EQ(package.GetLinkVersion(), 0x04010000u);
    EXPECT_EQ(package.GetCompanyName(), "Dorvik Dadidi Dozeze");
    EXPECT_EQ(package.GetProductName(), "Tramox");
    EXPECT_EQ(package.GetProductSuffix(), "");
    EXPECT_EQ(package.GetShortName(), "Tramox");
    EXPECT_EQ(package.GetVersionText(), "5.9");
    EXPECT_EQ(package.GetConnectionPort(0, 255), 51738);
    EXPECT_EQ(package.GetTimeServicePort(), 52672);
    EXPECT_EQ(package.GetClockMutexName(), "ZelTimeMutex16");
    EXPECT_EQ(package.GetClockMemoryName().rfind("/ZelTimeMemory16.", 0), 0u);
    EXPECT_EQ(package.GetMutexName(), "Zel_Tramox_MUTEX");
    EXPECT_EQ(package.GetProgramObjectName(0), "Zel_Tramox_PROGRAM0");
    EXPECT_EQ(package.GetServerFileName(), "tramox-server");
    EXPECT_EQ(package.GetConsoleFileName(), "tramox-console");
    EXPECT_EQ(FormatVersion(package.GetVersion(), 0x1A2B), "5.9.0 build 1a2b");
}

TEST_F(ProductPackageTest, InitGivesTheProductsTermsTheirTexts) {
    std::filesystem::create_directory(m_dir.Path() / "Languages");
    ASSERT_EQ(CLanguages::WriteLanguageFile((m_dir.Path() / "Languages" / "de.lang").string(), 0, 7,
                                            "Deutsch", {{"lgHeader_Car", "Auto"}}),
              0);
    CLanguages languages;
    const std::span<const LanguagePair> table = GetEnglishTexts();
    languages.LoadLanguages(table.data(), table.size(), m_dir.Path().string());
    CLanguages::SetCurrent(&languages);
    EXPECT_EQ(languages.GetText("lgHeader_Car"), "Car");

    CProductPackage package;
    ASSERT_TRUE(package.Init());
    EXPECT_EQ(languages.GetText("lgHeader_Car"), languages.GetText("lgHeader_CarBike"));
    EXPECT_EQ(languages.GetText("lgHeader_Car"), "Car/Bike");
    EXPECT_EQ(languages.GetText("lgLabel_Extra_Flag"), "Run Stopped");
    for (const char* key : {"lgHeader_Car_RegNumber", "lgHeader_Car_Transponders", "lgLabel_Car",
                            "lgLabel_Select_a_Car"}) {
        EXPECT_NE(languages.GetText(key), "") << key;
    }
    // A language that translates the term shows its own text.
    ASSERT_TRUE(languages.SelectLanguage(7));
    EXPECT_EQ(languages.GetText("lgHeader_Car"), "Auto");
}

}  // namespace
