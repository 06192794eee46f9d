#include "console/controls/RecordStripImages.h"

#include "console/ui/ZelPng.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseRun.h"

namespace {

constexpr int kFirstClock = 4;
constexpr int kFirstBadgeClock = 27;
constexpr int kRecordBadgeClocks = 18;
constexpr int kRecordMergeBlack = 15;
constexpr int kRecordMergeOrange = 16;

}  // namespace

ZImageList RecordStripImages::Load(int stripId) {
    CZelPng png;
    if (!png.LoadResource(stripId)) {
        return ZImageList(kImageSize, kImageSize);
    }
    return ZImageList::FromStrip(png.Render(png.GetWidth(), png.GetHeight()), kImageSize,
                                 kImageSize, RGB(255, 0, 255));
}

int RecordStripImages::RunImage(const CBaseRun& run) {
    const int image = RecordRunImage(run);
    return image >= kRecordBadgeClocks ? kFirstBadgeClock + image - kRecordBadgeClocks
                                       : kFirstClock + image;
}

int RecordStripImages::MergeImage(const CBaseMerge& merge) {
    switch (RecordMergeImage(merge)) {
        case kRecordMergeBlack:
            return 14;
        case kRecordMergeOrange:
            return 18;
        default:
            return 15;
    }
}

int RecordStripImages::RecordRunImage(const CBaseRun& run) {
    int image = run.GetType() == CBaseRun::kTypeQualifying ? 3
                : run.GetType() == CBaseRun::kTypeRace     ? 6
                                                           : 0;
    if (!run.GetDataBlocks().empty()) {
        image += kRecordBadgeClocks;
    }
    if (run.HasFlag(CBaseRun::kFlagStarted)) {
        image += 1;
    } else if (run.HasFlag(CBaseRun::kFlagStopped)) {
        image += 2;
    }
    return image;
}

int RecordStripImages::RecordMergeImage(const CBaseMerge& merge) {
    if ((merge.GetFlags() & CBaseMerge::kCalculate) != 0 || merge.GetValue() != 0) {
        return kRecordMergeOrange;
    }
    return (merge.GetFlags() & CBaseMerge::kSetupSaved) != 0 ? 17 : kRecordMergeBlack;
}
