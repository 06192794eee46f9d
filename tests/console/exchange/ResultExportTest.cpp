// The result, lap-time and passing exports against the result manager stand-in, offscreen: the
// files of a race list in the four formats against golden files and read back, the list's own
// columns given back after every export, the wizards' default names, profile and messages, the
// lap-time file written once when its view is complete, and the passing export of a plain list.
#include "console/exchange/ExchangeDialogs.h"
#include "console/exchange/ExportDialog.h"
#include "console/exchange/ExportFinishPage.h"
#include "console/exchange/ExportGeneralPage.h"
#include "console/exchange/ExportLaptimes.h"
#include "console/exchange/ExportLaptimesDialog.h"
#include "console/exchange/ExportLaptimesGeneralPage.h"
#include "console/exchange/ExportPassing.h"
#include "console/exchange/ExportPassingDialog.h"
#include "console/exchange/ExportPassingGeneralPage.h"
#include "console/exchange/ExportResult.h"

#include "console/app/DialogFactory.h"
#include "console/app/DialogLib.h"
#include "console/controls/RMListCtrl.h"
#include "console/ui/UTF8Button.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/XmlDocument.h"
#include "core/model/BaseRun.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "tests/console/exchange/WhileModal.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/fakes/ResultManagerEcho.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestLocation.h"

#include <QAbstractButton>
#include <QHeaderView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Cells = ExportedList::Cells;

// The id of the group "Club race" that kRun belongs to. The cup above it has its own id in kCup,
// so a change to kEvent's parent decides whether the run has an event and a track in its headings.
constexpr uint32_t kEvent = RMCommFixture::kEvent;
constexpr uint32_t kRun = RMCommFixture::kRun;
constexpr uint32_t kCup = 0x80000100;  // the event above the run's group
constexpr uint32_t kMerge = 0x20000001;

// Binary mode keeps line ends as they were written, which the golden comparison depends on. A file
// that cannot be opened gives an empty string and no exception, so a missing export shows up as a
// failed comparison or record count.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The page without the date and time of its "Generated on" line.
std::string WithoutDate(const std::string& html) {
    // Cuts from the end of the phrase to the next tag: "Generated on 1 May<" becomes "Generated
    // on<". If the phrase is missing, end is npos and date wraps around, but neither is used
    // because the page is returned unchanged. If the phrase is there, a '<' has to follow it, or
    // substr throws.
    const size_t at = html.find("Generated on");
    const size_t end = at == std::string::npos ? at : html.find('<', at);
    const size_t date = at + std::string("Generated on").size();
    return at == std::string::npos ? html : html.substr(0, date) + html.substr(end);
}

// The columns a list shows, in display order: caption and width.
std::vector<std::pair<std::string, int>> Shown(const CZelListCtrl& list) {
    // The pairs are compared as a whole before and after an export, so a column that is moved,
    // resized, added or lost makes the comparison fail.
    std::vector<std::pair<std::string, int>> shown;
    for (const int column : list.GetColumnOrderArray()) {
        shown.emplace_back(list.GetHeaderText(column), list.GetColumnWidth(column));
    }
    return shown;
}

// A caller's plain list (the run and merge view's, the passing list's): column definitions whose
// internal names are view keys, cells from a table, every second row's cells coloured.
class KeyList : public CZelListCtrl {
public:
    // Each pair is the view key first and the caption second, the reverse of the order AddColumn
    // takes them in. A column's id is its place in the definitions and also the index of its cell
    // in a row. Widths run 50, 51, 52 and so on, so two swapped columns cannot look alike to
    // Shown.
    KeyList(const std::vector<std::pair<std::string, std::string>>& columns,
            std::vector<Cells> rows)
        : m_rows(std::move(rows)) {
        for (size_t i = 0; i < columns.size(); ++i) {
            AddColumn(static_cast<int>(i), columns[i].second, columns[i].first, "", LVCFMT_LEFT,
                      50 + static_cast<int>(i), false);
        }
        // Only ids 0 to 2 are shown, so there must be at least three definitions. The others stay
        // defined but out of view, which lets a test see whether an export reaches columns its
        // caller does not show.
        for (int id = 0; id < 3; ++id) {
            ShowColumn(id);
        }
        SetItemCount(static_cast<int>(m_rows.size()));
    }
    // Goes from the list's column to the id given to AddColumn and takes that cell, so moving
    // columns does not mix up the data. Nothing checks the range: each row needs a cell for each
    // defined column.
    bool FillItem(ZListItem& item) const override {
        const int id = GetHeaderItemData(item.subItem);
        item.text = m_rows[static_cast<size_t>(item.item)][static_cast<size_t>(id)];
        return true;
    }
    // The base class fills in the colours first and only the background is replaced. Row 0 gets
    // 0xFFFFFF and row 1 gets 0x00FFFF, so two neighbouring rows differ in an exported page.
    int GetItemColors(ZListCustomDraw& draw) const override {
        CZelListCtrl::GetItemColors(draw);
        draw.clrTextBk = draw.item % 2 == 1 ? 0x00FFFF : 0xFFFFFF;
        return 0;
    }

private:
    // One entry per row, its cells in the order of the column definitions and not in display
    // order.
    std::vector<Cells> m_rows;
};

class ResultExportTest : public ::testing::Test {
protected:
    // The application object comes first because Qt needs one before any widget is made. The style
    // table is made current before a list is built.
    ResultExportTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        m_echo.Load();
        CRMComm& comm = m_echo.Comm();
        // The run "Heat 1" of the group "Club race" in the event "Spring Cup" at "Ring West".
        CModifyEvent* cup = comm.NewEvent();
        cup->SetEventName("Spring Cup");
        cup->SetTrackId(1);
        comm.CommitChanges(0, 0);
        m_echo.Answer();
        comm.FindEvent(kEvent)->SetParentId(kCup);
        comm.FindTrack(1)->SetName("Ring West");
        CRun& run = *comm.FindRun(kRun);
        // ResolveLinks comes last, after the group has its parent, so that the run can reach the
        // cup and its track for the headings. The type matters too: with a race the result wizard
        // offers "Race columns".
        run.SetRunName("Heat 1");
        run.SetType(CBaseRun::kTypeRace);
        run.ResolveLinks();
        // The double quotes in one name and the comma in another are there for the CSV file, where
        // both need quoting. The third competitor is a lap down, so its Diff and Gap hold text
        // instead of a time.
        m_echo.SetResults(kRun, {{11, 1, "7", "Anna Berg", 12, "1:02.5", "", ""},
                                 {12, 2, "8", "Ben \"Fast\" Cole", 12, "1:03.1", "+4.2", "4.2"},
                                 {13, 3, "9", "Cy, Dahl", 11, "1:05.0", "1 Lap", "1 Lap"}});
        m_echo.Answer();
        // The passing test makes its wizard by class name through CDialogFactory, which has to
        // know the exchange dialogs by then.
        RegisterExchangeDialogs();
    }
    // The current style table is a pointer to the member m_styles, so it is cleared here, before
    // the members are destroyed and the pointer would dangle.
    ~ResultExportTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The run's results list as the result window shows it: Name, Pos and Last Tm, moved and
    // resized by the operator.
    void OpenResults(CRMListCtrl& list) {
        // The view is opened for the run named by UniqueID, and its columns come with the answer.
        // They can be hidden and shown by key only after that, so Answer() must stay between
        // OpenView and HideAllColumns.
        list.SetDataSource(nullptr, &m_echo.Comm());
        CParameters parameters;
        parameters.SetUInt("UniqueID", kRun);
        list.OpenView("lgView_Results", true, parameters, 0);
        m_echo.Answer();
        list.HideAllColumns();
        for (const char* key : {"lgHeader_Pos", "lgHeader_Name", "lgHeader_LastTm"}) {
            list.ShowColumn(key);
        }
        // moveSection takes visual positions: moving 1 to 0 turns Pos, Name, Last Tm into Name,
        // Pos, Last Tm. resizeSection takes a logical index. An order and a width that differ from
        // the defaults make it visible if an export fails to put them back.
        list.horizontalHeader()->moveSection(1, 0);
        list.horizontalHeader()->resizeSection(2, 97);
    }

    // Checks only that the picture is not blank; its content is not compared with anything.
    void Shot(QWidget& window, const std::string& name) {
        EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(window, "exchange", name))) << name;
    }
    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }
    // With TRAMOX_UPDATE_GOLDEN set, the golden file is rewritten from the given bytes before it
    // is read, so the comparison then passes by construction. The temporary stream closes at the
    // end of its statement, which puts the bytes on disk before ReadBytes opens the file.
    void ExpectGolden(const std::string& bytes, const std::string& name) {
        const fs::path golden = fs::path(TestLocation("TRAMOX_EXCHANGE_GOLDEN")) / name;
        if (std::getenv("TRAMOX_UPDATE_GOLDEN") != nullptr) {
            std::ofstream(golden, std::ios::binary) << bytes;
        }
        EXPECT_EQ(bytes, ReadBytes(golden.string())) << name;
    }

    // As members, the language, services and profile are in place before the constructor body runs
    // and outlast the destructor body.
    EnglishLanguage m_english;
    FakeServices m_services;
    TestProfile m_profile;
    CZelStyleTable m_styles;
    ResultManagerEcho m_echo;
    TempDir m_folder;
};

// One CExportResult writes all four files with only the file name changed, so the extension alone
// picks the format. The list shows Name, Pos and Last Tm while the files hold the race set, so
// each export has to rearrange the list and then undo it.
TEST_F(ResultExportTest, ARaceListIsWrittenInEachFormatAndReadsBack) {
    CRMListCtrl list;
    OpenResults(list);
    const auto before = Shown(list);
    CExportResult result;
    result.SetData(nullptr, &m_echo.Comm());
    result.SetList(&list);
    result.SetId(kRun);
    // Class and points are switched off, so the expected header holds neither.
    result.SetShowClass(false);
    result.SetShowPoints(false);
    for (const char* name : {"race.csv", "race.txt", "race.xml", "race.html"}) {
        SCOPED_TRACE(name);
        result.SetFileName(Path(name));
        ASSERT_EQ(result.Export(), CExportResult::Outcome::kWritten);
        EXPECT_EQ(Shown(list), before) << "the list's columns, order and widths are back";
    }
    // The race set's columns the view has, in the set's order.
    const Cells header = {"Pos", "No", "Name", "Laps", "Diff", "Gap"};
    // The leader's empty Diff and Gap must come back as empty cells and not be dropped, or the row
    // would have four cells instead of six.
    const std::vector<Cells> rows = {{"1", "7", "Anna Berg", "12", "", ""},
                                     {"2", "8", "Ben \"Fast\" Cole", "12", "+4.2", "4.2"},
                                     {"3", "9", "Cy, Dahl", "11", "1 Lap", "1 Lap"}};
    const std::string csv = ReadBytes(Path("race.csv"));
    ExpectGolden(csv, "race.csv");
    // Reading back proves what the golden bytes alone do not: the name with double quotes and the
    // name with a comma each return as one unchanged cell.
    const ExportedList::Csv read = ExportedList::ReadCsv(csv);
    ASSERT_TRUE(read.read);
    // The header and three competitors.
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.records[0], header);
    EXPECT_EQ(std::vector<Cells>(read.records.begin() + 1, read.records.end()), rows);
    EXPECT_TRUE(read.captions.empty()) << "result lists have no row captions";

    const std::string txt = ReadBytes(Path("race.txt"));
    ExpectGolden(txt, "race.txt");
    const std::vector<Cells> lines = ExportedList::ReadTxt(txt);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[3], rows[2]);

    const std::string xml = ReadBytes(Path("race.xml"));
    ExpectGolden(xml, "race.xml");
    CXmlDocument xmlDocument;
    ASSERT_TRUE(xmlDocument.SetDocumentUtf8(xml));
    EXPECT_TRUE(xmlDocument.IsDocumentWellFormed());

    // The page's headings with the built-in English: "Results of " ends in a blank.
    const std::string html = ReadBytes(Path("race.html"));
    // The date and time differ on each run, so they are cut out before the page is compared or
    // stored as golden.
    ExpectGolden(WithoutDate(html), "race.html");
    // Two blanks stand after "of": one ends the phrase and the other joins it to the group's name.
    EXPECT_NE(html.find("<title>Results of  Club race Heat 1</title>"), std::string::npos);
    EXPECT_NE(html.find(">Spring Cup Ring West<"), std::string::npos);
    EXPECT_NE(html.find(">Results of  Club race - Heat 1<"), std::string::npos);
    CXmlDocument page;
    ASSERT_TRUE(page.SetDocumentUtf8(html));
    const ExportedList::HtmlTable table = ExportedList::ReadHtmlTable(page);
    ASSERT_TRUE(table.read);
    ASSERT_EQ(table.texts.size(), 4u);
    EXPECT_EQ(table.texts[0], header);
    // The row with double quotes is the one checked, since it also shows that the page's text
    // survives parsing as XML.
    EXPECT_EQ(table.texts[2], rows[1]);

    // A group without an event above it: the big heading begins with a blank.
    m_echo.Comm().FindEvent(kEvent)->SetParentId(0xFFFFFFFF);
    // The links are resolved again after the parent id changes, as in the constructor, so that the
    // headings no longer draw on the cup and its track.
    m_echo.Comm().FindRun(kRun)->ResolveLinks();
    result.SetFileName(Path("alone.html"));
    ASSERT_EQ(result.Export(), CExportResult::Outcome::kWritten);
    // With neither event nor track name, only the joining blank is left between the tags.
    EXPECT_NE(ReadBytes(Path("alone.html")).find("> </div>"), std::string::npos);
}

// Drives the wizard twice: once from the defaults through to the opened file, and once to see that
// the profile written by the first pass shapes the next start.
TEST_F(ResultExportTest, TheWizardWritesTheRunsResultsAsTheResultListAsksAndOpensThem) {
    CRMListCtrl list;
    OpenResults(list);
    const auto before = Shown(list);
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    const std::string chosen = Path("Heat1");
    // ShowExportDialog does not return until the wizard ends, so the steps are handed over before
    // the call and run while the dialog is open. They must end the wizard themselves, with OnNext
    // on the last page or with EndDialog.
    WhileModal<CExportDialog>([&](CExportDialog& wizard) {
        auto& general = *dynamic_cast<CExportGeneralPage*>(wizard.GetPage(0));
        // The folder is joined to the name without a separator, so LastPath has to end in a slash.
        // With no type stored yet, the name ends in .html.
        EXPECT_EQ(general.PathEdit().GetWindowTextUtf8(),
                  m_profile.Profile().GetProfileString("Export", "LastPath", "") +
                      "Club race - Heat 1 - Results.html");
        EXPECT_EQ(general.Button(CExportGeneralPage::kSetId).text().toStdString(), "Race columns");
        EXPECT_TRUE(general.Button(CExportGeneralPage::kSetId).isChecked());
        EXPECT_TRUE(general.Button(CExportGeneralPage::kClassId).isEnabled());
        Shot(wizard, "export-result-general");
        // The current columns: class and points do not count.
        general.Button(CExportGeneralPage::kCurrentId).click();
        EXPECT_FALSE(general.Button(CExportGeneralPage::kClassId).isEnabled());
        // The answer is whether the dialog was accepted, the path, and the chosen filter. Filter 0
        // turns "Heat1" into "Heat1.csv"; filter 1 gives .txt in the merge test.
        m_services.fileDialog.answers = {{true, chosen, 0}};
        general.OnBrowse();
        EXPECT_EQ(m_services.fileDialog.asked.back().filterIndex, 2) << "the page's type first";
        // Leaving the first page is what writes the file. The page index moves to 1 only if that
        // succeeds, which the assertion checks before the second page is used.
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        auto& finish = *dynamic_cast<CExportFinishPage*>(wizard.GetPage(1));
        EXPECT_FALSE(finish.OpenFileBox().isChecked());
        // The file is already written, so there is no way back to change its settings.
        EXPECT_FALSE(finish.CanGoBack());
        finish.OpenFileBox().setChecked(true);
        wizard.OnNext();
    });
    // std::any is read back by exact type, so the pointer type put in here matters: a CRMListCtrl*
    // for the results list, a CZelListCtrl* for a plain one.
    EXPECT_EQ(lib.ShowExportDialog(kRun, std::any(static_cast<CRMListCtrl*>(&list))), IDOK);
    // Written as the list shows it.
    const ExportedList::Csv read = ExportedList::ReadCsv(ReadBytes(chosen + ".csv"));
    // The header and three competitors, now in the list's own columns and order instead of the
    // race set.
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.records[0], (Cells{"Name", "Pos", "Last Tm"}));
    EXPECT_EQ(Shown(list), before);
    ZProfile& profile = m_profile.Profile();
    // The stored folder keeps its closing slash, which the next default name relies on.
    EXPECT_EQ(profile.GetProfileString("Export", "LastPath"), m_folder.Path().string() + "/");
    EXPECT_EQ(profile.GetProfileString("Export", "LastType"), ".csv");
    EXPECT_EQ(profile.GetProfileInt("Export", "Current", 0), 1);
    EXPECT_EQ(profile.GetProfileInt("ExportResults", "OpenFile", 0), 1) << "kept as it was left";
    ASSERT_EQ(m_services.urlOpener.opened.size(), 1u);
    EXPECT_EQ(m_services.urlOpener.opened[0], "file://" + chosen + ".csv");

    // The next export starts in that folder with that type and the current columns.
    WhileModal<CExportDialog>([&](CExportDialog& wizard) {
        // The values are checked as the page starts, before anything is clicked, so they can only
        // come from the profile.
        auto& general = *dynamic_cast<CExportGeneralPage*>(wizard.GetPage(0));
        EXPECT_EQ(general.PathEdit().GetWindowTextUtf8(), Path("Club race - Heat 1 - Results.csv"));
        EXPECT_TRUE(general.Button(CExportGeneralPage::kCurrentId).isChecked());
        wizard.EndDialog(IDCANCEL);
    });
    lib.ShowExportDialog(kRun, std::any(static_cast<CRMListCtrl*>(&list)));
}

// Fails in two ways, with a folder that does not exist and with a deleted run, and checks after
// each that the wizard stays on its first page and the list has its columns back.
TEST_F(ResultExportTest, AFailedExportKeepsThePageAndTheProfileAndGivesTheListItsColumnsBack) {
    CRMListCtrl list;
    OpenResults(list);
    const auto before = Shown(list);
    // Shown without a modal loop, so the steps run directly in the test body and the wizard can be
    // inspected after each one.
    CExportDialog wizard;
    wizard.SetData(&m_echo.Comm());
    wizard.SetSource(kRun, &list);
    wizard.show();
    auto& general = *dynamic_cast<CExportGeneralPage*>(wizard.GetPage(0));
    // The file cannot be created because its folders do not exist; the path itself is accepted by
    // the page.
    m_services.fileDialog.answers = {{true, Path("no/such/folder/r"), 0}};
    general.OnBrowse();
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    EXPECT_EQ(m_services.messageBox.shown.back().text, "Unable to create export file");
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Export error");
    EXPECT_EQ(Shown(list), before);
    // The default "none" comes back only if the key was never written, so a failed export leaves
    // no trace of its type.
    EXPECT_EQ(m_profile.Profile().GetProfileString("Export", "LastType", "none"), "none");

    // The run deleted while the wizard is open: said, and no file.
    m_services.fileDialog.answers = {{true, Path("r"), 0}};
    general.OnBrowse();
    CRun& run = *m_echo.Comm().FindRun(kRun);
    // The flag is added to the run's other flags, and the run stays in the model. The wizard
    // therefore has to look at the flag and cannot rely on the run being gone.
    run.SetFlags(run.GetFlags() | CBaseRun::kFlagDeleted);
    wizard.OnNext();
    EXPECT_EQ(wizard.GetCurrentIndex(), 0);
    EXPECT_EQ(m_services.messageBox.shown.back().text, "The run no longer exists.");
    EXPECT_FALSE(fs::exists(Path("r.csv")));
    EXPECT_EQ(Shown(list), before);
}

TEST_F(ResultExportTest, AMergeOfPointsIsWrittenWithItsRunsFromTheRunAndMergeViewsList) {
    CMerge& merge = *m_echo.Comm().FindMerge(kMerge);
    // This type makes the wizard offer "Point columns" where a race offers "Race columns".
    merge.SetType(3);
    merge.SetEventId(kEvent);
    // Three source runs, while the list below also defines a column for a fourth. The export is
    // expected to stop at R3, and the "x" cells would give R4 away.
    merge.SetRunIds({kRun, RMCommFixture::kOtherRun, 0x40000003});
    // The view's columns of a points merge, and the caller's choice of three of them.
    KeyList list({{"lgHeader_Pos", "Pos"},
                  {"lgHeader_Name", "Name"},
                  {"lgHeader_RunName1", "R1"},
                  {"lgHeader_No", "No"},
                  {"lgHeader_TotalPoints", "Total"},
                  {"lgHeader_RunName2", "R2"},
                  {"lgHeader_RunName3", "R3"},
                  {"lgHeader_Points", "Points"},
                  {"lgHeader_RunName4", "R4"}},
                 {{"1", "Anna Berg", "25", "7", "45", "20", "", "3", "x"},
                  {"2", "Ben Cole", "20", "8", "42", "22", "0", "2", "x"}});
    const auto before = Shown(list);
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    WhileModal<CExportDialog>([&](CExportDialog& wizard) {
        auto& general = *dynamic_cast<CExportGeneralPage*>(wizard.GetPage(0));
        EXPECT_EQ(general.Button(CExportGeneralPage::kSetId).text().toStdString(), "Point columns");
        general.Button(CExportGeneralPage::kSetId).click();
        general.Button(CExportGeneralPage::kClassId).setChecked(false);
        // Class off and points on: the header must end with Points and hold no class column.
        general.Button(CExportGeneralPage::kPointsId).setChecked(true);
        m_services.fileDialog.answers = {{true, Path("finals"), 1}};
        general.OnBrowse();
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        wizard.OnNext();
    });
    // The cast to CZelListCtrl* is needed here: a KeyList* inside std::any would be another type
    // and would not be found as a list.
    EXPECT_EQ(lib.ShowExportDialog(kMerge, std::any(static_cast<CZelListCtrl*>(&list))), IDOK);
    const std::vector<Cells> lines = ExportedList::ReadTxt(ReadBytes(Path("finals.txt")));
    ASSERT_EQ(lines.size(), 3u);
    // The columns follow the set's order and not the list's, where No comes after R1. Ben's cells
    // 2, Ben Cole, 20, 8, 42, 22, 0, 2 are thus written as 2, 8, Ben Cole, 42, 20, 22, 0, 2.
    EXPECT_EQ(lines[0], (Cells{"Pos", "No", "Name", "Total", "R1", "R2", "R3", "Points"}));
    EXPECT_EQ(lines[2], (Cells{"2", "8", "Ben Cole", "42", "20", "22", "0", "2"}));
    EXPECT_EQ(Shown(list), before);
    // Read with default 1, so 0 proves that the cleared box was stored.
    EXPECT_EQ(m_profile.Profile().GetProfileInt("Export", "Class", 1), 0);

    // A context without a list: said, and no wizard.
    for (const std::any& context : {std::any(), std::any(42)}) {
        // An empty context and one holding an int take the same path: exactly one new message box
        // and IDCANCEL. No WhileModal is set up, since no wizard is expected to open.
        const size_t shown = m_services.messageBox.shown.size();
        EXPECT_EQ(lib.ShowExportDialog(kMerge, context), IDCANCEL);
        ASSERT_EQ(m_services.messageBox.shown.size(), shown + 1);
        EXPECT_EQ(m_services.messageBox.shown.back().text, "Unable to create export file");
    }
}

// The lap-time export of the run: 2 competitors with 3 laps each and 2 sections.
class LaptimeExportTest : public ResultExportTest {
protected:
    // Runs after the base constructor, so the run exists already. The ids 21 and 22 are the ones
    // the lap rows refer to, and number, names and class make captions such as "7 - Anna Berg -
    // Pro".
    LaptimeExportTest() {
        m_echo.ReopenCompetitors(
            kRun,
            {{21, "7", "Anna", "Berg", 0, 0, "", "Pro"}, {22, "8", "Ben", "Cole", 0, 0, "", "Am"}},
            m_watcher);
        m_echo.SetLapTimeRows(kRun, 2, Laps());
    }
    // The view's order: by competitor, then lap.
    static std::vector<resultviews::LapTimesRow> Laps() {
        // The second value ties a lap to its competitor, and the number after the section times is
        // the mark that colours its lap time. Rows without one are unmarked. Both kinds are needed
        // for the colour checks.
        return {{1, 21, "10:00:01", 1, 1, "1:01.0", "98.1", {"20.1", "40.9"}},
                {2, 21, "10:01:02", 2, 2, "1:00.5", "99.0", {"20.0", "40.5"}, 3},
                {3, 21, "10:02:03", 3, 3, "1:00.9", "98.4", {"20.2", "40.7"}, 4},
                {4, 22, "10:00:02", 1, 1, "1:02.0", "97.0", {"20.5", "41.5"}},
                {5, 22, "10:01:04", 2, 2, "1:02.2", "96.8", {"20.6", "41.6"}, 11},
                {6, 22, "10:02:06", 3, 3, "1:01.9", "97.1", {"20.4", "41.5"}}};
    }
    // Opens the view of the lap times for the file, as leaving the first page does.
    void Open(CExportLaptimes& laptimes, const std::string& path, bool sections, bool transponder) {
        // The run, the file and the options are set before Open() because they decide the columns
        // and the target. Open() only asks for the view; the file follows once m_echo.Answer()
        // brings the rows.
        laptimes.SetDataSource(nullptr, &m_echo.Comm());
        laptimes.SetRunId(kRun);
        laptimes.SetFileName(path);
        laptimes.SetSectionTimes(sections);
        laptimes.SetTransponderInfo(transponder);
        // ASSERT_TRUE leaves only this helper when it fails, and the calling test goes on.
        ASSERT_TRUE(laptimes.Open());
    }

    class Watcher : public CCompetitorsObserver {};
    Watcher m_watcher;
};

TEST_F(LaptimeExportTest, EveryLapIsWrittenUnderItsCompetitorWithTheRunsColumns) {
    // The run type and two options go in, and the header they must lead to comes out.
    struct Case {
        uint8_t type;
        bool sections;
        bool transponder;
        Cells header;
    };
    // Type 2 adds Lead Lap after Lap. Transponder details add Hits, Strength and Noise, and
    // sections add S1 and S2, which stay last even when both options are on.
    const std::vector<Case> cases = {
        {0, false, false, {"Time of Day", "Lap", "Lap Time", "Speed"}},
        {2, false, false, {"Time of Day", "Lap", "Lead Lap", "Lap Time", "Speed"}},
        {2,
         true,
         true,
         {"Time of Day", "Lap", "Lead Lap", "Lap Time", "Speed", "Hits", "Strength", "Noise", "S1",
          "S2"}},
    };
    // Numbers the trace and the files, so the cases write laps0.csv, laps1.csv and laps2.csv; the
    // last is read again after the loop.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        m_echo.Comm().FindRun(kRun)->SetType(c.type);
        CExportLaptimes laptimes;
        const std::string path = Path("laps" + std::to_string(n++) + ".csv");
        Open(laptimes, path, c.sections, c.transponder);
        m_echo.Answer();
        ASSERT_TRUE(laptimes.IsWritten());
        const ExportedList::Csv read = ExportedList::ReadCsv(ReadBytes(path));
        ASSERT_TRUE(read.read);
        // The header and six laps. The competitors' caption lines are collected apart in
        // read.captions and do not count here.
        ASSERT_EQ(read.records.size(), 7u);
        EXPECT_EQ(read.records[0], c.header);
        EXPECT_EQ(read.captions,
                  (std::vector<std::string>{"7 - Anna Berg - Pro", "8 - Ben Cole - Am"}));
    }
    // The laps by competitor (the view's order), with the race's lead lap and the sections.
    const std::vector<Cells> txt = ExportedList::ReadTxt(ReadBytes(Path("laps2.csv")));
    // Read as plain lines, the captions count too: one header, two captions and six laps make 9.
    EXPECT_EQ(txt.size(), 9u);
    CExportLaptimes laptimes;
    Open(laptimes, Path("laps.txt"), true, false);
    m_echo.Answer();
    const std::vector<Cells> lines = ExportedList::ReadTxt(ReadBytes(Path("laps.txt")));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], Cells{"7 - Anna Berg - Pro"});
    EXPECT_EQ(lines[2], (Cells{"10:00:01", "1", "1", "1:01.0", "98.1", "20.1", "40.9"}));
    EXPECT_EQ(lines[5], Cells{"8 - Ben Cole - Am"});

    // Grey and white rows by index; marks 3, 4 and 11 in their colours with white text.
    using Colors = IListSource::CellColors;
    // A place in display order, not a column index. It goes through GetColumnOrderArray before
    // GetCellColors is asked, and the caption check guards against a changed column set.
    const int lapTime = 3;  // Time of Day, Lap, Lead Lap, Lap Time ...
    ASSERT_EQ(laptimes.GetHeaderText(laptimes.GetColumnOrderArray()[lapTime]), "Lap Time");
    const int column = laptimes.GetColumnOrderArray()[lapTime];
    const std::vector<int> rows = {0, 1, 2, 3, 4};
    std::vector<Colors> colours;
    for (const int row : rows) {
        colours.push_back(laptimes.GetCellColors(row, column));
    }
    // Each pair is text colour, then background. Rows 0 and 3 are unmarked and show the plain
    // stripes, even and odd; rows 1, 2 and 4 carry the marks 3, 4 and 11.
    EXPECT_EQ(colours[0], (Colors{0x000000, 0xFFFFFF}));
    EXPECT_EQ(colours[1], (Colors{0xFFFFFF, 0x27B154}));
    EXPECT_EQ(colours[2], (Colors{0xFFFFFF, 0xC52780}));
    EXPECT_EQ(colours[3], (Colors{0x000000, 0xE6E6E6}));
    EXPECT_EQ(colours[4], (Colors{0xFFFFFF, 0xD99117}));
    // A mark colours the lap time only: in the same row 1 the time of day keeps the stripe of an
    // odd row.
    EXPECT_EQ(laptimes.GetCellColors(1, laptimes.GetColumnOrderArray()[0]),
              (Colors{0x000000, 0xE6E6E6}));

    // The page: "Laptimes of" and "on" in its headings.
    CExportLaptimes page;
    Open(page, Path("laps.html"), false, false);
    m_echo.Answer();
    const std::string html = ReadBytes(Path("laps.html"));
    EXPECT_NE(html.find("<title>Laptimes of Club race Heat 1</title>"), std::string::npos);
    EXPECT_NE(html.find(">Spring Cup on Ring West<"), std::string::npos);
}

TEST_F(LaptimeExportTest, TheFileIsWrittenOnceWhenTheViewIsComplete) {
    // The server's answer in parts: the columns, then the whole view, then later laps.
    int32_t viewId = -1;
    m_echo.ScriptAnswer(RM_ViewSubscribe, [&](CMessage& message) {
        std::string name;
        message.GetString(name).GetInt32(viewId);
        m_echo.Deliver(RM_ViewSubscribe, [&](CVxBuffer& b) {
            b.PutInt32(viewId);
            b.PutRawVector(resultviews::LapTimesColumns(2));
        });
    });
    const std::vector<resultviews::LapTimesRow> laps = Laps();
    CExportLaptimes laptimes;
    const std::string path = Path("laps.csv");
    Open(laptimes, path, true, false);
    m_echo.Answer();
    // Still -1 if the subscription never arrived, and then the messages below would go to no view.
    ASSERT_GE(viewId, 0);
    // Rows told before the view is whole are a part of it.
    laptimes.OnViewRowsChanged(CVxViewObserver::kRowsAdded, laptimes.GetView());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(laptimes.GetState(), CExportLaptimes::State::kWaiting);
    // The whole view as the server first knows it, with four of the six laps. This message, unlike
    // the notice of added rows before it, lets the file be written.
    m_echo.Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
        b.PutInt32(viewId);
        b.PutRawVector(resultviews::LapTimesRows(
            std::vector<resultviews::LapTimesRow>(laps.begin(), laps.begin() + 4), 2));
    });
    ASSERT_TRUE(laptimes.IsWritten());
    const std::string written = ReadBytes(path);
    EXPECT_EQ(ExportedList::ReadCsv(written).records.size(), 5u);
    // The two remaining laps reach the list, which grows from 4 to 6 rows, but the file keeps its
    // header and four laps.
    m_echo.Deliver(RM_ViewRowsAdded, [&](CVxBuffer& b) {
        b.PutInt32(viewId);
        b.PutRawVector(resultviews::LapTimesRows(
            std::vector<resultviews::LapTimesRow>(laps.begin() + 4, laps.end()), 2));
    });
    EXPECT_EQ(laptimes.GetItemCount(), 6);
    EXPECT_EQ(ReadBytes(path), written) << "written once";
}

TEST_F(LaptimeExportTest, TheWizardSaysWhenTheFileCannotBeWrittenAndLetsAnotherBeChosen) {
    m_echo.Comm().FindRun(kRun)->SetType(CBaseRun::kTypeRace);
    CDialogLib lib(nullptr, &m_echo.Comm(), nullptr, nullptr, nullptr);
    WhileModal<CExportLaptimesDialog>([&](CExportLaptimesDialog& wizard) {
        auto& general = *dynamic_cast<CExportLaptimesGeneralPage*>(wizard.GetPage(0));
        EXPECT_EQ(general.PathEdit().GetWindowTextUtf8(),
                  m_profile.Profile().GetProfileString("ExportLaptimes", "LastPath", "") +
                      "Club race - Heat 1 - laptimes.html");
        EXPECT_TRUE(general.Button(CExportLaptimesGeneralPage::kSectionTimesId).isChecked());
        EXPECT_FALSE(general.Button(CExportLaptimesGeneralPage::kTransponderId).isChecked());
        m_services.fileDialog.answers = {{true, Path("no/such/laps"), 0}};
        general.OnBrowse();
        // Unlike the result export, this moves on even though the path is bad: the file is not
        // created until the rows arrive, so the failure can show only on the second page.
        wizard.OnNext();
        ASSERT_EQ(wizard.GetCurrentIndex(), 1);
        auto& finish = *dynamic_cast<CExportFinishPage*>(wizard.GetPage(1));
        EXPECT_FALSE(finish.CanGoNext()) << "until the rows come";
        EXPECT_TRUE(finish.CanCancel()) << "while it waits";
        // The rows arrive, the write fails and the message appears. The page then allows only the
        // way back, so another file can be chosen.
        m_echo.Answer();
        EXPECT_EQ(m_services.messageBox.shown.back().text, "Unable to create export file");
        EXPECT_FALSE(finish.CanGoNext());
        EXPECT_TRUE(finish.CanGoBack());
        wizard.OnBack();
        ASSERT_EQ(wizard.GetCurrentIndex(), 0);
        m_services.fileDialog.answers = {{true, Path("laps"), 0}};
        general.OnBrowse();
        // Leaving the first page again opens the view anew with the new path, so another Answer()
        // is needed before the file exists.
        wizard.OnNext();
        m_echo.Answer();
        EXPECT_TRUE(finish.CanGoNext());
        EXPECT_FALSE(finish.CanGoBack());
        // The frame asks its page again on its timer.
        EXPECT_TRUE(ProcessEventsUntil([&] { return wizard.NextButton().isEnabled(); }));
        EXPECT_FALSE(wizard.BackButton().isEnabled());
        // Once the file is written there is nothing left to cancel or go back to; only Next ends
        // the wizard.
        EXPECT_FALSE(finish.CanCancel());
        Shot(wizard, "export-laptimes-finish");
        wizard.OnNext();
    });
    EXPECT_EQ(lib.ExportLapTimes(kRun), IDOK);
    // The header and six laps, in the file chosen at the second try.
    EXPECT_EQ(ExportedList::ReadCsv(ReadBytes(Path("laps.csv"))).records.size(), 7u);
    EXPECT_EQ(m_profile.Profile().GetProfileString("ExportLaptimes", "LastType"), ".csv");
    EXPECT_TRUE(m_services.urlOpener.opened.empty()) << "the box is not checked at first";
}

TEST_F(ResultExportTest, ThePassingListIsWrittenWithEveryColumnAndShowsItsOwnAgain) {
    // The passing list shows Time, Number and Lap of its five columns, moved.
    KeyList list({{"lgHeader_Time", "Time"},
                  {"lgHeader_No", "No"},
                  {"lgHeader_Lap", "Lap"},
                  {"lgHeader_Transponder", "Transponder"},
                  {"lgHeader_Hits", "Hits"}},
                 {{"10:00:01", "7", "1", "1001", "40"}, {"10:00:02", "8", "1", "1002", "38"}});
    // Visual positions again: Time, No, Lap becomes Lap, Time, No. The export must not take over
    // this order but has to leave it in place afterwards.
    list.horizontalHeader()->moveSection(2, 0);
    // Keeps the captions only, so the later comparison covers which columns are shown and their
    // order, but not their widths.
    const std::vector<std::string> captions = [&] {
        std::vector<std::string> shown;
        for (const auto& [caption, width] : Shown(list)) {
            shown.push_back(caption);
        }
        return shown;
    }();
    // The result export left XML behind: the passing export writes a page.
    m_profile.Profile().WriteProfileString("Export", "LastType", ".xml");
    // Stored with the closing slash that the default name is appended to; this also sends the file
    // into the test's folder without a file dialog.
    m_profile.Profile().WriteProfileString("Export", "LastPath", m_folder.Path().string() + "/");
    DialogArgs args;
    args.rmComm = &m_echo.Comm();
    args.id = kRun;
    // Carries the list in the same form as the result export's context, as a CZelListCtrl* and not
    // as the derived type.
    args.passThrough = static_cast<CZelListCtrl*>(&list);
    // The factory returns the dialog through its interface and made owns it. The reference taken
    // from it stays valid until made goes out of scope.
    std::unique_ptr<IFactoryDialog> made =
        CDialogFactory::CreateDialog("CExportPassingDialog", args);
    auto& wizard = *dynamic_cast<CExportPassingDialog*>(made.get());
    wizard.show();
    auto& general = *dynamic_cast<CExportPassingGeneralPage*>(wizard.GetPage(0));
    EXPECT_EQ(general.PathEdit().GetWindowTextUtf8(), Path("Club race - Heat 1.html"));
    EXPECT_TRUE(general.Button(CExportPassingGeneralPage::kAllId).isChecked());
    Shot(wizard, "export-passings-general");
    // No file was browsed for, so the export goes to the default path shown in the edit.
    wizard.OnNext();
    ASSERT_EQ(wizard.GetCurrentIndex(), 1);
    CXmlDocument page;
    ASSERT_TRUE(page.SetDocumentUtf8(ReadBytes(Path("Club race - Heat 1.html"))));
    const ExportedList::HtmlTable table = ExportedList::ReadHtmlTable(page);
    ASSERT_EQ(table.texts.size(), 3u);
    // All five columns in the order they were defined, although the list shows three of them in
    // another order.
    EXPECT_EQ(table.texts[0], (Cells{"Time", "No", "Lap", "Transponder", "Hits"}));
    EXPECT_EQ(table.texts[2], (Cells{"10:00:02", "8", "1", "1002", "38"}));
    // classes[0] belongs to the header, so these are list rows 0 and 1, which
    // KeyList::GetItemColors gives different backgrounds.
    EXPECT_NE(table.classes[1], table.classes[2]) << "the list's own colours";
    std::vector<std::string> after;
    for (const auto& [caption, width] : Shown(list)) {
        after.push_back(caption);
    }
    EXPECT_EQ(after, captions) << "its own columns again";
    auto& finish = *dynamic_cast<CExportFinishPage*>(wizard.GetPage(1));
    EXPECT_TRUE(finish.OpenFileBox().isChecked()) << "checked at first";
    // Set just before the last Next, because the exported file is opened only when the wizard
    // finishes.
    m_services.urlOpener.fail = true;
    wizard.OnNext();
    EXPECT_EQ(m_services.messageBox.shown.back().caption, "Open export file error");
    EXPECT_EQ(m_services.messageBox.shown.back().text, "Unable to open the exported file.");
    EXPECT_FALSE(wizard.isVisible()) << "the wizard ends all the same";
    // The .xml stored before the wizard opened has been replaced by the type that was written.
    EXPECT_EQ(m_profile.Profile().GetProfileString("Export", "LastType"), ".html");
}

}  // namespace
