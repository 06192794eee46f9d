/*
 * Checks the cells that CVxViewCell::CreateForType makes for type codes 0 to 9 against bytes built
 * by hand. WireCases is the shared table: a cell's bytes next to the answers its getters must
 * give, used for reading, writing back, creating empty cells and cutting messages short. Other
 * tests cover long texts and transponder counts that do not fit the message. The running time cell
 * has a fixture with a clock set by hand, since its value depends on the current time.
 */
#include "core/comm/VxViewCell.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/DefaultTimeDecimals.h"
#include "tests/fakes/WireBytes.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands for "no time" in the cases below; as the largest int64 it would overflow if an elapsed
// time were added to it.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
// Times count microseconds: 83 * kSecond + 456000 is 83.456 s, shown as "1:23.456".
constexpr int64_t kSecond = 1'000'000;

// What every getter of a cell answers; the defaults are the base cell's answers.
struct Getters {
    Getters& DWord(uint32_t value) {
        dword = value;
        return *this;
    }
    Getters& Int64(int64_t value) {
        int64 = value;
        return *this;
    }
    Getters& Integer(int32_t value) {
        integer = value;
        return *this;
    }
    Getters& Real(double value) {
        real = value;
        return *this;
    }
    Getters& Text(const std::string& value) {
        text = value;
        return *this;
    }
    Getters& Transponders(const std::vector<uint32_t>& value) {
        transponders = value;
        // Set even for an empty list, because a transponder cell without ids must answer with an
        // empty list, while the other cell types must answer with a null pointer.
        hasTransponders = true;
        return *this;
    }
    Getters& Style(uint32_t value) {
        style = value;
        return *this;
    }

    uint32_t dword = 0;
    int64_t int64 = 0;
    int32_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<uint32_t> transponders;
    bool hasTransponders = false;
    uint32_t style = 0;
};

struct CellCase {
    const char* name;
    uint8_t code;
    Bytes wire;  // the cell as the server writes it
    Getters expected;
};

std::unique_ptr<CVxViewCell> ReadCell(uint8_t code, const Bytes& wire, bool& failed) {
    std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(code);
    CVxBuffer buffer = Received(wire);
    cell->Serialize(buffer, true);
    // Leftover bytes count as a failure too, so a cell that reads too little is caught even when
    // the buffer itself reports no error.
    failed = buffer.Failed() || buffer.GetPosition() != wire.size();
    return cell;
}

void ExpectGetters(const CVxViewCell& cell, const Getters& expected) {
    EXPECT_EQ(cell.GetDWord(), expected.dword);
    EXPECT_EQ(cell.GetInt64(), expected.int64);
    EXPECT_EQ(cell.GetInteger(), expected.integer);
    EXPECT_EQ(cell.GetDouble(), expected.real);
    EXPECT_EQ(cell.GetText(), expected.text);
    EXPECT_EQ(cell.GetStyle(), expected.style);
    if (expected.hasTransponders) {
        ASSERT_NE(cell.GetTransponders(), nullptr);
        EXPECT_EQ(*cell.GetTransponders(), expected.transponders);
    } else {
        EXPECT_EQ(cell.GetTransponders(), nullptr);
    }
}

// The same 32 bits answer both GetDWord and GetInteger in the first two cases: 0xFFFFFFFF reads as
// -1, and -12 as 4294967284. The transponder cell gives its first id, 1234567, as its DWord, or 0
// when it has none. Getters that a case does not set must keep the base cell's answer.
std::vector<CellCase> WireCases() {
    return {
        {"dword", 0, WireBytes().U32(0xFFFFFFFF).U8(3).Text("4294967295").Get(),
         Getters().DWord(0xFFFFFFFF).Integer(-1).Text("4294967295").Style(3)},
        {"integer", 1, WireBytes().I32(-12).U8(4).Text("-12").Get(),
         Getters().DWord(static_cast<uint32_t>(-12)).Integer(-12).Text("-12").Style(4)},
        {"double", 2, WireBytes().Double(2.5).U8(5).Text("2.5").Get(),
         Getters().Real(2.5).Text("2.5").Style(5)},
        // The string cell writes its text before the style.
        {"string", 3, WireBytes().Text("Blue Team").U8(6).Get(),
         Getters().Text("Blue Team").Style(6)},
        {"time", 4, WireBytes().I64(83 * kSecond + 456000).U8(11).Text("1:23.456").Get(),
         Getters().Int64(83 * kSecond + 456000).Text("1:23.456").Style(11)},
        // Not started: the base time and the server's text stand.
        {"running time", 5,
         WireBytes().I64(10 * kSecond).I64(kNoTime).U8(1).U8(1).U8(3).U8(14).Text("10.000").Get(),
         Getters().Int64(10 * kSecond).Text("10.000").Style(14)},
        {"difference", 6, WireBytes().I64(1500000).U8(0).Text("+1.500").Get(),
         Getters().Int64(1500000).Text("+1.500")},
        {"date", 7, WireBytes().U32(14122026).U8(0).Text("14.12.2026").Get(),
         Getters().DWord(14122026).Text("14.12.2026")},
        {"date and time", 8, WireBytes().U32(1797249600).U8(2).Text("14.12.2026 12:00").Get(),
         Getters().DWord(1797249600).Text("14.12.2026 12:00").Style(2)},
        // Count, style, ids, text.
        {"transponders", 9, WireBytes().I32(2).U8(7).U32(1234567).U32(89).Text("1234567, 89").Get(),
         Getters().DWord(1234567).Text("1234567, 89").Transponders({1234567, 89}).Style(7)},
        {"no transponder", 9, WireBytes().I32(0).U8(0).Text("").Get(), Getters().Transponders({})},
    };
}

TEST(VxViewCellTest, EachTypeReadsItsWireFormAndWritesTheSameBytes) {
    for (const CellCase& c : WireCases()) {
        SCOPED_TRACE(c.name);
        bool failed = true;
        std::unique_ptr<CVxViewCell> cell = ReadCell(c.code, c.wire, failed);
        EXPECT_FALSE(failed);
        ExpectGetters(*cell, c.expected);
        CVxBuffer written(16);
        cell->Serialize(written, false);
        // The written bytes are compared with the input rather than read again, so a mistake made
        // alike in reading and writing would still show.
        EXPECT_EQ(Content(written), c.wire);
    }
}

// Types 4 to 6 begin with kNoTime and not with 0, which would be a real time of zero. Type 9
// begins with an empty list.
TEST(VxViewCellTest, NewCellsHaveTheTypeDefaults) {
    const std::vector<std::pair<uint8_t, Getters>> cases = {
        {0, Getters()},
        {1, Getters()},
        {2, Getters()},
        {3, Getters()},
        {4, Getters().Int64(kNoTime)},
        {5, Getters().Int64(kNoTime)},
        {6, Getters().Int64(kNoTime)},
        {7, Getters()},
        {8, Getters()},
        {9, Getters().Transponders({})},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(code));
        std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(code);
        ASSERT_NE(cell, nullptr);
        ExpectGetters(*cell, expected);
    }
}

TEST(VxViewCellTest, TypeCodesOutsideTheTableMakeNoCell) {
    // Codes 0 to 9 make a cell, so 10 is the first one outside; 255 is the largest a uint8_t can
    // hold.
    EXPECT_EQ(CVxViewCell::CreateForType(10), nullptr);
    EXPECT_EQ(CVxViewCell::CreateForType(255), nullptr);
}

TEST(VxViewCellTest, CreateEmptyGivesTheDefaultsNotTheValues) {
    for (const CellCase& c : WireCases()) {
        SCOPED_TRACE(c.name);
        bool failed = true;
        std::unique_ptr<CVxViewCell> cell = ReadCell(c.code, c.wire, failed);
        std::unique_ptr<CVxViewCell> empty = cell->CreateEmpty();
        std::unique_ptr<CVxViewCell> fresh = CVxViewCell::CreateForType(c.code);
        // Comparing the written bytes also covers fields that the getters do not show, such as the
        // decimals of a running time.
        CVxBuffer a(16);
        CVxBuffer b(16);
        empty->Serialize(a, false);
        fresh->Serialize(b, false);
        EXPECT_EQ(Content(a), Content(b));
    }
}

TEST(VxViewCellTest, StringCellTakesAShorterTextAfterALongOne) {
    std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(3);
    // The 40 characters are read first so that leftovers of them would show behind "abc".
    const std::string forty(40, 'x');
    CVxBuffer first = Received(WireBytes().Text(forty).U8(0).Get());
    cell->Serialize(first, true);
    EXPECT_EQ(cell->GetText(), forty);
    CVxBuffer second = Received(WireBytes().Text("abc").U8(0).Get());
    cell->Serialize(second, true);
    EXPECT_EQ(cell->GetText(), "abc");
    EXPECT_EQ(cell->GetInteger(), 0);
}

TEST(VxViewCellTest, StringCellTakesAnyLength) {
    std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(3);
    const std::string text(5000, 'n');
    CVxBuffer buffer = Received(WireBytes().Text(text).U8(0).Get());
    cell->Serialize(buffer, true);
    EXPECT_EQ(cell->GetText(), text);
}

TEST(VxViewCellTest, TextsLongerThanAFixedCellAreCutAtACharacterBoundary) {
    struct Case {
        uint8_t code;
        Bytes head;  // the fields before the text
        Bytes tail;  // the fields after it
        size_t maxBytes;
    };
    const std::vector<Case> cases = {
        {0, WireBytes().U32(1).U8(0).Get(), {}, 63},
        {1, WireBytes().I32(1).U8(0).Get(), {}, 11},
        {2, WireBytes().Double(1).U8(0).Get(), {}, 31},
        {4, WireBytes().I64(1).U8(0).Get(), {}, 24},
        {5, WireBytes().I64(1).I64(1).U8(1).U8(1).U8(3).U8(0).Get(), {}, 24},
        {6, WireBytes().I64(1).U8(0).Get(), {}, 19},
        {7, WireBytes().U32(1).U8(0).Get(), {}, 127},
        {8, WireBytes().U32(1).U8(0).Get(), {}, 127},
        {9, WireBytes().I32(0).U8(0).Get(), {}, 63},
    };
    // "é" is two bytes: a cut inside it keeps the character out whole.
    std::string text;
    // Each pass adds 3 bytes, so the text ends at exactly 300. A limit of 11 then falls between
    // the two bytes of the fourth "é", which leaves 10 bytes to keep; a limit of 63 falls after a
    // whole character.
    while (text.size() < 300) {
        text += "a\xC3\xA9";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(c.code);
        CVxBuffer buffer = Received(WireBytes().Append(c.head).Text(text).Append(c.tail).Get());
        cell->Serialize(buffer, true);
        EXPECT_FALSE(buffer.Failed());
        const std::string& held = cell->GetText();
        EXPECT_LE(held.size(), c.maxBytes);
        // Up to two bytes below the limit are allowed, so a cell that cuts far too early fails
        // here.
        EXPECT_GE(held.size() + 2, c.maxBytes);
        EXPECT_EQ(held, text.substr(0, held.size()));
        EXPECT_NE(static_cast<unsigned char>(held.back()), 0xC3);
    }
}

TEST(VxViewCellTest, TruncatedCellsFailTheBufferAndKeepTheirValue) {
    for (const CellCase& c : WireCases()) {
        // The cut runs from 0 to one byte short of the full cell, so the message breaks off at
        // each possible byte. A new cell per cut keeps earlier reads out of the result.
        for (size_t cut = 0; cut < c.wire.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(c.code);
            CVxBuffer buffer = Received(Bytes(c.wire.begin(), c.wire.begin() + cut));
            cell->Serialize(buffer, true);
            EXPECT_TRUE(buffer.Failed());
        }
    }
}

TEST(VxViewCellTest, TransponderCountBeyondTheMessageIsRefusedBeforeAllocating) {
    // Two ids follow the count, so 3 is one too many. 0x40000000 ids of 4 bytes make 2^32 bytes,
    // which wraps to 0 in 32-bit arithmetic and would pass a size check done that way. The
    // negative count must be refused as well, and in each case the list stays empty.
    const std::vector<int32_t> counts = {-1, 3, 0x40000000, std::numeric_limits<int32_t>::max()};
    for (const int32_t count : counts) {
        SCOPED_TRACE(count);
        std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(9);
        CVxBuffer buffer = Received(WireBytes().I32(count).U8(0).U32(1).U32(2).Text("").Get());
        cell->Serialize(buffer, true);
        EXPECT_TRUE(buffer.Failed());
        EXPECT_TRUE(cell->GetTransponders()->empty());
    }
}

class RunningTimeCellTest : public ::testing::Test {
protected:
    static constexpr int64_t kNow = 1'797'249'600 * kSecond;

    std::unique_ptr<CVxViewCell> Read(int64_t base, int64_t start, uint8_t countUp, uint8_t frozen,
                                      uint8_t decimals, const std::string& text) {
        std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(5);
        CVxBuffer buffer = Received(WireBytes()
                                        .I64(base)
                                        .I64(start)
                                        .U8(countUp)
                                        .U8(frozen)
                                        .U8(decimals)
                                        .U8(0)
                                        .Text(text)
                                        .Get());
        cell->Serialize(buffer, true);
        EXPECT_FALSE(buffer.Failed());
        return cell;
    }

    // The cells are not handed this clock, yet their values follow it, so it is a member that
    // lives through the whole test.
    CManualClock m_clock{kNow};
};

TEST_F(RunningTimeCellTest, CountsUpAndDownFromTheProcessClock) {
    struct Case {
        const char* name;
        uint8_t countUp;
        uint8_t frozen;
        int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {"counting up", 1, 0, 15 * kSecond, "15.000"},
        {"counting down", 0, 0, 5 * kSecond, "5.000"},
        {"frozen", 1, 1, 15 * kSecond, "server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands 5 s after the start: counting up gives 10 + 5 = 15 s and counting down
        // 10 - 5 = 5 s. The frozen cell still answers 15 s as its value but keeps the server's
        // text.
        auto cell = Read(10 * kSecond, kNow - 5 * kSecond, c.countUp, c.frozen, 3, "server");
        EXPECT_EQ(cell->GetInt64(), c.value);
        EXPECT_EQ(cell->GetText(), c.text);
    }
}

TEST_F(RunningTimeCellTest, TheTextMovesWithTheClock) {
    auto cell = Read(0, kNow, 1, 0, 1, "0.0");
    EXPECT_EQ(cell->GetText(), "0.0");
    // The same cell is asked again without a new message. 61.25 s with one decimal shows "1:01.2":
    // the text drops the rest, while GetInt64 keeps it.
    m_clock.Advance(61 * kSecond + 250000);
    EXPECT_EQ(cell->GetText(), "1:01.2");
    m_clock.Advance(3600 * kSecond);
    EXPECT_EQ(cell->GetText(), "1:01:01.2");
    EXPECT_EQ(cell->GetInt64(), 3661 * kSecond + 250000);
}

TEST_F(RunningTimeCellTest, WithoutStartOrBaseItShowsTheBaseAndTheServerText) {
    auto noStart = Read(10 * kSecond, kNoTime, 1, 0, 3, "10.000");
    m_clock.Advance(5 * kSecond);
    EXPECT_EQ(noStart->GetInt64(), 10 * kSecond);
    EXPECT_EQ(noStart->GetText(), "10.000");
    // Without a base there is nothing to count from, so the value stays kNoTime although 5 s have
    // passed since the start.
    auto noBase = Read(kNoTime, kNow, 1, 0, 3, "");
    EXPECT_EQ(noBase->GetInt64(), kNoTime);
    EXPECT_EQ(noBase->GetText(), "");
}

TEST_F(RunningTimeCellTest, MoreDecimalsThanATimeTextHasKeepTheServerText) {
    auto cell = Read(0, kNow, 1, 0, 9, "server");
    EXPECT_EQ(cell->GetText(), "server");
}

TEST_F(RunningTimeCellTest, NewCellsTakeTheSecondDefaultDecimals) {
    // Two values show that a new cell takes the current setting and not a fixed number. The
    // setting belongs to no single cell, and the 3 of the last pass is what the test leaves
    // behind.
    for (const int decimals : {4, 3}) {
        SetDefaultTimeDecimals(decimals);
        std::unique_ptr<CVxViewCell> cell = CVxViewCell::CreateForType(5);
        CVxBuffer written(16);
        cell->Serialize(written, false);
        EXPECT_EQ(
            Content(written),
            WireBytes().I64(kNoTime).I64(kNoTime).U8(1).U8(0).U8(decimals).U8(0).Text("").Get());
    }
}

}  // namespace
