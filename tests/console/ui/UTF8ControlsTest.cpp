// The UTF-8 controls: texts in and out unchanged, the number forms of the edit control and the
// combo box's re-texting that keeps data and selection.
#include "console/ui/UTF8ComboBox.h"
#include "console/ui/UTF8DC.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8ListBox.h"
#include "console/ui/UTF8ListCtrl.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/UTF8TabCtrl.h"
#include "console/ui/UTF8TreeCtrl.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStringListModel>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Puts texts and numbers into the UTF-8 controls and reads them back, comparing bytes, indices and
// the answers given for entries that do not exist. The controls are Qt widgets, so the fixture
// creates the application object before a test builds one. Most tests go through a single control;
// the last one wraps a recording device instead and compares the drawing calls that reach it. The
// adding calls answer the index of the new entry, and a refused call answers an error value, false
// or an empty text and must change nothing.
class UTF8ControlsTest : public ::testing::Test {
protected:
    UTF8ControlsTest() { OffscreenApplication::Get(); }
};

// A list that brings its own model, as the record lists do.
class OwnModelList : public CUTF8ListCtrl {
public:
    // The tag argument picks the base constructor for lists that bring their own model. The base
    // is complete when the model is created, so the list can serve as its parent and will delete
    // it.
    OwnModelList()
        : CUTF8ListCtrl(nullptr, OwnModel{}), m_model(new QStringListModel({"Anna", "Ben"}, this)) {
        setModel(m_model);
    }

    QStringListModel* m_model;
};

}  // namespace

TEST_F(UTF8ControlsTest, EditNumberForms) {
    CUTF8Edit edit;
    // The largest unsigned value does not fit a signed 64-bit number; a detour through one would
    // show -1 here.
    edit.SetUInt64Text(std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(edit.GetWindowTextUtf8(), "18446744073709551615");
    // Reading skips leading blanks, takes an optional sign and stops at the first character that
    // is no digit, so "12abc" gives 12. Text without digits gives 0, just as a typed 0 would, and
    // a number too large is held at the upper limit instead of wrapping round.
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"  42", 42},
        {"+7", 7},
        {"12abc", 12},
        {"9223372036854775807", INT64_MAX},
        {"99999999999999999999", INT64_MAX},
    };
    for (const auto& row : cases) {
        edit.SetWindowTextUtf8(row.text);
        EXPECT_EQ(edit.GetInt64Text(), row.value) << row.text;
    }
}

TEST_F(UTF8ControlsTest, TextsOutsideLatin1ComeBackUnchanged) {
    // The name mixes characters of two, three and four bytes. The flag lies beyond the 16-bit
    // range, so Qt's strings hold it as two units, which a conversion must not tear apart.
    const std::string name = "Łukasz Żółć – 東京 🏁";
    CUTF8Static label;
    label.SetWindowTextUtf8(name);
    EXPECT_EQ(label.GetWindowTextUtf8(), name);
    CUTF8Edit edit;
    edit.SetWindowTextUtf8(name);
    EXPECT_EQ(edit.GetWindowTextUtf8(), name);
    CUTF8TabCtrl tabs;
    EXPECT_EQ(tabs.InsertItemUtf8(0, name), 0);
    EXPECT_EQ(tabs.GetItemTextUtf8(0), name);
}

TEST_F(UTF8ControlsTest, InvalidUtf8ShowsReplacementCharactersNotAnEmptyText) {
    CUTF8Static label;
    // The byte FF never occurs in valid UTF-8. It alone is replaced, by U+FFFD with its three
    // bytes EF BF BD, and the text on both sides stays.
    label.SetWindowTextUtf8("Max \xFF Power");
    EXPECT_EQ(label.GetWindowTextUtf8(), "Max \xEF\xBF\xBD Power");
}

TEST_F(UTF8ControlsTest, ReTextingAComboEntryKeepsItsDataAndTheSelection) {
    CUTF8ComboBox combo;
    EXPECT_EQ(combo.AddStringUtf8("Practice"), 0);
    EXPECT_EQ(combo.AddStringUtf8("Qualifying"), 1);
    EXPECT_EQ(combo.AddStringUtf8("Race"), 2);
    // The data values have the top bit of 32 set, so a detour through a signed 32-bit number would
    // show up in the comparisons below.
    for (int i = 0; i < 3; ++i)
        combo.SetItemData(i, 0x80000001 + i);
    combo.SetCurSel(1);

    // This is the selected entry, the case in which taking it out and putting it back would lose
    // the selection if nothing restored it.
    EXPECT_EQ(combo.SetItemTextUtf8(1, "Qualifying 2"), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemData(1), 0x80000002);
    std::string text;
    // The answer is the length of the text: "Qualifying 2" has 12 characters.
    EXPECT_EQ(combo.GetLBTextUtf8(1, text), 12);
    EXPECT_EQ(text, "Qualifying 2");

    // Now an entry that is not selected: the selection must stay on 1 and not follow the change.
    EXPECT_EQ(combo.SetItemTextUtf8(2, "Final"), 2);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemData(2), 0x80000003);
    EXPECT_EQ(combo.GetCount(), 3);

    // Valid indices run from 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(combo.SetItemTextUtf8(3, "none"), CUTF8ComboBox::kError);
    EXPECT_EQ(combo.SetItemTextUtf8(-1, "none"), CUTF8ComboBox::kError);
    EXPECT_EQ(combo.GetLBTextUtf8(7, text), CUTF8ComboBox::kError);
}

TEST_F(UTF8ControlsTest, ComboSearchesFromAfterTheStartRound) {
    CUTF8ComboBox combo;
    for (const char* text : {"Race 1", "Qualifying", "race 2", "Race"})
        combo.AddStringUtf8(text);
    // The search starts behind the given index, so -1 starts at entry 0. It ignores case and
    // accepts an entry that merely begins with the text.
    EXPECT_EQ(combo.FindStringUtf8(-1, "race"), 0);
    EXPECT_EQ(combo.FindStringUtf8(0, "RACE"), 2);
    EXPECT_EQ(combo.FindStringUtf8(3, "race"), 0);  // round past the end
    // The exact search wants the whole text, so it passes over "Race 1" and "race 2" and stops at
    // the plain "Race".
    EXPECT_EQ(combo.FindStringExactUtf8(-1, "race"), 3);
    EXPECT_EQ(combo.FindStringUtf8(-1, "Final"), CUTF8ComboBox::kError);
    EXPECT_EQ(combo.SelectStringUtf8(-1, "qual"), 1);
    EXPECT_EQ(combo.GetWindowTextUtf8(), "Qualifying");
    // The new entry goes in before the selected one, and the selection moves along with
    // "Qualifying" from 1 to 2.
    EXPECT_EQ(combo.InsertStringUtf8(1, "Warm-up"), 1);
    EXPECT_EQ(combo.GetCurSel(), 2);
}

TEST_F(UTF8ControlsTest, ListTreeAndListBoxTexts) {
    CUTF8ListCtrl list;
    EXPECT_EQ(list.InsertItemUtf8(0, "no columns yet"), -1);
    EXPECT_EQ(list.InsertColumnUtf8(0, "Name", CUTF8ListCtrl::LVCFMT_LEFT, 120), 0);
    // Position 5 lies past the single column there is, so the new one is put at the end and its
    // real index, 1, comes back.
    EXPECT_EQ(list.InsertColumnUtf8(5, "Laps", CUTF8ListCtrl::LVCFMT_RIGHT, 40), 1);
    EXPECT_EQ(list.InsertItemUtf8(0, "Šárka"), 0);
    EXPECT_TRUE(list.SetItemTextUtf8(0, 1, "12"));
    // Neither column 2 nor row 1 exists; both calls are refused instead of making the table
    // larger.
    EXPECT_FALSE(list.SetItemTextUtf8(0, 2, "x"));
    EXPECT_FALSE(list.SetItemTextUtf8(1, 0, "x"));
    EXPECT_EQ(list.GetItemTextUtf8(0, 0), "Šárka");
    EXPECT_EQ(list.GetItemTextUtf8(0, 1), "12");

    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_TRUE(list.verticalHeader()->isHidden());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(list.showGrid());

    CUTF8TreeCtrl tree;
    auto* event = tree.InsertItemUtf8("Grand Prix");
    auto* second = tree.InsertItemUtf8("Race 2", event);
    // A null predecessor puts the item at the end, not at the front: "Race 1" lands behind "Race
    // 2". "Race 1b" then names "Race 2" as its predecessor and goes between them.
    auto* first = tree.InsertItemUtf8("Race 1", event, nullptr);
    tree.InsertItemUtf8("Race 1b", event, second);
    EXPECT_EQ(event->childCount(), 3);
    EXPECT_EQ(tree.GetItemTextUtf8(event->child(1)), "Race 1b");
    EXPECT_EQ(tree.GetItemTextUtf8(event->child(2)), "Race 1");
    EXPECT_TRUE(tree.SetItemTextUtf8(first, "Warm-up"));
    EXPECT_EQ(tree.GetItemTextUtf8(first), "Warm-up");

    CUTF8ListBox box;
    EXPECT_EQ(box.AddStringUtf8("COM1"), 0);
    EXPECT_EQ(box.AddStringUtf8("192.168.0.7"), 1);
    EXPECT_EQ(box.GetTextUtf8(1), "192.168.0.7");
    EXPECT_EQ(box.GetTextUtf8(2), "");
}

TEST_F(UTF8ControlsTest, AListWithItsOwnModelShowsOnlyThatModel) {
    OwnModelList list;
    EXPECT_EQ(list.model(), list.m_model);
    // The header is a view of its own and must have moved to the new model too, or it would show
    // the columns of another one.
    EXPECT_EQ(list.horizontalHeader()->model(), list.m_model);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_TRUE(list.verticalHeader()->isHidden());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(list.showGrid());
    // The item functions of a list without an item model of its own answer nothing and leave
    // the given model as it is.
    EXPECT_EQ(list.InsertColumnUtf8(0, "Name"), -1);
    EXPECT_EQ(list.InsertItemUtf8(0, "Cara"), -1);
    EXPECT_FALSE(list.SetItemTextUtf8(0, 0, "Cara"));
    EXPECT_EQ(list.GetItemTextUtf8(0, 0), "");
    EXPECT_EQ(list.m_model->stringList(), (QStringList{"Anna", "Ben"}));
}

TEST_F(UTF8ControlsTest, DrawTextWithACountDrawsThatManyBytes) {
    ZRecordingDC recording;
    CUTF8DC dc(recording);
    ZRect rect{0, 0, 100, 20};
    // A count of 4 passes on only "Lead", and -1 stands for the whole text. The last field
    // recorded is the format flag DT_SINGLELINE, 0x20.
    dc.DrawTextUtf8("Leader", 4, rect, DT_SINGLELINE);
    dc.DrawTextUtf8("Leader", -1, rect, DT_SINGLELINE);
    dc.TextOutUtf8(3, 4, "P1");
    EXPECT_EQ(recording.Calls(), (std::vector<std::string>{
                                     "DrawText(\"Lead\",0,0,100,20,0x20)",
                                     "DrawText(\"Leader\",0,0,100,20,0x20)",
                                     "TextOut(3,4,\"P1\")",
                                 }));
    EXPECT_EQ(dc.GetTextExtentUtf8("P1"),
              (ZSize{2 * ZRecordingDC::kCharWidth, recording.GetFont().height}));
}
