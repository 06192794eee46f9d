// The cell writers and text functions of a view row: the bytes of each cell type, the texts of
// unset and edge values, dates under a foreign locale, transponder texts and competitor cells.
#include "server/views/BaseViewRow.h"

#include "core/comm/TransponderUsage.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/DefaultTimeDecimals.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/ScopedLocale.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace {

// The largest int64 value stands for an unset time. The writers still send it unchanged in the
// cell and leave its text empty.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

// A row that can be filled by hand: the tests call the cell writers directly, so its bytes come
// from those calls and from nothing else.
class Row : public CBaseViewRow {
public:
    using CBaseViewRow::CBaseViewRow;
    // Empty on purpose, since a cell written here would appear in front of the expected ones.
    void FillCells(CBaseDataCommInterface* /*data*/) override {}
};

// Answers the two questions the transponder writers ask, the text for a code and the usage mode,
// from values a test sets on the store itself.
class TranslationStore : public FakeDataStore {
public:
    // The pointer leads into the map and stays good while further codes are added, because a
    // std::map does not move its entries. An unknown code gives null, which the writers take as
    // "no translation".
    CBaseTxTranslation* FindTxTranslation(uint32_t id) override {
        const auto found = m_translations.find(id);
        return found != m_translations.end() ? &found->second : nullptr;
    }
    // Any other key reads as not set, so a test cannot pass by way of a setting it did not choose.
    int64_t GetSettingInt64(const std::string& key) override {
        return key == TransponderUsage::TransponderUsageModeKey ? m_usage : kNoSetting;
    }
    // A second call with the same code replaces the text, as the index operator finds the entry
    // that is already there.
    void Translate(uint32_t code, const std::string& text) {
        m_translations[code].SetId(code);
        m_translations[code].SetText(text);
    }

    // Starts as not set, so a test that needs the main transponder must set kManual first.
    int64_t m_usage = kNoSetting;

private:
    std::map<uint32_t, CBaseTxTranslation> m_translations;
};

// The default decimals of the process for the time of a test.
class DefaultDecimals {
public:
    // The member initializer reads the old default before the body replaces it. Swapping the two
    // would make the destructor restore the test's own value and leak it into later tests.
    explicit DefaultDecimals(int decimals) : m_previous(GetDefaultTimeDecimals(1)) {
        SetDefaultTimeDecimals(decimals);
    }
    ~DefaultDecimals() { SetDefaultTimeDecimals(m_previous); }

private:
    int m_previous;
};

// Builds a fresh row for each call, so no bytes carry over between cases. The returned bytes are
// the cells alone, without the head that WriteTo puts before them.
Bytes Cells(const std::function<void(Row&)>& write, const CParameters& parameters = CParameters()) {
    Row row(1, parameters);
    write(row);
    return Content(row);
}

TEST(BaseViewRowTest, EachWriterLaysOutItsCellAsTheColumnTypeSays) {
    // Four decimals make the default visible and show that times are cut, not rounded:
    // 3'723'456'789 microseconds are 1:02:03.456789 and read 1:02:03.4567, where rounding would
    // give .4568.
    DefaultDecimals decimals(4);
    struct Case {
        const char* what;
        std::function<void(Row&)> write;
        Bytes expected;
    };
    // Numeric cells hold the value, a byte and the text; plain text cells put the byte after the
    // text. Times are in microseconds, so 83'123'456 with three decimals reads 1:23.123. A
    // difference holds laps from bit 48 up, so 3 << 48 is three laps. After its two times a
    // running time has four bytes: the third argument, 1 if a text was given, the decimals and the
    // fourth argument. For (61'000'000, 5'000'000, 1, 4, 0) that is 1, 0, 0, 4. Asking for 5
    // decimals gives an empty text.
    const Case cases[] = {
        {"dword", [](Row& r) { r.PutDWordCell(42, 7); }, WireBytes().U32(42).U8(7).Text("42").Get()},
        {"dword none", [](Row& r) { r.PutDWordCell(0xFFFFFFFF); },
         WireBytes().U32(0xFFFFFFFF).U8(0).Text("-").Get()},
        {"dword given text", [](Row& r) { r.PutDWordCell(3, 0, "three"); },
         WireBytes().U32(3).U8(0).Text("three").Get()},
        {"integer", [](Row& r) { r.PutIntegerCell(-7, 1); }, WireBytes().I32(-7).U8(1).Text("-7").Get()},
        {"double", [](Row& r) { r.PutDoubleCell(1.5); }, WireBytes().Double(1.5).U8(0).Text("1.500").Get()},
        {"double zero", [](Row& r) { r.PutDoubleCell(0.0); }, WireBytes().Double(0.0).U8(0).Text("-").Get()},
        {"double minus zero", [](Row& r) { r.PutDoubleCell(-0.0); },
         WireBytes().Double(-0.0).U8(0).Text("-").Get()},
        {"text", [](Row& r) { r.PutStringCell("No. 7", 12); }, WireBytes().Text("No. 7").U8(12).Get()},
        {"empty text", [](Row& r) { r.PutStringCell(""); }, WireBytes().Text("").U8(0).Get()},
        {"time", [](Row& r) { r.PutTimeCell(83'123'456, 3, 3); },
         WireBytes().I64(83'123'456).U8(3).Text("1:23.123").Get()},
        {"time default decimals", [](Row& r) { r.PutTimeCell(3'723'456'789); },
         WireBytes().I64(3'723'456'789).U8(0).Text("1:02:03.4567").Get()},
        {"time unset", [](Row& r) { r.PutTimeCell(kNoTime); }, WireBytes().I64(kNoTime).U8(0).Text("").Get()},
        {"time decimals 5", [](Row& r) { r.PutTimeCell(1'000'000, 0, 5); },
         WireBytes().I64(1'000'000).U8(0).Text("").Get()},
        {"diff", [](Row& r) { r.PutDiffCell(-1'500'000, 6, 1); },
         WireBytes().I64(-1'500'000).U8(6).Text("-1.5").Get()},
        {"diff in laps", [](Row& r) { r.PutDiffCell(static_cast<int64_t>(3) << 48); },
         WireBytes().I64(static_cast<int64_t>(3) << 48).U8(0).Text("3 " + CLanguages::CurrentText("lgLabel_Laps")).Get()},
        {"diff zero", [](Row& r) { r.PutDiffCell(0); }, WireBytes().I64(0).U8(0).Text("").Get()},
        {"running time", [](Row& r) { r.PutRunningTimeCell(61'000'000, 5'000'000, 1, 4, 0); },
         WireBytes().I64(61'000'000).I64(5'000'000).U8(1).U8(0).U8(0).U8(4).Text("1:01").Get()},
        {"running time default decimals", [](Row& r) { r.PutRunningTimeCell(1'000'000, kNoTime, 0); },
         WireBytes().I64(1'000'000).I64(kNoTime).U8(0).U8(0).U8(4).U8(0).Text("1.0000").Get()},
        {"running time given text", [](Row& r) { r.PutRunningTimeCell(1, 2, 0, 0, 2, "Pit"); },
         WireBytes().I64(1).I64(2).U8(0).U8(1).U8(2).U8(0).Text("Pit").Get()},
        {"date given text", [](Row& r) { r.PutDateCell(99, 2, "today"); },
         WireBytes().U32(99).U8(2).Text("today").Get()},
        {"date-time given text", [](Row& r) { r.PutDateTimeCell(98, 0, "now"); },
         WireBytes().U32(98).U8(0).Text("now").Get()},
        {"no transponders", [](Row& r) { r.PutTranspondersCell(nullptr, CBaseCompetitor()); },
         WireBytes().I32(0).U8(0).Text("").Get()},
        {"main transponder without usage", [](Row& r) { r.PutMainTransponderCell(nullptr, 1234); },
         WireBytes().U32(0).U8(0).Text("-").Get()},
    };
    // One loop serves the whole table, and the case's name is added to a failure because the bytes
    // alone do not tell which writer went wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(Cells(c.write), c.expected) << c.what;
    }
}

TEST(BaseViewRowTest, ARowIsWrittenWithIdCaptionKeyPositionAndItsCells) {
    Row row(0x01020304);
    row.SetCaptionKey(5);
    row.PutDWordCell(1);
    // Both writes go into one buffer, one after the other, so the second must append and must find
    // the cells still in the row.
    CVxBuffer buffer(64);
    row.WriteTo(buffer);
    row.SetPosition(3);
    row.WriteTo(buffer);
    const Bytes cells = WireBytes().U32(1).U8(0).Text("1").Get();
    // The head is id, caption key, a 16-bit position and the byte length of the cells. Until
    // SetPosition is called the position is 0xFFFF, which keeps an unplaced row apart from one at
    // position 0. A reader needs the length to step over the cells, so it has to match them
    // exactly.
    EXPECT_EQ(Content(buffer), WireBytes()
                                   .U32(0x01020304).U32(5).U16(0xFFFF).U32(static_cast<uint32_t>(cells.size())).Append(cells)
                                   .U32(0x01020304).U32(5).U16(3).U32(static_cast<uint32_t>(cells.size())).Append(cells)
                                   .Get());

    // Clearing drops the cells and sets the length to zero, and the row can then be filled again.
    row.ClearCells();
    EXPECT_EQ(row.GetLength(), 0u);
    row.PutStringCell("x");
    EXPECT_EQ(Content(row), WireBytes().Text("x").U8(0).Get());

    // Cells beyond the row's own room, then fewer again: a refill holds only the new cells.
    row.ClearCells();
    // Three times the row's own room, so the text cannot fit there whatever value kRoomSize has.
    const std::string wide(CBaseViewRow::kRoomSize * 3, 'w');
    row.PutStringCell(wide);
    EXPECT_EQ(Content(row), WireBytes().Text(wide).U8(0).Get());
    row.ClearCells();
    // A short cell after the wide one: if the length or the place of writing were left over from
    // before, some of the 'w' bytes would show up here.
    row.PutDWordCell(1);
    EXPECT_EQ(Content(row), cells);
}

TEST(BaseViewRowTest, FormatNumberAndDecimal3) {
    // Exactly zero reads "0", while a tiny value of either sign, such as 0.00005, reads "--" like
    // a value that is not a number. Large values are cut to six significant digits: 1234567
    // becomes 1.23457e+06.
    const std::pair<double, const char*> numbers[] = {
        {12.5, "12.5"}, {-3.0, "-3"}, {0.0, "0"}, {0.00005, "--"}, {-0.00005, "--"},
        {std::nan(""), "--"}, {1234567.0, "1.23457e+06"}, {0.5, "0.5"},
    };
    for (const auto& [value, text] : numbers) {
        EXPECT_EQ(CBaseViewRow::FormatNumber(value), text) << value;
    }
    EXPECT_EQ(CBaseViewRow::FormatDecimal3(2.0), "2.000");
    // Here a tiny value is rounded and keeps its sign, unlike in FormatNumber, which would give
    // "--" for much smaller ones.
    EXPECT_EQ(CBaseViewRow::FormatDecimal3(-0.0005), "-0.001");
}

TEST(BaseViewRowTest, FlagTextsOutsideTheirCodesAreUnknown) {
    // The expected texts come from the same language lookup as the tested ones, so the test holds
    // in whichever language is current.
    const std::string unknown = CLanguages::CurrentText("lgText_Unknown");
    EXPECT_EQ(CBaseViewRow::GetRunFlagText(0), CLanguages::CurrentText("lgLabel_Warmup_Flag"));
    EXPECT_EQ(CBaseViewRow::GetRunFlagText(3), CLanguages::CurrentText("lgLabel_YellowNC_Flag"));
    EXPECT_EQ(CBaseViewRow::GetRunFlagText(4), CLanguages::CurrentText("lgLabel_Red_Flag"));
    // 4 is the last run flag with a text of its own, so 5 is the first code that must fall back to
    // the unknown text.
    EXPECT_EQ(CBaseViewRow::GetRunFlagText(5), unknown);
    EXPECT_EQ(CBaseViewRow::GetFlagKindText(1), CLanguages::CurrentText("lglabel_White_Flag"));
    EXPECT_EQ(CBaseViewRow::GetFlagKindText(3), CLanguages::CurrentText("lgLabel_Extra_Flag"));
    // Flag kinds end one earlier than run flags: 3 still has a text, 4 has none.
    EXPECT_EQ(CBaseViewRow::GetFlagKindText(4), unknown);
}

TEST(BaseViewRowTest, TransponderTextsFollowTranslationsUnlessTheFullNumberIsAsked) {
    TranslationStore store;
    // Translates one of the two codes, so a list can show a translated and an untranslated
    // transponder side by side.
    store.Translate(1234, "12");
    // Without the manual mode the main transponder cell would hold 0 and "-" in all three cases.
    store.m_usage = TransponderUsage::kManual;
    CBaseCompetitor competitor;
    competitor.SetTransponderAt(0, 1234);
    competitor.SetTransponderAt(1, 0x6000000);
    // The selected code is what the main cell gets below, so it has to be the translated one for
    // the parameter to make a difference.
    competitor.SelectTransponder(1234);
    char letters[16];
    // The code without a translation is expected in the form this function gives it, also when
    // full numbers are asked for.
    const std::string lettered = FormatTransponderCode(letters, sizeof letters, 0x6000000);

    struct Case {
        const char* what;
        CParameters parameters;
        std::string list;
        std::string main;
    };
    // The value "(NULL)" counts as not set, so the third case must read like the first. In the
    // second, 1234 shows as its number in the list and in the main cell.
    const Case cases[] = {
        {"translated", CParameters(), "12, " + lettered, "12"},
        {"full number", CParameters("UseFullTransponderNumber", "1"), "1234, " + lettered, "1234"},
        {"full number unset", CParameters("UseFullTransponderNumber", "(NULL)"), "12, " + lettered, "12"},
    };
    for (const Case& c : cases) {
        Row row(1, c.parameters);
        row.PutTranspondersCell(&store, competitor);
        row.PutMainTransponderCell(&store, competitor.GetSelectedTransponder());
        // The parameter changes the texts alone. The codes in the cell stay the raw numbers, and
        // the list cell starts with their count, here 2, ahead of the codes and the joined text.
        EXPECT_EQ(Content(row), WireBytes()
                                    .I32(2).U8(0).U32(1234).U32(0x6000000).Text(c.list)
                                    .U32(1234).U8(0).Text(c.main)
                                    .Get())
            << c.what;
    }
}

TEST(BaseViewRowTest, TheMainTransponderShowsOnlyWhileTransponderUsageIsManual) {
    TranslationStore store;
    // The two other modes and a missing setting are treated alike: the cell holds 0, not the code
    // 77 with a blank text, so the code does not reach the client.
    for (const int64_t usage : {int64_t{TransponderUsage::kAutomatic}, int64_t{TransponderUsage::kDriverId},
                                TranslationStore::kNoSetting}) {
        store.m_usage = usage;
        EXPECT_EQ(Cells([&](Row& r) { r.PutMainTransponderCell(&store, 77); }),
                  WireBytes().U32(0).U8(0).Text("-").Get())
            << usage;
    }
    store.m_usage = TransponderUsage::kManual;
    // Manual mode is not enough by itself: code 0 means no transponder and gives the same cell.
    EXPECT_EQ(Cells([&](Row& r) { r.PutMainTransponderCell(&store, 0); }),
              WireBytes().U32(0).U8(0).Text("-").Get());
}

TEST(BaseViewRowTest, CompetitorCellsInTheGroupsOrder) {
    DefaultDecimals decimals(4);
    CBaseCompetitor competitor;
    competitor.SetNumber("7");
    competitor.SetFirstName("Åsa");
    competitor.SetLastName("Berg");
    // Must follow both names, since the full name is put together from them and its cell is
    // checked below.
    competitor.BuildFullName();
    competitor.SetClass("GT3");
    competitor.SetPoints(10.0);
    competitor.SetStartPosition(4);
    // Status 6 is the one whose text is expected as the DNS label below.
    competitor.SetStatus(6);
    competitor.SetMinimumLapTime(kNoTime);

    Row row(1, CParameters());
    // The 9 ends up in the byte of the first cell, the number; the other cells carry 0. With no
    // store there is nothing to translate with or to read the usage mode from, so the main
    // transponder stays "-".
    row.PutCompetitorCells(nullptr, competitor, true, CBaseCompetitor::kEntryName, 9, true);

    // The client reads cells by their place, so a cell added or moved in the group shifts those
    // behind it and must be matched in the columns. Names come out in upper case, also the Å.
    // Points read "10" and not "10.000", the short form FormatNumber gives.
    const Bytes expected = WireBytes()
                               .Text("7").U8(9)
                               .Text("ÅSA").U8(0)
                               .Text("BERG").U8(0)
                               .Text("ÅSA BERG").U8(0)
                               .Text("GT3").U8(0)
                               .Double(10.0).U8(0).Text("10")
                               .Text("").U8(0)
                               .I32(4).U8(0).Text("4")
                               .Text("").U8(0)
                               .I32(0).U8(0).Text("0")
                               .Text(CLanguages::CurrentText("lgLabel_DNS")).U8(0)
                               .I64(kNoTime).U8(0).Text("")
                               .Text("").U8(0)
                               .Text("").U8(0)
                               .I32(0).U8(0).Text("")
                               .Text("").U8(0)
                               .U32(0).U8(0).Text("-")
                               .Get();
    EXPECT_EQ(Content(row), expected);
}

TEST(BaseViewRowTest, UpperCaseMapsLettersBeyondAscii) {
    // The sharp s has no single capital in the usual mapping and stays as it is; hyphen,
    // apostrophe and space pass through too.
    EXPECT_EQ(MakeUpperCase("åsa-lena o'neil ß"), "ÅSA-LENA O'NEIL ß");
    EXPECT_EQ(MakeUpperCase(""), "");
}

TEST(BaseViewRowTest, DatesFollowTheTimeLocaleWhileNumbersKeepThePoint) {
    // The process runs under a locale with a decimal comma, as a server started in Germany does.
    ScopedLocale locale(LC_ALL, "de_DE.UTF-8");
    // A machine without this locale cannot show the difference between comma and point, so the
    // test is skipped there and does not fail.
    if (!locale.IsSet()) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    // Copied into a string because the pointer from setlocale may be overwritten by the next call
    // to it.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // 2024-03-05 12:00 local time.
    tm parts{};
    // The tm fields count years from 1900 and months from 0, so 124 and 2 mean March 2024.
    parts.tm_year = 124;
    parts.tm_mon = 2;
    parts.tm_mday = 5;
    parts.tm_hour = 12;
    // A negative value lets mktime find out by itself whether summer time applies, so the hour
    // stays 12 in whichever zone the test runs.
    parts.tm_isdst = -1;
    const uint32_t when = static_cast<uint32_t>(mktime(&parts));

    Row local(1, CParameters());
    // Same moment, other parameter: the standardized form uses dashes and must not follow the
    // process locale.
    Row standard(1, CParameters("UseStandardizedLocale", "1"));

    EXPECT_EQ(local.FormatDate(when, false), "05.03.2024");
    EXPECT_EQ(standard.FormatDate(when, false), "05-03-2024");
    EXPECT_EQ(standard.FormatDate(when, true), "05-03-2024 12:00:00");
    // printf-style formatting would write "1,500" under this locale. The point must stay because
    // clients get these texts as they are.
    EXPECT_EQ(Cells([](Row& r) { r.PutDoubleCell(1.5); }), WireBytes().Double(1.5).U8(0).Text("1.500").Get());
    EXPECT_EQ(CBaseViewRow::FormatNumber(12.5), "12.5");
    EXPECT_EQ(CBaseViewRow::FormatDecimal3(0.25), "0.250");
    // Formatting a date must leave the locale of the process as it found it, since it is shared by
    // the whole process.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
