/*
 * Checks CKernelSettings against real files in a temporary folder. The number given to the
 * constructor picks the file, 0 for Server.xml and 3 for Console.xml. Set values stay in memory
 * until Save writes them as XML, and a second object on the same folder shows what reached the
 * disk. Reading a plain remote password is different: it puts the hash in the file without a Save
 * by the caller.
 */
#include "core/kernel/KernelSettings.h"

#include "core/kernel/RemotePassword.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {}  // namespace

TEST(KernelSettingsTest, FileNameFollowsProcessKind) {
    EXPECT_EQ(CKernelSettings::GetFileName(0), "Server.xml");
    EXPECT_EQ(CKernelSettings::GetFileName(1), "SecondServer.xml");
    EXPECT_EQ(CKernelSettings::GetFileName(2), "Console.xml");
    EXPECT_EQ(CKernelSettings::GetFileName(3), "Console.xml");
}

TEST(KernelSettingsTest, MissingFileStartsEmptyAndIsWrittenOnSave) {
    TempDir dir;
    const auto config = dir.Path() / "Config";
    CKernelSettings settings(config, 3);
    EXPECT_TRUE(settings.GetLoadFailure().empty());
    std::string value;
    // A missing key returns false but still fills the value with the default, so callers may use
    // the value without testing the result.
    EXPECT_FALSE(settings.GetSetting("Language", value, "9"));
    EXPECT_EQ(value, "9");
    ASSERT_TRUE(settings.SetSetting("Language", "7"));
    ASSERT_TRUE(settings.SetSetting("Remote", ""));
    EXPECT_TRUE(settings.GetSetting("Language", value, "9"));
    EXPECT_EQ(value, "7");
    // Setting a value touches memory alone. The folder does not exist yet either, so Save has to
    // create both.
    EXPECT_FALSE(std::filesystem::exists(config / "Console.xml"));
    ASSERT_TRUE(settings.Save());

    const std::string text = ReadFile(config / "Console.xml");
    EXPECT_NE(text.find("<?xml version=\"1.0\"?>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Kernel>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Language>7</Language>"), std::string::npos) << text;

    CKernelSettings again(config, 3);
    EXPECT_TRUE(again.GetSetting("Language", value, "9"));
    EXPECT_EQ(value, "7");
    // An empty value counts as present: the call returns true and gives the empty text instead of
    // the default "x".
    EXPECT_TRUE(again.GetSetting("Remote", value, "x"));
    EXPECT_EQ(value, "");
}

TEST(KernelSettingsTest, ExistingSettingIsReplacedAndOthersKept) {
    TempDir dir;
    const auto config = dir.Path() / "Config";
    WriteFile(config / "Server.xml",
              "<?xml version=\"1.0\"?>\r\n<Kernel>\r\n<Language>9</Language>\r\n"
              "<KTXConnection>enabled</KTXConnection>\r\n</Kernel>\r\n");
    CKernelSettings settings(config, 0);
    ASSERT_TRUE(settings.SetSetting("KTXConnection", "disabled"));
    ASSERT_TRUE(settings.Save());
    const std::string text = ReadFile(config / "Server.xml");
    EXPECT_NE(text.find("<Language>9</Language>"), std::string::npos) << text;
    EXPECT_NE(text.find("<KTXConnection>disabled</KTXConnection>"), std::string::npos) << text;
    // This search finds just the old value, because "disabled" does not contain "enabled".
    EXPECT_EQ(text.find("enabled"), std::string::npos) << text;
}

TEST(KernelSettingsTest, InvalidKeyIsRefused) {
    TempDir dir;
    CKernelSettings settings(dir.Path(), 3);
    EXPECT_FALSE(settings.SetSetting("two words", "x"));
}

TEST(KernelSettingsTest, UnreadableFileIsMovedAsideNotOverwritten) {
    TempDir dir;
    const auto config = dir.Path() / "Config";
    // The XML is well formed, but its root is not Kernel. That is a load failure, and the Language
    // inside it must not be taken over.
    const std::string broken = "<Other><Language>5</Language></Other>";
    WriteFile(config / "Console.xml", broken);
    CKernelSettings settings(config, 3);
    EXPECT_FALSE(settings.GetLoadFailure().empty());
    std::string value;
    EXPECT_FALSE(settings.GetSetting("Language", value, "9"));
    ASSERT_TRUE(settings.SetSetting("Language", "9"));
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(ReadFile(config / "Console.xml.bad"), broken);
    EXPECT_NE(ReadFile(config / "Console.xml").find("<Language>9</Language>"), std::string::npos);
}

TEST(KernelSettingsTest, PlainRemotePasswordIsHashedInTheFileAtFirstRead) {
    TempDir dir;
    const auto config = dir.Path() / "Config";
    WriteFile(config / "Server.xml", "<Kernel><Remote>letmein</Remote></Kernel>");
    std::string stored;
    {
        CKernelSettings settings(config, 0);
        // The block ends without a Save, so the file checks below prove that the read itself
        // stored the hash.
        stored = settings.ReadRemotePassword();
    }
    EXPECT_TRUE(VerifyRemotePassword(stored, "letmein"));
    const std::string text = ReadFile(config / "Server.xml");
    EXPECT_EQ(text.find("letmein"), std::string::npos) << text;
    EXPECT_NE(text.find(stored), std::string::npos) << text;

    CKernelSettings again(config, 0);
    // A value that is already a hash comes back unchanged; hashing it again would make the real
    // password fail.
    EXPECT_EQ(again.ReadRemotePassword(), stored);
}

TEST(KernelSettingsTest, NoRemotePasswordStaysEmpty) {
    TempDir dir;
    CKernelSettings settings(dir.Path(), 0);
    EXPECT_EQ(settings.ReadRemotePassword(), "");
}
