// Every picture and cursor the console's code names is compiled in and reads as a picture of
// the size its windows draw it at; a missing one would leave a window without it.
#include "platform/ui/ZResourceCursor.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

struct Expected {
    int id;
    int width;   // 0: any
    int height;  // 0: any
};

QImage Decode(const std::string& png) {
    return QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                            static_cast<int>(png.size()), "PNG");
}

TEST(ConsoleResourcesTest, EveryPictureTheCodeNamesIsThere) {
    OffscreenApplication::Get();
    const Expected pictures[] = {
        {101, 32, 32},                                          // window icon
        {220, 0, 15},                                           // main menu pictures
        {231, 32, 32},        {245, 32, 32},                    // dialog header icons
        {249, 32, 32},        {252, 32, 32},  {232, 647, 349},  // splash
        {234, 647, 349},                                        // splash mask
        {247, 0, 0},                          // launchpad banner and about picture
        {251, 250, 250},                      // launchpad watermark
        {246, 48, 48},        {254, 48, 48},  // console function tiles
        {257, 48, 48},        {258, 48, 48},  {269, 48, 48},   {270, 48, 48},
        {10091, 0, 16},       {10096, 0, 16},  // task and record strips
        {10115, 64, 64},      {10132, 0, 0},   // page pictures
        {10136, 48, 48},      {10137, 0, 20}, {10139, 48, 48}, {10140, 0, 20},
        {17001, 0, 20},       {17012, 0, 40}, {17021, 0, 40},  // frame header
        {18008, 0, 16},                                        // event strip
        {18042, 16 * 16, 16},                                  // report list menu pictures
        {14527, 18 * 16, 16},                                  // lap chart images
        {14520, 12 * 40, 18},                                  // lap chart tile sprites
        {14522, 0, 16},                                        // competitor chart images
    };
    for (const Expected& expected : pictures) {
        SCOPED_TRACE(expected.id);
        const QImage image = Decode(ZResources::Instance().GetPicture(expected.id));
        ASSERT_FALSE(image.isNull());
        if (expected.width != 0) {
            EXPECT_EQ(image.width(), expected.width);
        }
        if (expected.height != 0) {
            EXPECT_EQ(image.height(), expected.height);
        }
    }
}

TEST(ConsoleResourcesTest, EveryCursorTheCodeNamesLoadsWithItsHotSpotInTheMiddle) {
    OffscreenApplication::Get();
    // The splitters' collapse buttons (the setup frame's outer one has its own), and the charts'
    // cursors: normal and pan in both layouts, a hand over a tile and a pressed tile.
    for (const int id : {10014, 14591, 14592, 14593, 14594, 14595, 14596, 14597}) {
        SCOPED_TRACE(id);
        const ZResources::Cursor found = ZResources::Instance().GetCursor(id);
        const QImage image = Decode(found.png);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(found.hotSpot, (ZPoint{16, 16}));
        QCursor cursor(Qt::ArrowCursor);
        ASSERT_TRUE(LoadResourceCursor(id, cursor));
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16));
    }
    QCursor unchanged(Qt::IBeamCursor);
    EXPECT_FALSE(LoadResourceCursor(99999, unchanged));
    EXPECT_EQ(unchanged.shape(), Qt::IBeamCursor);
}

}  // namespace
