/*
 * Checks how a CVxView takes in column blocks, full views and row updates from binary messages,
 * and what it tells its observers. A test builds a message as bytes, feeds it in through an Apply
 * helper, then compares rows, columns, visible order, log lines or recorded events. Order matters:
 * columns come first, then a full view, and only then do added or modified rows count; rows also
 * need an attached observer. Events read "changing k" and "changed k", with k being 0 for full, 1
 * for added, 2 for modified and 3 for removed. The changed and removed row lists are read inside
 * the onChanged callback, since both are empty again once the update is over.
 */
#include "core/comm/VxView.h"

#include "core/foundation/EnglishTexts.h"
#include "core/foundation/Languages.h"
#include "core/foundation/VxBuffer.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"
#include "tests/support/BufferContent.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ViewMessages;
using Strings = std::vector<std::string>;

// The arguments are id, position and name. Ids, positions and names each sort differently: by id
// the rows run 3 5 7, by position 5 3 7, by name 5 7 3. A wrong order in a view therefore shows
// which key was used.
const Bytes kRow3 = PosNameView::MakeRow(3, 2, "Cara");
const Bytes kRow5 = PosNameView::MakeRow(5, 1, "Anna");
const Bytes kRow7 = PosNameView::MakeRow(7, 3, "Bob");

// A missing row gives "-", so a test can compare the result without a null check of its own. The
// cell is dereferenced unchecked, so a view that holds the row must also have the column
// lgHeader_Name.
std::string NameOf(const CVxView& view, int32_t id) {
    const CVxViewRow* row = view.FindRow(id);
    return row != nullptr ? view.GetCellByColumnName(row, "lgHeader_Name")->GetText() : "-";
}

// ---- Columns ----

TEST(VxViewColumnsTest, TheColumnBlockIsReadFieldByFieldAndWrittenBackUnchanged) {
    // The group count comes first, then an id byte and a key for each group. The column count
    // follows, and each column is id, group, type, caption, key, width, format and flags. The
    // third column reads as id 2, group 1, type 4, "Best", "lgHeader_BestTm", width 70, format 1,
    // flags 2, which are the values checked below.
    const Bytes block = WireBytes()
                            .I32(2)
                            .U8(0)
                            .Text("lgLabel_Competitor_Columns")
                            .U8(1)
                            .Text("lgLabel_Times")
                            .I32(3)
                            .I32(0)
                            .U8(0)
                            .U8(1)
                            .Text("Pos")
                            .Text("lgHeader_Pos")
                            .I32(45)
                            .U8(1)
                            .U8(1)
                            .I32(1)
                            .U8(0)
                            .U8(3)
                            .Text("Name")
                            .Text("lgHeader_Name")
                            .I32(100)
                            .U8(0)
                            .U8(1)
                            .I32(2)
                            .U8(1)
                            .U8(4)
                            .Text("Best")
                            .Text("lgHeader_BestTm")
                            .I32(70)
                            .U8(1)
                            .U8(2)
                            .Get();
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyColumns(view, block);
    // This must stop the test on failure, because the groups fetched next are dereferenced. An
    // index equal to the count gives null, as the check of group 2 shows.
    ASSERT_EQ(view.GetColumnGroupCount(), 2u);
    EXPECT_EQ(view.GetColumnGroup(1)->GetId(), 1u);
    EXPECT_EQ(view.GetColumnGroup(1)->GetKey(), "lgLabel_Times");
    EXPECT_EQ(view.GetColumnGroup(2), nullptr);
    ASSERT_EQ(view.GetColumnCount(), 3u);
    const CVxColumn* best = view.GetColumn(2);
    EXPECT_EQ(best->GetId(), 2);
    EXPECT_EQ(best->GetGroup(), 1u);
    EXPECT_EQ(best->GetType(), 4u);
    EXPECT_EQ(best->GetCaption(), "Best");
    EXPECT_EQ(best->GetKey(), "lgHeader_BestTm");
    EXPECT_EQ(best->GetWidth(), 70);
    EXPECT_EQ(best->GetFormat(), 1);
    EXPECT_EQ(best->GetFlags(), 2);
    EXPECT_EQ(view.FindColumnIndex("lgHeader_BestTm"), 2);
    // The lookup matches the whole key: "lgHeader_Best" is a prefix of an existing key and still
    // gives -1.
    EXPECT_EQ(view.FindColumnIndex("lgHeader_Best"), -1);
    EXPECT_EQ(view.FindColumnByKey("lgHeader_Name"), view.GetColumn(1));
    EXPECT_EQ(fixture.observer.events, Strings{"columns"});
    CVxBuffer written(64);
    view.SerializeColumns(written, false);
    // Comparing the bytes with the input catches a field written in another order or width, even
    // where the getters would agree.
    EXPECT_EQ(Content(written), block);
}

TEST(VxViewColumnsTest, AnEmptyCaptionBecomesTheKeysTextInTheSelectedLanguage) {
    TempDir dir;
    CLanguages languages;
    languages.LoadLanguages(GetEnglishTexts().data(), GetEnglishTexts().size(),
                            dir.Path().string());
    // The languages must be current before the columns are applied, since the captions are
    // resolved then. The view keeps the resolved text, so the checks still hold after the pointer
    // is reset, and the reset leaves no pointer to the local object behind.
    CLanguages::SetCurrent(&languages);
    CVxView view("lgView_Results", 0, false, CParameters(), 0);
    // A group carries no caption in the block, so its caption comes from its key. The keys are
    // crossed over, with the group using lgHeader_Name and the column lgHeader_Pos, so a mix-up of
    // the two would show.
    ApplyColumns(view, ColumnBlock({{0, "lgHeader_Name"}}, {{1, "lgHeader_Pos", ""}}));
    CLanguages::SetCurrent(nullptr);
    EXPECT_EQ(view.GetColumn(0)->GetCaption(), "Pos");
    EXPECT_EQ(view.GetColumnGroup(0)->GetCaption(), "Name");
}

// A column's key becomes the name under which lists keep it in the profile, which holds only
// UTF-8: what is no UTF-8 in a key or caption is replaced as it is read, the rest kept.
TEST(VxViewColumnsTest, KeysAndCaptionsThatAreNoUtf8AreReadWithReplacements) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    // A hex escape in C++ runs on for as long as hex digits follow. These strings work because K,
    // o and the end of the literal stop it; a letter from a to f there would be swallowed into the
    // byte.
    ApplyColumns(view, ColumnBlock({{0, "lgHeader_Name"}}, {{0, "lg\xFFKey\xC0\xAF", "P\xEDos"},
                                                            {0, "lgHeader_Pos", "Pos"}}));
    ASSERT_EQ(view.GetColumnCount(), 2u);
    // Each bad byte gives one U+FFFD: 0xFF becomes one, and 0xC0 0xAF become two. In the caption
    // 0xED would open a longer sequence, but the "o" after it does not continue it, so only 0xED
    // is replaced and "os" survives.
    EXPECT_EQ(view.GetColumn(0)->GetKey(), "lg\uFFFDKey\uFFFD\uFFFD");
    EXPECT_EQ(view.GetColumn(0)->GetCaption(), "P\uFFFDos");
    EXPECT_EQ(view.GetColumn(1)->GetKey(), "lgHeader_Pos");
    EXPECT_EQ(view.GetColumn(1)->GetCaption(), "Pos");
}

// The sort column is held by key and its index is looked up in the current columns. With
// lgHeader_Name as the sole column the index is 0; once a block without that key arrives it is -1.
TEST(VxViewColumnsTest, NewColumnsDropTheRowsAndKeepTheSortKey) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3, kRow5}));
    view.SetSortColumn("lgHeader_Name", true);
    ApplyColumns(view, ColumnBlock({}, {{3, "lgHeader_Name", "Name"}}));
    EXPECT_EQ(view.GetRowCount(), 0u);
    EXPECT_EQ(view.GetVisibleRowCount(), 0u);
    EXPECT_EQ(view.GetSortColumnIndex(), 0);
    ApplyColumns(view, ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"}}));
    EXPECT_EQ(view.GetSortColumnIndex(), -1);
}

// A refused block is not applied in part. In the first case a good column precedes the one with
// type 10, yet the view ends with no columns at all, and the rows it held go too.
TEST(VxViewColumnsTest, RefusedColumnBlocksLeaveTheViewWithoutColumns) {
    const Bytes good = ColumnBlock({{0, "lgLabel_Group"}}, {{1, "lgHeader_Pos", "Pos"}});
    struct Case {
        std::string name;
        Bytes block;
    };
    std::vector<Case> cases = {
        {"type code 10", ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"}, {10, "lgHeader_X", "X"}})},
        {"type code 255", ColumnBlock({}, {{255, "lgHeader_X", "X"}})},
        {"negative group count", WireBytes().I32(-1).I32(0).Get()},
        {"group count beyond the message", WireBytes().I32(0x10000000).I32(0).Get()},
        {"column count beyond the message", WireBytes().I32(0).I32(1000).Get()},
        {"caption longer than the message",
         WireBytes().I32(0).I32(1).I32(0).U8(255).U8(1).U32(0xFFFFFFF0).Get()},
    };
    // The loop stops one byte short of the full size, so it covers the empty message and each
    // proper prefix but not the good block itself, which would be accepted.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosNameView fixture;
        CVxView& view = *fixture.view;
        // A row is loaded first, so that the row count of 0 below shows a row being dropped rather
        // than one that was never there.
        ApplyFull(view, Update({}, {kRow3}));
        ApplyColumns(view, c.block);
        EXPECT_EQ(view.GetColumnCount(), 0u);
        EXPECT_EQ(view.GetColumnGroupCount(), 0u);
        EXPECT_EQ(view.GetRowCount(), 0u);
        EXPECT_EQ(fixture.log.lines.size(), 1u);
        // Observers hear of the columns even when the block is refused, because the old ones are
        // gone and they must redraw.
        EXPECT_EQ(fixture.observer.events.back(), "columns");
        // Without columns no rows are read.
        ApplyFull(view, Update({}, {kRow3}));
        EXPECT_EQ(view.GetRowCount(), 0u);
    }
}

// ---- Full views ----

TEST(VxViewFullTest, AFullViewReplacesTheRowSetById) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    EXPECT_TRUE(view.IsWaiting());
    ApplyFull(view, Update({}, {kRow3, kRow5}));
    EXPECT_FALSE(view.IsWaiting());
    // The pointer is kept to show that a full view updates a row with a known id in place. Row 5
    // gets new cells but stays the same object, so pointers held to it remain good across the
    // update; row 3 is missing from the message and is deleted.
    const CVxViewRow* five = view.FindRow(5);
    fixture.observer.events.clear();
    ApplyFull(view, Update({}, {PosNameView::MakeRow(5, 4, "Anna B"), kRow7}));
    EXPECT_EQ(fixture.observer.events, (Strings{"changing 0", "changed 0"}));
    EXPECT_EQ(view.FindRow(3), nullptr);
    EXPECT_EQ(view.FindRow(5), five);
    EXPECT_EQ(NameOf(view, 5), "Anna B");
    EXPECT_EQ(NameOf(view, 7), "Bob");
    // Row 5 kept its place; row 7 came after it.
    EXPECT_EQ(VisibleOrder(view), "5 7");
}

TEST(VxViewFullTest, AnEmptyRowBlockDeletesEveryRowAndStillTellsTheObservers) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3, kRow5}));
    fixture.observer.events.clear();
    // Zero rows is a valid full view and means that nothing is left, unlike a damaged message,
    // which leaves the rows it did not reach.
    ApplyFull(view, Update({}, {}));
    EXPECT_EQ(view.GetRowCount(), 0u);
    EXPECT_EQ(view.GetVisibleRowCount(), 0u);
    EXPECT_EQ(fixture.observer.events, (Strings{"changing 0", "changed 0"}));
}

TEST(VxViewFullTest, TheChangedRowsOfAFullViewAreTheRowsRead) {
    PosNameView fixture;
    std::vector<int32_t> changed;
    fixture.observer.onChanged = [&](int32_t, CVxView* v) { changed = Ids(v->GetChangedRows()); };
    ApplyFull(*fixture.view, Update({}, {kRow5, kRow3}));
    // The list follows the order of the message, 5 before 3, and not the order of the ids.
    EXPECT_EQ(changed, (std::vector<int32_t>{5, 3}));
    EXPECT_TRUE(fixture.view->GetChangedRows().empty());
}

// Two views cover the two reasons for skipping rows: the first has an observer but no columns, the
// second has columns but no observer. Both still take the attributes and stop waiting.
TEST(VxViewFullTest, BeforeTheColumnsOrWithoutObserversOnlyTheAttributesAreTaken) {
    CVxView early("lgView_Runs", 1, false, CParameters(), 0);
    RecordingViewObserver observer;
    observer.AttachView(&early);
    ApplyFull(early, Update({{1, "A"}}, {kRow3}));
    EXPECT_FALSE(early.IsWaiting());
    EXPECT_EQ(early.GetRowCount(), 0u);
    EXPECT_EQ(early.GetAttribute(1), "A");
    // Attaching to a view that has no columns yet sends nothing either, so the list is empty from
    // the start.
    EXPECT_TRUE(observer.events.empty());

    CVxView alone("lgView_Runs", 2, false, CParameters(), 0);
    ApplyColumns(alone,
                 ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"}, {3, "lgHeader_Name", "Name"}}));
    ApplyFull(alone, Update({{2, "B"}}, {kRow3}));
    EXPECT_FALSE(alone.IsWaiting());
    EXPECT_EQ(alone.GetRowCount(), 0u);
    EXPECT_EQ(alone.GetAttribute(2), "B");
    EXPECT_EQ(alone.GetAttribute(1), "");
}

// Writing sorts both parts by id, whatever order they came in: attributes 2, 1 and rows 7, 3 are
// written as 1, 2 and 3, 7. The output is thus a message in the same format as the input.
TEST(VxViewFullTest, TheViewWritesItsAttributesAndRowsInIdOrder) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({{2, "Two"}, {1, "One"}}, {kRow7, kRow3}));
    CVxBuffer written(64);
    view.Serialize(written, false);
    EXPECT_EQ(Content(written), Update({{1, "One"}, {2, "Two"}}, {kRow3, kRow7}));
}

TEST(VxViewFullTest, AnAttributeValueIsReadTwiceAndKeptOnce) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    // One attribute with id 4 is followed by two texts. The second is thrown away but must still
    // be consumed, or the row block after it would be read from the wrong offset; the row count of
    // 1 and the empty log show that it was.
    const Bytes message =
        WireBytes().I32(1).I32(4).Text("first").Text("second").Append(RowBlock({kRow3})).Get();
    ApplyFull(view, message);
    EXPECT_EQ(view.GetAttribute(4), "first");
    EXPECT_EQ(view.GetRowCount(), 1u);
    EXPECT_TRUE(fixture.log.lines.empty());
}

// ---- Updates ----

TEST(VxViewUpdateTest, AddedRowsAreAppendedAndTold) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyAdded(view, Update({}, {kRow3}));
    EXPECT_EQ(view.GetRowCount(), 0u) << "no rows are added before the first full view";
    ApplyFull(view, Update({}, {kRow5}));
    fixture.observer.events.clear();
    std::vector<int32_t> changed;
    fixture.observer.onChanged = [&](int32_t, CVxView* v) { changed = Ids(v->GetChangedRows()); };
    ApplyAdded(view, Update({}, {kRow3, kRow7}));
    EXPECT_EQ(fixture.observer.events, (Strings{"changing 1", "changed 1"}));
    EXPECT_EQ(changed, (std::vector<int32_t>{3, 7}));
    // New rows go behind the existing ones in message order, so row 3 stands after row 5 although
    // its id is lower.
    EXPECT_EQ(VisibleOrder(view), "5 3 7");
}

// Ids stay unique in the view: an added row with a held id overwrites the cells of that row, which
// keeps both its object and its place.
TEST(VxViewUpdateTest, AnAddedRowWhoseIdIsHeldIsAppliedAsAChange) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3, kRow5}));
    const CVxViewRow* three = view.FindRow(3);
    ApplyAdded(view, Update({}, {PosNameView::MakeRow(3, 9, "Cara C")}));
    EXPECT_EQ(view.GetRowCount(), 2u);
    EXPECT_EQ(view.FindRow(3), three);
    EXPECT_EQ(NameOf(view, 3), "Cara C");
    EXPECT_EQ(VisibleOrder(view), "3 5");
}

TEST(VxViewUpdateTest, ModifiedRowsOfUnknownIdsAreReadAndDropped) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3, kRow5}));
    fixture.observer.events.clear();
    ApplyModified(view, Update({}, {PosNameView::MakeRow(4, 1, "Nobody")}));
    // "changing" is sent before the rows are read. No known row turned up, so no "changed"
    // follows, and an observer must not count on the two coming in pairs for modified rows.
    EXPECT_EQ(fixture.observer.events, Strings{"changing 2"});
    EXPECT_EQ(VisibleOrder(view), "3 5");
    // An unknown row before a known one leaves the known one readable.
    ApplyModified(view, Update({}, {PosNameView::MakeRow(4, 1, "Nobody"),
                                    PosNameView::MakeRow(5, 1, "Anna A")}));
    EXPECT_EQ(NameOf(view, 5), "Anna A");
    EXPECT_EQ(view.GetRowCount(), 2u);
    EXPECT_TRUE(fixture.log.lines.empty());
}

// Before the first full view not even "changing" is sent.
TEST(VxViewUpdateTest, ModifiedRowsWaitForTheFirstFullView) {
    PosNameView fixture;
    ApplyModified(*fixture.view, Update({}, {kRow3}));
    EXPECT_TRUE(fixture.observer.events.empty());
}

// A removal message carries whole rows, and their cells are applied before the observers are told:
// row 5 is seen as "Anna gone", not "Anna". The unknown id 9 is passed over, and the rows come in
// message order, 5 then 3.
TEST(VxViewUpdateTest, RemovedRowsAreWholeWhileToldAndDeletedAfter) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3, kRow5, kRow7}));
    fixture.observer.events.clear();
    std::vector<std::string> seen;
    fixture.observer.onChanged = [&](int32_t kind, CVxView* v) {
        if (kind == CVxViewObserver::kRowsRemoved) {
            for (const CVxViewRow* row : v->GetRemovedRows()) {
                // The texts are copied here because the rows are deleted as soon as the update
                // ends; a stored row pointer would dangle.
                seen.push_back(std::to_string(row->GetId()) + " " +
                               v->GetCellByColumnName(row, "lgHeader_Name")->GetText());
            }
        }
    };
    ApplyRemoved(view, Update({}, {PosNameView::MakeRow(5, 1, "Anna gone"),
                                   PosNameView::MakeRow(9, 1, "Nobody"), kRow3}));
    EXPECT_EQ(fixture.observer.events, (Strings{"changing 3", "changed 3"}));
    EXPECT_EQ(seen, (Strings{"5 Anna gone", "3 Cara"}));
    EXPECT_TRUE(view.GetRemovedRows().empty());
    EXPECT_EQ(view.GetRowCount(), 1u);
    EXPECT_EQ(VisibleOrder(view), "7");
}

TEST(VxViewUpdateTest, UpdatesWithoutObserversAreNotRead) {
    CVxView view("lgView_Runs", 1, false, CParameters(), 0);
    RecordingViewObserver observer;
    observer.AttachView(&view);
    ApplyColumns(view, ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"}, {3, "lgHeader_Name", "Name"}}));
    ApplyFull(view, Update({}, {kRow3}));
    // Losing its only observer empties the view, so a count above 0 at the end could only come
    // from one of the three updates that follow.
    observer.DetachView(&view);
    ApplyAdded(view, Update({}, {kRow5}));
    ApplyModified(view, Update({}, {kRow3}));
    ApplyRemoved(view, Update({}, {kRow3}));
    EXPECT_EQ(view.GetRowCount(), 0u);
}

// A table of damaged messages: every cut of a good message and corrupt counts. Nothing reads past
// the message, rows before the fault are applied, the observers hear a whole update, and the
// refusal is logged.
TEST(VxViewUpdateTest, TruncatedAndCorruptMessagesEndWithALogLine) {
    // The order of the enumerators matters: their integer values are compared with the kinds in
    // the recorded events, for example "changing 2" for kModified.
    enum class Kind { kFull, kAdded, kModified, kRemoved };
    // Row 3 is already in the view and gets a new name, while row 11 is unknown to it, so each
    // kind of update meets both a held and an unheld id.
    const Bytes good = Update(
        {{1, "Group"}}, {PosNameView::MakeRow(3, 8, "Cara C"), PosNameView::MakeRow(11, 1, "Eve")});
    struct Case {
        std::string name;
        Bytes message;
    };
    std::vector<Case> cases;
    for (size_t cut = 0; cut < good.size(); ++cut) {
        cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
    }
    cases.push_back({"negative attribute count", WireBytes().I32(-3).Append(RowBlock({})).Get()});
    cases.push_back({"attribute count beyond the message", WireBytes().I32(1 << 30).Get()});
    cases.push_back({"negative row count", WireBytes().I32(0).I32(-1).Get()});
    // One row named "x" does follow the count. Since that name is not among those accepted below,
    // the count of 1000 must be refused before the first row is applied.
    cases.push_back({"row count beyond the message",
                     WireBytes().I32(0).I32(1000).Append(PosNameView::MakeRow(3, 1, "x")).Get()});
    // The last field claims 0x7FFFFFFF bytes of text and none follow. The row is broken off there,
    // so the name of row 3 must stay "Cara".
    cases.push_back(
        {"text length beyond the message",
         WireBytes().I32(0).I32(1).I32(3).I32(0).U16(0).I32(9).I32(1).U8(0).U32(0x7FFFFFFF).Get()});
    for (const Kind kind : {Kind::kFull, Kind::kAdded, Kind::kModified, Kind::kRemoved}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " kind " + std::to_string(static_cast<int>(kind)));
            PosNameView fixture;
            CVxView& view = *fixture.view;
            ApplyFull(view, Update({}, {kRow3, kRow5}));
            fixture.observer.events.clear();
            switch (kind) {
                case Kind::kFull:
                    ApplyFull(view, c.message);
                    break;
                case Kind::kAdded:
                    ApplyAdded(view, c.message);
                    break;
                case Kind::kModified:
                    ApplyModified(view, c.message);
                    break;
                case Kind::kRemoved:
                    ApplyRemoved(view, c.message);
                    break;
            }
            EXPECT_EQ(fixture.log.lines.size(), 1u);
            // A row cut short is not applied; the rows before it are.
            const std::string three = NameOf(view, 3);
            // "Cara" means the fault came before row 3 was complete, "Cara C" that the row was
            // read whole and applied. Only a removal may make it vanish.
            EXPECT_TRUE(three == "Cara" || three == "Cara C" ||
                        (kind == Kind::kRemoved && three == "-"))
                << three;
            EXPECT_EQ(view.GetVisibleRowCount(), view.GetRowCount());
            if (kind == Kind::kFull) {
                // Nothing is known of rows after the fault, so none is dropped for it.
                EXPECT_NE(view.FindRow(5), nullptr);
            }
            // An update that began is told whole; a full view refused before its rows is not
            // an update.
            const std::string k = std::to_string(static_cast<int>(kind));
            if (kind != Kind::kFull) {
                ASSERT_FALSE(fixture.observer.events.empty());
            }
            if (!fixture.observer.events.empty()) {
                EXPECT_EQ(fixture.observer.events.front(), "changing " + k);
            }
            // Modified and removed rows are left out of this check, since they end without
            // "changed" when no held row was read before the fault. Full and added updates send
            // both events once they have begun.
            if ((kind == Kind::kFull || kind == Kind::kAdded) && !fixture.observer.events.empty()) {
                EXPECT_EQ(fixture.observer.events, (Strings{"changing " + k, "changed " + k}));
            }
        }
    }
}

// ---- Group rows ----

TEST(VxViewGroupTest, TitledGroupsGetASpacerAndAHeader) {
    // The fourth argument of MakeRow is the group, and an attribute with the same id is its title.
    // In the visible order "s" is a spacer and "h1" the header of group 1. Group 3 has no title,
    // so row 13 follows row 12 with nothing between them.
    PosNameView fixture("lgView_Results", false, 1);
    CVxView& view = *fixture.view;
    ApplyFull(view,
              Update({{1, "Class A"}, {2, "Class B"}},
                     {PosNameView::MakeRow(10, 1, "a", 1), PosNameView::MakeRow(11, 2, "b", 1),
                      PosNameView::MakeRow(12, 3, "c", 2), PosNameView::MakeRow(13, 4, "d", 3)}));
    EXPECT_EQ(VisibleOrder(view), "s h1 10 11 s h2 12 13");
    EXPECT_EQ(view.GetAttribute(view.GetVisibleRow(1)->GetGroup()), "Class A");
    EXPECT_EQ(view.GetVisibleRow(0)->GetCellCount(), 2u);
}

// Each title has one spacer and one header, used up by the first stretch of its group. Row 12
// opens a second stretch of group 1 and gets none. Sorted by name descending the rows run 12, 11,
// 10, so the pair of group 1 moves to row 12 and row 10 goes without.
TEST(VxViewGroupTest, AGroupInTwoStretchesGetsGroupRowsWhileFreeOnesRemain) {
    PosNameView fixture("lgView_Results", false, 1);
    CVxView& view = *fixture.view;
    ApplyFull(view,
              Update({{1, "Class A"}, {2, "Class B"}},
                     {PosNameView::MakeRow(10, 1, "a", 1), PosNameView::MakeRow(11, 2, "b", 2),
                      PosNameView::MakeRow(12, 3, "c", 1)}));
    EXPECT_EQ(VisibleOrder(view), "s h1 10 s h2 11 12");
    // Sorted by name descending the stretches change; the group rows follow.
    view.SetSortColumn("lgHeader_Name", false);
    EXPECT_EQ(VisibleOrder(view), "s h1 12 s h2 11 10");
}

TEST(VxViewGroupTest, FewerTitlesDropTheSurplusGroupRows) {
    PosNameView fixture("lgView_Results", false, 1);
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({{1, "A"}, {2, "B"}}, {PosNameView::MakeRow(10, 1, "a", 1),
                                                  PosNameView::MakeRow(11, 2, "b", 2)}));
    fixture.observer.events.clear();
    std::vector<size_t> removedCounts;
    fixture.observer.onChanged = [&](int32_t kind, CVxView* v) {
        if (kind == CVxViewObserver::kRowsRemoved) {
            removedCounts.push_back(v->GetRemovedRows().size());
        }
    };
    // The attributes of an update replace the earlier ones, so title 1 is gone. Its spacer and
    // header are told as 2 removed rows after the change itself, without a "changing 3" first, and
    // row 10 remains without a header.
    ApplyModified(view, Update({{2, "B"}}, {PosNameView::MakeRow(11, 2, "b2", 2)}));
    EXPECT_EQ(fixture.observer.events, (Strings{"changing 2", "changed 2", "changed 3"}));
    EXPECT_EQ(removedCounts, std::vector<size_t>{2});
    EXPECT_EQ(VisibleOrder(view), "10 s h2 11");
}

TEST(VxViewGroupTest, GroupRowsAreAmongTheChangedRowsOfAnUpdate) {
    PosNameView fixture("lgView_Results", false, 1);
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({{1, "A"}}, {PosNameView::MakeRow(10, 1, "a", 1)}));
    size_t changed = 0;
    fixture.observer.onChanged = [&](int32_t, CVxView* v) { changed = v->GetChangedRows().size(); };
    ApplyModified(view, Update({{1, "A"}}, {PosNameView::MakeRow(10, 1, "a2", 1)}));
    // The three are the spacer, the header and row 10.
    EXPECT_EQ(changed, 3u);
}

// ---- Observers ----

TEST(VxViewObserverTest, ALateObserverSeesTheCurrentStateAtOnce) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3}));
    fixture.observer.events.clear();
    RecordingViewObserver late;
    EXPECT_TRUE(late.AttachView(&view));
    // A newcomer gets the columns before the rows, as it needs them to show the rows, and no
    // "changing", since nothing is altered. Observers already attached hear nothing.
    EXPECT_EQ(late.events, (Strings{"columns", "changed 0"}));
    EXPECT_TRUE(fixture.observer.events.empty());
    // Attaching twice is refused, so the count stays at 2: the observer of the fixture and this
    // one.
    EXPECT_FALSE(view.AttachObserver(&late));
    EXPECT_EQ(view.GetObserverCount(), 2u);
}

TEST(VxViewObserverTest, TheLastObserverLeavingEmptiesTheView) {
    CParameters parameters("p");
    parameters.SetInt("run", 5);
    CVxView view("lgView_Runs", 4, false, parameters, 0);
    RecordingViewObserver observer;
    observer.AttachView(&view);
    ApplyColumns(view, ColumnBlock({}, {{1, "lgHeader_Pos", "Pos"}}));
    observer.DetachView(&view);
    // Name, parameters and columns are cleared but the id stays. No full view ever arrived here,
    // so it is the leaving that ends the waiting.
    EXPECT_EQ(view.GetName(), "");
    EXPECT_FALSE(view.GetParameters().HasKey("run"));
    EXPECT_EQ(view.GetId(), 4);
    EXPECT_FALSE(view.IsWaiting());
    EXPECT_EQ(view.GetColumnCount(), 0u);
    EXPECT_TRUE(observer.GetViews().empty());
}

TEST(VxViewObserverTest, ObserversAndViewsLetGoOfEachOtherWhenDestroyed) {
    // Held by pointer so that the view can be destroyed while an observer still lives; the inner
    // block covers the other order. Either side must remove itself from the other, or a later call
    // would reach a dead object.
    auto view = std::make_unique<CVxView>("lgView_Runs", 1, false, CParameters(), 0);
    {
        RecordingViewObserver shortLived;
        view->AttachObserver(&shortLived);
        EXPECT_EQ(shortLived.GetViews().size(), 1u);
    }
    EXPECT_EQ(view->GetObserverCount(), 0u);
    RecordingViewObserver observer;
    observer.AttachView(view.get());
    view.reset();
    EXPECT_EQ(observer.events, Strings{"destroyed"});
    EXPECT_TRUE(observer.GetViews().empty());
}

TEST(VxViewObserverTest, AnObserverLeavingDuringAnUpdateEmptiesTheViewAfterIt) {
    PosNameView fixture;
    CVxView& view = *fixture.view;
    ApplyFull(view, Update({}, {kRow3}));
    size_t rowsSeen = 0;
    // The count is taken before detaching, while the view is still whole. The observer then leaves
    // from inside the notification, when the view is still at work on its rows, and by the time
    // ApplyModified returns both rows and columns are gone.
    fixture.observer.onChanged = [&](int32_t, CVxView* v) {
        rowsSeen = v->GetVisibleRowCount();
        fixture.observer.DetachView(v);
    };
    // The row is sent with unchanged cells, and the observers are told all the same; without that
    // the callback would not run.
    ApplyModified(view, Update({}, {kRow3}));
    EXPECT_EQ(rowsSeen, 1u);
    EXPECT_EQ(view.GetRowCount(), 0u);
    EXPECT_EQ(view.GetColumnCount(), 0u);
}

}  // namespace
