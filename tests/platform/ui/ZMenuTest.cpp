// The window system's menu stand-in and the picture list: handles, items by position, strips
// cut into pictures.
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZMenu.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ZMenuTest, HandlesNameLiveMenusAboveEveryCommandId) {
    auto first = std::make_unique<ZMenu>();
    const ZMenu::Handle handle = first->GetHandle();
    // The top bit is set in a menu handle, which keeps it apart from the smaller numbers used as
    // command ids when both travel in the same field.
    EXPECT_GE(handle, 0x80000000u);
    EXPECT_EQ(ZMenu::FromHandle(handle), first.get());
    ZMenu second;
    EXPECT_NE(second.GetHandle(), handle);
    // Destroying the menu also ends its handle: looking it up gives null rather than a stale
    // pointer.
    first.reset();
    EXPECT_EQ(ZMenu::FromHandle(handle), nullptr);
}

TEST(ZMenuTest, ItemsByPositionAndOwnerDrawnItemsWithoutText) {
    ZMenu menu;
    menu.AppendMenu(MF_STRING, 100, "Open", 7);
    // Position 0 puts this item before "Open", and an owner-drawn item keeps its data but drops
    // its text. Position 9 in the next call lies past the end, so the separator is appended as the
    // third item.
    menu.InsertMenu(0, MF_OWNERDRAW, 101, "not kept", 8);
    menu.InsertMenu(9, MF_SEPARATOR, 0, "");
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.GetItem(0)->id, 101u);
    EXPECT_EQ(menu.GetItem(0)->text, "");
    EXPECT_EQ(menu.GetItem(0)->data, 8u);
    EXPECT_EQ(menu.GetItem(1)->text, "Open");
    // ModifyMenu replaces the whole item: the data value 7 given to "Open" is not carried over and
    // becomes 0.
    EXPECT_TRUE(menu.ModifyMenu(1, MF_GRAYED, 100, "Open..."));
    EXPECT_EQ(menu.GetItem(1)->flags, MF_GRAYED);
    EXPECT_EQ(menu.GetItem(1)->data, 0u);
    EXPECT_FALSE(menu.ModifyMenu(3, 0, 1, "x"));
    EXPECT_TRUE(menu.RemoveMenu(2));
    // The first removal left two items, so position 2 no longer exists and the second call reports
    // failure.
    EXPECT_FALSE(menu.RemoveMenu(2));
    EXPECT_EQ(menu.GetItem(2), nullptr);
}

TEST(ZImageListTest, AStripIsCutIntoPicturesWithTheMaskTransparent) {
    ZBitmap strip(35, 15, 0xFFFF00FFu);
    strip.At(0, 0) = 0xFF102030u;
    // Column 17 is column 1 of the second picture, as each picture is 16 wide. The strip's 35
    // columns give two pictures with three columns left over.
    strip.At(17, 14) = 0xFF405060u;
    const ZImageList list = ZImageList::FromStrip(strip, 16, 15, RGB(255, 0, 255));
    ASSERT_EQ(list.GetImageCount(), 2);  // the last three columns make no picture
    EXPECT_EQ(list.GetImage(0)->At(0, 0), 0xFF102030u);
    EXPECT_EQ(list.GetImage(0)->At(1, 0), 0u);
    EXPECT_EQ(list.GetImage(1)->At(1, 14), 0xFF405060u);
    EXPECT_EQ(list.GetImage(2), nullptr);
    EXPECT_EQ(list.GetImage(-1), nullptr);
    // A picture width of 36 exceeds the strip's 35 columns, so not even one picture fits.
    EXPECT_EQ(ZImageList::FromStrip(strip, 36, 15, 0).GetImageCount(), 0);
    ZImageList copy = list;
    EXPECT_TRUE(copy.Replace(1, ZBitmap(16, 15, 1)));
    EXPECT_FALSE(copy.Replace(2, ZBitmap(16, 15, 1)));
}
