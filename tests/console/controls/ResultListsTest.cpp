// The run result list and the report lists over views of the result-manager client fed the
// server's messages: parameter sets, default columns and column sets, correction images, cell
// colours, the context menus, and each command's modification records and commit with a
// scripted message box and recording dialogs.
#include "console/controls/IResultListDialogs.h"
#include "console/controls/RMReportListCtrl.h"
#include "console/controls/RMRunResultListCtrl.h"
#include "console/controls/ResultListMenu.h"
#include "console/ui/ZListCustomDraw.h"
#include "console/ui/ZListItem.h"
#include "console/ui/ZelStyleTable.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/ManualClock.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/Run.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/kit/TestProfile.h"
#include "tests/core/comm/RMCommFixture.h"
#include "tests/core/comm/ViewMessages.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VM = ViewMessages;

// Two windows of different classes that host a report list.
class RunResultWindow : public QWidget {};
// Neither host declares Q_OBJECT, so Qt's meta-object would call both plain QWidget. The run
// information report is still expected to end its column set name in RunResultWindow or
// ResultFormWindow, so renaming a class here means changing those expectations.
class ResultFormWindow : public QWidget {};

namespace {

// What the lists asked of the shared dialogs, one line per call.
class RecordingDialogs : public IResultListDialogs {
public:
    // The lists reach their dialogs through a static current pointer. Registering in the
    // constructor and clearing it in the destructor ties that pointer to the life of the fixture
    // member, so it is not left dangling between tests.
    RecordingDialogs() { SetCurrent(this); }
    ~RecordingDialogs() override { SetCurrent(nullptr); }
    // Answers false, yet the edit test still expects ShowCompetitorDialog to follow. The show flag
    // is written only when true, so a line without " show" also proves that the list passed false.
    bool EditCompetitorInRun(uint32_t runId, uint32_t competitorId, bool show) override {
        calls.push_back("edit " + Hex(runId) + " " + std::to_string(competitorId) +
                        (show ? " show" : ""));
        return false;
    }
    bool ShowCompetitorDialog() override {
        calls.push_back("show competitors");
        return true;
    }
    int PreparePenaltyDialog(uint32_t runId, uint32_t competitorId, bool show) override {
        calls.push_back("penalty " + Hex(runId) + " " + std::to_string(competitorId) +
                        (show ? " show" : ""));
        return 0;
    }
    int ShowPenaltyDialog(uint32_t runId) override {
        calls.push_back("show penalties " + Hex(runId));
        return 0;
    }
    // Copies the parameters because the tests look at them after the call has returned. A second
    // print overwrites the first copy, while both calls stay in the log.
    int PrintTemplate(const CParameters& parameters, const std::string& templateName,
                      const std::any& printSource) override {
        printed = parameters;
        calls.push_back("print \"" + templateName + "\"" +
                        (printSource.has_value() ? " with list" : ""));
        return 0;
    }
    // Records only whether a context came along, not what it holds. For the fixture's run the line
    // reads "export 40000001 with list".
    int ShowExportDialog(uint32_t id, const std::any& context) override {
        calls.push_back("export " + Hex(id) + (context.has_value() ? " with list" : ""));
        return 0;
    }
    static std::string Hex(uint32_t value) {
        // Eight hex digits and the terminator need nine characters, so 16 is enough for a 32-bit
        // value. Run 1073741825 prints as 40000001.
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }
    std::vector<std::string> calls;
    CParameters printed;
};

// Opens the run's competitor list, as the window that shows the run does.
class CompetitorWatcher : public CCompetitorsObserver {};

// The id has to equal the id of a result row for the list to connect the two: competitor 7 belongs
// to the row built with ResultRow(7, ...). The defaults describe a competitor with status 0 and no
// corrections.
struct Competitor {
    uint32_t id;
    std::string first;
    std::string last;
    uint8_t status = 0;
    int64_t totalCorrection = 0;
    int16_t positionCorrection = 0;
};

// Tests drive a list from both ends: Deliver feeds it messages as the server would, and Sent
// together with the recording services shows what the list did in return. The usual order is
// competitors, open run, columns, rows, then the action under test.
class ResultListsTest : public ::testing::Test, public RMCommFixture {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is constructed, and the tests
        // create their lists right after SetUp.
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
        Load();
    }
    // The table is a member of the fixture and dies with it, so the static pointer is cleared
    // first.
    void TearDown() override { CZelStyleTable::SetCurrent(nullptr); }

    // Dereferences the result of FindRun without a check, so the id must be that of a loaded run.
    // The returned reference is the shared run itself: a type or flag set through it is what a
    // list opened later sees.
    CRun& Run(uint32_t id = kRun) { return *Comm().FindRun(id); }

    // Attaches the observer to the run and then delivers the run's competitors. Tests that need
    // status, corrections or commands on a competitor call this; without it the result rows exist
    // but have no competitor records behind them.
    void OpenCompetitors(const std::vector<Competitor>& competitors, uint32_t runId = kRun) {
        m_watcher.Attach(&Run(runId));
        Deliver(DM_OpenRun, [&](CVxBuffer& b) {
            // The count must match the number of records that follow, since the reader has nothing
            // else to tell it where the records end and the announcement count begins.
            b.PutUInt32(runId).PutInt32(static_cast<int32_t>(competitors.size()));
            for (const Competitor& c : competitors) {
                CBaseCompetitor record;
                record.SetId(c.id);
                record.SetFirstName(c.first);
                record.SetLastName(c.last);
                record.SetStatus(c.status);
                record.SetCorrectionTotalTime(c.totalCorrection);
                record.SetCorrectionPosition(c.positionCorrection);
                // False writes the record into the buffer; SentStatuses passes true to read one
                // back.
                record.Serialize(b, false);
            }
            b.PutInt32(0);  // no announcements
        });
    }

    // The column block has to arrive before the rows, because cells carry no column name and are
    // matched by position. A null view ends only this helper, as ASSERT returns from the function
    // it stands in; the calling test goes on with a recorded failure.
    void SendColumns(CVxView* view, const std::vector<VM::Column>& columns) {
        ASSERT_NE(view, nullptr);
        Deliver(RM_ViewSubscribe, [&](CVxBuffer& b) {
            b.PutInt32(view->GetId());
            b.PutRawVector(VM::ColumnBlock({}, columns));
        });
    }
    void SendRows(CVxView* view, const std::vector<Bytes>& rows) {
        ASSERT_NE(view, nullptr);
        Deliver(RM_ViewAllRows, [&](CVxBuffer& b) {
            b.PutInt32(view->GetId());
            b.PutRawVector(VM::Update({}, rows));
        });
    }

    // The results view: position, number, name, laps, total time, best time, gap, with the
    // highlight codes given for the total time cells.
    static std::vector<VM::Column> ResultColumns() {
        // Starts with string columns throughout; the indexes changed after the loop are position
        // 0, laps 3, total time 4 and best time 5.
        std::vector<VM::Column> columns;
        for (const char* key :
             {"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Laps", "lgHeader_TotalTm",
              "lgHeader_BestTm", "lgHeader_Diff", "lgHeader_LastTm", "lgHeader_InLap",
              "lgHeader_Gap", "lgHeader_NoPitsStops"}) {
            // None shown by default: the list chooses.
            columns.push_back({3, key, std::string(key).substr(9), 255, 80, 1, 0});
        }
        columns[0].type = 1;
        columns[3].type = 1;
        columns[4].type = 4;
        columns[5].type = 4;
        return columns;
    }
    // Builds the eleven cells in the order of ResultColumns, so a column added there needs a cell
    // at the same place here. Time values are in microseconds: 600'000'000 is the 600 seconds
    // shown as "10:00.000". Only the total time cell takes a highlight code.
    static Bytes ResultRow(int32_t id, int32_t pos, const std::string& no, const std::string& name,
                           uint8_t totalStyle = 0) {
        return VM::Row(
            id, 0,
            VM::Cat({VM::IntegerCell(pos), VM::StringCell(no), VM::StringCell(name),
                     VM::IntegerCell(12), VM::TimeCell(600'000'000, "10:00.000", totalStyle),
                     VM::TimeCell(48'000'000, "48.000"), VM::StringCell(""), VM::StringCell("49.1"),
                     VM::StringCell("1"), VM::StringCell(""), VM::StringCell("0")}));
    }

    // Opens the run, then plays the server's part with columns and three rows. Rows 0, 1 and 2
    // have the ids 7, 8 and 9 and the total time codes 14, 0 and 5; several tests rely on these
    // numbers. A run type or flags must be set before the call, as the list chooses its columns on
    // opening.
    CVxView* OpenFilledRun(CRMRunResultListCtrl& list, bool byClass = false,
                           const std::string& filter = "") {
        list.SetDataSource(nullptr, &Comm());
        list.OpenRun(kRun, byClass, filter);
        CVxView* view = list.GetView();
        SendColumns(view, ResultColumns());
        SendRows(view, {ResultRow(7, 1, "12", "Anna Berg", 14), ResultRow(8, 2, "5", "Ben Cole"),
                        ResultRow(9, 3, "33", "Carl Dahl", 5)});
        return view;
    }

    // The place of a name in the result serves as the column index for images, colours and texts,
    // so the names must be fetched after the last ShowColumn or HideColumn.
    static std::vector<std::string> ColumnNames(const CRMListCtrl& list) {
        std::vector<std::string> names;
        list.GetColumnNames(names);
        return names;
    }
    // Flattens a menu so that a whole one can be compared as strings. A separator becomes "-", a
    // checked item gets " [x]", and a submenu follows after " >" with its checks written without
    // the space, as in "lgMenu_DNF > ... lgCombo_Yes[x]". Submenus are followed one level deep.
    static std::vector<std::string> Texts(const std::vector<ZMenuItem>& items) {
        std::vector<std::string> texts;
        for (const ZMenuItem& item : items) {
            std::string text = item.separator ? "-" : item.text;
            if (item.checked) {
                text += " [x]";
            }
            if (!item.items.empty()) {
                text += " >";
                for (const ZMenuItem& sub : item.items) {
                    text += " " + (sub.separator ? std::string("-") : sub.text) +
                            (sub.checked ? "[x]" : "");
                }
            }
            texts.push_back(text);
        }
        return texts;
    }
    // The competitors a DM_ModifyCompetitor message sent carries: id and status.
    std::vector<std::pair<uint32_t, int>> SentStatuses() const {
        std::vector<std::pair<uint32_t, int>> statuses;
        for (CMessage* message : Sent()) {
            if (message->GetId() != DM_ModifyCompetitor) {
                continue;
            }
            // Reading moves the message's position, so it is set back to the start before the
            // fields are read.
            message->Rewind();
            uint32_t owner = 0;
            int32_t count = 0;
            // The owner is read only to step over it. After the count, an id stands before each
            // record, unlike in the DM_OpenRun message built above, where the records follow one
            // another directly.
            message->GetUInt32(owner).GetInt32(count);
            for (int32_t i = 0; i < count; ++i) {
                uint32_t id = 0;
                message->GetUInt32(id);
                CBaseCompetitor record;
                record.Serialize(*message, true);
                statuses.emplace_back(id, record.GetStatus());
            }
        }
        return statuses;
    }
    size_t SentCount(uint16_t id) const {
        size_t count = 0;
        for (CMessage* message : Sent()) {
            count += message->GetId() == id ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order and before the RMCommFixture base, so the watcher
    // goes first, while the comm object that holds its run still exists.
    CZelStyleTable m_styles;
    TestProfile m_profile;
    FakeServices m_services;
    RecordingDialogs m_dialogs;
    CompetitorWatcher m_watcher;
};

// The four cases fit a simple sum: 0 for a run of type 2 and 1 for the other types tried, plus 2
// when results go by class. A type 2 run by class gives "2", a type 0 run by class gives "3".
TEST_F(ResultListsTest, OpenRunAsksForTheResultsByRunTypeAndClass) {
    struct Case {
        uint8_t type;
        bool byClass;
        std::string filter;
        std::string sortType;
    };
    for (const Case& c : std::vector<Case>{{2, false, "", "0"},
                                           {1, false, "", "1"},
                                           {2, true, "Junior", "2"},
                                           {0, true, "", "3"}}) {
        // The type is set on the shared run before opening, because the sort type and the column
        // set are both taken from it. The next case overwrites it.
        Run().SetType(c.type);
        CRMRunResultListCtrl list;
        list.SetDataSource(nullptr, &Comm());
        list.OpenRun(kRun, c.byClass, c.filter);
        ASSERT_NE(list.GetView(), nullptr);
        EXPECT_EQ(list.GetView()->GetName(), "lgView_Results");
        const CParameters& parameters = list.GetView()->GetParameters();
        // The run id goes out in decimal: 0x40000001 is 1073741825.
        EXPECT_EQ(parameters.GetStringValue("UniqueID"), "1073741825");
        EXPECT_EQ(parameters.GetStringValue("SortType"), c.sortType);
        EXPECT_EQ(parameters.GetStringValue("ClassFilter"), c.filter);
        EXPECT_EQ(list.GetColumnSetName(), c.type == 2 ? "RaceSetup" : "QualifySetup");
        list.CloseView();
    }
}

TEST_F(ResultListsTest, AnUnknownRunLeavesTheListAsItIs) {
    CRMRunResultListCtrl list;
    list.SetDataSource(nullptr, &Comm());
    // No run with this id has been loaded. OpenRun must stop before it sets the run or asks for a
    // view, so both stay null.
    list.OpenRun(0x40000077, false, "");
    EXPECT_EQ(list.GetRun(), nullptr);
    EXPECT_EQ(list.GetView(), nullptr);
}

// Eleven columns are delivered, none marked to be shown, so the seven expected names are the
// list's own choice. A type 2 run gets the gap and the pit stops, a type 1 run the best time and
// the lap it was set in.
TEST_F(ResultListsTest, DefaultColumnsByRunTypeAndTheColumnSetKeptOnClose) {
    Run().SetType(2);
    CRMRunResultListCtrl race;
    OpenFilledRun(race);
    EXPECT_EQ(
        ColumnNames(race),
        (std::vector<std::string>{"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_Diff",
                                  "lgHeader_Gap", "lgHeader_LastTm", "lgHeader_NoPitsStops"}));
    EXPECT_EQ(race.GetView()->GetSortColumnName(), "lgHeader_Pos");
    // The column is hidden before the view closes, since closing is when the column set is written
    // to the profile.
    race.HideColumn(std::string("lgHeader_Gap"));
    race.CloseView();
    EXPECT_EQ(race.GetRun(), nullptr);
    // The default is empty too, so a key that was never written fails this check just like an
    // empty one.
    EXPECT_NE(m_profile.Profile().GetProfileString("listctrl", "RaceSetup_internal_names", ""), "");

    Run().SetType(1);
    // Opens with the QualifySetup column set, so the choice just saved under RaceSetup has no
    // effect on the columns expected here.
    CRMRunResultListCtrl qualifying;
    OpenFilledRun(qualifying);
    EXPECT_EQ(
        ColumnNames(qualifying),
        (std::vector<std::string>{"lgHeader_Pos", "lgHeader_No", "lgHeader_Name", "lgHeader_BestTm",
                                  "lgHeader_Diff", "lgHeader_LastTm", "lgHeader_InLap"}));
}

TEST_F(ResultListsTest, CorrectionImagesOnlyInTheCorrectedCells) {
    // The corrections live in the competitor records and not in the row cells, so these must be
    // delivered for an image to appear. Carl's row has no record at all, which covers the lookup
    // that finds nothing.
    OpenCompetitors({{7, "Anna", "Berg", 0, 5'000'000, 0}, {8, "Ben", "Cole", 0, 0, 2}});
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    // Neither total time nor laps is among the default columns of either run type. Both are shown
    // before the names are collected, or their indexes would be missing.
    list.ShowColumn(std::string("lgHeader_TotalTm"));
    list.ShowColumn(std::string("lgHeader_Laps"));
    const std::vector<std::string> names = ColumnNames(list);
    // Turns a column name into its index among the shown columns, so the checks do not depend on
    // column order. Image -1 means no image.
    auto image = [&](int row, const std::string& column) {
        const auto it = std::find(names.begin(), names.end(), column);
        return list.GetItemImage(row, static_cast<int>(it - names.begin()));
    };
    // Row 0 is Anna (total time corrected), row 1 Ben (position corrected), row 2 Carl (none).
    EXPECT_EQ(image(0, "lgHeader_TotalTm"), 14);
    EXPECT_EQ(image(0, "lgHeader_Pos"), -1);
    EXPECT_EQ(image(0, "lgHeader_Laps"), -1);
    EXPECT_EQ(image(1, "lgHeader_Pos"), 14);
    EXPECT_EQ(image(1, "lgHeader_TotalTm"), -1);
    EXPECT_EQ(image(2, "lgHeader_Pos"), -1);
    EXPECT_EQ(image(2, "lgHeader_TotalTm"), -1);
}

TEST_F(ResultListsTest, CellColoursFollowTheHighlightCode) {
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    list.ShowColumn(std::string("lgHeader_TotalTm"));
    // A column shown later goes to the end, so total time is the last one.
    const int totalColumn = static_cast<int>(ColumnNames(list).size()) - 1;
    auto colours = [&](int row, int column) {
        // A new draw record is used for each call, so colours the list leaves alone keep their
        // starting values of black on white. The check of row 7, past the three rows, depends on
        // this.
        ZListCustomDraw draw;
        draw.item = row;
        draw.subItem = column;
        list.GetItemColors(draw);
        return std::make_pair(draw.clrText, draw.clrTextBk);
    };
    // Anna's total time has code 14. The text style id is the background id plus 0x10000000: 0x108
    // for the background, 0x10000108 for the text.
    EXPECT_EQ(colours(0, totalColumn),
              std::make_pair(m_styles.GetStyle(0x10000108), m_styles.GetStyle(0x108)));
    // Code 5 and code 0 take the list's plain colours.
    EXPECT_EQ(colours(2, totalColumn),
              std::make_pair(m_styles.GetStyle(0x10000101), m_styles.GetStyle(0x101)));
    EXPECT_EQ(colours(1, 0),
              std::make_pair(m_styles.GetStyle(0x10000101), m_styles.GetStyle(0x101)));
    // Past the rows the base colours stay.
    EXPECT_EQ(colours(7, 0), std::make_pair(COLORREF{0x000000}, COLORREF{0xFFFFFF}));
}

// Anna's status 2 is what checks "Yes" under DNF. Ben has status 1, so with both rows selected
// there is no common state to show.
TEST_F(ResultListsTest, ContextMenuForNoneOneAndTwoSelectedRows) {
    OpenCompetitors({{7, "Anna", "Berg", 2}, {8, "Ben", "Cole", 1}});
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    const std::vector<std::string> always = {"lgMenu_Print_Results", "lgMenu_Export_Results", "-",
                                             "lgMenu_Change_Column_Settings"};

    list.ShowContextMenu({10, 10});
    ASSERT_EQ(m_services.menuRunner.shown.size(), 1u);
    EXPECT_EQ(Texts(m_services.menuRunner.shown.back()), always);

    list.SetRowSelected(0, true);
    list.ShowContextMenu({10, 10});
    const auto one = Texts(m_services.menuRunner.shown.back());
    // Stops the test here if the menu is too short, because the checks below index up to entry 9.
    ASSERT_GE(one.size(), 10u);
    EXPECT_EQ(one[2], "-");
    EXPECT_EQ(one[3], "lgMenu_Active");
    EXPECT_EQ(one[4], "lgMenu_DNS");
    EXPECT_EQ(one[5],
              "lgMenu_DNF > lgMenu_Competitor_Keeps_Position - lgCombo_Yes[x] "
              "lgCombo_No lgCombo_No_Keep_Best");
    EXPECT_EQ(one[6], "lgMenu_DQ > lgMenu_Competitor_Keeps_Position - lgCombo_Yes lgCombo_No");
    EXPECT_EQ(one[7], "razavMenu_Garage");
    EXPECT_EQ(one[9], "lgMenu_Penalties_Corrections");
    EXPECT_EQ(m_services.menuRunner.shown.back()[0].command, ResultListMenu::kModify);

    // Running run: no group even with two rows; the status items unchecked, plural texts.
    list.SetRowSelected(1, true);
    list.ShowContextMenu({10, 10});
    const auto two = Texts(m_services.menuRunner.shown.back());
    EXPECT_EQ(two[0], "lgMenu_Modify_Competitors");
    EXPECT_EQ(two[1], "lgMenu_Remove_Competitors");
    EXPECT_EQ(std::count(two.begin(), two.end(), "lgMenu_Make_Group"), 0);
    for (const std::string& text : two) {
        EXPECT_EQ(text.find("[x]"), std::string::npos) << text;
    }
}

TEST_F(ResultListsTest, MakeGroupOnlyForAFinishedRunWithSeveralRows) {
    // Flag 0x4 marks the run as finished. No competitors are delivered, so the group entry depends
    // on the run and the number of selected rows alone.
    Run().SetFlags(0x4);
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    list.SetRowSelected(0, true);
    list.ShowContextMenu({10, 10});
    auto texts = Texts(m_services.menuRunner.shown.back());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "lgMenu_Make_Group"), 0);
    list.SetRowSelected(1, true);
    list.ShowContextMenu({10, 10});
    texts = Texts(m_services.menuRunner.shown.back());
    EXPECT_EQ(texts[2], "-");
    // The group entry takes place 3, right after the separator, where the menu for one row of a
    // running run has lgMenu_Active.
    EXPECT_EQ(texts[3], "lgMenu_Make_Group");
}

TEST_F(ResultListsTest, EachStatusCommandSendsOneModificationAndCommit) {
    OpenCompetitors({{7, "Anna", "Berg"}, {8, "Ben", "Cole"}});
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    list.SetRowSelected(0, true);
    list.SetRowSelected(1, true);
    // Pairs of menu command and the status it must send. The command numbers do not rise with the
    // status, so the mapping cannot be computed and is spelled out for statuses 0 to 7.
    const std::vector<std::pair<uint32_t, int>> commands = {{34005, 0}, {34022, 1}, {34008, 2},
                                                            {34011, 3}, {34009, 4}, {34021, 5},
                                                            {34006, 6}, {34012, 7}};
    for (const auto& [command, status] : commands) {
        // Drops the messages of the previous command, so the count of one belongs to this command
        // alone. The selection is made once before the loop and has to survive all eight commands.
        ClearSent();
        // The scripted menu picks this command when it is shown, so the whole path from menu to
        // message is tested and not just OnCommand.
        m_services.menuRunner.choices.push_back(command);
        list.ShowContextMenu({10, 10});
        EXPECT_EQ(SentCount(DM_ModifyCompetitor), 1u) << command;
        EXPECT_EQ(SentStatuses(), (std::vector<std::pair<uint32_t, int>>{{7, status}, {8, status}}))
            << command;
    }
    // The list waits for the server: the records are unchanged until the update comes.
    EXPECT_EQ(Comm().FindCompetitor(kRun, 7)->GetStatus(), 0);
}

TEST_F(ResultListsTest, RemoveAsksAndNoChangesNothing) {
    OpenCompetitors({{7, "Anna", "Berg"}, {8, "Ben", "Cole"}});
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    list.SetRowSelected(1, true);
    // Clears what was sent while the run was being opened, so that an empty list below means the
    // refused question sent nothing.
    ClearSent();
    m_services.messageBox.answers.push_back(IDNO);
    list.OnCommand(ResultListMenu::kRemove);
    ASSERT_EQ(m_services.messageBox.shown.size(), 1u);
    EXPECT_EQ(m_services.messageBox.shown[0].text, "lgMsgGeneral_Delete_the_selected_competitors");
    EXPECT_EQ(m_services.messageBox.shown[0].caption, "lgTitle_Confirm_Competitor_Delete");
    EXPECT_EQ(m_services.messageBox.shown[0].style, unsigned{MB_YESNO | MB_ICONQUESTION});
    EXPECT_TRUE(Sent().empty());
    // Answering no keeps the selection, which the second attempt then uses without selecting
    // again.
    EXPECT_EQ(list.GetSelectedRows().size(), 1u);

    m_services.messageBox.answers.push_back(IDYES);
    // The delete key has its own command id but must lead to the same question and the same single
    // message.
    list.OnCommand(ResultListMenu::kKeyDelete);
    EXPECT_EQ(SentCount(DM_DeleteCompetitor), 1u);
    EXPECT_TRUE(list.GetSelectedRows().empty());
    // The row stays until the server's update removes it.
    EXPECT_EQ(list.GetItemCount(), 3);
}

TEST_F(ResultListsTest, EditAndPenaltiesSkipRowsWithoutACompetitorAndShowTheDialogOnce) {
    OpenCompetitors({{7, "Anna", "Berg"}, {8, "Ben", "Cole"}});
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    list.SetRowSelected(0, true);
    list.SetRowSelected(2, true);  // Carl is not in the run's competitor list
    list.OnCommand(ResultListMenu::kModify);
    list.OnCommand(ResultListMenu::kPenalties);
    // The two rows give one edit call, for competitor 7, followed by one show call; the penalties
    // go the same way. Row 2 leaves no trace in the log. The recorder's answers of false and 0 do
    // not stop the final dialog from being shown.
    EXPECT_EQ(m_dialogs.calls,
              (std::vector<std::string>{"edit 40000001 7", "show competitors", "penalty 40000001 7",
                                        "show penalties 40000001"}));
}

TEST_F(ResultListsTest, PrintCarriesTheSelectionAndExportNeedsTheEvent) {
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    list.PrintResults();
    EXPECT_EQ(m_dialogs.calls.back(), "print \"\" with list");
    // With nothing selected the filter key is still sent, but empty. The class filter is
    // different: an empty one is left out altogether.
    EXPECT_TRUE(m_dialogs.printed.HasKey("FilterCompetitors"));
    EXPECT_EQ(m_dialogs.printed.GetStringValue("FilterCompetitors"), "");
    EXPECT_FALSE(m_dialogs.printed.HasKey("ClassFilter"));

    list.SetRowSelected(0, true);
    list.SetRowSelected(2, true);
    list.OnCommand(ResultListMenu::kPrint);
    // The ids of the selected rows joined by a comma: rows 0 and 2 are 7 and 9.
    EXPECT_EQ(m_dialogs.printed.GetStringValue("FilterCompetitors"), "7,9");
    EXPECT_EQ(m_dialogs.printed.GetStringValue("UniqueID"), "1073741825");

    const size_t before = m_dialogs.calls.size();
    list.ExportResults();
    // Export depends on the run having an event. With one, the last call is the export; without
    // one, the log must not have grown since the count taken before.
    if (Run().GetEvent() != nullptr) {
        EXPECT_EQ(m_dialogs.calls.back(), "export 40000001 with list");
    } else {
        EXPECT_EQ(m_dialogs.calls.size(), before);
    }
}

TEST_F(ResultListsTest, KeysOfTheRunResultList) {
    OpenCompetitors({{7, "Anna", "Berg"}});
    CRMRunResultListCtrl list;
    OpenFilledRun(list);
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    // sendEvent delivers the key before it returns, so the selection can be checked on the next
    // line.
    QApplication::sendEvent(&list, &selectAll);
    EXPECT_EQ(list.GetSelectedRows().size(), 3u);
    // Goes back to one selected row, so that Enter edits just competitor 7.
    list.SelectAll(false);
    list.SetRowSelected(0, true);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&list, &enter);
    EXPECT_EQ(m_dialogs.calls, (std::vector<std::string>{"edit 40000001 7", "show competitors"}));
}

// ---- Report lists ----

TEST_F(ResultListsTest, ReportKindsOpenTheirViewsWithTheirParameters) {
    CManualClock clock(1'000'000);
    struct Case {
        int32_t kind;
        std::string view;
        std::string report;
        std::string columnSet;
    };
    // A row gives the kind passed to OpenReport, then the view and the column set expected for it.
    // Kind 10 ends in a bare underscore because this list has no parent whose class name could be
    // added.
    for (const Case& c :
         std::vector<Case>{{3, "lgView_LeaderInfo", "Leaders report", "leader_columns"},
                           {4, "lgView_PitInfo", "Pit stops report", "pit_columns"},
                           {5, "lgView_FlagInfo", "Flags report", "flag_columns"},
                           {6, "lgView_ResultsOfLap", "", "result_of_lap_columns"},
                           {7, "lgView_Results", "", "section_result"},
                           {8, "lgView_DriverResults", "", "driver_results_columns"},
                           {9, "lgView_TrackResult", "", "stint_results_columns"},
                           {10, "lgView_RunInfo", "", "runinfo_columns_"}}) {
        CRMReportListCtrl list;
        list.SetDataSource(nullptr, &Comm());
        // Lap 4 is passed for every kind, but only kind 6 may turn it into a LeadLap parameter.
        // The class filter reaches all eight kinds.
        list.OpenReport(kRun, c.kind, "Junior", 4);
        ASSERT_NE(list.GetView(), nullptr) << c.kind;
        EXPECT_EQ(list.GetView()->GetName(), c.view);
        const CParameters& parameters = list.GetView()->GetParameters();
        EXPECT_EQ(parameters.GetStringValue("UniqueID"), "1073741825");
        EXPECT_EQ(parameters.GetStringValue("ClassFilter"), "Junior");
        EXPECT_TRUE(parameters.HasKey("Random"));
        EXPECT_EQ(parameters.HasKey("LeadLap"), c.kind == 6);
        EXPECT_EQ(list.GetColumnSetName(), c.columnSet);
        list.CloseView();
    }
    CRMReportListCtrl list;
    list.SetDataSource(nullptr, &Comm());
    // Kind 6 needs a lap, and 0 counts as none. The run is kept even though no view opens, in
    // contrast to an unknown run in the run result list.
    list.OpenReport(kRun, 6, "", 0);
    EXPECT_EQ(list.GetView(), nullptr) << "no lap, no view";
    EXPECT_EQ(list.GetRun(), &Run());
}

// Run, kind, filter and lap are the same both times and nothing here moves the clock, so Random is
// the parameter that keeps the two requests apart. Its value cannot be the clock's time alone.
TEST_F(ResultListsTest, TwoOpeningsOfOneReportGetTwoViews) {
    CManualClock clock(1'000'000);
    CRMReportListCtrl list;
    list.SetDataSource(nullptr, &Comm());
    list.OpenReport(kRun, 3, "", 0);
    const int64_t first = list.GetParameters().GetInt64Value("Random");
    const int32_t firstView = list.GetView()->GetId();
    list.OpenReport(kRun, 3, "", 0);
    EXPECT_NE(list.GetParameters().GetInt64Value("Random"), first);
    EXPECT_NE(list.GetView()->GetId(), firstView);
}

TEST_F(ResultListsTest, RunInformationHostedInTwoWindowsKeepsTwoColumnChoices) {
    RunResultWindow firstHost;
    // A plain widget stands between host and list, so the expected name comes from the window
    // further up and not from the direct parent. The widget is declared after its host and so
    // destroyed first; otherwise the host would try to delete a child that lives on the stack.
    QWidget firstParent(&firstHost);
    ResultFormWindow secondHost;
    QWidget secondParent(&secondHost);
    // Created with new because the parent widget owns the list and deletes it.
    auto* first = new CRMReportListCtrl(&firstParent);
    auto* second = new CRMReportListCtrl(&secondParent);
    for (CRMReportListCtrl* list : {first, second}) {
        list->SetDataSource(nullptr, &Comm());
        list->OpenReport(kRun, 10, "", 0);
        SendColumns(list->GetView(), {{3, "lgHeader_GreenTime", "Green"},
                                      {3, "lgHeader_YellowTime", "Yellow"},
                                      {3, "lgHeader_Leader", "Leader"}});
    }
    EXPECT_EQ(first->GetColumnSetName(), "runinfo_columns_RunResultWindow");
    EXPECT_EQ(second->GetColumnSetName(), "runinfo_columns_ResultFormWindow");
    first->HideColumn(std::string("lgHeader_YellowTime"));
    first->CloseView();
    second->CloseView();
    // Read after both views are closed, since closing writes the column sets. The list still knows
    // its column set name at this point.
    const std::string firstSet = m_profile.Profile().GetProfileString(
        "listctrl", first->GetColumnSetName() + "_internal_names", "");
    const std::string secondSet = m_profile.Profile().GetProfileString(
        "listctrl", second->GetColumnSetName() + "_internal_names", "");
    EXPECT_EQ(firstSet.find("lgHeader_YellowTime"), std::string::npos) << firstSet;
    EXPECT_NE(secondSet.find("lgHeader_YellowTime"), std::string::npos) << secondSet;
}

// The flags report: flag, begin, the flag word and the deleted mark.
struct FlagRow {
    int32_t id;
    std::string flag;
    uint32_t word;
    int32_t deleted;
    uint8_t style = 0;
};

class FlagsReportTest : public ResultListsTest {
protected:
    // Opens report kind 5 and fills it. The four cells are built in the order of the four columns
    // sent just before. Showing the deleted column last puts it at the end, where the test for
    // deleted flags looks for it.
    void OpenFlags(CRMReportListCtrl& list, const std::vector<FlagRow>& rows) {
        list.SetDataSource(nullptr, &Comm());
        list.OpenReport(kRun, 5, "", 0);
        SendColumns(list.GetView(), {{3, "lgHeader_Flag", "Flag"},
                                     {3, "lgHeader_Begin", "Begin"},
                                     {0, "lgHeader_RMFlags", "Flags"},
                                     {1, "lgHeader_Deleted", "Deleted"}});
        std::vector<Bytes> bytes;
        for (const FlagRow& row : rows) {
            bytes.push_back(
                VM::Row(row.id, 0,
                        VM::Cat({VM::StringCell(row.flag, row.style), VM::StringCell("12:00:00"),
                                 VM::DWordCell(row.word), VM::IntegerCell(row.deleted)})));
        }
        SendRows(list.GetView(), bytes);
        list.ShowColumn(std::string("lgHeader_Deleted"));
    }
    // Starts from a new draw record, so one cell's colours cannot carry over into the next check.
    std::pair<COLORREF, COLORREF> Colours(const CRMReportListCtrl& list, int row, int column) {
        ZListCustomDraw draw;
        draw.item = row;
        draw.subItem = column;
        list.GetItemColors(draw);
        return {draw.clrText, draw.clrTextBk};
    }
};

// Row 0 has kind 2 and colour 4, row 2 kind 0 and colour 1. Both are checked in two columns,
// because the colour comes from the row's flag word and not from the cell drawn. Row 1 has code 14
// in its flag cell alone, so only column 0 is checked there.
TEST_F(FlagsReportTest, FlagKindsColourEveryCellOfTheRow) {
    CRMReportListCtrl list;
    OpenFlags(list, {{1, "Red", (2u << 19) | (4u << 16), 0},
                     {2, "Special", (0u << 19) | (5u << 16), 0, 14},
                     {3, "Green", (0u << 19) | (1u << 16), 0}});
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(Colours(list, 0, column),
                  std::make_pair(m_styles.GetStyle(0x10000007), m_styles.GetStyle(6)));
        EXPECT_EQ(Colours(list, 2, column),
                  std::make_pair(m_styles.GetStyle(0x10000002), m_styles.GetStyle(2)));
    }
    // Kind 0 with colour 5 keeps the highlight colours.
    EXPECT_EQ(Colours(list, 1, 0),
              std::make_pair(m_styles.GetStyle(0x10000108), m_styles.GetStyle(0x108)));
}

TEST_F(FlagsReportTest, ADeletedFlagShowsImageFiveAndYes) {
    CRMReportListCtrl list;
    // Both rows carry the same flag word, so the deleted value of 1 or 0 is the one thing that can
    // cause the different image and text.
    OpenFlags(list, {{1, "Yellow", 1u << 16, 1}, {2, "Green", 1u << 16, 0}});
    const int deletedColumn = static_cast<int>(ColumnNames(list).size()) - 1;
    EXPECT_EQ(list.GetItemImage(0, 0), 5);
    EXPECT_EQ(list.GetItemImage(1, 0), -1);
    EXPECT_EQ(list.GetItemTextUtf8(0, deletedColumn), "lgLabel_Yes");
    EXPECT_EQ(list.GetItemTextUtf8(1, deletedColumn), "lgLabel_No");
}

TEST_F(ResultListsTest, ReportMenusAndKeys) {
    OpenCompetitors({{7, "Anna", "Berg"}});
    CRMReportListCtrl flags;
    flags.SetDataSource(nullptr, &Comm());
    flags.OpenReport(kRun, 5, "", 0);
    SendColumns(flags.GetView(), {{3, "lgHeader_Flag", "Flag"}});
    SendRows(flags.GetView(),
             {VM::Row(1, 0, VM::StringCell("Green")), VM::Row(2, 0, VM::StringCell("Yellow"))});
    // The selected row must add nothing: a flag is not a competitor, so the menu stays at the four
    // entries that need no selection.
    flags.SetRowSelected(0, true);
    flags.ShowContextMenu({1, 1});
    EXPECT_EQ(Texts(m_services.menuRunner.shown.back()),
              (std::vector<std::string>{"lgMenu_Print_Results", "lgMenu_Export_Results", "-",
                                        "lgMenu_Change_Column_Settings"}));
    // Ctrl+A selects every row; Delete and Enter do nothing here.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&flags, &selectAll);
    EXPECT_EQ(flags.GetSelectedRows().size(), 2u);
    ClearSent();
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&flags, &remove);
    EXPECT_TRUE(m_services.messageBox.shown.empty());
    EXPECT_TRUE(Sent().empty());

    flags.OnCommand(ResultListMenu::kPrint);
    // The flags report names its own template and report title, while the run result list prints
    // with an empty template name.
    EXPECT_EQ(m_dialogs.calls.back(), "print \"Flags.pmt\" with list");
    EXPECT_EQ(m_dialogs.printed.GetStringValue("Report"), "lgLabel_Flags");

    CRMReportListCtrl lap;
    lap.SetDataSource(nullptr, &Comm());
    // The lap must not be 0, or this report kind opens no view and there would be nothing to fill.
    lap.OpenReport(kRun, 6, "", 3);
    SendColumns(lap.GetView(), {{1, "lgHeader_Pos", "Pos"}});
    SendRows(lap.GetView(), {VM::Row(7, 0, VM::IntegerCell(1))});
    lap.SetRowSelected(0, true);
    lap.ShowContextMenu({1, 1});
    const auto texts = Texts(m_services.menuRunner.shown.back());
    // Row 7 stands for a competitor here, so the menu grows from four entries to seven: two at the
    // top, a separator, and the usual four.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[2], "-");
}

// Writes pictures of both lists and checks only that they are not blank; whether they look right
// is left to a person. The data is chosen to show the special drawing: a corrected total time, a
// highlight code and four different flag words.
TEST_F(ResultListsTest, Screenshots) {
    OpenCompetitors({{7, "Anna", "Berg", 0, 5'000'000, 0}});
    Run().SetType(2);
    CRMRunResultListCtrl results;
    results.resize(700, 200);
    OpenFilledRun(results);
    results.ShowColumn(std::string("lgHeader_TotalTm"));
    results.show();
    std::string path = Screenshot::Write(results, "controls", "run-result-list");
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;

    CRMReportListCtrl flags;
    flags.resize(500, 160);
    flags.SetDataSource(nullptr, &Comm());
    flags.OpenReport(kRun, 5, "", 0);
    SendColumns(flags.GetView(), {{3, "lgHeader_Flag", "Flag"},
                                  {3, "lgHeader_Begin", "Begin"},
                                  {3, "lgHeader_End", "End"},
                                  {0, "lgHeader_RMFlags", "Flags"}});
    // The words give colours 1, 2 and 4 with kind 0, and for the last row kind 2 with colour 0, so
    // flag rows of both kinds appear in one picture.
    SendRows(flags.GetView(),
             {VM::Row(1, 0,
                      VM::Cat({VM::StringCell("Green"), VM::StringCell("14:00:00"),
                               VM::StringCell("14:10:12"), VM::DWordCell(1u << 16)})),
              VM::Row(2, 0,
                      VM::Cat({VM::StringCell("Yellow"), VM::StringCell("14:10:12"),
                               VM::StringCell("14:12:40"), VM::DWordCell(2u << 16)})),
              VM::Row(3, 0,
                      VM::Cat({VM::StringCell("Red"), VM::StringCell("14:12:40"),
                               VM::StringCell("14:20:00"), VM::DWordCell(4u << 16)})),
              VM::Row(4, 0,
                      VM::Cat({VM::StringCell("Finish"), VM::StringCell("14:40:00"),
                               VM::StringCell(""), VM::DWordCell(2u << 19)}))});
    flags.show();
    path = Screenshot::Write(flags, "controls", "report-list-flags");
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;
}

}  // namespace
