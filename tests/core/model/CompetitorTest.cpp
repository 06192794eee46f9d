// The competitor's parameter form, its list operations and the modification record.
#include "core/model/BaseCompetitor.h"
#include "core/model/ModifyCompetitor.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "tests/fakes/WireBytes.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Every field with a value of its own.
CBaseCompetitor FilledCompetitor() {
    // The tests count on these values being set apart from the defaults, so a field that is lost
    // or wrongly taken over shows up.
    CBaseCompetitor c;
    c.SetId(17);
    c.SetHidden(1);
    c.SetNumber("17");
    c.SetClass("Senior");
    c.SetFirstName("Anna");
    c.SetLastName("Berg");
    c.SetShortName("BER");
    c.SetRegistration("R-17");
    c.SetDriverRegistration("DR-1");
    c.SetStartPosition(4);
    c.SetStatus(2);
    c.SetPoints(12.5);
    c.SetComment("fast");
    c.SetGridComment("pole");
    c.SetTransponderAt(0, 1234);
    c.SetTransponderAt(1, 0x20000000 | 5678);
    // Has to follow the two codes above: selecting looks the code up in the list and fails when it
    // is not there. The selected index becomes 1.
    c.SelectTransponder(0x20000000 | 5678);
    c.SetTextAt(0, "t1");
    // Skips index 1, so the list grows to three texts with an empty one in the middle. The
    // parameter and export tests rely on that gap.
    c.SetTextAt(2, "t3");
    c.SetDriverAt(0, "Anna");
    c.SetDriverAt(1, "Ben");
    c.SetHasCorrections(1);
    c.SetCorrectionTotalTime(-1500000);
    c.SetCorrectionBestLapTime(250000);
    c.SetCorrectionLaps(-1);
    c.SetCorrectionPoints(1.25);
    c.SetCorrectionPosition(2);
    c.SetMinimumLapTime(30000000);
    // Comes after both name setters, since the full name is joined from what they stored.
    c.BuildFullName();
    return c;
}

// Lets a test compare the written fields at once. A field that the buffer does not carry has to be
// checked through its getter.
Bytes BufferForm(CBaseCompetitor& competitor) {
    CVxBuffer buffer(64);
    competitor.Serialize(buffer, false);
    return Content(buffer);
}

// An empty key ends the walk. The map sorts the keys, so the comparison does not depend on the
// order in which they were stored.
std::map<std::string, std::string> Values(CParameters& params) {
    std::map<std::string, std::string> values;
    for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
        values[key] = params.GetStringValue(key);
    }
    return values;
}

TEST(CompetitorParameters, StoresEveryKeyWithTheFullMask) {
    CBaseCompetitor competitor = FilledCompetitor();
    CParameters params;
    // The mask -1 has all bits set, so each key is chosen. Of the two codes just the first is
    // stored, the selection goes out as an index, and doubles get six decimals. The empty second
    // text has a key because it lies inside the list.
    competitor.Exchange(params, false, -1);
    const std::map<std::string, std::string> expected = {
        {"id", "17"},
        {"number", "17"},
        {"class", "Senior"},
        {"firstname", "Anna"},
        {"lastname", "Berg"},
        {"registration", "R-17"},
        {"driverregistration", "DR-1"},
        {"comment", "fast"},
        {"status", "2"},
        {"selectedmaintransponderindex", "1"},
        {"startposition", "4"},
        {"gridcomment", "pole"},
        {"points", "12.500000"},
        {"hascorrections", "1"},
        {"correctiontotaltime", "-1500000"},
        {"correctionbestlaptime", "250000"},
        {"correctionlaps", "-1"},
        {"correctionpoints", "1.250000"},
        {"correctionposition", "2"},
        {"minimumlaptime", "30000000"},
        {"transponder", "1234"},
        {"additional1", "t1"},
        {"additional2", ""},
        {"additional3", "t3"},
    };
    EXPECT_EQ(Values(params), expected);
}

TEST(CompetitorParameters, AStartPositionBeyondSixteenBitsIsNoPlaceAndLogged) {
    struct Case {
        const char* text;
        uint16_t position;
        bool logged;
    };
    // Zero is a plain value and not logged, while numbers outside 0 to 65535 become 0 with a log
    // line. 65536 is the first one too large. 4294967297 is 2 to the power 32 plus 1, so cutting
    // it to 32 or 16 bits would turn it into the believable position 1.
    const Case cases[] = {
        {"1", 1, false},         {"65535", 65535, false}, {"0", 0, false},
        {"65536", 0, true},      {"70004", 0, true},      {"-1", 0, true},
        {"4294967297", 0, true}, {"pole", 4, false},  // no number: the record keeps its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Begins with start position 4, so a result of 0 was really written and a result of 4 was
        // left alone.
        CBaseCompetitor competitor = FilledCompetitor();
        CParameters params;
        params.SetString("startposition", c.text);
        // Created before the load so that it catches what the load logs; a fresh one per case
        // keeps earlier lines out.
        DebugCapture log;
        competitor.Exchange(params, true);
        EXPECT_EQ(competitor.GetStartPosition(), c.position);
        EXPECT_EQ(log.AnyStartsWith("Competitor 17: start position"), c.logged) << log.Text();
    }
}

// One mask bit and the keys it should produce; an empty list marks a bit that selects nothing.
struct MaskCase {
    uint32_t bit;
    std::vector<std::string> keys;
};

class CompetitorMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CompetitorMaskTest, EachBitSelectsItsKey) {
    CBaseCompetitor competitor = FilledCompetitor();
    // Adds the texts that FilledCompetitor leaves out. A text beyond the end of the list gets no
    // key, so without this the bits for additional4 to additional8 would store nothing.
    for (size_t i = 3; i < CBaseCompetitor::kAdditionalTexts; ++i) {
        competitor.SetTextAt(i, "x");
    }
    CParameters params;
    competitor.Exchange(params, false, static_cast<int>(GetParam().bit));
    std::vector<std::string> keys;
    for (const auto& [key, value] : Values(params)) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, GetParam().keys);
}

// The text bits follow one another: additional1 is 0x800000 and each further text is the next bit,
// so additional3 is 0x2000000 and additional8 is 0x40000000. The bits 0x2 and 0x40 have their
// place in the mask but store no key.
INSTANTIATE_TEST_SUITE_P(
    Bits, CompetitorMaskTest,
    ::testing::Values(
        MaskCase{0x1, {"id"}}, MaskCase{0x2, {}}, MaskCase{0x4, {"number"}},
        MaskCase{0x8, {"class"}}, MaskCase{0x10, {"firstname"}}, MaskCase{0x20, {"lastname"}},
        MaskCase{0x40, {}}, MaskCase{0x80, {"registration"}},
        MaskCase{0x100, {"driverregistration"}}, MaskCase{0x200, {"comment"}},
        MaskCase{0x400, {"status"}}, MaskCase{0x800, {"selectedmaintransponderindex"}},
        MaskCase{0x1000, {"startposition"}}, MaskCase{0x2000, {"gridcomment"}},
        MaskCase{0x4000, {"points"}}, MaskCase{0x8000, {"hascorrections"}},
        MaskCase{0x10000, {"correctiontotaltime"}}, MaskCase{0x20000, {"correctionbestlaptime"}},
        MaskCase{0x40000, {"correctionlaps"}}, MaskCase{0x80000, {"correctionpoints"}},
        MaskCase{0x100000, {"correctionposition"}}, MaskCase{0x200000, {"minimumlaptime"}},
        MaskCase{0x400000, {"transponder"}}, MaskCase{0x800000, {"additional1"}},
        MaskCase{0x1000000, {"additional2"}}, MaskCase{0x2000000, {"additional3"}},
        MaskCase{0x4000000, {"additional4"}}, MaskCase{0x8000000, {"additional5"}},
        MaskCase{0x10000000, {"additional6"}}, MaskCase{0x20000000, {"additional7"}},
        MaskCase{0x40000000, {"additional8"}}));

// Even the full mask writes these keys only for entries that exist. An empty text within the list
// is stored as an empty value; a text the list does not have is not stored at all.
TEST(CompetitorParameters, WritesNoTransponderOrMissingTextsForEmptyLists) {
    CBaseCompetitor competitor;
    CParameters params;
    competitor.Exchange(params, false, -1);
    EXPECT_FALSE(params.HasKey("transponder"));
    EXPECT_FALSE(params.HasKey("additional1"));
}

TEST(CompetitorParameters, LoadsWhatItStored) {
    CBaseCompetitor source = FilledCompetitor();
    CParameters params;
    source.Exchange(params, false, -1);
    CBaseCompetitor loaded;
    loaded.Exchange(params, true);

    CParameters reloaded;
    loaded.Exchange(reloaded, false, -1);
    // The source stored 1, while the loaded competitor still has its default 0 and stores that.
    // The expectation is adjusted after the load so that the other keys can be compared as a
    // whole.
    params.SetInt("hascorrections", 0);  // stored, never loaded
    EXPECT_EQ(Values(reloaded), Values(params));
    // Fields without a key, and the codes after the first, are not part of the set.
    EXPECT_EQ(loaded.GetTransponders(), std::vector<uint32_t>{1234});
    EXPECT_TRUE(loaded.GetDriverNames().empty());
    EXPECT_EQ(loaded.GetShortName(), "");
    EXPECT_EQ(loaded.GetHidden(), 0);
}

// A set without the key leaves both codes as they were and gives a competitor without codes no new
// one. The text "(NULL)" counts as no value, just like a missing key.
TEST(CompetitorParameters, KeepsTheTranspondersWhenTheSetHasNone) {
    CBaseCompetitor withCodes = FilledCompetitor();
    CParameters params("number", std::string("5"));
    withCodes.Exchange(params, true);
    EXPECT_EQ(withCodes.GetTransponders(), (std::vector<uint32_t>{1234, 0x20000000 | 5678}));

    CBaseCompetitor withoutCodes;
    withoutCodes.Exchange(params, true);
    EXPECT_TRUE(withoutCodes.GetTransponders().empty());

    CParameters unset("transponder", std::string("(NULL)"));
    withoutCodes.Exchange(unset, true);
    EXPECT_TRUE(withoutCodes.GetTransponders().empty());
}

// The key stands for the first code alone. With {1234, 0x20000000 | 5678} only 1234 is replaced
// and the second code stays; with an empty list 777 becomes its single entry.
TEST(CompetitorParameters, TheTransponderKeyReplacesOrBecomesTheFirstCode) {
    CParameters params("transponder", static_cast<uint32_t>(777));
    CBaseCompetitor withCodes = FilledCompetitor();
    withCodes.Exchange(params, true);
    EXPECT_EQ(withCodes.GetTransponders(), (std::vector<uint32_t>{777, 0x20000000 | 5678}));
    CBaseCompetitor withoutCodes;
    withoutCodes.Exchange(params, true);
    EXPECT_EQ(withoutCodes.GetTransponders(), std::vector<uint32_t>{777});
}

// The key's number counts from 1, so additional3 is index 2, and the two places before it are
// filled with empty texts.
TEST(CompetitorParameters, AnAdditionalTextBeyondTheListGrowsIt) {
    CParameters params("additional3", std::string("third"));
    CBaseCompetitor competitor;
    competitor.Exchange(params, true);
    EXPECT_EQ(competitor.GetTexts(), (std::vector<std::string>{"", "", "third"}));
}

TEST(CompetitorParameters, AbsentAndNullKeysKeepTheFields) {
    CBaseCompetitor competitor = FilledCompetitor();
    // Taken before loading: equal bytes afterwards show that no written field changed, and not
    // just that number and points were kept.
    const Bytes before = BufferForm(competitor);
    CParameters params;
    params.SetString("number", "(NULL)");
    params.SetString("points", "(NULL)");
    competitor.Exchange(params, true);
    EXPECT_EQ(BufferForm(competitor), before);
}

struct FullNameCase {
    const char* first;
    const char* last;
    const char* full;
};

class CompetitorFullNameTest : public ::testing::TestWithParam<FullNameCase> {};

// The space is put in only between two names that are both there, so a single name has no blank
// before or after it.
TEST_P(CompetitorFullNameTest, JoinsTheNamesThatAreThere) {
    CBaseCompetitor competitor;
    competitor.SetFirstName(GetParam().first);
    competitor.SetLastName(GetParam().last);
    competitor.BuildFullName();
    EXPECT_EQ(competitor.GetFullName(), GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(Names, CompetitorFullNameTest,
                         ::testing::Values(FullNameCase{"Anna", "Berg", "Anna Berg"},
                                           FullNameCase{"", "Berg", "Berg"},
                                           FullNameCase{"Anna", "", "Anna"},
                                           FullNameCase{"", "", ""}));

TEST(CompetitorBuffer, ReadingRebuildsTheFullNameAndIgnoresTheReservedValue) {
    CBaseCompetitor source = FilledCompetitor();
    Bytes bytes = BufferForm(source);
    CBaseCompetitor read;
    // The reserved value follows id, registration, comment, codes and driver names.
    const size_t reserved = 4 + 8 + 8 + 4 + 8 + 4 + 8 + 7;
    // The offset adds up to 51. A text takes four bytes for its length plus its characters, so
    // "R-17" and "fast" take 8 each and "Ben" takes 7. The codes are a four-byte count and two
    // values, 4 + 8, and the driver names start with a count as well. A change to the written form
    // or to FilledCompetitor moves this position.
    ASSERT_EQ(bytes[reserved], 0);
    bytes[reserved] = 0x5A;
    // Writing puts the id first, but reading begins after it, so the four id bytes are cut off and
    // the caller sets the id itself. Passing the whole form would shift all the fields by four
    // bytes.
    CVxBuffer buffer = Received(Bytes(bytes.begin() + 4, bytes.end()));
    read.SetId(17);
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(read.GetFullName(), "Anna Berg");
    // The written forms match, so the 0x5A was not kept: the reserved value goes out as 0 again.
    EXPECT_EQ(BufferForm(read), BufferForm(source));
}

// The registration and comment read well before the code count of -1 fails the buffer. Neither may
// reach the competitor, so the values have to be held back until the whole form has been read.
TEST(CompetitorBuffer, RefusesANegativeListCount) {
    const Bytes body = WireBytes().Text("R").Text("c").I32(-1).Get();
    CBaseCompetitor competitor = FilledCompetitor();
    const Bytes before = BufferForm(competitor);
    CVxBuffer buffer = Received(body);
    competitor.Serialize(buffer, true);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(BufferForm(competitor), before);
}

TEST(CompetitorTransponders, SetTransponderAtFillsWithZerosAndSkipsDuplicatesAndZero) {
    CBaseCompetitor competitor;
    // Index 2 of an empty list: the places before it are filled with 0, which stands for no code.
    competitor.SetTransponderAt(2, 55);
    EXPECT_EQ(competitor.GetTransponders(), (std::vector<uint32_t>{0, 0, 55}));
    // 55 is already at index 2, so it is not entered a second time, and a 0 never overwrites or
    // adds anything.
    competitor.SetTransponderAt(0, 55);
    competitor.SetTransponderAt(1, 0);
    EXPECT_EQ(competitor.GetTransponders(), (std::vector<uint32_t>{0, 0, 55}));
}

// Index 2 lies past the end of the empty list, but no zeros are put in front of the code as
// SetTransponderAt would do. A code of 0 is ignored.
TEST(CompetitorTransponders, PutTransponderAtAppendsOneCodeAtTheEnd) {
    CBaseCompetitor competitor;
    competitor.PutTransponderAt(0, 0);
    EXPECT_TRUE(competitor.GetTransponders().empty());
    competitor.PutTransponderAt(2, 10);
    competitor.PutTransponderAt(1, 10);
    competitor.PutTransponderAt(0, 20);
    EXPECT_EQ(competitor.GetTransponders(), (std::vector<uint32_t>{20, 10}));
}

TEST(CompetitorTransponders, LookupsAnswerPastTheEnds) {
    CBaseCompetitor competitor = FilledCompetitor();
    uint8_t kind = 0xEE;
    // 0x20000000 | 5678 is split into the number 5678 and the kind 1 from the top three bits. Past
    // the end the answer is 0 and the kind is not written, so 0xEE is still there; callers must
    // not use it then.
    EXPECT_EQ(competitor.GetTransponderAt(1, &kind), 5678u);
    EXPECT_EQ(kind, 1);
    kind = 0xEE;
    EXPECT_EQ(competitor.GetTransponderAt(2, &kind), 0u);
    EXPECT_EQ(kind, 0xEE);
    EXPECT_EQ(competitor.FindTransponder(0x20000000 | 5678), 1);
    // FindTransponder compares whole codes, so 5678 without its kind is not found and gives
    // kNoTransponder. GetTransponderIndex answers 0 for the same value, so its 0 can mean the
    // first code or none.
    EXPECT_EQ(competitor.FindTransponder(5678), CBaseCompetitor::kNoTransponder);
    EXPECT_EQ(competitor.GetTransponderIndex(5678), 0);
    EXPECT_TRUE(competitor.HasTransponder(1234));
    EXPECT_FALSE(competitor.HasTransponder(1235));
    EXPECT_EQ(competitor.GetSelectedTransponder(), 0x20000000u | 5678);
    EXPECT_TRUE(competitor.SelectTransponder(1234));
    // A code that is not in the list gives false and leaves the selection where it was, on 1234.
    EXPECT_FALSE(competitor.SelectTransponder(999));
    EXPECT_EQ(competitor.GetSelectedTransponderIndex(), 0);
    EXPECT_EQ(CBaseCompetitor().GetSelectedTransponder(), 0u);
}

// The selection is kept as an index, so removing 10 from {10, 20, 30} has to move it from 2 to 1
// for it to stay on 30. Removing the selected code itself sends it back to 0, and a code that is
// not there changes nothing.
TEST(CompetitorTransponders, RemovingKeepsTheSelection) {
    CBaseCompetitor competitor;
    competitor.SetTransponderAt(0, 10);
    competitor.SetTransponderAt(1, 20);
    competitor.SetTransponderAt(2, 30);
    competitor.SelectTransponder(30);
    competitor.RemoveTransponder(10);
    EXPECT_EQ(competitor.GetSelectedTransponder(), 30u);
    EXPECT_EQ(competitor.GetSelectedTransponderIndex(), 1);
    competitor.RemoveTransponder(30);
    EXPECT_EQ(competitor.GetSelectedTransponderIndex(), 0);
    competitor.RemoveTransponder(99);
    EXPECT_EQ(competitor.GetTransponders(), std::vector<uint32_t>{20});
}

TEST(CompetitorLists, DriverNamesAndTextsGrowUpToTheIndex) {
    CBaseCompetitor competitor;
    // Only the low byte of the driver index counts: 0x102 and 0x302 both mean index 2.
    competitor.SetDriverAt(0x102, "Cara");
    competitor.SetDriverAt(0, "");
    EXPECT_EQ(competitor.GetDriverNames(), (std::vector<std::string>{"", "", "Cara"}));
    EXPECT_EQ(competitor.GetDriverName(0x302), "Cara");
    EXPECT_EQ(competitor.GetDriverName(3), "");
    competitor.SetTextAt(1, "b");
    EXPECT_EQ(competitor.GetTexts(), (std::vector<std::string>{"", "b"}));
}

TEST(CompetitorStatus, GroupsFollowTheStatusTable) {
    // Pairs of status and group. Neighbouring statuses can fall into different groups, so the
    // group cannot be worked out from ranges.
    const std::vector<std::pair<uint8_t, int>> cases = {
        {0, 1}, {1, 1}, {2, 3}, {3, 4}, {4, 3}, {5, 3}, {6, 2}, {7, 4}, {8, 5}, {17, 5}, {18, 5},
    };
    for (const auto& [status, group] : cases) {
        CBaseCompetitor competitor;
        competitor.SetStatus(status);
        // Converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(competitor.GetStatusGroup(), group) << int{status};
    }
}

TEST(CompetitorExport, LineCarriesTheFieldsSeparatedByTabs) {
    CBaseCompetitor competitor = FilledCompetitor();
    // The order is registration, driver registration, number, class, first, second and selected
    // code, names and texts. Codes are written whole, so the second reads 536876590 and not 5678.
    // The empty second text keeps its place as two tabs in a row.
    EXPECT_EQ(competitor.GetExportLine(),
              "R-17\tDR-1\t17\tSenior\t1234\t" + std::to_string(0x20000000u | 5678) + "\t" +
                  std::to_string(0x20000000u | 5678) + "\tAnna\tBerg\tt1\t\tt3");
}

// The three code columns show 0 where there is no code, so the names stay in their columns. The
// tab before the first text is written even without texts, which makes nine tabs.
TEST(CompetitorExport, LineWithoutTranspondersCarriesZeros) {
    CBaseCompetitor competitor;
    competitor.SetNumber("9");
    EXPECT_EQ(competitor.GetExportLine(), "\t\t9\t\t0\t0\t0\t\t\t");
}

// The buffer form includes the id, so the id is copied too. The corrections value and the full
// name are checked on their own.
TEST(ModifyCompetitor, CopyAllCarriesEveryField) {
    CBaseCompetitor source = FilledCompetitor();
    CModifyCompetitor copy;
    copy.CopyAll(source);
    EXPECT_EQ(BufferForm(copy), BufferForm(source));
    EXPECT_EQ(copy.GetHasCorrections(), 1);
    EXPECT_EQ(copy.GetFullName(), "Anna Berg");
    EXPECT_EQ(copy.GetTransponders(), source.GetTransponders());
}

// The four values set before the call must survive it. Hidden and points are never set on the
// copy, so 0 shows that the source's 1 and 12.5 were not taken.
TEST(ModifyCompetitor, CopyFromTakesTheRegistrationFieldsOnly) {
    CBaseCompetitor source = FilledCompetitor();
    CModifyCompetitor copy;
    copy.SetId(3);
    copy.SetStatus(6);
    copy.SetShortName("XYZ");
    copy.SetComment("mine");
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetId(), 3u);
    EXPECT_EQ(copy.GetStatus(), 6);
    EXPECT_EQ(copy.GetShortName(), "XYZ");
    EXPECT_EQ(copy.GetComment(), "mine");
    EXPECT_EQ(copy.GetHidden(), 0);
    EXPECT_EQ(copy.GetPoints(), 0.0);
    EXPECT_EQ(copy.GetRegistration(), "R-17");
    EXPECT_EQ(copy.GetDriverRegistration(), "DR-1");
    EXPECT_EQ(copy.GetNumber(), "17");
    EXPECT_EQ(copy.GetClass(), "Senior");
    EXPECT_EQ(copy.GetFullName(), "Anna Berg");
    // The index is only meaningful together with the code list, so both are taken over.
    EXPECT_EQ(copy.GetSelectedTransponderIndex(), 1);
    EXPECT_EQ(copy.GetTransponders(), source.GetTransponders());
    EXPECT_EQ(copy.GetTexts(), source.GetTexts());
    EXPECT_EQ(copy.GetDriverNames(), source.GetDriverNames());
}

// The texts are emptied but stay three in number, so storing the record still writes a key for
// each and can blank out old values. The comment is not cleared.
TEST(ModifyCompetitor, ClearFieldsKeepsTheTextListLength) {
    CModifyCompetitor copy;
    copy.CopyAll(FilledCompetitor());
    copy.ClearFields();
    EXPECT_EQ(copy.GetTexts(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(copy.GetFullName(), "");
    EXPECT_EQ(copy.GetRegistration(), "");
    EXPECT_EQ(copy.GetPoints(), 0.0);
    EXPECT_EQ(copy.GetComment(), "fast");
    // The codes are cleared by a call of their own, which also puts the selection back to 0.
    copy.ClearTransponders();
    EXPECT_TRUE(copy.GetTransponders().empty());
    EXPECT_EQ(copy.GetSelectedTransponderIndex(), 0);
}

}  // namespace
