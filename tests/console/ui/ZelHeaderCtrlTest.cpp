// The header's own column drag (order rebuilt, own dividers moving nothing), its width limits,
// fixed columns and auto width.
#include "console/ui/ZelHeaderCtrl.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts five columns captioned 1 to 5, each 70 wide, into a header 400 wide, so the items fill 350
// pixels and all of them can be reached without scrolling.
class ZelHeaderCtrlTest : public ::testing::Test {
protected:
    ZelHeaderCtrlTest() {
        OffscreenApplication::Get();
        // The window is the parent and deletes the header, so the fixture never does.
        header = new CZelHeaderCtrl(&window);
        model.setColumnCount(5);
        for (int column = 0; column < 5; ++column)
            model.setHorizontalHeaderItem(column, new QStandardItem(QString::number(column + 1)));
        header->setModel(&model);
        header->setGeometry(0, 0, 400, 24);
        // Sections exist once the model is set, so the widths have to come after setModel.
        for (int column = 0; column < 5; ++column)
            header->resizeSection(column, 70);
        header->SetDragDrop(true);
        window.resize(420, 60);
        window.show();
        // EXPECT rather than ASSERT, because the fatal form returns from the function and does not
        // compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A point in the item at a fraction of its width.
    QPoint In(int item, double fraction) const {
        // Positions are looked up by logical index, so a point stays right after a reorder. In(2,
        // 0.5) is 140 + 35 = 175; 12 is half the header's height.
        return {header->sectionViewportPosition(item) +
                    static_cast<int>(header->sectionSize(item) * fraction),
                12};
    }
    // The first move goes 8 pixels down to y = 20, still inside the same item, and starts the
    // drag; the second carries it to the target.
    void Drag(int item, QPoint to) {
        const QPoint from = In(item, 0.5);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(header->viewport(), from + QPoint(0, 8));
        QTest::mouseMove(header->viewport(), to);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    }
    void Resize(int item, int dx) {
        // Presses on the last pixel of the section, which for item 1 is 70 + 70 - 1 = 139. The
        // move then goes in two steps, half of dx and all of it.
        const QPoint divider(header->sectionViewportPosition(item) + header->sectionSize(item) - 1,
                             12);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
        QTest::mouseMove(header->viewport(), divider + QPoint(dx / 2, 0));
        QTest::mouseMove(header->viewport(), divider + QPoint(dx, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider + QPoint(dx, 0));
    }
    std::vector<int> Order() const { return CZelHeaderCtrl::GetOrderArray(*header); }

    // The application comes before the widgets.
    const bool m_application = (OffscreenApplication::Get(), true);
    // Members are built in declaration order, so the window has to stay below m_application: a
    // QWidget cannot be created before the application object.
    QWidget window;
    QStandardItemModel model;
    CZelHeaderCtrl* header;
};

TEST_F(ZelHeaderCtrlTest, DraggingAColumnRebuildsTheOrder) {
    // In(4, 0.8) lies in the right half of the last item, so the column lands after it.
    Drag(2, In(4, 0.8));
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 3, 4, 2})) << "1 2 4 5 3";
    CZelHeaderCtrl::SetOrderArray(*header, {0, 1, 2, 3, 4});
    // The left half of item 0 means the place before it. The order was reset above, so the result
    // does not depend on the first drag.
    Drag(2, In(0, 0.2));
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1, 3, 4})) << "3 1 2 4 5";
    EXPECT_FALSE(header->IsDragging());
    EXPECT_EQ(header->GetDropPosition(), -1);
}

TEST_F(ZelHeaderCtrlTest, DroppingOnItsOwnDividersChangesNothing) {
    // All four points mean a divider of item 2 itself: its own two halves, the left half of item 3
    // and the right half of item 1.
    for (const QPoint to : {In(2, 0.2), In(2, 0.8), In(3, 0.2), In(1, 0.8)}) {
        const QPoint from = In(2, 0.5);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(header->viewport(), from + QPoint(0, 8));
        QTest::mouseMove(header->viewport(), to);
        EXPECT_TRUE(header->IsDragging());
        EXPECT_EQ(header->GetDropPosition(), -1) << "no arrows";
        // State 0 with position -1 is a drag over the header that would move nothing; outside the
        // header the state is -1 as well.
        EXPECT_EQ(header->GetDropState(), 0);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
        EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST_F(ZelHeaderCtrlTest, DragEndsOutsideAndOwnerAnswers) {
    std::vector<CZelHeaderCtrl::DragNotification> told;
    int answer = 1;
    header->SetDragNotify([&](CZelHeaderCtrl::DragNotification notification, int item) {
        told.push_back(notification);
        EXPECT_EQ(item, 1);
        // A nonzero answer to kEndDrag keeps the header from reordering. The answer is captured by
        // reference, so the test can change it between drags.
        return notification == CZelHeaderCtrl::DragNotification::kEndDrag ? answer : 0;
    });
    Drag(1, In(4, 0.9));
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4})) << "the owner kept the order";
    EXPECT_EQ(told.size(), 2u);

    // The owner now allows the move, so the unchanged order further down comes from the release
    // outside the header.
    answer = 0;
    const QPoint from = In(1, 0.5);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), from + QPoint(0, 8));
    QTest::mouseMove(header->viewport(), {200, 50});  // below the header
    EXPECT_EQ(header->GetDropState(), -1);
    EXPECT_EQ(header->GetDropPosition(), -1);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, {200, 50});
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));

    header->SetDragDrop(false);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), In(4, 0.9));
    EXPECT_FALSE(header->IsDragging()) << "without the drag-and-drop style no drag starts";
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, In(4, 0.9));
}

TEST_F(ZelHeaderCtrlTest, WidthLimitsFixedColumnsAndAutoWidth) {
    ASSERT_TRUE(header->SetItemEx(1, HeaderItemEx{0, 50, 200}));
    // 70 - 60 would be 10, which the minimum raises to 50. The next drag asks for 50 + 300 = 350
    // and is held at 200.
    Resize(1, -60);
    EXPECT_EQ(header->sectionSize(1), 50);
    Resize(1, 300);
    EXPECT_EQ(header->sectionSize(1), 200);

    ASSERT_TRUE(header->SetItemEx(3, HeaderItemEx{HeaderItemEx::kFixedWidth, 0, -1}));
    Resize(3, 40);
    EXPECT_EQ(header->sectionSize(3), 70) << "a fixed column cannot be resized";
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::Fixed);

    model.setHorizontalHeaderItem(4, new QStandardItem("A rather long caption for its column"));
    ASSERT_TRUE(header->SetItemEx(4, HeaderItemEx{HeaderItemEx::kAutoWidth, 20, 90}));
    EXPECT_EQ(header->sectionSize(4), 90) << "auto width above the maximum";
    // The columns run from 0 to 4, so 5 is refused, as -1 is for reading.
    EXPECT_FALSE(header->SetItemEx(5, HeaderItemEx{}));
    HeaderItemEx record;
    EXPECT_TRUE(header->GetItemEx(1, record));
    EXPECT_EQ(record.maxWidth, 200);
    EXPECT_FALSE(header->GetItemEx(-1, record));

    // The new first column shifts the old column 1 to 2, and its limits have to be found there.
    model.insertColumn(0);
    EXPECT_TRUE(header->GetItemEx(2, record)) << "records follow inserted columns";
    EXPECT_EQ(record.maxWidth, 200);
}

TEST_F(ZelHeaderCtrlTest, SortStateAndDragPicture) {
    header->SetSortState(2, true);
    bool ascending = false;
    EXPECT_EQ(header->GetSortColumn(&ascending), 2);
    EXPECT_TRUE(ascending);
    const QPoint from = In(2, 0.5);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), from + QPoint(0, 8));
    QTest::mouseMove(header->viewport(), In(0, 0.3));
    EXPECT_EQ(header->GetDropPosition(), 0);
    // Taken before the release, so the picture shows the header in the middle of a drag.
    const std::string shot = Screenshot::Write(window, "console_ui", "header");
    EXPECT_TRUE(Screenshot::IsNotBlank(shot));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, In(0, 0.3));
}

}  // namespace
