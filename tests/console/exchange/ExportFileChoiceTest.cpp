// The names and types of the result, lap-time and passing export files, without windows: the
// type by the last extension in any case, the chooser's answers completed with the filter's
// extension, the kept folder and type with their defaults, and the default names; and the
// column sets the result export shows for each kind of run and merge.
#include "console/exchange/ExportFileChoice.h"
#include "console/exchange/ExportResult.h"
#include "console/exchange/ExportSubject.h"

#include "core/foundation/Package.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/TestProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Choice = ExportFileChoice;

// Checks two steps in a row: ChosenPath keeps a path whose last extension already fits the filter,
// in any case, and otherwise appends the filter's extension; TypeOf then reads the type from the
// completed path. With the text filter, "/r/x.txt.csv" ends in ".csv", so it becomes
// "/r/x.txt.csv.txt" and is text.
TEST(ExportFileChoiceTest, TheTypeFollowsTheLastExtensionAndTheChosenFilterCompletesThePath) {
    EnglishLanguage english;
    struct Case {
        Choice::Kind kind;
        const char* chosen;
        // The filter picked in the chooser, given with the same enumerators as the type.
        int filter;
        const char* path;
        Choice::Type type;
    };
    // An extension that does not fit is kept as part of the name, not replaced: "/r/a.csv" under
    // the page filter becomes "/r/a.csv.html". The case the user typed survives too, as in
    // "Heat.CSV".
    const std::vector<Case> cases = {
        {Choice::kResults, "/r/Heat.CSV", Choice::kCsv, "/r/Heat.CSV", Choice::kCsv},
        {Choice::kResults, "/r/x.txt.csv", Choice::kCsv, "/r/x.txt.csv", Choice::kCsv},
        {Choice::kResults, "/r/x.txt.csv", Choice::kTxt, "/r/x.txt.csv.txt", Choice::kTxt},
        {Choice::kResults, "/r/a.csv", Choice::kHtml, "/r/a.csv.html", Choice::kHtml},
        {Choice::kResults, "/r/name", Choice::kCsv, "/r/name.csv", Choice::kCsv},
        {Choice::kResults, "/r/name", Choice::kTxt, "/r/name.txt", Choice::kTxt},
        {Choice::kResults, "/r/name", Choice::kHtml, "/r/name.html", Choice::kHtml},
        {Choice::kResults, "/r/name", Choice::kXml, "/r/name.xml", Choice::kXml},
        {Choice::kLaptimes, "/r/LAPS.CSV", Choice::kCsv, "/r/LAPS.CSV", Choice::kCsv},
        {Choice::kLaptimes, "/r/name", Choice::kHtml, "/r/name.html", Choice::kHtml},
        {Choice::kPassings, "/r/PASS.TXT", Choice::kTxt, "/r/PASS.TXT", Choice::kTxt},
        {Choice::kPassings, "/r/p.xml", Choice::kHtml, "/r/p.xml.html", Choice::kHtml},
    };
    for (const Case& c : cases) {
        // The same path appears with more than one filter, so the trace needs both to tell the
        // cases apart.
        SCOPED_TRACE(c.chosen + std::to_string(c.filter));
        const Choice choice(c.kind);
        const std::string path = choice.ChosenPath(c.chosen, c.filter);
        EXPECT_EQ(path, c.path);
        // Asks about the completed path, not the chosen one: "/r/name" has no extension to go by
        // until ChosenPath has added it.
        EXPECT_EQ(choice.TypeOf(path), c.type);
    }
    // A page is written where a type is not known; only results are written as XML.
    EXPECT_EQ(Choice(Choice::kResults).TypeOf("/r/a.xml"), Choice::kXml);
    // The same path has another type for another kind of export, so TypeOf depends on the kind the
    // choice was built with.
    EXPECT_EQ(Choice(Choice::kPassings).TypeOf("/r/a.xml"), Choice::kHtml);
    // ".htm" is not among the filters' extensions, yet it leads to a page like any type that is
    // not known.
    EXPECT_EQ(Choice(Choice::kResults).TypeOf("/r/a.htm"), Choice::kHtml);
    // The text is in the form Qt's file dialogs take, with ";;" between filters. The lap-time
    // filter below is the same list without its XML entry.
    EXPECT_EQ(Choice(Choice::kResults).Filter(),
              "CSV files (*.csv);;Text file (*.txt);;Web Page (*.html);;XML files (*.xml)");
    EXPECT_EQ(Choice(Choice::kLaptimes).Filter(),
              "CSV files (*.csv);;Text file (*.txt);;Web Page (*.html)");
}

// The steps build on one another: each Remember changes the profile that the later DefaultPath
// calls read, so the fresh-profile checks must come first.
TEST(ExportFileChoiceTest, TheDefaultNameLiesInTheKeptFolderWithTheKeptType) {
    EnglishLanguage english;
    TestProfile profile;
    ZProfile& p = profile.Profile();
    const Choice results(Choice::kResults);
    const Choice laptimes(Choice::kLaptimes);
    const Choice passings(Choice::kPassings);
    const CPackage* package = CPackage::Current();
    // The expected paths put the file name straight after this folder without adding a slash.
    // Without a current package it is empty, and the bare file name is expected.
    const std::string documents = package != nullptr ? package->GetPath(2) : std::string();

    // A fresh profile: the documents folder and a page; the passing export's box checked.
    EXPECT_EQ(results.DefaultPath(p, {" Juniors", "Heat 1", "Results"}),
              documents + "_Juniors - Heat 1 - Results.html");
    // The parts are joined by " - ". The colon and the slash each become a space, so "Final: A/B"
    // turns into "Final  A B" with two spaces after "Final"; the leading space of " Juniors" above
    // becomes an underscore instead.
    EXPECT_EQ(passings.DefaultPath(p, {"Seniors", "Final: A/B"}),
              documents + "Seniors - Final  A B.html");
    EXPECT_EQ(results.OpenFileDefault(), 0);
    EXPECT_EQ(laptimes.OpenFileDefault(), 0);
    EXPECT_EQ(passings.OpenFileDefault(), 1);
    // The open-file box has its own section for results, while their folder and type go under
    // "Export", as checked below. For passings the two sections are the same.
    EXPECT_STREQ(results.OpenFileSection(), "ExportResults");
    EXPECT_STREQ(laptimes.OpenFileSection(), "ExportLaptimes");
    EXPECT_STREQ(passings.OpenFileSection(), "Export");

    // The folder and type of a result export are kept under "Export": the passing export shares
    // them, and writes a kept XML type as a page; the lap-time export keeps its own.
    results.Remember(p, "/home/club/Results/Cup - Heat 1 - Results.XML");
    // Only the folder is kept, with its closing slash, so a default name can be appended directly.
    EXPECT_EQ(p.GetProfileString("Export", "LastPath"), "/home/club/Results/");
    // The type is kept in lower case although the path ended in ".XML"; the next default name
    // therefore ends in ".xml".
    EXPECT_EQ(p.GetProfileString("Export", "LastType"), ".xml");
    EXPECT_EQ(results.DefaultPath(p, {"Cup", "Heat 2", "Results"}),
              "/home/club/Results/Cup - Heat 2 - Results.xml");
    EXPECT_EQ(passings.DefaultPath(p, {"Cup", "Heat 2"}), "/home/club/Results/Cup - Heat 2.html");
    // Still the documents folder and a page: what the result export remembered has not reached the
    // lap-time section.
    EXPECT_EQ(laptimes.DefaultPath(p, {"Cup", "Heat 2", "laptimes"}),
              documents + "Cup - Heat 2 - laptimes.html");
    laptimes.Remember(p, "/home/Laps/a.CSV");
    EXPECT_EQ(p.GetProfileString("ExportLaptimes", "LastPath"), "/home/Laps/");
    // Now the lap-time section has its own values, and ".CSV" comes back as ".csv".
    EXPECT_EQ(laptimes.DefaultPath(p, {"Cup", "Heat 2", "laptimes"}),
              "/home/Laps/Cup - Heat 2 - laptimes.csv");
}

// ColumnKeys takes the set, the number of merged runs, and the flags for class and points. Whole
// lists are compared, so a column that moves fails the test just as a missing one does.
TEST(ExportFileChoiceTest, EachKindOfRunAndMergeHasItsColumnSet) {
    using R = CExportResult;
    // The 14 race columns with both flags off. The list serves again below as the base that the
    // flags may only add to.
    const std::vector<std::string> race = {"lgHeader_Pos",
                                           "lgHeader_No",
                                           "lgHeader_Name",
                                           "lgHeader_Laps",
                                           "lgHeader_TotalTm",
                                           "lgHeader_Diff",
                                           "lgHeader_Gap",
                                           "lgHeader_AvgSpeed",
                                           "lgHeader_BestTm",
                                           "lgHeader_BestSpd",
                                           "lgHeader_In_Lap",
                                           "lgHeader_Car_RegNumber",
                                           "lgHeader_CarAdditional0",
                                           "lgHeader_CarAdditional1"};
    EXPECT_EQ(R::ColumnKeys(R::kRaceSet, 0, false, false), race);
    const std::vector<std::string> qualifying = {"lgHeader_Pos",
                                                 "lgHeader_PosInClass",
                                                 "lgHeader_No",
                                                 "lgHeader_Name",
                                                 "lgHeader_Class",
                                                 "lgHeader_BestTm",
                                                 "lgHeader_BestSpd",
                                                 "lgHeader_In_Lap",
                                                 "lgHeader_Diff",
                                                 "lgHeader_Gap",
                                                 "lgHeader_2nd_Best",
                                                 "lgHeader_2nd_Spd",
                                                 "lgHeader_2nd_Lap",
                                                 "lgHeader_Car_RegNumber",
                                                 "lgHeader_CarAdditional0",
                                                 "lgHeader_CarAdditional1",
                                                 "lgHeader_Points"};
    // Both flags are on, so the list holds the class position after the position, the class after
    // the name, and the points at the end. The run count is 0 as this is no merge.
    EXPECT_EQ(R::ColumnKeys(R::kQualifySet, 0, true, true), qualifying);

    // Class and points each add their entries in their places, and nothing else.
    struct Flags {
        bool showClass;
        bool showPoints;
        // The keys that the two flags must bring in, and that are filtered out again before the
        // comparison with the base list.
        std::vector<std::string> added;
    };
    for (const Flags& f : std::vector<Flags>{
             {true, false, {"lgHeader_PosInClass", "lgHeader_Class"}},
             {false, true, {"lgHeader_Points"}},
             {true, true, {"lgHeader_PosInClass", "lgHeader_Class", "lgHeader_Points"}}}) {
        std::vector<std::string> keys = R::ColumnKeys(R::kRaceSet, 0, f.showClass, f.showPoints);
        // Comparing with the flag checks both ways: the class position stands second when class is
        // shown, and is not there when it is off. The points line does the same for the last
        // place.
        EXPECT_EQ(keys[1] == "lgHeader_PosInClass", f.showClass);
        EXPECT_EQ(keys.back() == "lgHeader_Points", f.showPoints);
        // What is left after taking out the added keys must equal the race list in content and
        // order. With both flags on, 17 keys less 3 leave the 14 of the base.
        std::vector<std::string> rest;
        for (const std::string& key : keys) {
            if (std::find(f.added.begin(), f.added.end(), key) == f.added.end()) {
                rest.push_back(key);
            }
        }
        EXPECT_EQ(rest, race);
    }

    // Merges of three runs number their runs from 1; no class position in a merge.
    const std::vector<std::string> best = {"lgHeader_Pos",
                                           "lgHeader_No",
                                           "lgHeader_Name",
                                           "lgHeader_Class",
                                           "lgHeader_OverallBestTime",
                                           "lgHeader_InSession",
                                           "lgHeader_RunNameBest1",
                                           "lgHeader_RunName2nd1",
                                           "lgHeader_RunNameBest2",
                                           "lgHeader_RunName2nd2",
                                           "lgHeader_RunNameBest3",
                                           "lgHeader_RunName2nd3",
                                           "lgHeader_Car_RegNumber",
                                           "lgHeader_CarAdditional0",
                                           "lgHeader_CarAdditional1"};
    // Class is asked for, yet only the class column appears, after the name. Each run adds a pair,
    // best and second best, kept together by run: three runs give 6 columns, 15 in all.
    EXPECT_EQ(R::ColumnKeys(R::kMergeBestSet, 3, true, false), best);
    const std::vector<std::string> laps = {"lgHeader_Pos",
                                           "lgHeader_No",
                                           "lgHeader_Name",
                                           "lgHeader_Laps",
                                           "lgHeader_TotalTm",
                                           "lgHeader_InSession",
                                           "lgHeader_RunName1",
                                           "lgHeader_RunName2",
                                           "lgHeader_RunName3",
                                           "lgHeader_Car_RegNumber",
                                           "lgHeader_CarAdditional0",
                                           "lgHeader_CarAdditional1",
                                           "lgHeader_Points"};
    // A lap merge has one column for each run, between the session and the registration, and the
    // points flag still adds its column last: 6 + 3 + 3 + 1 = 13.
    EXPECT_EQ(R::ColumnKeys(R::kMergeLapSet, 3, false, true), laps);
    const std::vector<std::string> points = {"lgHeader_Pos",
                                             "lgHeader_No",
                                             "lgHeader_Name",
                                             "lgHeader_TotalPoints",
                                             "lgHeader_RunName1",
                                             "lgHeader_RunName2",
                                             "lgHeader_RunName3",
                                             "lgHeader_Car_RegNumber",
                                             "lgHeader_CarAdditional0",
                                             "lgHeader_CarAdditional1"};
    // The total points column belongs to the set itself: it is there with the points flag off, and
    // the separate points column is not.
    EXPECT_EQ(R::ColumnKeys(R::kMergePointSet, 3, false, false), points);
    // The empty set stays empty even with runs to number and both flags on.
    EXPECT_TRUE(R::ColumnKeys(R::kNoSet, 3, true, true).empty());

    // Which set: a race run, any other run, the three merge kinds, another kind and nothing.
    struct Subject {
        bool found;
        bool isMerge;
        uint8_t runType;
        uint8_t mergeKind;
        R::ColumnSet set;
    };
    // Run type 2 is a race, and 0 and 1 give the qualifying set. The merges carry run type 0 and
    // still get merge sets, so isMerge outweighs the run type. The last case has the race's type
    // but was not found, so it gets no set.
    for (const Subject& s : std::vector<Subject>{{true, false, 2, 0, R::kRaceSet},
                                                 {true, false, 0, 0, R::kQualifySet},
                                                 {true, false, 1, 0, R::kQualifySet},
                                                 {true, true, 0, 1, R::kMergeBestSet},
                                                 {true, true, 0, 2, R::kMergeLapSet},
                                                 {true, true, 0, 3, R::kMergePointSet},
                                                 {true, true, 0, 4, R::kNoSet},
                                                 {false, false, 2, 0, R::kNoSet}}) {
        // A new subject for each case, so no field carries over from the one before.
        ExportSubject subject;
        subject.found = s.found;
        subject.isMerge = s.isMerge;
        subject.runType = s.runType;
        subject.mergeKind = s.mergeKind;
        // The casts print numbers: a uint8_t would be streamed as a character. A failing race case
        // shows "20", run type 2 and merge kind 0.
        EXPECT_EQ(R::SetFor(subject), s.set) << int(s.runType) << int(s.mergeKind);
    }
}

}  // namespace
