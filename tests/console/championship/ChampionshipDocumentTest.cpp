// The championship document: what the writer puts where, a round trip of a season, what the
// reader makes of missing and odd values, a lone round as a points export, and documents the
// championship refuses.
#include "console/championship/Championship.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseChampionship.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/fakes/RecordingLogWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Championship;
using ChampionshipRounds::AddRound;

// Returns the document as the championship writes it, without an XML declaration. The tests use it
// both against literal text and to compare two championships.
std::string Write(const CChampionship& championship) {
    CXmlDocument document;
    championship.WriteXml(document);
    return document.GetDocumentUtf8();
}

// Reads the text into the championship as the championship list does.
bool Read(CChampionship& championship, const std::string& text) {
    // The outcome of setting the text is not checked here, so the result of ReadXml is what tells
    // a caller that a document was not accepted.
    CXmlDocument document;
    document.SetDocumentUtf8(text);
    return championship.ReadXml(document);
}

// Seventeen significant digits tell any two different doubles apart, whereas std::to_string stops
// at six decimals. The longest output, a negative number with a three digit exponent, takes 24
// characters and fits the buffer.
std::string Exact(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Every value of the championship and its rounds, one line each.
std::string Describe(const CChampionship& c) {
    // Sequence number and record id are left out because reading keeps those of the object, so two
    // championships with different ones can still compare equal. A value added to the model has to
    // be added here too, or the round trip test will not notice when it gets lost.
    std::string text = "championship " + c.GetId() + '|' + c.GetName() + '|' + c.GetSeason() + '|' +
                       c.GetClass() + '|' + std::to_string(c.GetDuplicate()) + '|' +
                       std::to_string(c.GetSort()) + '|' + std::to_string(c.GetTie()) + '|' +
                       std::to_string(c.GetValidMethod()) + '|' + std::to_string(c.GetViewMode()) +
                       '|' + std::to_string(c.GetValidCount()) + '|' + c.GetFooter1() + '|' +
                       c.GetFooter2() + '|' + c.GetFooter3() + '\n';
    // The index is part of the line, so a wrong order or numbering of the rounds shows as a
    // difference as well.
    for (const auto& round : c.GetRounds().Items()) {
        text += "round " + std::to_string(round->GetIndex()) + '|' + round->GetName() + '|' +
                round->GetImportDate() + '|' + round->GetDate() + '|' + round->GetDescription() +
                '\n';
        for (const auto& result : round->GetResults().Items()) {
            text += " result " + std::to_string(result->GetId()) + '|' + result->GetName() + '|' +
                    result->GetShortName() + '\n';
        }
        for (const auto& competitor : round->GetCompetitors().Items()) {
            text += " competitor " + competitor->GetFirstName() + '|' + competitor->GetLastName() +
                    '|' + competitor->GetRegistration() + '|' +
                    competitor->GetDriverRegistration() + '|' + competitor->GetNumber() + '|' +
                    competitor->GetClass() + '|' + competitor->GetTransponder() + '|' +
                    competitor->GetPosition() + '|' + std::to_string(competitor->GetTieSolver()) +
                    '\n';
            for (const auto& row : competitor->GetResults().Items()) {
                text += "  row " + row->GetName() + '|' + std::to_string(row->GetId()) + '|' +
                        Exact(row->GetPoints()) + '|' + row->GetPosition() + '|' +
                        row->GetComments() + '|' + std::to_string(row->GetQualified()) + '\n';
            }
        }
    }
    return text;
}

TEST(ChampionshipDocumentTest, WritesElementsAndAttributesInTheirOrder) {
    // The first argument is the sequence number and the second the record id, as the round trip
    // test shows with 2 and 17.
    CChampionship championship(1, -1);
    championship.SetId("k1");
    championship.SetName("Cup & Co");
    championship.SetSeason("2026");
    championship.SetClass("Open");
    championship.SetDuplicate(kDuplicateName);
    championship.SetSort(kSortLessPoints);
    championship.SetTie(kTieLastRound);
    // The count below is written because this method limits what counts; with the method "all" it
    // would be left out.
    championship.SetValidMethod(kValidEvents);
    championship.SetValidCount(4);
    championship.SetViewMode(kViewRun);
    // The second footer stays unset to show that the writer still puts an empty element in its
    // place, which the reader's search in order relies on.
    championship.SetFooter1("F1");
    championship.SetFooter3("F3");
    // Fields not named here keep the defaults of the helper type. The second competitor has no
    // rows and no tie solver, so it is written as a closed element without a tiesolver attribute,
    // while its empty texts are written as empty attributes.
    CRound& round = AddRound(championship, 1,
                             {{.number = "12",
                               .cls = "A",
                               .position = "1",
                               .rows = {{1, 12.5, "1", 0}},
                               .firstName = "Ann",
                               .lastName = "Lee",
                               .driverRegistration = "DR",
                               .tieSolver = 2},
                              {.number = "3", .position = "DNF"}});
    round.SetImportDate("2026-05-01");
    round.SetDate("2026-04-30");
    round.SetDescription("Wet");
    // The id of the result and the id of Ann's row are changed together, since a row belongs to
    // the result with the same id.
    round.GetResult(0)->SetId(7);
    CRoundCompetitor& ann = *round.GetCompetitors().GetAt(0);
    ann.SetRegistration("REG");
    ann.SetTransponder("1234");
    ann.GetResults().GetAt(0)->SetId(7);
    ann.GetResults().GetAt(0)->SetName("Heat 1");
    ann.GetResults().GetAt(0)->SetComments("ok");

    // The whole text is compared, so the order of attributes, the line ends and the escaping of
    // "&" are all fixed by this test. Any change to the writer that moves an attribute fails here.
    EXPECT_EQ(
        Write(championship),
        "<championship id=\"k1\" name=\"Cup &amp; Co\" season=\"2026\" class=\"Open\" "
        "duplicate=\"name\" sort=\"lesspoints\" tie=\"lastround\" validmethod=\"validevents\" "
        "viewmode=\"viewrun\" validcount=\"4\">\r\n"
        "<footer1>F1</footer1>\r\n"
        "<footer2/>\r\n"
        "<footer3>F3</footer3>\r\n"
        "<round name=\"Round 1\" importdate=\"2026-05-01\" date=\"2026-04-30\" "
        "description=\"Wet\">\r\n"
        "<result name=\"Heat 1\" shortname=\"H1\" id=\"7\"/>\r\n"
        "<competitor firstname=\"Ann\" lastname=\"Lee\" registration=\"REG\" "
        "driverregistration=\"DR\" no=\"12\" class=\"A\" transponder=\"1234\" tiesolver=\"2\" "
        "position=\"1\">\r\n"
        "<resultrow name=\"Heat 1\" id=\"7\" points=\"12.5\" position=\"1\" comments=\"ok\" "
        "qualified=\"0\"/>\r\n"
        "</competitor>\r\n"
        "<competitor firstname=\"\" lastname=\"\" registration=\"\" driverregistration=\"\" "
        "no=\"3\" class=\"\" transponder=\"\" position=\"DNF\"/>\r\n"
        "</round>\r\n"
        "</championship>\r\n");
}

TEST(ChampionshipDocumentTest, OptionsWithoutAWordAndAnUnlimitedCountAreLeftOut) {
    CChampionship championship(1, -1);
    // Neither 7 nor -1 has a word in the document, so the sort and tie attributes are missing
    // altogether instead of holding a number.
    championship.SetSort(7);
    championship.SetTie(-1);
    // The method is still "all", and the count of 3 is therefore not written.
    championship.SetValidCount(3);
    EXPECT_EQ(Write(championship),
              "<championship id=\"\" name=\"\" season=\"\" class=\"\" duplicate=\"noclass\" "
              "validmethod=\"all\" viewmode=\"viewevent\">\r\n"
              "<footer1/>\r\n<footer2/>\r\n<footer3/>\r\n</championship>\r\n");
}

// A season with everything the document holds, and every option at a value other than its
// default.
void FillSeason(CChampionship& championship) {
    // The texts mix accents, markup characters, Chinese names and an emoji, to take the escaping
    // and the UTF-8 conversion through every level of the document.
    championship.SetId("0123456789abcdef0123456789abcdef");
    championship.SetName("Coupe d\u2019\u00C9t\u00E9 <Karting> & \"Friends\"");
    championship.SetSeason("2026/27");
    championship.SetClass("Rotax Max");
    championship.SetDuplicate(kDuplicateDriverRegistration);
    championship.SetSort(kSortMostPoints);
    championship.SetTie(kTiePointsLastRun);
    championship.SetValidMethod(kValidRuns);
    championship.SetValidCount(5);
    championship.SetViewMode(kViewRunEvent);
    championship.SetFooter1("Organised by \u0141\u00F3d\u017A Karting");
    championship.SetFooter3("Provisional until the jury has met");
    // Round r takes points[r] and points[r + 3], which uses all six: 12.345678 with 0.1, then 25
    // with -2.5, then 0.00005 with 1234567. The array has to hold twice as many values as there
    // are rounds.
    const double points[] = {12.345678, 25, 0.00005, 0.1, -2.5, 1234567};
    for (int32_t r = 0; r < 3; ++r) {
        // The two competitors differ on purpose. The first has rows for both results, a tie solver
        // of 1 to 3, and is unqualified in the second result of the middle round; the other has no
        // position and no row for result 1.
        CRound& round =
            AddRound(championship, 2,
                     {{.number = "7",
                       .cls = "Senior",
                       .position = "1",
                       .rows = {{1, points[r], "1"}, {2, points[r + 3], "DNF", r == 1 ? 0 : 1}},
                       .firstName = "J\u00FCrgen",
                       .lastName = "M\u00FCller-\u00D8stby",
                       .driverRegistration = "DE-4411",
                       .tieSolver = r + 1},
                      {.number = "12",
                       .cls = "Senior",
                       .position = "",
                       .rows = {{2, 18, "2"}},
                       .firstName = "\u738B",
                       .lastName = "\u82B3"}});
        // Gives the months 04 to 06. The fixed zero in front works while r + 4 has a single digit.
        round.SetImportDate("2026-0" + std::to_string(r + 4) + "-02");
        round.SetDate("2026-0" + std::to_string(r + 4) + "-01");
        round.SetDescription("Wet, then drying \u2014 two red flags");
        // The flag lies outside the 16-bit range of Unicode and takes a surrogate pair in UTF-16,
        // so a reader or writer that splits characters would damage this name.
        round.GetResult(1)->SetName("Fin\u00E5le \U0001F3C1");
        round.GetResult(1)->SetShortName("F\u00E5");
        CRoundCompetitor& first = *round.GetCompetitors().GetAt(0);
        first.SetRegistration("L-20" + std::to_string(r));
        first.SetTransponder("4711" + std::to_string(r));
        first.GetResults().GetAt(1)->SetComments("Jump start, 10 s added");
        first.GetResults().GetAt(0)->SetName("Heat 1");
    }
}

TEST(ChampionshipDocumentTest, ASeasonReadsBackAsItWasWritten) {
    CChampionship championship(1, -1);
    FillSeason(championship);
    // A round removed and one added: the document numbers them 1 to n as the model does.
    ASSERT_TRUE(championship.RemoveRound(championship.GetRound(1)));
    // Three rounds less the middle one plus this one make three again, and the new round has a
    // different shape: one result and one competitor.
    AddRound(championship, 1, {{.number = "99", .rows = {{1, 0.5, "3"}}}});
    const std::string written = Write(championship);

    // Built with another sequence number and a record id, so that the last two checks can tell
    // whether reading touched them.
    CChampionship read(2, 17);
    ASSERT_TRUE(Read(read, written));
    // The description shows that no value was lost, and the second writing below shows that saving
    // a championship just read gives the same text again.
    EXPECT_EQ(Describe(read), Describe(championship));
    std::vector<int32_t> indexes;
    for (const auto& round : read.GetRounds().Items()) {
        indexes.push_back(round->GetIndex());
    }
    // The document holds no index. The reader numbers the rounds as they come, which matches the
    // model because removing a round closes the gap there.
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Write(read), written);
    // Points keep every digit they were given, whatever their size.
    EXPECT_NE(written.find("points=\"12.345678\""), std::string::npos);
    EXPECT_NE(written.find("points=\"1234567\""), std::string::npos);
    EXPECT_NE(written.find("points=\"0.1\""), std::string::npos);
    // Compared for equality and not within a tolerance, since the written digits must give back
    // the very same double.
    EXPECT_EQ(read.GetRound(0)->GetCompetitors().GetAt(0)->GetResults().GetAt(0)->GetPoints(),
              12.345678);
    // This round was the third one filled, with points[2]. Removing the second round moved it to
    // index 1.
    EXPECT_EQ(read.GetRound(1)->GetCompetitors().GetAt(0)->GetResults().GetAt(0)->GetPoints(),
              0.00005);
    // The object keeps what is not in the document.
    EXPECT_EQ(read.GetRecordId(), 17);
    EXPECT_EQ(read.GetSequenceNumber(), 2);
}

// One document and what must hold after reading it into a fresh championship. The name becomes
// part of the test name, so it must be unique and made of letters, digits and underscores.
struct ReaderCase {
    const char* name;
    std::string document;
    std::function<void(CChampionship&)> check;
};

// This helper and the next two look in the first round, and RowAt also takes the first competitor.
// A case that uses them has to supply those elements, as nothing is checked on the way.
CRoundResult& ResultAt(CChampionship& c, size_t index) {
    return *c.GetRound(0)->GetResult(index);
}

CRoundCompetitor& CompetitorAt(CChampionship& c, size_t index) {
    return *c.GetRound(0)->GetCompetitors().GetAt(index);
}

CCompetitorResult& RowAt(CChampionship& c, size_t index) {
    return *CompetitorAt(c, 0).GetResults().GetAt(index);
}

// A static inside the function is built at the first call, so the table is ready whenever the test
// registration asks for it, regardless of the order in which globals are initialised.
const std::vector<ReaderCase>& ReaderCases() {
    static const std::vector<ReaderCase> cases{
        {"UnknownOptionWordsLeaveTheDefaults",
         R"(<championship duplicate="number" sort="Mostpoints" tie="LastRun" validmethod="best" )"
         R"(viewmode="VIEWRUN" validcount="3"/>)",
         [](CChampionship& c) {
             // The word for the number alone is "no", so "number" is unknown and the default
             // stays. "LastRun" and "VIEWRUN" differ from known words in case alone, which shows
             // that the case matters.
             EXPECT_EQ(c.GetDuplicate(), kDuplicateNumberClass);
             EXPECT_EQ(c.GetSort(), kSortMostPoints);
             EXPECT_EQ(c.GetTie(), kTieMostRunsWon);
             EXPECT_EQ(c.GetValidMethod(), kValidAll);
             EXPECT_EQ(c.GetViewMode(), kViewEvent);
             // The unknown method leaves "all" in force, and the count of 3 given with it is not
             // taken over.
             EXPECT_EQ(c.GetValidCount(), 0);
         }},
        {"EveryWordOfEachOption",
         R"(<championship duplicate="no" sort="lesspoints" tie="pointslastround" )"
         R"(validmethod="validevents" viewmode="viewrunevent" validcount="2x"/>)",
         [](CChampionship& c) {
             EXPECT_EQ(c.GetDuplicate(), kDuplicateNumber);
             EXPECT_EQ(c.GetSort(), kSortLessPoints);
             EXPECT_EQ(c.GetTie(), kTiePointsLastRound);
             EXPECT_EQ(c.GetValidMethod(), kValidEvents);
             EXPECT_EQ(c.GetViewMode(), kViewRunEvent);
             // The number is read as far as its digits go, so "2x" counts as 2.
             EXPECT_EQ(c.GetValidCount(), 2);
         }},
        {"ACountOfALimitedMethodMayBeMissing", R"(<championship validmethod="validruns"/>)",
         [](CChampionship& c) { EXPECT_EQ(c.GetValidCount(), 0); }},
        {"MissingAttributesAreEmptyOrZero",
         "<championship><round><result/><competitor><resultrow/></competitor></round>"
         "</championship>",
         [](CChampionship& c) {
             EXPECT_EQ(c.GetName(), "");
             // Missing texts are empty and missing numbers are 0, and the elements are still
             // created: a round, a result, a competitor and a row exist without a single
             // attribute.
             EXPECT_EQ(c.GetRound(0)->GetName(), "");
             EXPECT_EQ(ResultAt(c, 0).GetId(), 0);
             EXPECT_EQ(ResultAt(c, 0).GetShortName(), "");
             EXPECT_EQ(CompetitorAt(c, 0).GetNumber(), "");
             EXPECT_EQ(CompetitorAt(c, 0).GetTieSolver(), 0);
             EXPECT_EQ(RowAt(c, 0).GetId(), 0);
             EXPECT_EQ(RowAt(c, 0).GetPoints(), 0.0);
             // The exception among the numbers: a row counts as qualified when the document says
             // nothing about it.
             EXPECT_EQ(RowAt(c, 0).GetQualified(), 1);
         }},
        {"ShortNamesFromTheFirstTwoCharacters",
         "<championship><round><result name=\"Heat 1\"/><result name=\"X\"/>"
         "<result name=\"\u00C4rger\"/><result name=\"\U0001F3C1\u00E9t\u00E9\"/>"
         "<result name=\"Final\" shortname=\"Fi1\"/></round></championship>",
         [](CChampionship& c) {
             // Without a shortname the first two characters of the name are taken, or the whole
             // name when it is shorter, as with "X".
             EXPECT_EQ(ResultAt(c, 0).GetShortName(), "He");
             EXPECT_EQ(ResultAt(c, 1).GetShortName(), "X");
             // Characters are counted, not bytes: the first letter takes two bytes in UTF-8 and
             // the flag in the next check four, yet each is one character and is never cut. A
             // shortname that is given, such as "Fi1", stays as it is even with three characters.
             EXPECT_EQ(ResultAt(c, 2).GetShortName(), "\u00C4r");
             EXPECT_EQ(ResultAt(c, 3).GetShortName(), "\U0001F3C1\u00E9");
             EXPECT_EQ(ResultAt(c, 4).GetShortName(), "Fi1");
         }},
        {"QualifiedIsOneUnlessGiven",
         "<championship><round><competitor><resultrow qualified=\"0\"/>"
         "<resultrow qualified=\"-1\"/><resultrow qualified=\"\"/><resultrow/>"
         "<resultrow qualified=\"2\"/></competitor></round></championship>",
         [](CChampionship& c) {
             std::vector<int32_t> values;
             for (const auto& row : CompetitorAt(c, 0).GetResults().Items()) {
                 values.push_back(row->GetQualified());
             }
             // In document order: 0 stays 0, -1 becomes 1, the empty and the missing value become
             // 1, and 2 is kept. So negative values fall back to the default, but larger ones are
             // not reduced to 1.
             EXPECT_EQ(values, (std::vector<int32_t>{0, 1, 1, 1, 2}));
         }},
        {"AnEmptyTieSolverIsNone",
         R"(<championship><round><competitor no="1" tiesolver=""/></round></championship>)",
         [](CChampionship& c) {
             // An empty value reads as 0, and 0 is not written, so the attribute disappears when
             // the championship is saved again.
             EXPECT_EQ(CompetitorAt(c, 0).GetTieSolver(), 0);
             EXPECT_EQ(Write(c).find("tiesolver"), std::string::npos);
         }},
        {"OnlyCompetitorsAfterTheResultsAreRead",
         R"(<championship><round><competitor no="1"/><result id="4" name="Final"/>)"
         R"(<competitor no="2"/></round></championship>)",
         [](CChampionship& c) {
             EXPECT_EQ(c.GetRound(0)->GetResults().GetCount(), 1u);
             // The reader moves forward through the round, first over the results and then over
             // the competitors. Number 1 stands before the result and is already passed when
             // competitors are looked for, so number 2 is the one left.
             ASSERT_EQ(c.GetRound(0)->GetCompetitors().GetCount(), 1u);
             EXPECT_EQ(CompetitorAt(c, 0).GetNumber(), "2");
         }},
        {"FootersAreFoundInTheirOrderBeforeTheRounds",
         "<championship><footer2>b</footer2><footer1>a</footer1><round name=\"R\"/>"
         "<footer3>c</footer3></championship>",
         [](CChampionship& c) {
             // The search goes forward and does not return. Finding footer1 passes footer2, which
             // is then not found; finding footer3 passes the round, so no round is read either.
             // The writer has to keep the footers in order and ahead of the rounds.
             EXPECT_EQ(c.GetFooter1(), "a");
             EXPECT_EQ(c.GetFooter2(), "");
             EXPECT_EQ(c.GetFooter3(), "c");
             EXPECT_EQ(c.GetRoundCount(), 0u);
         }},
        {"PointsAndTextsAsWritten",
         "<championship name=\"Ann &amp; &lt;Bo&gt; \u017D\u00E1k\"><round><competitor>"
         "<resultrow points=\"1.5e3\" comments=\"wet track, two stops\"/>"
         "<resultrow points=\"12,5\"/><resultrow points=\"abc\"/>"
         "<resultrow points=\" -0.25\"/></competitor></round></championship>",
         [](CChampionship& c) {
             EXPECT_EQ(c.GetName(), "Ann & <Bo> \u017D\u00E1k");
             // Points may have an exponent and leading spaces, and the decimal sign is a point:
             // "12,5" ends at the comma and gives 12, and text without a number gives 0. None of
             // these makes the document fail.
             EXPECT_EQ(RowAt(c, 0).GetPoints(), 1500.0);
             EXPECT_EQ(RowAt(c, 0).GetComments(), "wet track, two stops");
             EXPECT_EQ(RowAt(c, 1).GetPoints(), 12.0);
             EXPECT_EQ(RowAt(c, 2).GetPoints(), 0.0);
             EXPECT_EQ(RowAt(c, 3).GetPoints(), -0.25);
         }},
        {"TheFirstChampionshipAtTheTopCounts",
         R"(<?xml version="1.0"?><notes/><championship name="A"/><championship name="B"/>)",
         [](CChampionship& c) { EXPECT_EQ(c.GetName(), "A"); }},
    };
    return cases;
}

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, ReadsWithItsDefaults) {
    CChampionship championship(1, -1);
    // The cases hold odd values, not broken documents, so each one has to be accepted. The check
    // would otherwise look into rounds that do not exist.
    ASSERT_TRUE(Read(championship, GetParam().document));
    GetParam().check(championship);
}

// Names the tests after their case instead of a number, so a failure reads like
// ReadsWithItsDefaults/AnEmptyTieSolverIsNone.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderTest, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChampionshipDocumentTest, AReadReplacesTheRoundsButKeepsWhatTheDocumentLacks) {
    CChampionship championship(1, -1);
    FillSeason(championship);
    // Calculated first so that there are standings for the read to drop. They came from the old
    // rounds and would not fit the new one.
    championship.Calculate();
    ASSERT_TRUE(Read(championship,
                     R"(<championship name="Next" validmethod="all"><round name="Only"/>)"
                     R"(</championship>)"));
    EXPECT_EQ(championship.GetName(), "Next");
    // The three filled rounds are gone and the one from the document is there: rounds are
    // replaced, never merged.
    EXPECT_EQ(championship.GetRoundCount(), 1u);
    EXPECT_EQ(championship.GetStandings().GetCount(), 0u);
    // Options, the count of an unlimited method and footers that the document does not give
    // keep their values.
    EXPECT_EQ(championship.GetValidMethod(), kValidAll);
    // An option missing from the document leaves the value the object had. The defaults seen in
    // the reader cases are those of a newly built championship, not something the reader sets.
    EXPECT_EQ(championship.GetTie(), kTiePointsLastRun);
    EXPECT_EQ(championship.GetValidCount(), 5);
    EXPECT_EQ(championship.GetFooter3(), "Provisional until the jury has met");
}

TEST(ChampionshipDocumentTest, TextsOfAnyLengthAreRead) {
    // Both long texts exceed 65535 characters, so a length kept in 16 bits or a fixed buffer would
    // cut them. The comments start with a two byte letter, which puts the rest at odd positions in
    // UTF-8.
    const std::string name(100000, 'n');
    const std::string comments = "\u00E9" + std::string(70000, 'c');
    CChampionship championship(1, -1);
    championship.SetName(name);
    AddRound(championship, 1, {{.number = std::string(5000, '7'), .rows = {{1, 1}}}});
    championship.GetRound(0)->GetCompetitors().GetAt(0)->GetResults().GetAt(0)->SetComments(
        comments);
    CChampionship read(2, -1);
    ASSERT_TRUE(Read(read, Write(championship)));
    EXPECT_EQ(read.GetName(), name);
    EXPECT_EQ(Describe(read), Describe(championship));
}

TEST(ChampionshipDocumentTest, ALoneRoundIsAPointsExport) {
    const std::string points =
        R"(<round name="Summer Cup - Final day" importdate="" date="2026-06-01" )"
        R"(description="Points"><result id="1073741825" name="Final"/><competitor no="7" )"
        R"(firstname="Ann" lastname="Lee" class="Senior" position="1"><resultrow )"
        R"(id="1073741825" name="Final" points="25" position="1" qualified="0"/></competitor>)"
        R"(<competitor no="9" position="DNF"/></round>)";
    CXmlDocument document;
    document.SetDocumentUtf8(points);
    // A round reads from the element the document stands on, so the caller has to find it first.
    // Reading a championship needs no such step, because it looks for its own element.
    ASSERT_TRUE(document.FindElement(u"round"));
    CChampionship championship(1, -1);
    CRound& round = *championship.AddRound();
    round.ReadXml(document);
    EXPECT_EQ(round.GetName(), "Summer Cup - Final day");
    EXPECT_EQ(round.GetDate(), "2026-06-01");
    ASSERT_EQ(round.GetResults().GetCount(), 1u);
    // Result ids are not limited to small numbers counted from 1; a large one has to come through
    // unchanged, both here and in the rows that refer to it.
    EXPECT_EQ(round.GetResult(0)->GetId(), 1073741825);
    // The export has no shortname, so it is made from "Final" by the rule of the first two
    // characters.
    EXPECT_EQ(round.GetResult(0)->GetShortName(), "Fi");
    ASSERT_EQ(round.GetCompetitors().GetCount(), 2u);
    const CRoundCompetitor& ann = *round.GetCompetitors().GetAt(0);
    EXPECT_EQ(ann.GetFirstName(), "Ann");
    EXPECT_EQ(ann.FindResult(1073741825)->GetPoints(), 25.0);
    EXPECT_EQ(ann.FindResult(1073741825)->GetQualified(), 0);
    // A position that is no number, such as "DNF", gives 0 while the round keeps the competitor.
    EXPECT_EQ(round.GetCompetitors().GetAt(1)->GetPositionNumber(), 0);

    championship.Calculate();
    // Both competitors are in the standings, including number 9, who has no result rows at all.
    EXPECT_EQ(championship.GetStandings().GetCount(), 2u);
    // As a championship document it has nothing to offer.
    CChampionship other(2, -1);
    EXPECT_FALSE(Read(other, points));
    EXPECT_EQ(other.GetRoundCount(), 0u);
}

// Holds one round so that the tests can see it arrive, vanish on a refusal and come back.
const char* const kGoodDocument = R"(<championship name="Cup"><round name="R1"/></championship>)";

class RefusedDocumentTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedDocumentTest, IsLoggedAndNeverStoredOverTheRecord) {
    CBaseChampionship record;
    record.SetId(0x00000005);
    record.SetDefinition(kGoodDocument);
    RecordingLogWriter log;
    // The 5 is the record id, matching the id of the record above and the number expected in the
    // log line.
    CChampionship championship(1, 5);
    // A good read comes first, so that the refusal has a round and standings to clear. As one log
    // line is expected afterwards, this also shows that a successful read logs nothing.
    ASSERT_TRUE(championship.ReadRecord(record, log));
    ASSERT_EQ(championship.GetRoundCount(), 1u);
    championship.Calculate();

    record.SetDefinition(GetParam());
    EXPECT_FALSE(championship.ReadRecord(record, log));
    EXPECT_TRUE(championship.IsRefused());
    // A refusal empties the championship instead of keeping the previous content, so rounds that
    // no longer match the record are not shown as if they did.
    EXPECT_EQ(championship.GetRoundCount(), 0u);
    EXPECT_EQ(championship.GetStandings().GetCount(), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].category, "championship");
    // rfind from position 0 matches at the very start or not at all. The reason that follows this
    // beginning differs between the cases and is therefore not compared.
    EXPECT_EQ(log.Lines()[0].text.rfind("Championship record 5 refused: its document ", 0), 0u)
        << log.Lines()[0].text;
    // Stored now, the empty championship would replace the operator's data.
    championship.SetName("Edited");
    // Editing does not lift the refusal. The write reports failure and leaves the definition byte
    // for byte as it was, even though it could not be read.
    EXPECT_FALSE(championship.WriteRecord(record));
    EXPECT_EQ(record.GetDefinition(), GetParam());

    // A document that reads takes the refusal back.
    record.SetDefinition(kGoodDocument);
    EXPECT_TRUE(championship.ReadRecord(record, log));
    EXPECT_FALSE(championship.IsRefused());
    EXPECT_TRUE(championship.WriteRecord(record));
    // The name "Edited" is gone as well: the good document was read over it, and the record now
    // holds what the championship writes itself.
    EXPECT_EQ(record.GetDefinition(), Write(championship));
}

// The first four do not parse: empty, plain text, an element never closed, and an end tag without
// its start. The last two are well formed, but have no championship at the top level: one is a
// lone round, the other hides the championship inside another element.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedDocumentTest,
                         ::testing::Values("", "not a document", "<championship name=\"Cup\">",
                                           "<championship></round></championship>",
                                           "<round name=\"R1\"/>",
                                           "<season><championship/></season>"));

TEST(ChampionshipDocumentTest, TheRecordHoldsTheDocumentWithoutDeclaration) {
    CChampionship championship(1, -1);
    FillSeason(championship);
    CBaseChampionship record;
    // Set beforehand to show that WriteRecord replaces the definition and leaves this other text
    // of the record alone.
    record.SetText2("kept");
    ASSERT_TRUE(championship.WriteRecord(record));
    EXPECT_EQ(record.GetDefinition(), Write(championship));
    // The text has to begin with the element itself, so a declaration or a blank in front would
    // fail here.
    EXPECT_EQ(record.GetDefinition().rfind("<championship ", 0), 0u);
    EXPECT_EQ(record.GetText2(), "kept");
}

}  // namespace
