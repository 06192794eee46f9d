// The points export against the result manager stand-in: the round documents of a run and of
// merges byte for byte, each read back as the championship reads a round; the file it writes
// and the file name it proposes; and the wizard offscreen in both modes as the dialog helper and
// the result page open it.
#include "console/exchange/ExportPoints.h"

#include "console/championship/Round.h"
#include "console/championship/RoundCompetitor.h"
#include "console/championship/RoundResult.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "core/kernel/Message.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/Merge.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "tests/console/exchange/PointsExportFixture.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Championship::CRound;

std::string Golden(const std::string& name) {
    return ReadFile(std::filesystem::path(TestLocation("TRAMOX_EXCHANGE_GOLDEN")) / name);
}

// The round as the championship reads it: results "short:id", then per competitor its number,
// position and rows "position/points/id/qualified".
struct ReadRound {
    std::string name;
    std::vector<std::string> results;
    std::vector<std::string> competitors;
};

ReadRound Read(const std::string& text) {
    CXmlDocument document;
    EXPECT_TRUE(document.SetDocumentUtf8(text));
    EXPECT_TRUE(document.FindElement(u"round"));
    CRound round;
    round.ReadXml(document);
    ReadRound read{round.GetName(), {}, {}};
    for (size_t i = 0; i < round.GetResults().GetCount(); ++i) {
        const Championship::CRoundResult& result = *round.GetResult(i);
        read.results.push_back(result.GetShortName() + ":" + std::to_string(result.GetId()));
    }
    CRound& r = round;
    for (auto* c = r.GetFirstCompetitor(); c != nullptr; c = r.GetNextCompetitor()) {
        std::string line = c->GetNumber() + " " + c->GetPosition();
        for (auto* row = c->GetFirstResult(); row != nullptr; row = c->GetNextResult()) {
            line += " " + row->GetPosition() + "/" + FormatDoubleShort(row->GetPoints()) + "/" +
                    std::to_string(row->GetId()) + "/" + std::to_string(row->GetQualified());
        }
        read.competitors.push_back(line);
    }
    return read;
}

class ExportPointsTest : public ::testing::Test, public PointsExportFixture {
protected:
    // Opens the export in document mode and lets the server answer; the document built.
    std::string Export(uint32_t id) {
        CExportPoints exporter;
        exporter.SetComm(&m_echo.Comm());
        exporter.SetId(id);
        exporter.SetDocumentOnly(true);
        EXPECT_TRUE(exporter.OpenView());
        m_echo.Answer();
        EXPECT_TRUE(exporter.IsDone());
        return exporter.GetDocumentText();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    TempDir m_folder;
};

TEST_F(ExportPointsTest, ARunOfThreeWithADisqualificationAndARowWithoutACompetitor) {
    PutRunResults();
    const std::string text = Export(kRun);
    EXPECT_EQ(text, Golden("points-run.xml"));
    const ReadRound round = Read(text);
    EXPECT_EQ(round.name, "Spring Cup");
    EXPECT_EQ(round.results, (std::vector<std::string>{"F:1073741825"}));
    // The DQ keeps the view's position text and is not qualified; row 99 has no competitor.
    EXPECT_EQ(round.competitors,
              (std::vector<std::string>{"7 1 1/25/1073741825/1", "12 2 2/20/1073741825/1",
                                        "3 3 3/0/1073741825/0"}));
}

TEST_F(ExportPointsTest, MergesAreWrittenPerSourceUntilTheyHaveTheirOwnPoints) {
    struct Case {
        const char* golden;
        std::vector<uint32_t> sources;
        // Points of the merge rows, in the merge's order.
        std::vector<double> points;
        std::vector<std::string> results;
        std::vector<std::string> competitors;
    };
    const uint32_t heats = NewMerge("Heats");
    const std::vector<Case> cases = {
        // Two runs without short names; each run disqualified a competitor.
        {"points-merge-detailed.xml",
         {kRun, kOtherRun},
         {0, 0, 0},
         {"R1:1073741825", "R2:1073741826"},
         {"7 1 1/25/1073741825/1 2/20/1073741826/1", "3 2 DQ/16/1073741825/0 1/25/1073741826/1",
          "12 3 2/20/1073741825/1 DQ/0/1073741826/0"}},
        // Only the middle row has points: still the merge's own points.
        {"points-merge-summary.xml",
         {kRun, kOtherRun},
         {0, 12.5, 0},
         {"M1:536870913"},
         {"7 1 1/0/536870913/1", "3 2 2/12.5/536870913/1", "12 3 3/0/536870913/1"}},
        // A merge taken into a merge is named by its item number.
        {"points-merge-of-merge.xml",
         {kRun, heats},
         {0, 0, 0},
         {"R1:1073741825", "M2:" + std::to_string(heats)},
         {"7 1 1/25/1073741825/1 2/20/" + std::to_string(heats) + "/1",
          "3 2 DQ/16/1073741825/0 1/25/" + std::to_string(heats) + "/1",
          "12 3 2/20/1073741825/1 4/0/" + std::to_string(heats) + "/1"}},
    };
    PutRunResults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        PutMerge(c.sources, c.points);
        const std::string text = Export(kMerge);
        EXPECT_EQ(text, Golden(c.golden));
        const ReadRound round = Read(text);
        EXPECT_EQ(round.results, c.results);
        EXPECT_EQ(round.competitors, c.competitors);
    }
}

TEST_F(ExportPointsTest, ARunsShortNameOfAnyLengthIsWrittenWhole) {
    PutRunResults();
    const std::string longName(40, 'S');
    PutMerge({kRun, kOtherRun}, {0, 0, 0});
    m_echo.Comm().ModifyRun(kOtherRun)->SetShortName(longName);
    m_echo.Comm().CommitChanges(0, 0);
    m_echo.Answer();
    EXPECT_EQ(Read(Export(kMerge)).results,
              (std::vector<std::string>{"R1:1073741825", longName + ":1073741826"}));
}

TEST_F(ExportPointsTest, TheFileIsWrittenOnceWholeAndAFolderThatCannotBeWrittenIsReported) {
    PutRunResults();
    CExportPoints exporter;
    exporter.SetComm(&m_echo.Comm());
    exporter.SetId(kRun);
    EXPECT_EQ(exporter.DefaultFileName(), "Spring Cup - Final A.xml")
        << "the slash of the run's name is no folder";
    const std::filesystem::path path = m_folder.Path() / "round.xml";
    exporter.SetFileName(path.string());
    ASSERT_TRUE(exporter.OpenView());
    m_echo.Answer();
    EXPECT_TRUE(exporter.IsDone());
    EXPECT_EQ(ReadFile(path), Golden("points-run.xml"));

    exporter.SetFileName((m_folder.Path() / "missing" / "round.xml").string());
    ASSERT_TRUE(exporter.OpenView());
    m_echo.Answer();
    EXPECT_FALSE(exporter.IsDone());
    EXPECT_TRUE(exporter.HasWriteFailed());
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "missing"));

    // Gone runs and merges open nothing.
    exporter.SetId(0x40000999);
    EXPECT_FALSE(exporter.OpenView());
    EXPECT_FALSE(exporter.Exists());
    EXPECT_EQ(exporter.DefaultFileName(), "");
}

TEST(ExportPointsNames, AnXmlExtensionIsAppendedUnlessTheLastOneIsXml) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/data/Export/Round1", "/data/Export/Round1.xml"},
        {"/data/Export/Round1.XML", "/data/Export/Round1.XML"},
        {"/data/round.xml.txt", "/data/round.xml.txt.xml"},
        {"/data/round.xml", "/data/round.xml"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(CExportPoints::WithXmlExtension(path), expected) << path;
    }
}

}  // namespace
