/*
 * Tests what a module does with its kernel calls when it has no container, when hooks are missing
 * and when hooks are bound. With recording hooks, sent messages end up in m_sent and settings in
 * m_settings, where the tests compare bytes and texts directly. The unbound cases look at the
 * debug lines and at who owns the message after a failed call.
 */
#include "core/kernel/BaseModule.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/KernelLogItem.h"
#include "core/kernel/Message.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/support/BufferContent.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(BaseModuleTest, WithoutContainerSendingWritesTheErrorAndDeletesTheMessage) {
    DebugCapture debug;
    FakeModule module{FakeModule::kUnbound};
    // The send takes the message over even though it fails and returns 0; the two calls further
    // down get theirs by reference and leave it with the caller.
    EXPECT_EQ(module.KernelSendMessage(std::make_unique<CMessage>(1, 0, 0, 0)), 0u);
    ASSERT_EQ(debug.Lines().size(), 1u);
    EXPECT_EQ(debug.Lines()[0], "Error: m_pContainer not assigned\n");

    auto query = std::make_unique<CMessage>(2, 0, 0, 0);
    EXPECT_FALSE(module.KernelQuery(query));
    EXPECT_TRUE(query);  // still the caller's
    // Still one line: the failed query adds none of its own.
    EXPECT_EQ(debug.Lines().size(), 1u);

    auto own = std::make_unique<CMessage>(3, 0, 0, 0);
    EXPECT_FALSE(module.ThreadSendMessage(own));
    EXPECT_TRUE(own);
    std::string value;
    EXPECT_FALSE(module.KernelGetSetting("maxpriority", value, "100"));
    // The default is handed out although the call reports failure, so a caller may use the value
    // without testing the result.
    EXPECT_EQ(value, "100");
}

TEST(BaseModuleTest, MissingHookIsNamedInTheErrorLine) {
    DebugCapture debug;
    FakeModule module{FakeModule::kUnbound};
    // The cast only supplies a container pointer that is not null. With the empty hook set, each
    // call gets past the container check and reports its own missing hook.
    module.Bind(reinterpret_cast<CModuleContainer*>(&module), 5, {});
    module.KernelSendMessage(std::make_unique<CMessage>(1, 0, 0, 0));
    auto own = std::make_unique<CMessage>(3, 0, 0, 0);
    module.ThreadSendMessage(own);
    std::string value;
    module.KernelGetSetting("a", value, "");
    module.KernelSetSetting("a", "b");
    module.KernelStartStopModule(7, true);
    // Compares the whole list, so one line per call is expected, in the order of the calls.
    EXPECT_EQ(
        debug.Lines(),
        (std::vector<std::string>{
            "Error: KernelSendMessage not assigned\n", "Error: ThreadSendMessage not assigned\n",
            "Error: KernelGetSetting not assigned\n", "Error: KernelSetSetting not assigned\n",
            "Error: KernelStartStopModule not assigned\n"}));
}

TEST(BaseModuleTest, WriteLogDropsLevelsAboveTheMaximum) {
    CKernelTestEnvironment environment;
    FakeModule module{FakeModule::kUnbound};
    module.BindRecordingHooks(9);
    // A module starts with a maximum of 50, which is why priority 60 is dropped before any maximum
    // is set.
    EXPECT_EQ(module.GetMaxLogPriority(), 50);
    module.WriteLog("status", "dropped at construction value", 60, 0);
    EXPECT_TRUE(module.m_sent.empty());

    module.SetMaxLogPriority(100);
    module.WriteLog("status", "dropped", 101, 0);
    EXPECT_TRUE(module.m_sent.empty());
    // The maximum itself still passes: with 100 set, 101 is dropped and 100 is sent.
    module.WriteLog("status", "kept", 100, 0x22);
    ASSERT_EQ(module.m_sent.size(), 1u);

    CMessage& message = *module.m_sent[0];
    EXPECT_EQ(message.GetId(), 0x3A);
    EXPECT_EQ(message.GetDestinationModule(), 0);
    message.Rewind();
    uint32_t reserved = 1;
    message.GetUInt32(reserved);
    // The zero just read belongs to the item's own bytes, so the position goes back to 0 before
    // the item is read whole.
    message.SetPosition(0);
    CKernelLogItem item;
    ReadVxObject(message, item);
    EXPECT_FALSE(message.Failed());
    EXPECT_EQ(reserved, 0u);
    EXPECT_EQ(item.GetCategory(), "status");
    EXPECT_EQ(item.GetText(), "kept");
    EXPECT_EQ(item.GetPriority(), 100);
    EXPECT_EQ(item.GetUserField(), 0x22u);
}

// One stored text with the expected return value and the expected output, given a default of true.
struct BoolCase {
    const char* stored;  // null: no such key
    bool found;
    bool value;
};

class SettingBoolTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(SettingBoolTest, OnlyZeroAndOneAreValues) {
    const BoolCase& c = GetParam();
    FakeModule module{FakeModule::kUnbound};
    module.BindRecordingHooks(1);
    if (c.stored != nullptr) {
        module.m_settings["flag"] = c.stored;
    }
    // Starts as the opposite of the default, so a true afterwards must have been written by the
    // call.
    bool value = false;
    EXPECT_EQ(module.KernelGetSettingBool("flag", value, true), c.found);
    EXPECT_EQ(value, c.value);
}

// A key holding 2 or yes counts as found but yields the default, true; a missing key yields the
// same default and reports false. The 0 row shows that a stored value wins over the default.
INSTANTIATE_TEST_SUITE_P(Texts, SettingBoolTest,
                         ::testing::Values(BoolCase{"1", true, true}, BoolCase{"0", true, false},
                                           BoolCase{"2", true, true}, BoolCase{"yes", true, true},
                                           BoolCase{nullptr, false, true}));

TEST(BaseModuleTest, TypedSettingsConvertWithoutTheLocale) {
    FakeModule module{FakeModule::kUnbound};
    module.BindRecordingHooks(1);
    int32_t number = 0;
    EXPECT_FALSE(module.KernelGetSettingInt("missing", number, 42));
    EXPECT_EQ(number, 42);

    module.KernelSetSettingInt("int", -17);
    // Above 2147483647, so the value would not survive a signed 32-bit conversion.
    module.KernelSetSettingUInt("uint", 4000000000u);
    module.KernelSetSettingDouble("double", 2.5);
    module.KernelSetSettingChar("char", 200);
    module.KernelSetSettingBool("bool", true);
    EXPECT_EQ(module.m_settings["int"], "-17");
    EXPECT_EQ(module.m_settings["uint"], "4000000000");
    // Doubles are stored with six decimals and a point, and the char below as its number, 200, not
    // as a character.
    EXPECT_EQ(module.m_settings["double"], "2.500000");
    EXPECT_EQ(module.m_settings["char"], "200");
    EXPECT_EQ(module.m_settings["bool"], "1");

    uint32_t unsignedValue = 0;
    double real = 0;
    uint8_t small = 0;
    EXPECT_TRUE(module.KernelGetSettingInt("int", number, 0));
    EXPECT_TRUE(module.KernelGetSettingUInt("uint", unsignedValue, 0));
    EXPECT_TRUE(module.KernelGetSettingDouble("double", real, 0));
    EXPECT_TRUE(module.KernelGetSettingChar("char", small, 0));
    EXPECT_EQ(number, -17);
    EXPECT_EQ(unsignedValue, 4000000000u);
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(small, 200);

    // The result tells whether the key exists, not whether its text is a number: 12abc returns
    // true, yet the output is the default 5 and not the leading 12.
    module.m_settings["int"] = "12abc";
    EXPECT_TRUE(module.KernelGetSettingInt("int", number, 5));
    EXPECT_EQ(number, 5);
}

TEST(BaseModuleTest, KernelRequestsCarryTheirPayloads) {
    FakeModule module{FakeModule::kUnbound};
    module.BindRecordingHooks(4);
    // Numbers are written low byte first: the address 0x0100007F becomes 7F 00 00 01, and port
    // 51738, which is 0xCA1A, becomes 1A CA.
    module.OpenConnection(0x0100007F, 51738);
    // The id takes eight bytes and 1234, which is 0x04D2, takes four: D2 04 00 00.
    module.CloseConnection(0x0000A1B2C3D4E5F6, 1234);
    module.SendRequest30(250);
    // The bool is widened to four bytes, so the payload is eight bytes long.
    module.SendRequest32(true, 0x70);
    module.SendRequest34(1);
    module.SendRequest39(1);
    ASSERT_EQ(module.m_sent.size(), 6u);

    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> expected = {
        {0x1002, {0x7F, 0, 0, 1, 0x1A, 0xCA}},
        {0x1006, {0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0xD2, 0x04, 0, 0}},
        {0x32, {1, 0, 0, 0, 0x70, 0, 0, 0}},
        {0x34, {1, 0, 0, 0}},
        {0x39, {1, 0, 0, 0}},
    };
    // Message 2 is left out because its payload holds an address that changes from run to run; it
    // is checked on its own below.
    const size_t indexes[] = {0, 1, 3, 4, 5};
    for (size_t i = 0; i < expected.size(); ++i) {
        const CMessage& message = *module.m_sent[indexes[i]];
        EXPECT_EQ(message.GetId(), expected[i].first);
        EXPECT_EQ(message.GetDestinationModule(), 0);
        EXPECT_EQ(message.GetDestinationProcess(), 0u);
        EXPECT_EQ(message.GetDestinationComputer(), 0u);
        EXPECT_EQ(Content(message), expected[i].second) << std::hex << expected[i].first;
    }

    // The timer token is the module's own address, then the interval.
    CMessage& timer = *module.m_sent[2];
    EXPECT_EQ(timer.GetId(), 0x30);
    timer.Rewind();
    int64_t token = 0;
    int32_t interval = 0;
    timer.GetInt64(token).GetInt32(interval);
    EXPECT_EQ(token, static_cast<int64_t>(reinterpret_cast<intptr_t>(&module)));
    EXPECT_EQ(interval, 250);
}

}  // namespace
