#pragma once

#include "platform/ui/ZImageList.h"

class CBaseMerge;
class CBaseRun;

// The small record pictures of the selectors and the event tree: the strips of 16 x 16 images
// they load, and which image of the run strip shows a run or a merge. The run strip holds the
// clocks of the record images in the same order, from image 4 (from 27 with a data badge), and
// their merge symbols as images 14 (black), 18 (orange) and 15 (blue).
class RecordStripImages {
public:
    static constexpr int kEventStrip = 18008;
    static constexpr int kRunStrip = 10096;
    static constexpr int kImageSize = 16;

    // Event strip.
    static constexpr int kEventSelected = 0;
    static constexpr int kEvent = 1;
    // Run strip.
    static constexpr int kFolder = 2;
    static constexpr int kOpenFolder = 3;
    static constexpr int kFirstClassFolder = 19;
    static constexpr int kClassFolderCount = 8;

    // The strip's images, magenta transparent; an empty list (and a log line) when the picture
    // is missing.
    static ZImageList Load(int stripId);

    // The strip's image of the record image that every window shows for the run or merge.
    static int RunImage(const CBaseRun& run);
    static int MergeImage(const CBaseMerge& merge);
};
