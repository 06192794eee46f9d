/*
 * Checks the buttons, combos and edits that a drawing object puts on the designer window, and
 * paints two whole pages into screenshots. The fixture gives a ToolObject a shown widget by way of
 * FakeDesignerWindow; the object makes its controls as children of that widget and writes down
 * their callbacks. Controls are reached by id, through the object or the widget. The page tests
 * let PageWidget paint a result screen over the paper and check that the picture is not blank.
 */
#include "console/printing/DrawObjectFactory.h"
#include "console/printing/ObjectButton.h"
#include "console/printing/ObjectCombo.h"
#include "console/printing/ObjectEdit.h"
#include "console/printing/ResultScreen.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/core/comm/ViewMessages.h"
#include "tests/core/comm/ViewTestKit.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kDeleteId = 10008;
constexpr int kColourId = 10006;
constexpr int kEditId = 10030;

// An object with a button, a combo (asked for twice) and an edit, that writes down its events.
class ToolObject : public TestObject {
public:
    using TestObject::TestObject;

    void CreateControls() override {
        AddButton(17708, 17706, kDeleteId, "Delete");
        AddCombo(0, 0, kColourId, "Colour");
        // The id is already in use, so this adds nothing and GetComboCount() stays 1.
        AddCombo(0, 0, kColourId, "Colour again");
        AddEdit(kEditId);
    }
    void OnButton(int id) override { events.push_back("button " + std::to_string(id)); }
    void OnComboSelect(int id, int index) override {
        events.push_back("select " + std::to_string(id) + " " + std::to_string(index));
    }
    ZPoint GetButtonPos(int) override { return buttonPosition; }
    ZRect GetComboRect(int) override { return {300, 40, 340, 56}; }
    ZRect GetEditRect(int) override { return {10, 20, 110, 40}; }

    std::vector<std::string> events;
    ZPoint buttonPosition;
};

class ObjectControlsTest : public ::testing::Test {
protected:
    ObjectControlsTest() {
        // Qt needs the application object before the first widget.
        OffscreenApplication::Get();
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        window->show();
        designer.widget = window.get();
        CDrawObjectContext context;
        context.owner = &designer;
        object = std::make_unique<ToolObject>(context, CDrawObject::kText);
        object->CreateControls();
    }

    template <class Control>
    Control* Find(int id) {
        // Controls carry their id in the object name, such as ctl_10008. The result is null if no
        // child has both this name and this type.
        return window->findChild<Control*>(QString("ctl_%1").arg(id));
    }

    // Members are destroyed in reverse order: the object first, while the window and the designer
    // it was given still exist, then the window.
    FakeDesignerWindow designer;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToolObject> object;
};

}  // namespace

TEST_F(ObjectControlsTest, ControlsShowWithTheSelectionAndEditsOnlyWhenPlaced) {
    EXPECT_EQ(object->GetButtonCount(), 1u);
    EXPECT_EQ(object->GetComboCount(), 1u);
    EXPECT_EQ(object->GetEditCount(), 1u);
    EXPECT_FALSE(object->IsControlVisible(kEditId));

    object->Select(false);
    EXPECT_FALSE(object->IsControlVisible(kDeleteId));
    EXPECT_FALSE(object->IsControlVisible(kColourId));
    object->Select(true);
    EXPECT_TRUE(object->IsControlVisible(kDeleteId));
    EXPECT_TRUE(object->IsControlVisible(kColourId));
    EXPECT_FALSE(object->IsControlVisible(kEditId));
}

TEST_F(ObjectControlsTest, ControlsCallTheirObjectBack) {
    Find<CObjectButton>(kDeleteId)->click();
    object->AddComboString("Red", kColourId);
    object->AddComboString("Blue", kColourId);
    CObjectCombo* combo = Find<CObjectCombo>(kColourId);
    ASSERT_NE(combo, nullptr);
    // Qt sends activated for a user's choice, so the test sends it in place of one. The signal
    // does not itself change the current index; the selection is 1 afterwards because the handling
    // stores it.
    emit combo->activated(1);
    EXPECT_EQ(object->events, (std::vector<std::string>{"button 10008", "select 10006 1"}));
    EXPECT_EQ(combo->GetSelection(), 1);
    EXPECT_FALSE(designer.invalidated.empty());

    object->SelectComboString("Red", kColourId);
    EXPECT_EQ(combo->GetSelection(), 0);
    // Green is not in the list, and an unknown text leaves the selection alone.
    object->SelectComboString("Green", kColourId);
    EXPECT_EQ(combo->GetSelection(), 0);
    object->ResetCombo(kColourId);
    EXPECT_EQ(combo->count(), 0);

    CObjectButton* button = Find<CObjectButton>(kDeleteId);
    object->ToggleButton(kDeleteId);
    EXPECT_TRUE(button->IsToggled());
    object->ToggleButton(kDeleteId);
    EXPECT_FALSE(button->IsToggled());
}

TEST_F(ObjectControlsTest, PositionControlsPlacesOrParksThem) {
    ZRecordingDC dc;
    object->PositionControls(dc);
    EXPECT_EQ(Find<CObjectButton>(kDeleteId)->geometry(), QRect(10000, 10000, 16, 16));
    object->buttonPosition = {200, 300};
    object->PositionControls(dc);
    EXPECT_EQ(Find<CObjectButton>(kDeleteId)->geometry(), QRect(200, 300, 16, 16));
    // The combo starts 16 before the right edge of its rectangle: 340 - 16 = 324.
    EXPECT_EQ(Find<CObjectCombo>(kColourId)->pos(), QPoint(324, 40));
    // ZRect holds right and bottom, QRect width and height: 110 - 10 = 100 and 40 - 20 = 20.
    EXPECT_EQ(Find<CObjectEdit>(kEditId)->geometry(), QRect(10, 20, 100, 20));

    CDrawObject::EditAppearance appearance;
    appearance.value = "Lap 12";
    object->SetEditAppearance(appearance, kEditId);
    EXPECT_EQ(Find<CObjectEdit>(kEditId)->GetStoredText(), "Lap 12");
}

TEST_F(ObjectControlsTest, ControlsGoWithTheirObjectOrTheirWindow) {
    object.reset();
    EXPECT_TRUE(window->findChildren<QWidget*>().isEmpty());

    CDrawObjectContext context;
    context.owner = &designer;
    object = std::make_unique<ToolObject>(context, CDrawObject::kText);
    object->CreateControls();
    // Deleting a Qt widget deletes its children, so the object now outlives its controls and must
    // neither use them nor delete them again in the calls that follow.
    window.reset();
    object->Select(true);  // the controls went with the window
    EXPECT_FALSE(object->IsControlVisible(kDeleteId));
    object.reset();
}

namespace {

// A designer page: the paper and one screen drawn through ZDC, as the designer window will.
class PageWidget : public QWidget {
public:
    PageWidget(const CPageFormat& format, CResultScreen*& screen)
        : m_format(format), m_screen(screen) {}

protected:
    // The order sets what covers what: grey backdrop, paper, then the objects. The screen pointer
    // is used unchecked, so it has to be set before the first paint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::darkGray);
        ZQtDC dc(&painter);
        m_format.DrawPaper(dc);
        m_screen->Draw(dc);
    }

private:
    const CPageFormat& m_format;
    // A reference to the caller's pointer, because the screen is created after the widget; a copy
    // would stay null.
    CResultScreen*& m_screen;
};

// A selected object of the page puts its delete button beside its top-right corner and its
// list below the button.
class PageObject : public ToolObject {
public:
    using ToolObject::ToolObject;
    ZPoint GetButtonPos(int) override { return {GetX() + GetWidth() + 6, GetY()}; }
    // The button is 16 high, so starting the list 20 below the top leaves a gap of 4.
    ZRect GetComboRect(int) override {
        return {GetX() + GetWidth() + 6, GetY() + 20, GetX() + GetWidth() + 46, GetY() + 36};
    }
};

}  // namespace

TEST(DesignedPageTest, ThePageShowsItsBandsTheNumberAndTheSelection) {
    OffscreenApplication::Get();
    EnglishLanguage english;
    CDrawObjectFactory::Register(CDrawObject::kText, [](const CDrawObjectContext& context) {
        return std::make_unique<PageObject>(context, CDrawObject::kText);
    });
    // ASSERT_NE leaves the test at once on failure. The destructor removes the entry on that path
    // too, so that later tests in the process do not get PageObjects.
    struct Unregister {
        ~Unregister() { CDrawObjectFactory::Unregister(CDrawObject::kText); }
    } unregister;
    FakeDesignerWindow designer;
    FakeWorkspace workspace(3);
    CResultScreen* shown = nullptr;
    PageWidget page(workspace.format, shown);
    page.resize(900, 1000);
    designer.widget = &page;
    // Declared after the page and so destroyed before it, which lets the objects take their
    // controls away while the widget still exists.
    CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
    shown = &screen;
    screen.SetPageNumber(2);
    CDrawObject* header = screen.CreateObject(CResultScreen::kTextTool, 300, 30);
    CDrawObject* footer = screen.CreateObject(CResultScreen::kTextTool, 120, 920);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(footer, nullptr);
    // Only the header is deselected by hand. The test never selects the footer, yet expects its
    // button to show at the end.
    header->Select(false);
    footer->Resize({400, 960}, nullptr, CDrawObject::kBottomRight);
    page.show();
    const std::string path = Screenshot::Write(page, "printing", "designed-page");
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;
    EXPECT_TRUE(footer->IsControlVisible(kDeleteId));
    EXPECT_FALSE(header->IsControlVisible(kDeleteId));
}

TEST(DesignedPageTest, ATablePrintsItsViewOnThePage) {
    using namespace ViewMessages;
    OffscreenApplication::Get();
    EnglishLanguage english;
    FakeDesignerWindow designer;
    designer.editing = false;
    FakeWorkspace workspace(1);
    CResultScreen* shown = nullptr;
    PageWidget page(workspace.format, shown);
    page.resize(800, 420);
    CResultScreen screen(nullptr, nullptr, nullptr, &designer, &workspace);
    shown = &screen;
    screen.SetPageNumber(1);

    CVxView view("lgView_Results", 1, false, CParameters(), 1);
    CDrawObjectContext context;
    context.owner = &designer;
    auto table = std::make_unique<ViewedTable>(context);
    // Moving the unique_ptr into the screen does not move the table itself, so this reference
    // still serves to set the title near the end.
    ViewedTable& t = *table;
    t.MoveTo({120, 40});
    t.SetSize(560, 300);
    // The heights add up to 40 + 30 + 10 × 22 = 290, within the table's 300; the seven rows sent
    // below do not fill the ten places.
    t.titleHeight = 40;
    t.headerHeight = 30;
    t.rowHeight = 22;
    t.rowsPerTable = 10;
    t.horizontalLine = 1;
    t.verticalLine = 1;
    t.border = 2;
    t.headerBottomLine = 2;
    t.markSpecialFields = 1;
    t.textShadow = 1;
    t.shadowColor = RGB(200, 200, 200);
    t.titleColor = RGB(0, 0, 160);
    const struct {
        const char* key;
        int32_t width;
        int32_t alignment;
    } columns[] = {{"lgHeader_Pos", 60, CTableColumn::kRight},
                   {"lgHeader_No", 70, CTableColumn::kCentre},
                   {"lgHeader_Name", 250, CTableColumn::kLeft},
                   {"lgHeader_Laps", 80, CTableColumn::kRight}};
    for (const auto& c : columns) {
        CTableColumn column;
        column.key = c.key;
        column.width = c.width;
        column.dataAlignment = c.alignment;
        column.headerAlignment = c.alignment;
        column.headerFont.height = -12;
        column.dataFont.height = -12;
        t.Columns().push_back(column);
    }
    t.Columns()[2].dataBackground = RGB(235, 240, 255);
    // Taken once the last column is in, since the sum is stored: 60 + 70 + 250 + 80 = 460.
    t.columnsWidth = t.GetColumnsWidth();
    t.Show(&view);
    screen.AddObject(std::move(table));
    // The keys match the table columns above. 0 goes with the columns filled by DWordCell and 3
    // with those filled by StringCell, so the cells of each row below must keep this order and
    // kind.
    ApplyColumns(view, ColumnBlock({}, {{0, "lgHeader_Pos", "Pos"},
                                        {3, "lgHeader_No", "No.^Car"},
                                        {3, "lgHeader_Name", "Name"},
                                        {0, "lgHeader_Laps", "Laps"}}));
    const char* names[] = {"Ann Archer", "Bob Baker",  "Cid Carter", "Dee Dalton",
                           "Eve Evans",  "Fay Fisher", "Gus Grant"};
    std::vector<Bytes> rows;
    for (int n = 0; n < 7; ++n) {
        const auto mark = static_cast<uint8_t>(n == 0 ? 21 : (n == 3 ? 19 : 0));
        // The second argument matches a number in the update below: rows 1 to 4 carry the 1 of
        // Class A, rows 5 to 7 the 3 of Class B. Laps fall from 30 to 24.
        rows.push_back(
            Row(n + 1, n < 4 ? 1 : 3,
                Cat({DWordCell(static_cast<uint32_t>(n + 1), mark),
                     StringCell(std::to_string(11 * (n + 1)), mark), StringCell(names[n], mark),
                     DWordCell(static_cast<uint32_t>(30 - n), mark)})));
    }
    ApplyFull(view, Update({{1, "Class A"}, {3, "Class B"}}, rows));
    t.title = "Race results";

    page.show();
    const std::string path = Screenshot::Write(page, "printing", "results-table");
    EXPECT_TRUE(Screenshot::IsNotBlank(path)) << path;
}
