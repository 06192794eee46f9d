// The owner-drawn menu as a window's menu bar: built from the menu, matched again when a popup
// opens, items measured and painted by the menu style, mnemonics typed into an open popup.
#include "console/ui/ZelMenu.h"
#include "console/ui/ZelMenuDrawing.h"
#include "console/ui/ZelMenuStyle.h"
#include "console/ui/ZelMenuView.h"
#include "tests/console/kit/EventWait.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// SetUp installs the menu style, builds m_bar and shows it in the window's menu bar, so a test can
// change the menu through m_file and read the outcome from the Qt actions. A choice made in the
// menu bar lands in m_chosen.
class ZelMenuViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        OffscreenApplication::Get();
        // The name is kept rather than the pointer, because QApplication::setStyle deletes the
        // style it replaces. TearDown creates the old style again from this name.
        m_previousStyle = QApplication::style()->name();
        QApplication::setStyle(new ZelMenuStyle);
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(400, 300);

        ZImageList pictures(16, 16);
        ZBitmap picture(16, 16, 0);
        // Two diagonal strokes in different colours. Since 15 - i never equals i, neither stroke
        // overwrites the other: row 2 gets pixels at x = 2 and x = 13.
        for (int i = 2; i < 14; ++i) {
            picture.At(i, i) = 0xFF0050A0u;
            picture.At(15 - i, i) = 0xFFB02020u;
        }
        pictures.Add(picture);
        CZelMenu* file = m_bar.AppendPopup("&File");
        file->AppendItemWithImageList("&Open\tCtrl+O", MF_STRING, 100, &pictures, 0);
        file->AppendItem("&Recent", MF_STRING | MF_CHECKED, 104);
        // An empty text with command 0 is what the tests later expect to see as a separator, at
        // position 2.
        file->AppendItem("", MF_STRING, 0);
        file->AppendItem("&Print", MF_STRING | MF_GRAYED, 105);
        file->AppendItem("E&xit", MF_STRING, 102);
        m_file = file;
        m_bar.AppendPopup("&Help")->AppendItem("&About", MF_STRING, 200);
        ZelMenuView::ShowMenuBar(*m_window->menuBar(), m_bar);
        QObject::connect(m_window->menuBar(), &QMenuBar::triggered,
                         [this](QAction* action) { m_chosen = action->data().toUInt(); });
    }

    void TearDown() override {
        // The window goes first, so none of its widgets is left when setStyle deletes the
        // ZelMenuStyle.
        m_window.reset();
        QApplication::setStyle(m_previousStyle);
    }

    QMenu* FilePopup() const { return m_window->menuBar()->actions().at(0)->menu(); }

    QString m_previousStyle;
    CZelMenu m_bar;
    CZelMenu* m_file = nullptr;
    std::unique_ptr<QMainWindow> m_window;
    // 0 means that nothing was chosen yet; the commands that can be chosen here start at 100.
    uint32_t m_chosen = 0;
};

}  // namespace

TEST_F(ZelMenuViewTest, TheBarShowsTheMenusPopupsWithTheirCommands) {
    const QList<QAction*> bar = m_window->menuBar()->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "&File");
    EXPECT_EQ(bar[1]->text(), "&Help");
    const QList<QAction*> file = FilePopup()->actions();
    ASSERT_EQ(file.size(), 5);
    EXPECT_EQ(file[0]->data().toUInt(), 100u);
    EXPECT_FALSE(file[0]->icon().isNull());
    EXPECT_TRUE(file[1]->isChecked());
    EXPECT_TRUE(file[2]->isSeparator());
    EXPECT_FALSE(file[3]->isEnabled());
}

TEST_F(ZelMenuViewTest, OpeningAPopupShowsWhatChangedSince) {
    m_file->SetItemText(102, MF_BYCOMMAND, "&Quit");
    // This goes to the system menu directly and not through CZelMenu's own calls, so no record is
    // added by m_file at this point.
    m_file->GetSystemMenu().InsertMenu(0, MF_STRING, 150, "&New");
    // The signal is emitted by hand in place of a real opening, so the test needs no visible
    // window.
    emit FilePopup()->aboutToShow();
    const QList<QAction*> file = FilePopup()->actions();
    ASSERT_EQ(file.size(), 6);
    EXPECT_EQ(file[0]->text(), "&New");
    EXPECT_EQ(file[0]->data().toUInt(), 150u);
    EXPECT_EQ(file[5]->text(), "&Quit");
    // Five records came from SetUp; the sixth belongs to the item inserted behind CZelMenu's back.
    EXPECT_EQ(m_file->GetRecordCount(), 6u);
}

TEST_F(ZelMenuViewTest, ItemsTakeTheMeasuredSizes) {
    QMenu* popup = FilePopup();
    m_window->show();
    popup->popup(m_window->mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(ProcessEventsUntil([popup] { return popup->isVisible(); }));
    const QList<QAction*> items = popup->actions();
    EXPECT_EQ(popup->actionGeometry(items[0]).height(), ZelMenuDrawing::kGap + 16);
    // Position 2 is the separator, which is lower than a text item.
    EXPECT_EQ(popup->actionGeometry(items[2]).height(), 3);
    const std::string path = Screenshot::Write(*popup, "console-ui", "menu");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));
    popup->hide();
}

TEST_F(ZelMenuViewTest, ATypedMnemonicChoosesTheItem) {
    QMenu* popup = FilePopup();
    // Opened on its own rather than from the bar, the popup reports the choice itself.
    QObject::connect(popup, &QMenu::triggered,
                     [this](QAction* action) { m_chosen = action->data().toUInt(); });
    m_window->show();
    popup->popup(m_window->mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(ProcessEventsUntil([popup] { return popup->isVisible(); }));
    // X is the mnemonic in "E&xit", whose command is 102.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier, "X");
    QCoreApplication::sendEvent(popup, &key);
    // The choice may be reported after sendEvent has returned, so the test runs the event loop
    // until m_chosen leaves 0.
    ASSERT_TRUE(ProcessEventsUntil([this] { return m_chosen != 0; }));
    EXPECT_EQ(m_chosen, 102u);
    EXPECT_TRUE(ProcessEventsUntil([popup] { return !popup->isVisible(); }));
}
