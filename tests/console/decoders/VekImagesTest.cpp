/*
 * Checks how a decoder type and its active flag become a picture index, how an index becomes a
 * resource id, and what DrawImage puts on a device context. The lookups are static; the drawing
 * tests get the offscreen application first, then compare the calls that a recording context kept.
 */
#include "console/decoders/VekImages.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VekImagesTest, ThePictureOfADecoderType) {
    struct Case {
        int type;
        int active;
        int inactive;
    };
    // Types 0, 7 and 10 share the pair 5 and 6. 0x104 is 260, whose low byte is 4, so it gives the
    // same 3 and 4 as type 4.
    const std::vector<Case> cases = {
        {1, 1, 2},     {2, 1, 2}, {3, 1, 2},   {5, 1, 2},  {8, 1, 2},     {9, 1, 2},
        {4, 3, 4},     {6, 3, 4}, {23, 25, 6}, {32, 0, 0}, {38, 37, 38},  {53, 39, 41},
        {240, 29, 29}, {7, 5, 6}, {0, 5, 6},   {10, 5, 6}, {0x104, 3, 4},  // only the low byte
                                                                           // counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVekImages::GetImageIndex(c.type, true), c.active) << c.type;
        EXPECT_EQ(CVekImages::GetImageIndex(c.type, false), c.inactive) << c.type;
    }
    EXPECT_EQ(CVekImages::GetImageResourceId(53, true), 16655);
    EXPECT_EQ(CVekImages::GetImageResourceId(23, true), 16602);
    EXPECT_EQ(CVekImages::GetResourceId(19), -1);  // keeps its place without a picture
    EXPECT_EQ(CVekImages::GetResourceId(42), -1);
    EXPECT_EQ(CVekImages::GetResourceId(-1), -1);
}

TEST(VekImagesTest, MarksAreDrawnOverThePicture) {
    OffscreenApplication::Get();
    CVekImages images;
    ZRecordingDC dc;
    images.DrawImage(dc, 42, 0, 5, 0, 1.0);
    images.DrawImage(dc, 10, 20, 26, 2, 1.0);  // the display with the green tick
    images.DrawImage(dc, 0, 0, 1, 7, 1.0);     // marks of 5 and more: the envelope
    images.DrawImage(dc, 0, 0, 1, 0, 0.5);
    // Four calls give six bitmaps: mark 0 adds nothing, while marks 2 and 7 each add a second
    // bitmap at the picture's own corner. Target edges are position plus size, as in 42 + 48 = 90.
    EXPECT_EQ(dc.CallsOf("DrawBitmap("), (std::vector<std::string>{
                                             "DrawBitmap(48x48,42,0,90,48,0,0,48,48,255)",
                                             "DrawBitmap(48x48,10,20,58,68,0,0,48,48,255)",
                                             "DrawBitmap(48x48,10,20,58,68,0,0,48,48,255)",
                                             "DrawBitmap(48x48,0,0,48,48,0,0,48,48,255)",
                                             "DrawBitmap(29x14,0,0,29,14,0,0,29,14,255)",
                                             "DrawBitmap(24x24,0,0,24,24,0,0,24,24,255)",
                                         }));
}

TEST(VekImagesTest, AnIndexOutsideTheListDrawsNothing) {
    OffscreenApplication::Get();
    CVekImages images;
    ZRecordingDC dc;
    images.DrawImage(dc, 0, 0, 42, 0, 1.0);
    images.DrawImage(dc, 0, 0, -1, 2, 1.0);
    EXPECT_TRUE(dc.Calls().empty());
    // The index is checked before the pictures are loaded, so 42 and -1 leave them unloaded. Index
    // 19 is inside the list and triggers the load although it draws nothing.
    EXPECT_FALSE(images.IsLoaded());
    images.DrawImage(dc, 0, 0, 19, 0, 1.0);  // an entry without a picture
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_TRUE(images.IsLoaded());
}

}  // namespace
