/*
 * Loads the run strip and translates the picture indices that CRMCommImages picks for runs and
 * merges into positions in that strip.
 */
#include "console/controls/RecordStripImages.h"

#include "console/controls/RMCommImages.h"
#include "console/ui/ZelPng.h"

namespace {

// Where the record images' clocks and merge symbols sit in the run strip.
constexpr int kFirstClock = 4;
constexpr int kFirstBadgeClock = 27;
constexpr int kMergeBlack = 14;
constexpr int kMergeBlue = 15;
constexpr int kMergeOrange = 18;

}  // namespace

ZImageList RecordStripImages::Load(int stripId) {
    return CZelPng::LoadStrip(stripId, kImageSize, kImageSize);
}

int RecordStripImages::RunImage(const CBaseRun& run) {
    const int image = CRMCommImages::GetRunImageIndex(run);
    // Indices from kDataBlockOffset on form a second block, rebased to start at 27:
    // kDataBlockOffset + 2 gives 29, while a plain index 2 gives 6.
    return image >= CRMCommImages::kDataBlockOffset
               ? kFirstBadgeClock + image - CRMCommImages::kDataBlockOffset
               : kFirstClock + image;
}

int RecordStripImages::MergeImage(const CBaseMerge& merge) {
    switch (CRMCommImages::GetMergeImageIndex(merge)) {
        case CRMCommImages::kMergeRunningImage:
            return kMergeOrange;
        case CRMCommImages::kMergeStartedBeforeImage:
            return kMergeBlue;
        // Any other merge index, including one added later, shows the black symbol.
        default:
            return kMergeBlack;
    }
}
