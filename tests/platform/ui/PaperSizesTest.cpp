#include "platform/ui/PaperSizes.h"

#include <QPageSize>

#include <gtest/gtest.h>

TEST(PaperSizesTest, PaperNumbersAndPageSizesMapBothWays) {
    struct Case {
        int paper;
        QPageSize::PageSizeId size;
    };
    const Case cases[] = {{1, QPageSize::Letter}, {5, QPageSize::Legal}, {7, QPageSize::Executive},
                          {8, QPageSize::A3},     {9, QPageSize::A4},    {11, QPageSize::A5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        EXPECT_EQ(PaperSizes::ToPageSize(c.paper).id(), c.size);
        EXPECT_EQ(PaperSizes::FromPageSize(QPageSize(c.size)), c.paper);
    }
    // Numbers of no known paper print on A4; a page size of no known number is 0.
    EXPECT_EQ(PaperSizes::ToPageSize(12).id(), QPageSize::A4);
    EXPECT_EQ(PaperSizes::ToPageSize(0).id(), QPageSize::A4);
    EXPECT_EQ(PaperSizes::FromPageSize(QPageSize(QPageSize::B5)), 0);
}
