// A track configuration file as an operator opens it or the file server sends it: any bytes. The
// reader takes it or refuses it whole. What it takes holds no more timelines and sections than a
// track can, timelines of distinct ids with serials 1-254 and kinds whose pit bits follow the
// kind, sections between timelines of the file; written, it reads back to the same bytes.
#include "console/setup/TrackLayout.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

void CheckLayout(CTrackLayout& layout) {
    FUZZ_CHECK(layout.GetTimelineCount() <= CTrackLayout::kMaxTimelines);
    FUZZ_CHECK(layout.GetSectionCount() <= CTrackLayout::kMaxSections);
    std::set<uint32_t> ids;
    // The layout itself keeps the place of the walk, so nothing inside the loop may start another
    // walk over the timelines.
    for (CModifyTimeline* t = layout.GetFirstTimeline(); t != nullptr;
         t = layout.GetNextTimeline()) {
        const uint32_t index = CTrackLayout::TimelineIdIndex(t->GetId());
        const uint32_t type = CTrackLayout::TimelineIdType(t->GetId());
        FUZZ_CHECK(index >= 1 && index <= 254);
        // insert reports false for an id already seen, which is how duplicates show. The filled
        // set then serves the section checks below.
        FUZZ_CHECK(ids.insert(t->GetId()).second);
        // The pit-in and pit-out flags are compared both ways: types 5 and 6 must have theirs, and
        // no other type may.
        FUZZ_CHECK(t->HasFlag(CBaseTimeline::kPitIn) == (type == 5));
        FUZZ_CHECK(t->HasFlag(CBaseTimeline::kPitOut) == (type == 6));
        // The pit lane flag is checked one way only; a timeline of another type may carry it or
        // not.
        if (type == 4 || type == 5 || type == 6 || type == 9) {
            FUZZ_CHECK(t->HasFlag(CBaseTimeline::kPitLane));
        }
    }
    for (CModifySection* s = layout.GetFirstSection(); s != nullptr; s = layout.GetNextSection()) {
        // This relies on the timeline loop having run to its end, since a section may name any
        // timeline of the file.
        FUZZ_CHECK(ids.count(s->GetEntryTimelineId()) == 1);
        FUZZ_CHECK(ids.count(s->GetExitTimelineId()) == 1);
        FUZZ_CHECK(!s->HasFlag(CBaseSection::kShowTimeAndSpeed));
    }
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    CTrackLayout layout("Tracks\\seed.xml");
    // The ampersand and angle brackets make the writer escape the name.
    layout.SetName("Seed & <Ring>");
    layout.SetPicturePath("Tracks\\seed.png");
    layout.SetDirection(CTrackLayout::kCounterClockwise);
    layout.SetMiles(true);
    layout.SetLength(2.5);
    const uint32_t kinds[] = {1, 5, 6, 10};
    for (uint32_t i = 0; i < 4; ++i) {
        auto timeline = std::make_unique<CModifyTimeline>();
        // Serials start at 1, as CheckLayout demands, hence i + 1. The four ids are made from the
        // pairs (1, 1), (5, 2), (6, 3) and (10, 4).
        timeline->SetId(CTrackLayout::MakeTimelineId(kinds[i], i + 1));
        timeline->SetName("Loop " + std::to_string(i));
        timeline->SetShortName("L" + std::to_string(i));
        timeline->SetXPos(10.25 * i);
        timeline->SetYPos(5.5 * i);
        timeline->SetDistanceFromSf(0.125 * i);
        layout.AddTimeline(std::move(timeline));
    }
    auto section = std::make_unique<CModifySection>();
    // Both ends have to repeat a type and serial pair from the loop above: the first timeline, (1,
    // 1), and the last, (10, 4).
    section->SetEntryTimelineId(CTrackLayout::MakeTimelineId(1, 1));
    section->SetExitTimelineId(CTrackLayout::MakeTimelineId(10, 4));
    section->SetName("Sector");
    section->SetFlags(CBaseSection::kSendToFeed | CBaseSection::kBestLap);
    section->SetLength(1.5);
    section->SetStopTimeout(90'000'000);
    layout.AddSection(std::move(section));
    // After the written layout and an empty text come two by hand. The first has decimal commas,
    // an unknown element and type 261, which is 256 + 5, while its section names type 5. The
    // second has serial 0, just below the range CheckLayout allows.
    return {
        layout.Write(),
        std::string(),
        R"(<tracklayout namelabel="lgLabel_General" direction="anticlockwise" length="4,5"><timelines><timeline type="261" index="1" xpos="1,5" sendtofeed="0"/><other/><timeline type="9" index="254" inpit="0"/></timelines><sections><section entrytype="5" entryindex="1" exittype="9" exitindex="254" timeout="-3"/></sections></tracklayout>)",
        R"(<tracklayout><timelines><timeline type="1" index="0"/></timelines></tracklayout>)",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CTrackLayout layout("Tracks\\fuzz.xml");
    if (!layout.Parse(text)) {
        // A refused text must leave nothing behind, even when the reader had already met good
        // timelines before the fault.
        FUZZ_CHECK(layout.GetTimelineCount() == 0 && layout.GetSectionCount() == 0);
        FUZZ_CHECK(layout.GetName().empty() && layout.GetPicturePath().empty());
        return 0;
    }
    CheckLayout(layout);
    const std::string written = layout.Write();
    // The second layout gets the same path, so a difference between the two can only come from
    // what was read.
    CTrackLayout again("Tracks\\fuzz.xml");
    FUZZ_CHECK(again.Parse(written));
    FUZZ_CHECK(again.GetTimelineCount() == layout.GetTimelineCount());
    FUZZ_CHECK(again.GetSectionCount() == layout.GetSectionCount());
    // The comparison is with the first writing and not with the input, because a file may spell
    // the same content differently, for example "4,5" with a comma.
    FUZZ_CHECK(again.Write() == written);
    return 0;
}
