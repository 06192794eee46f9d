// The new round dialog's rules: the event list over three years with hidden events, a round from
// a run's points export, from points files written on other machines, refused documents that
// add nothing, a manual round whose name is kept as typed, class counts and kept classes, and
// Back and Cancel removing the round.
#include "console/championship/Championship.h"
#include "console/championship/NewRoundModel.h"
#include "console/championship/Round.h"
#include "core/foundation/XmlDocument.h"
#include "tests/console/championship/ChampionshipRounds.h"
#include "tests/console/controls/RecordStoreFixture.h"
#include "tests/console/kit/TestEnglishTexts.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Championship::CChampionship;
using Championship::CRound;
using ChampionshipRounds::Driver;
using Step = NewRoundModel::Step;
using Texts = std::vector<std::string>;

// Midnight UTC (the tests run with TZ=UTC).
constexpr uint32_t k2023March1 = 1677628800;
constexpr uint32_t k2024May5 = 1714867200;
constexpr uint32_t k2024Sept8 = 1725753600;
constexpr uint32_t k2025June1 = 1748736000;

constexpr uint32_t kRunId = 0x40000021;
// Shown when a document was read but gives no round with competitors. A file that cannot be opened
// gives an empty message instead.
constexpr char kNoResultsFound[] = "No results found: nothing was added.";

// A points export as the export wizard writes it: one final of nine competitors in three classes
// (Senior 5, Junior 3, Veteran 1).
std::string PointsExport(const std::string& lineEnd = "\n") {
    // The line end goes between elements alone, so the variants differ in white space and must
    // read as the same round.
    std::string text =
        "<round name=\"Spring Sprint\" shortname=\"SS\" track=\"Ringvalley\" "
        "date=\"2026-05-03\">" +
        lineEnd + "  <result name=\"Final A\" shortname=\"FA\" id=\"12\"/>" + lineEnd;
    // Indexed by place less one: Juniors come 2nd, 6th and 8th, the Veteran 4th, and Seniors take
    // the other five places.
    const char* classes[] = {"Senior", "Junior", "Senior", "Veteran", "Senior",
                             "Junior", "Senior", "Junior", "Senior"};
    for (int place = 1; place <= 9; ++place) {
        const std::string p = std::to_string(place);
        // Numbers and points follow from the place: place 1 has number 11 and 27 points, place 9
        // has number 19 and 3 points. No two competitors share a value, so a mix-up shows.
        text += "  <competitor firstname=\"Driver\" lastname=\"" + p + "\" no=\"" +
                std::to_string(place + 10) + "\" class=\"" + classes[place - 1] + "\" position=\"" +
                p + "\">" + lineEnd + "    <resultrow name=\"Final A\" id=\"12\" points=\"" +
                std::to_string(30 - 3 * place) + "\" position=\"" + p + "\"/>" + lineEnd +
                "  </competitor>" + lineEnd;
    }
    return text + "</round>" + lineEnd;
}

std::string WriteFile(const TempDir& folder, const std::string& name, const std::string& text) {
    const std::string path = (folder.Path() / name).string();
    // Binary mode keeps the line ends as given, where text mode may translate them on some
    // platforms. The stream is a temporary, so the file is closed and complete before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// One line per competitor as "position number class points". A competitor without a result of id
// 12 shows -1, which no exported row has.
Texts CompetitorLines(const CRound& round) {
    Texts lines;
    for (const auto& c : round.GetCompetitors().Items()) {
        lines.push_back(c->GetPosition() + " " + c->GetNumber() + " " + c->GetClass() + " " +
                        std::to_string(c->FindResult(12) != nullptr
                                           ? static_cast<int>(c->FindResult(12)->GetPoints())
                                           : -1));
    }
    return lines;
}

class NewRoundModelTest : public ::testing::Test {
protected:
    NewRoundModelTest() : m_championship(1, 7) {}

    // A model whose export answers for kRunId with the points export, and records its calls.
    NewRoundModel WithExport(std::string answer) {
        return NewRoundModel(m_championship, [this, answer](uint32_t id) {
            // Recorded before the id is looked at, so an empty list proves that no export was
            // asked for at all.
            m_exported.push_back(id);
            return id == kRunId ? answer : std::string();
        });
    }

    TestEnglishTexts m_texts;
    TempDir m_folder;
    CChampionship m_championship;
    std::vector<uint32_t> m_exported;
};

TEST_F(NewRoundModelTest, TheEventListHasYearsNewestFirstWithoutHiddenEventsOrGroups) {
    RecordStoreFixture store;
    // Never removed, yet absent from the expected lines, so the list leaves this entry out by
    // itself.
    store.PutEvent(0x80000000, "Competitor Database", 0xFFFFFFFF, k2024May5);
    store.PutEvent(0x80000001, "Opening", 0xFFFFFFFF, k2023March1);
    // Stored before Summer A with the same date. The list shows A first, so events of one day are
    // ordered by name and not by the order they were stored in.
    store.PutEvent(0x80000002, "Summer B", 0xFFFFFFFF, k2024Sept8);
    store.PutEvent(0x80000003, "Summer A", 0xFFFFFFFF, k2024Sept8);
    store.PutEvent(0x80000004, "Spring Cup", 0xFFFFFFFF, k2024May5);
    store.PutEvent(0x80000005, "Day 1", 0x80000004, k2024May5);  // a group of the Spring Cup
    // Two levels below the top: 0x80000006 lies in 0x80000005, which lies in 0x80000004. Neither
    // group may appear as a line.
    store.PutEvent(0x80000006, "Juniors", 0x80000005, k2024May5);
    store.PutEvent(0x80000007, "Season Start", 0xFFFFFFFF, k2025June1);
    store.PutEvent(0x80000008, "Hidden", 0xFFFFFFFF, k2025June1);
    store.RemoveEvent(0x80000008);

    // Asks for the innermost group to be selected, so the parents have to be followed up to an
    // event that has a line.
    const NewRoundModel::EventList list = NewRoundModel::FillEventList(store.Store(), 0x80000006);
    Texts texts;
    for (const NewRoundModel::EventLine& line : list.lines) {
        texts.push_back(line.text);
    }
    EXPECT_EQ(
        texts,
        (Texts{"2025", "Season Start, Sunday, June 1, 2025", "2024",
               "Summer A, Sunday, September 8, 2024", "Summer B, Sunday, September 8, 2024",
               "Spring Cup, Sunday, May 5, 2024", "2023", "Opening, Wednesday, March 1, 2023"}));
    // Year headings carry -1 where event lines carry the event's id, which is how the two are told
    // apart.
    EXPECT_EQ(list.lines[0].value, -1);
    EXPECT_EQ(list.lines[0].indent, 0);
    EXPECT_EQ(list.lines[5].value, 0x80000004);
    EXPECT_EQ(list.lines[5].indent, 3);
    // An index into all lines, headings included: 2025, Season Start, 2024, Summer A, Summer B,
    // then Spring Cup at 5.
    EXPECT_EQ(list.selected, 5) << "the top event of the group's group";

    // An id the store does not know selects nothing.
    EXPECT_EQ(NewRoundModel::FillEventList(store.Store(), 0x80000099).selected, -1);
}

TEST_F(NewRoundModelTest, ARunsPointsExportWithThreeClassesGoesToTheClassesPage) {
    NewRoundModel model = WithExport(PointsExport());
    EXPECT_TRUE(model.IsResultWayOffered());
    EXPECT_EQ(model.GetWay(), NewRoundModel::Way::kResult);
    // The first Next leaves the start page; the way chosen there decides which page follows.
    ASSERT_EQ(model.Next().step, Step::kShowPage);
    EXPECT_EQ(model.GetPage(), NewRoundModel::kResultPage);

    EXPECT_EQ(model.Next().step, Step::kStay) << "no run or merge chosen";
    EXPECT_TRUE(m_exported.empty());
    model.SetSelectedResult(kRunId);
    ASSERT_EQ(model.Next().step, Step::kShowPage);
    // One call for the chosen run. The refused Next before it asked for nothing.
    EXPECT_EQ(m_exported, (std::vector<uint32_t>{kRunId}));
    EXPECT_EQ(model.GetPage(), NewRoundModel::kClassesPage);
    EXPECT_EQ(m_championship.GetRoundCount(), 0u) << "held until the dialog ends with OK";
    ASSERT_NE(model.GetRound(), nullptr);
    // Refers to the round the model holds, before it belongs to the championship. The checks down
    // to the classes use it.
    const CRound& round = *model.GetRound();
    EXPECT_EQ(round.GetName(), "Spring Sprint");
    EXPECT_EQ(round.GetDate(), "2026-05-03");
    EXPECT_FALSE(round.GetImportDate().empty());
    ASSERT_EQ(round.GetResults().GetCount(), 1u);
    EXPECT_EQ(round.GetResult(0)->GetId(), 12);

    const std::vector<NewRoundModel::ClassCount> counts = model.GetClassCounts();
    ASSERT_EQ(counts.size(), 3u);
    // Sorted by class name, not by the order in the export, where Senior comes first.
    EXPECT_EQ(counts[0].className, "Junior");
    EXPECT_EQ(counts[0].count, 3u);
    EXPECT_EQ(counts[1].className, "Senior");
    EXPECT_EQ(counts[1].count, 5u);
    EXPECT_EQ(counts[2].className, "Veteran");
    EXPECT_EQ(counts[2].count, 1u);

    // With no class ticked Next stays, and the check below shows that the refusal has not thinned
    // out the competitors.
    model.SetCheckedClasses({});
    EXPECT_EQ(model.Next().step, Step::kStay) << "no class chosen";
    EXPECT_EQ(round.GetCompetitors().GetCount(), 9u);
    model.SetCheckedClasses({"Junior", "Veteran"});
    EXPECT_EQ(model.Next().step, Step::kFinish);
    ASSERT_EQ(m_championship.GetRoundCount(), 1u);
    // After finishing, the model's round is the very object in the championship, not a copy.
    EXPECT_EQ(model.GetRound(), m_championship.GetRound(0));
    // Round numbers start at 1 while positions in the championship start at 0.
    EXPECT_EQ(m_championship.GetRound(0)->GetIndex(), 1);
    // The exported places 2, 4, 6 and 8 become 1 to 4. Points are not worked out again: place 2
    // had 30 - 3 * 2 = 24 and still has 24 as the new first.
    EXPECT_EQ(CompetitorLines(*m_championship.GetRound(0)),
              (Texts{"1 12 Junior 24", "2 14 Veteran 18", "3 16 Junior 12", "4 18 Junior 6"}))
        << "two classes kept, placed again; the points stay as exported";
}

TEST_F(NewRoundModelTest, BackFromTheClassesPageAndCancelDropTheRound) {
    NewRoundModel model = WithExport(PointsExport());
    model.Next();
    model.SetSelectedResult(kRunId);
    ASSERT_EQ(model.Next().step, Step::kShowPage);
    ASSERT_NE(model.GetRound(), nullptr);
    // Going back drops the held round but keeps the chosen run, which is why the next Next works
    // without choosing again.
    model.Back();
    EXPECT_EQ(model.GetPage(), NewRoundModel::kResultPage);
    EXPECT_EQ(model.GetRound(), nullptr);
    ASSERT_EQ(model.Next().step, Step::kShowPage) << "Next again makes a new round";
    EXPECT_NE(model.GetRound(), nullptr);
    // Cancel drops the round without changing the page: the Back that follows still goes from the
    // classes page to the result page, now with no round to drop.
    model.Cancel();
    EXPECT_EQ(model.GetRound(), nullptr);
    EXPECT_EQ(m_championship.GetRoundCount(), 0u);
    model.Back();
    EXPECT_EQ(model.GetPage(), NewRoundModel::kResultPage);
    model.Back();
    EXPECT_EQ(model.GetPage(), NewRoundModel::kStartPage);
}

// The held round has no number until it is added, so it must take its place after whatever rounds
// the championship has by then.
TEST_F(NewRoundModelTest, ARoundHeldWhileTheChampionshipIsReadAgainIsAddedToTheNewRounds) {
    // One round at first. The document read later has two, so a final count of 3 means the old
    // rounds were replaced; had they been kept, it would be 4.
    ChampionshipRounds::AddRound(m_championship, 1, {Driver("5", "1", {{1, 25, "1"}})});
    NewRoundModel model = WithExport(PointsExport());
    model.Next();
    model.SetSelectedResult(kRunId);
    ASSERT_EQ(model.Next().step, Step::kShowPage);
    // Another console saved the championship with a round of its own: the document is read again.
    CChampionship theirs(9, 7);
    ChampionshipRounds::AddRound(theirs, 1, {Driver("5", "1", {{1, 25, "1"}})});
    ChampionshipRounds::AddRound(theirs, 1, {Driver("6", "1", {{1, 25, "1"}})});
    CXmlDocument document;
    theirs.WriteXml(document);
    CXmlDocument read;
    // The round trip through UTF-8 text gives a document of its own, as one received from
    // elsewhere would be.
    read.SetDocumentUtf8(document.GetDocumentUtf8());
    ASSERT_TRUE(m_championship.ReadXml(read));
    model.SetCheckedClasses({"Senior"});
    ASSERT_EQ(model.Next().step, Step::kFinish);
    ASSERT_EQ(m_championship.GetRoundCount(), 3u);
    EXPECT_EQ(m_championship.GetRound(2)->GetName(), "Spring Sprint");
    // Numbered after the two rounds just read, not after the single round there was when the
    // export was made.
    EXPECT_EQ(m_championship.GetRound(2)->GetIndex(), 3);
}

TEST_F(NewRoundModelTest, AFileFromAnotherMachineReadsTheSameWithAnyLineEnd) {
    const struct {
        std::string name;
        std::string text;
    } files[] = {
        {"lf.xml", PointsExport("\n")},
        {"crlf.xml", PointsExport("\r\n")},
        {"bom.xml", "\xEF\xBB\xBF" + PointsExport("\r\n")},
    };
    // Holds the lines of the first file, the one with plain line feeds; the other files are
    // compared with it.
    Texts first;
    for (const auto& file : files) {
        CChampionship championship(2, 8);
        // An empty function means there is no way to export, so the result way is not offered and
        // the model starts out on the file way.
        NewRoundModel model(championship, {});
        EXPECT_FALSE(model.IsResultWayOffered());
        EXPECT_EQ(model.GetWay(), NewRoundModel::Way::kFile) << "the export is not offered";
        ASSERT_EQ(model.Next().step, Step::kShowPage);
        EXPECT_EQ(model.GetPage(), NewRoundModel::kFilePage);
        model.SetPath(WriteFile(m_folder, file.name, file.text));
        ASSERT_EQ(model.Next().step, Step::kShowPage) << file.name;
        ASSERT_NE(model.GetRound(), nullptr) << file.name;
        const Texts lines = CompetitorLines(*model.GetRound());
        EXPECT_EQ(model.GetRound()->GetName(), "Spring Sprint") << file.name;
        EXPECT_EQ(lines.size(), 9u);
        // Filled on the first pass, where the comparison below is of the lines with themselves.
        // The count of nine checked just before keeps that pass meaningful.
        if (first.empty()) {
            first = lines;
        }
        EXPECT_EQ(lines, first) << file.name;
    }
}

TEST_F(NewRoundModelTest, ADocumentWithoutARoundOrWithoutCompetitorsAddsNothingAndStays) {
    const struct {
        std::string name;
        std::string text;
    } refused[] = {
        {"championship.xml", "<championship name=\"x\"><round name=\"y\"/></championship>"},
        {"empty-round.xml", "<round name=\"Empty\"><result name=\"R1\" id=\"1\"/></round>"},
        {"not-xml.xml", "Pos;No;Name\n1;7;Anna\n"},
        {"empty.xml", ""},
        {"latin1.xml", "<round name=\"K\xF6ln\"><result name=\"R1\" id=\"1\"/></round>"},
    };
    // The championship is shared by all cases, so a round count of 0 after each one also shows
    // that the earlier ones left nothing.
    for (const auto& file : refused) {
        NewRoundModel model(m_championship, {});
        // Without an export the file way is the default, so this Next leads straight to the file
        // page.
        model.Next();
        model.SetPath(WriteFile(m_folder, file.name, file.text));
        // The outcome is kept because step and message are both checked; a second Next would read
        // the file again.
        const NewRoundModel::Outcome outcome = model.Next();
        EXPECT_EQ(outcome.step, Step::kStay) << file.name;
        EXPECT_EQ(outcome.message, kNoResultsFound) << file.name;
        EXPECT_EQ(model.GetPage(), NewRoundModel::kFilePage) << file.name;
        EXPECT_EQ(m_championship.GetRoundCount(), 0u) << file.name;
        EXPECT_EQ(model.GetRound(), nullptr) << file.name;
    }

    // The folder exists and the file does not. This case is kept apart from the table because its
    // message must be empty.
    NewRoundModel missing(m_championship, {});
    missing.Next();
    missing.SetPath((m_folder.Path() / "missing.xml").string());
    const NewRoundModel::Outcome outcome = missing.Next();
    EXPECT_EQ(outcome.step, Step::kStay);
    EXPECT_EQ(outcome.message, "") << "a file that cannot be opened: Next does nothing";

    // An export that returns an empty text is treated like a file with nothing in it, with the
    // same message.
    NewRoundModel exported = WithExport("");
    exported.Next();
    exported.SetSelectedResult(kRunId);
    EXPECT_EQ(exported.Next().message, kNoResultsFound) << "the export made nothing";
    EXPECT_EQ(m_championship.GetRoundCount(), 0u);
}

TEST_F(NewRoundModelTest, AManualRoundKeepsItsNameAsTypedWithOneResult) {
    // The first name has the characters XML must escape, the second is empty. Both have to come
    // back unchanged.
    for (const std::string& name : Texts{"Night <Race> & \"Day\" 'race'", ""}) {
        // A new championship for each name, so that round 0 is the one just made.
        CChampionship championship(3, 9);
        NewRoundModel model(championship, {});
        model.SetWay(NewRoundModel::Way::kManual);
        ASSERT_EQ(model.Next().step, Step::kShowPage);
        EXPECT_EQ(model.GetPage(), NewRoundModel::kManualPage);
        model.SetManualName(name);
        // The lack of competitors that gets a file refused is accepted here, and there is no
        // classes page in between.
        EXPECT_EQ(model.Next().step, Step::kFinish) << "an empty round is what manual entry wants";
        ASSERT_EQ(championship.GetRoundCount(), 1u);
        const CRound& round = *championship.GetRound(0);
        EXPECT_EQ(round.GetName(), name);
        ASSERT_EQ(round.GetResults().GetCount(), 1u);
        EXPECT_EQ(round.GetResult(0)->GetName(), "R1");
        EXPECT_EQ(round.GetResult(0)->GetShortName(), "R1");
        EXPECT_TRUE(round.GetCompetitors().IsEmpty());
    }
}

TEST_F(NewRoundModelTest, ARoundOfOneClassEndsAtOnce) {
    std::string text = PointsExport();
    for (const char* other : {"Junior", "Veteran"}) {
        // Searching from the start after each replacement still ends, because "Senior" contains
        // neither of the names looked for.
        for (size_t at = text.find(other); at != std::string::npos; at = text.find(other)) {
            text.replace(at, std::string(other).size(), "Senior");
        }
    }
    NewRoundModel model = WithExport(text);
    model.Next();
    model.SetSelectedResult(kRunId);
    // With a single class there is nothing to choose, so the step after the result page is the
    // finish. The round is added with all nine competitors.
    EXPECT_EQ(model.Next().step, Step::kFinish);
    EXPECT_EQ(m_championship.GetRound(0)->GetCompetitors().GetCount(), 9u);
}

}  // namespace
