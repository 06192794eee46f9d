/*
 * Checks how CBaseAnnouncement moves its fields to and from CParameters through Exchange, where a
 * flag chooses loading or storing and a key mask limits the keys, and that assigning one to a
 * CModifyAnnouncement copies all fields.
 */
#include "core/model/BaseAnnouncement.h"

#include "core/foundation/Parameters.h"
#include "core/model/ModifyAnnouncement.h"

#include <gtest/gtest.h>

namespace {

CBaseAnnouncement Sample() {
    CBaseAnnouncement announcement;
    // Above 2147483647, so treating the id as a signed 32-bit number would show as a wrong text.
    announcement.SetId(3000000000u);
    announcement.SetTimestamp(1'700'000'000'000'001);
    announcement.SetType(CBaseAnnouncement::kRaceControl);
    announcement.SetText("Red flag");
    return announcement;
}

TEST(BaseAnnouncementTest, TheKeyMaskChoosesTheKeysStored) {
    CBaseAnnouncement announcement = Sample();
    CParameters params;
    // Mask 5 is 1 + 4, two bits, and two keys are stored: id and text.
    announcement.Exchange(params, false, 5);
    EXPECT_EQ(params.GetStringValue("id"), "3000000000");
    EXPECT_EQ(params.GetStringValue("text"), "Red flag");
    EXPECT_FALSE(params.HasKey("timestamp"));
    EXPECT_FALSE(params.HasKey("type"));

    CParameters all;
    announcement.Exchange(all, false);
    EXPECT_EQ(all.GetStringValue("timestamp"), "1700000000000001");
}

TEST(BaseAnnouncementTest, LoadingReadsThePresentKeysOnly) {
    CBaseAnnouncement source = Sample();
    CParameters params;
    source.Exchange(params, false, CBaseAnnouncement::kKeyId | CBaseAnnouncement::kKeyText);

    CBaseAnnouncement read;
    // The parameters hold no timestamp, so 77 has to survive a load without a mask.
    read.SetTimestamp(77);
    read.Exchange(params, true);
    EXPECT_EQ(read.GetId(), 3000000000u);
    EXPECT_EQ(read.GetText(), "Red flag");
    EXPECT_EQ(read.GetTimestamp(), 77);
}

TEST(BaseAnnouncementTest, AModificationCopiesEveryField) {
    const CBaseAnnouncement source = Sample();
    CModifyAnnouncement modify;
    modify = source;
    EXPECT_EQ(modify.GetId(), source.GetId());
    EXPECT_EQ(modify.GetTimestamp(), source.GetTimestamp());
    EXPECT_EQ(modify.GetType(), source.GetType());
    EXPECT_EQ(modify.GetText(), source.GetText());
}

}  // namespace
