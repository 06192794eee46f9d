// The starting-grid editor's rules over a run whose competitors a scripted result manager holds:
// the grid loaded from start positions, the commands, and saves that write only what changed.
#include "console/championship/StartingGridModel.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/ModifyRun.h"
#include "core/model/Run.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/fakes/ResultManagerEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Championship::CStartingGridModel;

constexpr uint32_t kRun = RMCommFixture::kRun;

// An observer with nothing overridden. ReopenCompetitors takes an observer along with the run, and
// these tests have no interest in what it is told.
class CompetitorWatcher : public CCompetitorsObserver {};

// Every test drives one model over one run. Open puts competitors into the run and loads the grid,
// the commands change the model, Grid reads the model back as text, Save sends the changes and
// counts them, and Positions reads the competitor records rather than the model. A test may call
// Open several times, so LoadGrid has to replace whatever the previous case left behind.
class StartingGridModelTest : public ::testing::Test {
protected:
    StartingGridModelTest() { m_echo.Load(); }

    // The run's competitors A, B, C ... (ids 1, 2, 3 ...) at the start positions given (0: none),
    // opened as the editor finds them, and the grid loaded.
    void Open(const std::vector<uint16_t>& positions) {
        std::vector<ResultManagerEcho::Competitor> competitors;
        for (size_t i = 0; i < positions.size(); ++i) {
            // Index 0 becomes id 1, number "A" and class MX1; index 1 becomes id 2, "B" and MX2.
            // One letter for each competitor keeps a grid place one character wide in Grid().
            const std::string letter(1, static_cast<char>('A' + i));
            competitors.push_back({static_cast<uint32_t>(i + 1), letter, "Rider", letter, 0,
                                   positions[i], "", "MX" + std::to_string(i % 2 + 1)});
        }
        // The run's lists opened anew, as a new editor finds them.
        m_echo.ReopenCompetitors(kRun, competitors, m_watcher);
        // The grid is loaded only after the run's list has been refilled, because the model builds
        // its places from the start positions held there.
        m_model.LoadGrid();
    }

    // The grid as the numbers of its competitors, "-" for an empty place.
    std::string Grid() const {
        std::string text;
        for (size_t i = 0; i < m_model.GetCount(); ++i) {
            // Column 2 is the competitor's number. An empty place has empty text in its cells, so
            // without the dash a gap would vanish and "A-B" would read the same as "AB".
            text += m_model.IsEmptyPlace(i) ? std::string("-") : m_model.GetCellText(i, 2);
        }
        return text;
    }

    // The run's competitors' start positions as the records hold them, in id order.
    std::vector<uint16_t> Positions() {
        std::vector<uint16_t> positions;
        CRMComm& comm = m_echo.Comm();
        for (CBaseCompetitor* c = comm.GetFirstCompetitor(kRun); c != nullptr;
             c = comm.GetNextCompetitor(kRun)) {
            positions.push_back(c->GetStartPosition());
        }
        return positions;
    }

    // Saves and lets the server answer; the number of competitor records the save sent.
    size_t Save() {
        // The sent messages also include those of earlier steps, so counting starts at the index
        // reached before this save.
        const size_t before = m_echo.Sent().size();
        m_model.SaveGrid();
        const std::vector<CMessage*> sent = m_echo.Sent();
        size_t records = 0;
        for (size_t i = before; i < sent.size(); ++i) {
            if (sent[i]->GetId() != DM_ModifyCompetitor) {
                continue;
            }
            // The run's id, then the number of records.
            const uint32_t position = sent[i]->GetPosition();
            // The message is read from its start and its read position is then put back, so that
            // counting leaves it as it was found before Answer runs.
            sent[i]->Rewind();
            uint32_t runId = 0;
            int32_t count = 0;
            sent[i]->GetUInt32(runId).GetInt32(count);
            sent[i]->SetPosition(position);
            // One message can carry several competitors, so the records are added up rather than
            // the messages. A save that sends nothing gives 0.
            records += static_cast<size_t>(count);
        }
        m_echo.Answer();
        return records;
    }

    EnglishLanguage m_english;
    ResultManagerEcho m_echo;
    CompetitorWatcher m_watcher;
    // Declared after m_echo because its initialiser uses m_echo.Comm(), and members are built in
    // the order of declaration. The model therefore exists before the constructor body calls Load.
    CStartingGridModel m_model{m_echo.Comm(), kRun};
};

// A gap is the difference between neighbouring positions less one: 1 and 12 leave ten empty
// places, which stay, while 1 and 13 leave eleven, which close up so that B stands second.
// HasChanges compares places with the stored positions and so is true after such a closing, or
// when a competitor had position 0. IsEdited stays false because the operator has done nothing
// yet.
TEST_F(StartingGridModelTest, LoadShowsGapsUpToTenPlaces) {
    struct Case {
        const char* what;
        std::vector<uint16_t> positions;
        std::string grid;
        bool changes;
    };
    const Case cases[] = {
        {"in order", {1, 2, 3}, "ABC", false},
        {"a gap of 1", {1, 3}, "A-B", false},
        {"a gap of 10", {1, 12}, "A----------B", false},
        {"a gap of 11 closes", {1, 13}, "AB", true},
        {"out of order", {3, 1, 2}, "BCA", false},
        {"none placed, in id order", {0, 0, 0}, "ABC", true},
        {"gaps of 2 and 14, two unplaced", {1, 2, 5, 20, 0, 0}, "AB--CDEF", true},
        {"no competitors", {}, "", false},
    };
    for (const Case& c : cases) {
        Open(c.positions);
        EXPECT_EQ(Grid(), c.grid) << c.what;
        EXPECT_EQ(m_model.HasChanges(), c.changes) << c.what;
        EXPECT_FALSE(m_model.IsEdited()) << c.what;
    }
}

TEST_F(StartingGridModelTest, OpeningAndClosingWritesNothing) {
    Open({1, 2, 4});
    EXPECT_EQ(Save(), 0u);
    EXPECT_TRUE(m_echo.JournalOf(DM_ModifyCompetitor).empty());
    // Nor is anything written when the operator's moves come back to where they were.
    ASSERT_TRUE(m_model.Move(0, 2));
    ASSERT_TRUE(m_model.Move(2, 0));
    EXPECT_EQ(Save(), 0u);
}

TEST_F(StartingGridModelTest, SavingNumbersTheGridAndWritesOnlyTheChangedCompetitors) {
    Open({1, 2, 5, 20, 0, 0});
    // C keeps 5 behind the two empty places; D, E and F follow it.
    EXPECT_EQ(Save(), 3u);
    EXPECT_EQ(Positions(), (std::vector<uint16_t>{1, 2, 5, 6, 7, 8}));
    EXPECT_FALSE(m_model.HasChanges());

    // One move writes the two competitors that changed places.
    Open({1, 2, 3, 4});
    ASSERT_TRUE(m_model.Move(0, 1));
    EXPECT_TRUE(m_model.IsEdited());
    EXPECT_EQ(Save(), 2u);
    EXPECT_EQ(Positions(), (std::vector<uint16_t>{2, 1, 3, 4}));
}

// A count of -1, or one above the length of the grid, inverts the whole grid, and 0 leaves it
// alone. With 6, the first six of "ABCDEF-GH" turn round while the empty place and G and H stay
// where they are.
TEST_F(StartingGridModelTest, InvertingAllOrTheTop) {
    struct Case {
        std::vector<uint16_t> positions;
        int32_t count;
        std::string grid;
    };
    const Case cases[] = {
        {{1, 2, 4, 5}, -1, "DC-BA"},
        {{1, 2, 4, 5}, 99, "DC-BA"},
        {{1, 2, 3, 4, 5, 6, 8, 9}, 6, "FEDCBA-GH"},
        {{1, 2}, 3, "BA"},
        {{1, 2}, 0, "AB"},
    };
    for (const Case& c : cases) {
        Open(c.positions);
        m_model.Invert(c.count);
        EXPECT_EQ(Grid(), c.grid) << c.count;
    }
}

// The target is an index in the grid after the source has been taken out: moving 3 to 1 in "ABCD"
// leaves "ABC" and puts D at index 1, giving "ADBC". Empty places shift like competitors but
// cannot be dragged themselves, and a target beyond the end is refused. A refused move leaves the
// grid unchanged.
TEST_F(StartingGridModelTest, DragMovesTakeTheTargetsPlace) {
    struct Case {
        std::vector<uint16_t> positions;
        size_t source;
        size_t target;
        bool moved;
        std::string grid;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 0, 2, true, "BCAD"}, {{1, 2, 3, 4}, 3, 1, true, "ADBC"},
        {{1, 3}, 0, 1, true, "-AB"},        {{1, 3}, 2, 1, true, "AB-"},
        {{1, 3}, 1, 0, false, "A-B"},       {{1, 2}, 0, 5, false, "AB"},
    };
    for (const Case& c : cases) {
        Open(c.positions);
        EXPECT_EQ(m_model.Move(c.source, c.target), c.moved) << c.source << " " << c.target;
        EXPECT_EQ(Grid(), c.grid) << c.source << " " << c.target;
    }
}

TEST_F(StartingGridModelTest, EmptyPlacesAndSendToBack) {
    Open({1, 2, 3});
    ASSERT_TRUE(m_model.InsertEmptyPlace(1));
    EXPECT_EQ(Grid(), "A-BC");
    // Index 0 holds A, so there is no empty place to delete, and the competitor stays.
    EXPECT_FALSE(m_model.DeleteEmptyPlace(0));
    // Unlike Move, sending to the back also accepts an empty place: "A-BC" becomes "ABC-".
    ASSERT_TRUE(m_model.SendToBack(1));
    EXPECT_EQ(Grid(), "ABC-");
    ASSERT_TRUE(m_model.SendToBack(0));
    EXPECT_EQ(Grid(), "BC-A");
    ASSERT_TRUE(m_model.DeleteEmptyPlace(2));
    EXPECT_EQ(Grid(), "BCA");
    // The grid now has indexes 0 to 2, so 3 lies just past the end and both commands refuse it.
    EXPECT_FALSE(m_model.InsertEmptyPlace(3));
    EXPECT_FALSE(m_model.SendToBack(3));
    EXPECT_EQ(Save(), 3u);
    EXPECT_EQ(Positions(), (std::vector<uint16_t>{3, 1, 2}));
}

TEST_F(StartingGridModelTest, CommentsAndTheCells) {
    Open({1, 2});
    ASSERT_TRUE(m_model.InsertEmptyPlace(1));
    EXPECT_TRUE(m_model.SetComment(0, "Pole"));
    // A comment with a line break is refused and the earlier "Pole" stays. Row 1 is an empty place
    // and has no competitor to carry a comment.
    EXPECT_FALSE(m_model.SetComment(0, "Two\r\nlines"));
    EXPECT_FALSE(m_model.SetComment(1, "Empty"));
    EXPECT_EQ(m_model.GetCellText(0, 0), "Pole");
    EXPECT_EQ(m_model.GetCellText(0, 1), "1");
    EXPECT_EQ(m_model.GetCellText(0, 2), "A");
    EXPECT_EQ(m_model.GetCellText(0, 3), "Rider A");
    EXPECT_EQ(m_model.GetCellText(0, 4), "MX1");
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(m_model.GetCellText(1, column), "") << column;
    }
    // The place column counts from 1 and includes empty places, so B in row 2 shows 3.
    EXPECT_EQ(m_model.GetCellText(2, 1), "3");
    // The comment and B's new place are written; A keeps its place.
    EXPECT_EQ(Save(), 2u);
    EXPECT_EQ(m_echo.Comm().FindCompetitor(kRun, 1)->GetGridComment(), "Pole");
}

TEST_F(StartingGridModelTest, ADeletedCompetitorLeavesTheGridAndTheRun) {
    Open({1, 2});
    EXPECT_FALSE(m_model.DeleteCompetitor(5));
    ASSERT_TRUE(m_model.DeleteCompetitor(1));
    EXPECT_EQ(Grid(), "A");
    EXPECT_TRUE(m_model.HasChanges());
    // Counted after DeleteCompetitor, so the one extra journal entry must come from SaveGrid.
    // Until then the deletion is only pending, which HasChanges reports even though A still holds
    // place 1.
    const size_t before = m_echo.JournalOf(DM_DeleteCompetitor).size();
    m_model.SaveGrid();
    m_echo.Answer();
    EXPECT_EQ(m_echo.JournalOf(DM_DeleteCompetitor).size(), before + 1);
}

TEST_F(StartingGridModelTest, PrintSettingsOfTheRunAndTheChoicesOfAllRuns) {
    CRMComm& comm = m_echo.Comm();
    comm.FindRun(RMCommFixture::kOtherRun)
        ->GetExtraSettings()
        .SetString("StartingGridHeader", "Final");
    comm.FindRun(kRun)->GetExtraSettings().SetString("StartingGridHeader", "Heat");
    comm.FindRun(kRun)->GetExtraSettings().SetString("StartingGridFooter", "");
    // The choices draw on the settings of both runs, while GetHeader reads this run's own. The
    // empty footer is not offered as a choice.
    EXPECT_EQ(m_model.GetHeaderChoices(), (std::vector<std::string>{"Final", "Heat"}));
    EXPECT_TRUE(m_model.GetFooterChoices().empty());
    EXPECT_EQ(m_model.GetHeader(), "Heat");
    EXPECT_EQ(m_model.GetSelectedData(), CStartingGridModel::kDataNone);

    ASSERT_TRUE(m_model.SaveSettings("Heat 2", "", CStartingGridModel::kDataClass));
    m_echo.Answer();
    EXPECT_EQ(m_model.GetHeader(), "Heat 2");
    EXPECT_EQ(m_model.GetFooter(), "");
    EXPECT_EQ(m_model.GetSelectedData(), CStartingGridModel::kDataClass);
    EXPECT_EQ(comm.FindRun(kRun)->GetExtraSettings().GetStringValue("StartingGridData"), "1000");

    // No run has this id, so there is nowhere to store the settings and the save reports false.
    CStartingGridModel gone(comm, 0x40000077);
    EXPECT_FALSE(gone.SaveSettings("x", "y", 1));
}

// The list is "None", then the fields counted from 0, then "Class", so its length is the last
// field's index plus 3. With 7 that makes 10 entries, with 8 it makes 11.
TEST_F(StartingGridModelTest, TheAdditionalDataOffersAtMostNineFields) {
    const size_t held = m_echo.Comm().GetFieldCount(3);
    struct Case {
        size_t fields;
        int64_t lastField;
    };
    for (const Case& c : {Case{9, 7}, Case{12, 8}}) {
        // The second case builds on the first: starting from the count already held, it adds only
        // the fields still needed to reach 12.
        for (size_t i = m_echo.Comm().GetFieldCount(3); i < c.fields; ++i) {
            m_echo.Deliver(DM_AddField, [i](CVxBuffer& b) {
                DMFieldPosition{3, 0}.WriteTo(b, false);
                CBaseField field;
                field.SetFieldName("Field " + std::to_string(i));
                WriteVxObject(b, field);
            });
        }
        ASSERT_EQ(m_echo.Comm().GetFieldCount(3), std::max(held, c.fields));
        const std::vector<CStartingGridModel::DataChoice> choices = m_model.GetDataChoices();
        ASSERT_EQ(choices.size(), static_cast<size_t>(c.lastField) + 3) << c.fields;
        EXPECT_EQ(choices.front().text, "None");
        EXPECT_EQ(choices.front().data, CStartingGridModel::kDataNone);
        EXPECT_EQ(choices[choices.size() - 2].data, c.lastField);
        EXPECT_EQ(choices.back().text, "Class");
        EXPECT_EQ(choices.back().data, CStartingGridModel::kDataClass);
    }
}

}  // namespace
