#pragma once

#include "distribution/datafeed/BasePBView.h"

class CBaseSection;

namespace TramoxViewSection {
class SectionViewRow;
}

// The sections of the followed run's track, read from the track's records: names, length,
// timelines, order, where the track placed each (on the track or in the pit lane) and what is
// shown for it. Every section is sent, whatever its send-to-feed bit; a removed one is sent once
// more as it was, since the feed has no removal for sections. Lives for one build and is never
// bound.
class SectionPBView : public BasePBView {
public:
    SectionPBView();
    ~SectionPBView() override;

    // The given section alone, or else every section of the track in the track's order; a
    // missing track gives an empty view, still sent.
    Bytes BuildSectionView(CBaseTrack* track, const CBaseSection* section);
    static void FillRow(TramoxViewSection::SectionViewRow& row, const CBaseSection& section,
                        const CBaseTrack& track);
};
