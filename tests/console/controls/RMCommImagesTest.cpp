// The shared record images: every picture loads at its size, drawing by index refuses indexes
// outside the table with the error line, and runs and merges map to their pictures.
#include "console/controls/RMCommImages.h"

#include "console/ui/ZelPng.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/support/DebugCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The refusal text with its CR LF; the drawing test counts this whole string in the captured
// output.
const std::string kErrorLine = "Error: request to show a non existent image!\r\n";

TEST(RMCommImagesTest, EveryPictureLoadsAtItsSizeFromItsOwnResource) {
    OffscreenApplication::Get();
    CRMCommImages images;
    // Building the set loads nothing. The pictures come in with the GetImage calls of the loop, so
    // the same check after it gives true.
    EXPECT_FALSE(images.IsLoaded());
    std::set<int> resources;
    for (int index = 0; index < CRMCommImages::GetImageCount(); ++index) {
        const CZelPng* image = images.GetImage(index);
        ASSERT_NE(image, nullptr) << index;
        ASSERT_FALSE(image->IsEmpty()) << index;
        EXPECT_TRUE(image->HasAlpha()) << index;
        // Indexes 27 to 32 are 48 pixels square and those below are 32, except 14, which is a 53
        // by 15 strip and is checked on its own.
        const int side = index >= 27 ? 48 : 32;
        if (index == 14) {
            EXPECT_EQ(image->GetWidth(), 53);
            EXPECT_EQ(image->GetHeight(), 15);
        } else {
            EXPECT_EQ(image->GetWidth(), side) << index;
            EXPECT_EQ(image->GetHeight(), side) << index;
        }
        resources.insert(CRMCommImages::GetResourceId(index));
    }
    EXPECT_TRUE(images.IsLoaded());
    // The set drops duplicates, so 33 entries mean that no two pictures share a resource.
    EXPECT_EQ(resources.size(), 33u);
    EXPECT_EQ(CRMCommImages::GetResourceId(0), 18013);
    // Index 18 lies only 14 ids above index 0, so an id is not simply 18013 plus the index.
    EXPECT_EQ(CRMCommImages::GetResourceId(18), 18027);
    EXPECT_EQ(CRMCommImages::GetResourceId(32), 18041);
    EXPECT_EQ(CRMCommImages::GetResourceId(33), -1);
    EXPECT_EQ(CRMCommImages::GetResourceId(-1), -1);
}

TEST(RMCommImagesTest, DrawingOutsideTheTableWritesTheErrorLineEachTimeAndDrawsNothing) {
    OffscreenApplication::Get();
    CRMCommImages images;
    DebugCapture capture;
    ZRecordingDC dc;
    // A negative index is refused like one past the end, rather than read before the table.
    for (const int index : {33, -1, 1000, -2147483647 - 1, 33}) {
        images.Draw(dc, 0, 0, index);
    }
    EXPECT_TRUE(dc.Calls().empty());
    // Index 33 is tried twice, so five lines show that a repeated index is reported again; one
    // message per index would give four.
    EXPECT_EQ(capture.Count(kErrorLine), 5u);
    // The index is refused before the pictures are loaded, so bad indexes alone leave the set
    // unloaded.
    EXPECT_FALSE(images.IsLoaded());

    images.Draw(dc, 5, 7, 32);
    ASSERT_EQ(dc.CallsOf("DrawBitmap(").size(), 1u);
    // A find from the end limited to position 0 is a "starts with" test, which leaves the later
    // arguments open. The rectangle is left, top, right, bottom: 5 + 48 = 53 and 7 + 48 = 55.
    EXPECT_EQ(dc.CallsOf("DrawBitmap(")[0].rfind("DrawBitmap(48x48,5,7,53,55,", 0), 0u)
        << dc.CallsOf("DrawBitmap(")[0];
    dc.Clear();
    images.Draw(dc, 0, 0, 14);
    ASSERT_EQ(dc.CallsOf("DrawBitmap(").size(), 1u);
    EXPECT_EQ(dc.CallsOf("DrawBitmap(")[0].rfind("DrawBitmap(53x15,0,0,53,15,", 0), 0u);
    EXPECT_EQ(capture.Count(kErrorLine), 5u);
}

TEST(RMCommImagesTest, ARunShowsTheClockOfItsTypeAndState) {
    struct Case {
        uint8_t type;
        bool dataBlock;
        uint32_t flags;
        int image;
    };
    const uint32_t running = CBaseRun::kFlagStarted;
    const uint32_t before = CBaseRun::kFlagStopped;
    // The image is three times the type plus the state (0 not run, 1 running, 2 run before), plus
    // 18 with a data block. Type 2 running with a block gives 6 + 1 + 18 = 25.
    const Case cases[] = {
        {0, false, 0, 0},
        {0, false, running, 1},
        {0, false, before, 2},
        {1, false, 0, 3},
        {1, false, running, 4},
        {1, false, before, 5},
        {2, false, 0, 6},
        {2, false, running, 7},
        {2, false, before, 8},
        // Running wins over started before.
        {2, false, running | before, 7},
        {1, false, running | before, 4},
        // Any other type shows as practice.
        {3, false, 0, 0},
        {255, false, before, 2},
        // Data blocks add the table badge.
        {0, true, 0, 18},
        {1, true, 0, 21},
        {2, true, running, 25},
        {2, true, before, 26},
        // Flags the image does not read change nothing.
        {1, false, CBaseRun::kFlagDeleted | CBaseRun::kFlagStartOnFlag, 3},
    };
    for (const Case& c : cases) {
        // A new run for each case, so no flag or data block carries over from the one before.
        CBaseRun run;
        run.SetType(c.type);
        run.SetFlags(c.flags);
        if (c.dataBlock) {
            run.SetDataBlock("grid", {1, 2, 3});
        }
        EXPECT_EQ(CRMCommImages::GetRunImageIndex(run), c.image)
            << "type " << int(c.type) << " blocks " << c.dataBlock << " flags " << c.flags;
    }
}

TEST(RMCommImagesTest, AMergeShowsOrangeWhileRunningOrWithAStateValue) {
    struct Case {
        uint8_t flags;
        int32_t state;
        int image;
    };
    // Calculating or a state other than 0 gives 16 and is decided first; then a saved setup gives
    // 17, and the rest give 15. The state -5 also gives 16, so the test is for nonzero, not for
    // positive.
    const Case cases[] = {
        {0, 0, 15},
        {CBaseMerge::kCalculate, 0, 16},
        {CBaseMerge::kSetupSaved, 0, 17},
        {CBaseMerge::kCalculate | CBaseMerge::kSetupSaved, 0, 16},
        {0, 1, 16},
        {CBaseMerge::kSetupSaved, -5, 16},
        {CBaseMerge::kDeleted, 0, 15},
    };
    for (const Case& c : cases) {
        CBaseMerge merge;
        merge.SetFlags(c.flags);
        merge.SetValue(c.state);
        EXPECT_EQ(CRMCommImages::GetMergeImageIndex(merge), c.image)
            << "flags " << int(c.flags) << " state " << c.state;
    }
}

}  // namespace
