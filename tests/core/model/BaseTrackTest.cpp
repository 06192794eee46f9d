/*
 * Checks a track in its binary form and as key-value parameters, together with the limits on its
 * photocell settings and the copying of a track into a modification. The parameter tests write a
 * track out and load it back, and a bit mask can narrow the writing to single keys. Fill supplies
 * a track with distinctive values, and Written yields its bytes for comparison.
 */
#include "core/model/BaseTrack.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyVector.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Fill(CBaseTrack& track) {
    track.SetId(3);
    track.SetFlags(CBaseTrack::kMiles);
    track.SetName("Ring");
    track.SetVenue("Hill");
    track.SetLength(1.5);
    track.SetRemoteStartLength(0.25);
    track.SetPhotocellSeparation(30);
    track.SetPhotocellTimeout(450);
    track.SetDecimals(4);
    track.SetLayoutFile("ring.trk");
    track.SetLayoutText("Ring layout");
    track.SetTextAt(1, "b");
}

Bytes Written(CBaseTrack& track) {
    CVxBuffer buffer(16);
    WriteVxObject(buffer, track);
    return Content(buffer);
}

// The form promises 0x7FFFFFFF texts and holds one. The reader must notice the shortage without
// making room for the promised number, and must not keep the one text it could read, so the list
// stays empty.
TEST(BaseTrackTest, AHugeTextCountFailsWithoutGrowingTheList) {
    const Bytes form = WireBytes()
                           .U8(0)
                           .Text("")
                           .Text("")
                           .Double(0)
                           .Double(0)
                           .U32(20)
                           .U32(0)
                           .U8(3)
                           .Text("")
                           .Text("")
                           .I32(0x7FFFFFFF)
                           .Text("only")
                           .Get();
    CVxBuffer buffer = Received(form);
    CBaseTrack track;
    ReadVxObject(buffer, track);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_TRUE(track.GetTexts().empty());
}

TEST(BaseTrackTest, UnitsKey) {
    struct Case {
        const char* units;  // null: no key
        bool miles;
    };
    const Case cases[] = {{"m", true}, {"M", false}, {"k", false}, {nullptr, false}};
    for (const Case& c : cases) {
        CParameters params;
        if (c.units != nullptr) {
            params.SetString("units", c.units);
        }
        CBaseTrack track;
        // Starts with miles set, so the row without a key shows that a missing unit clears the
        // flag instead of leaving it. The deleted flag beside it must survive.
        track.SetFlags(CBaseTrack::kMiles | CBaseTrack::kDeleted);
        ReadObjectExchange(params, track);
        EXPECT_EQ(track.IsMiles(), c.miles) << (c.units ? c.units : "(none)");
        EXPECT_TRUE(track.IsDeleted());
        CParameters written;
        WriteObjectExchange(written, track);
        EXPECT_EQ(written.GetStringValue("units"), c.miles ? "m" : "k");
    }
}

TEST(BaseTrackTest, KeysAndMaskBits) {
    CBaseTrack track;
    Fill(track);
    CParameters params;
    WriteObjectExchange(params, track);
    EXPECT_EQ(params.GetStringValue("id"), "3");
    EXPECT_EQ(params.GetStringValue("name"), "Ring");
    EXPECT_EQ(params.GetStringValue("venue"), "Hill");
    EXPECT_EQ(params.GetStringValue("length"), "1.500000");
    EXPECT_EQ(params.GetStringValue("units"), "m");
    EXPECT_EQ(params.GetStringValue("remotestartlength"), "0.250000");
    EXPECT_EQ(params.GetStringValue("photocellseparation"), "30");
    EXPECT_EQ(params.GetStringValue("photocelltimeout"), "450");
    EXPECT_EQ(params.GetStringValue("decimals"), "4");

    // Listed in the order of the mask bits: bit 3, mask 8, writes only "length". A key inserted in
    // the middle would shift the bits of those after it.
    const char* const keys[] = {"id",
                                "name",
                                "venue",
                                "length",
                                "units",
                                "remotestartlength",
                                "photocellseparation",
                                "photocelltimeout",
                                "decimals"};
    for (int bit = 0; bit < 9; ++bit) {
        CParameters one;
        track.Exchange(one, false, 1 << bit);
        EXPECT_EQ(one.GetFirstKey(), keys[bit]);
        // An empty key marks the end, so exactly one key was written.
        EXPECT_EQ(one.GetNextKey(), "");
    }

    CBaseTrack loaded;
    // The written id of 3 must not replace this one: loading leaves the id alone.
    loaded.SetId(99);
    ReadObjectExchange(params, loaded);
    EXPECT_EQ(loaded.GetId(), 99u);
    EXPECT_EQ(loaded.GetName(), "Ring");
    EXPECT_EQ(loaded.GetPhotocellTimeout(), 450u);
    EXPECT_EQ(loaded.GetDecimals(), 4);
}

// A separation of 5 is raised to 20 and a timeout of 100 to 400, but a timeout of 0 is kept as it
// is. The timeout also cannot be less than the separation: with 600 set first, 500 becomes 600.
TEST(BaseTrackTest, PhotocellLimits) {
    CBaseTrack track;
    track.SetPhotocellSeparation(5);
    EXPECT_EQ(track.GetPhotocellSeparation(), 20u);
    track.SetPhotocellTimeout(100);
    EXPECT_EQ(track.GetPhotocellTimeout(), 400u);
    track.SetPhotocellTimeout(0);
    EXPECT_EQ(track.GetPhotocellTimeout(), 0u);
    track.SetPhotocellSeparation(600);
    track.SetPhotocellTimeout(500);
    EXPECT_EQ(track.GetPhotocellTimeout(), 600u);
}

TEST(BaseTrackTest, AModificationCopyTakesEveryFieldTheFlagsIncluded) {
    CBaseTrack track;
    Fill(track);
    track.SetFlags(CBaseTrack::kMiles | CBaseTrack::kDeleted);
    CModifyVector<CBaseTrack, CModifyTrack> pending;
    CModifyTrack* copy = pending.Modify(track);
    EXPECT_EQ(Written(*copy), Written(track));
    // The qualified call reaches the name of the object's type; plain GetName would return the
    // track's own name, "Ring".
    EXPECT_EQ(copy->CVxObject::GetName(), "track");
}

}  // namespace
