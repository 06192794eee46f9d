/*
 * Pins down the three forms of a log item: the tab-separated line, the binary buffer and the keyed
 * parameters. Most tests start from one console item with a fixed time, write it in a form and
 * compare with literal values. The two round trips read into a CKernelLogItem and compare the
 * formatted lines, so a difference in any column shows up. The tests of default values install a
 * test environment first, since a new item takes its time from there.
 */
#include "core/kernel/LogItem.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/KernelLogItem.h"
#include "tests/fakes/KernelTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Item times count microseconds, so a day is 86,400 s times 1,000,000.
constexpr int64_t kDay = 86'400'000'000;
// 2022-10-24, 9:05:03.120 local time.
constexpr int64_t kMorning = 19'289 * kDay + ((9 * 60 + 5) * 60 + 3) * int64_t{1'000'000} + 120'000;

CLogItem ConsoleItem() {
    CLogItem item("socket", "Connection opened", 100, 0x1F4);
    item.SetProcess(3, "H", "U");
    item.SetModuleId(0x0105);
    // Replaces the time taken at construction, which makes the formatted line the same on each
    // run.
    item.SetTime(kMorning);
    return item;
}

TEST(LogItemTest, NewItemTakesTimeAndProcessFromTheEnvironment) {
    CKernelTestEnvironment environment;
    environment.Clock().Set(kMorning);
    // Kind 0 cannot be confused with the -1 that an item for reading starts with.
    environment.Package().SetProcessKind(0);
    const CLogItem item("tcpserverstart", "started", 100, 7);
    EXPECT_EQ(item.GetTime(), kMorning);
    EXPECT_EQ(item.GetProcessKind(), 0);
    EXPECT_EQ(item.GetHostName(), environment.Package().GetHostName());
    EXPECT_EQ(item.GetUserName(), environment.Package().GetUserName());
    EXPECT_EQ(item.GetModuleId(), 0);
}

TEST(LogItemTest, ItemForReadingIsEmpty) {
    CKernelTestEnvironment environment;
    environment.Clock().Set(kMorning);
    const CKernelLogItem item;
    EXPECT_EQ(item.GetTime(), kMorning);
    EXPECT_EQ(item.GetProcessKind(), -1);
    EXPECT_EQ(item.GetPriority(), 255);
    EXPECT_EQ(item.GetUserField(), 0u);
    EXPECT_TRUE(item.GetHostName().empty());
    EXPECT_TRUE(item.GetCategory().empty());
}

// The module id is printed in decimal and the user field in hex: 0x0105 appears as 261, but 0x1F4
// as 1F4.
TEST(LogItemTest, LineHasNineTabSeparatedColumns) {
    EXPECT_EQ(ConsoleItem().FormatLine(),
              "9:05:03.120\tH\tConsole\tU\tsocket\tConnection opened\t100\t261\t1F4\r\n");
}

TEST(LogItemTest, ProcessKindColumn) {
    struct Case {
        int32_t kind;
        const char* column;
    };
    // "Server " carries a trailing space, which makes it seven characters like "Console"; other
    // kinds leave the column empty but keep its tab.
    for (const Case& c : {Case{3, "Console"}, Case{0, "Server "}, Case{1, ""}, Case{-1, ""}}) {
        CLogItem item = ConsoleItem();
        item.SetProcess(c.kind, "H", "U");
        const std::string expected = std::string("9:05:03.120\tH\t") + c.column + "\tU\t";
        EXPECT_EQ(item.FormatLine().substr(0, expected.size()), expected) << c.kind;
    }
}

TEST(LogItemTest, OverLongLineIsCutInItsTextAndKeepsItsColumns) {
    // Two-byte characters across the limit are left out whole.
    std::string longText(982, 'a');
    // Eight two-byte characters follow 982 single bytes, so the cut falls among them. Dropping a
    // split character whole can cost one byte, hence the lower bound of kMaxLineBytes - 1.
    longText += "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    for (const std::string& text : {std::string(2000, 'x'), longText}) {
        CLogItem cut("label", text, 100, 0);
        cut.SetProcess(3, "H", "U");
        cut.SetTime(kMorning);
        const std::string line = cut.FormatLine();
        EXPECT_LE(line.size(), CLogItem::kMaxLineBytes);
        EXPECT_GE(line.size(), CLogItem::kMaxLineBytes - 1);
        // The ten characters of the last three columns and the line end must survive; only the
        // text gives way.
        EXPECT_EQ(line.substr(line.size() - 10), "\t100\t0\t0\r\n");
        // Never ends inside a UTF-8 character.
        const size_t textEnd = line.size() - 10;
        // 0xC3 is the first byte of a pair, so a text ending in it would have lost the second.
        EXPECT_NE(static_cast<unsigned char>(line[textEnd - 1]), 0xC3);
    }
}

TEST(LogItemTest, BufferFormStartsWithTheReservedWordAndReadsBack) {
    CLogItem item = ConsoleItem();
    CVxBuffer buffer(256);
    WriteVxObject(buffer, item);
    // Four zero bytes of the reserved word, then module id 0x0105 with its low byte first.
    const uint8_t expectedStart[] = {0, 0, 0, 0, 0x05, 0x01};
    ASSERT_GE(buffer.GetLength(), sizeof expectedStart);
    // The explicit length matters, since a plain C string would stop at the first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), 6),
              std::string(reinterpret_cast<const char*>(expectedStart), 6));
    // 4 + 2 + 8 + (4+6) + (4+17) + 1 + 4 + 4 + (4+1) + (4+1)
    EXPECT_EQ(buffer.GetLength(), 64u);

    buffer.Rewind();
    CKernelLogItem read;
    ReadVxObject(buffer, read);
    EXPECT_FALSE(buffer.Failed());
    // What the reader takes is what the writer wrote, reserved word and all.
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    EXPECT_EQ(read.FormatLine(), item.FormatLine());
    // The line shows only the time of day, so the full value with its date is compared separately.
    EXPECT_EQ(read.GetTime(), kMorning);
}

TEST(LogItemTest, ShortBufferIsNoItem) {
    CLogItem item = ConsoleItem();
    CVxBuffer buffer(256);
    WriteVxObject(buffer, item);
    // The last field is a string of 4 + 1 bytes; taking 3 away leaves 2 bytes, which cuts into its
    // length word.
    buffer.SetSize(buffer.GetLength() - 3);
    buffer.Rewind();
    CKernelLogItem read;
    ReadVxObject(buffer, read);
    EXPECT_TRUE(buffer.Failed());
}

TEST(LogItemTest, ParameterFormUsesTheKeys) {
    CLogItem item = ConsoleItem();
    CParameters params;
    WriteObjectExchange(params, item);
    EXPECT_EQ(params.GetStringValue("label"), "socket");
    EXPECT_EQ(params.GetStringValue("message"), "Connection opened");
    EXPECT_EQ(params.GetStringValue("hostname"), "H");
    EXPECT_EQ(params.GetStringValue("username"), "U");
    EXPECT_EQ(params.GetInt64Value("timeofday"), kMorning);
    EXPECT_EQ(params.GetInt64Value("moduleid"), 0x0105);
    EXPECT_EQ(params.GetInt64Value("priority"), 100);
    EXPECT_EQ(params.GetInt64Value("userfield"), 0x1F4);
    EXPECT_EQ(params.GetInt64Value("kernelstate"), 3);

    CKernelLogItem read;
    ReadObjectExchange(params, read);
    EXPECT_EQ(read.FormatLine(), item.FormatLine());
}

}  // namespace
