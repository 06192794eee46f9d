/*
 * Writes championships and translations to a CVxBuffer and reads them back, and checks that the
 * matching modification classes copy every field. Writing puts the id first, but reading with
 * Serialize does not consume it: the caller takes it off the buffer beforehand, and the object
 * keeps the id it had.
 */
#include "core/model/BaseChampionship.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ModifyChampionship.h"
#include "core/model/ModifyTxTranslation.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(BaseChampionshipTest, ReadingKeepsTheIdAndReplacesTheTexts) {
    CBaseChampionship written;
    written.SetId(11);
    written.SetDefinition("<championship name=\"Cup\"/>");
    written.SetText2("b");
    written.SetText3("c");
    CVxBuffer buffer(64);
    written.Serialize(buffer, false);

    CBaseChampionship read;
    read.SetId(5);
    read.SetText2("old");
    buffer.Rewind();
    uint32_t id = 0;
    // Without this step Serialize would start at the id and take its bytes for the first text. The
    // buffer yields 11 while the object stays at 5.
    buffer.GetUInt32(id);
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(id, 11u);
    EXPECT_EQ(read.GetId(), 5u);
    EXPECT_EQ(read.GetDefinition(), "<championship name=\"Cup\"/>");
    EXPECT_EQ(read.GetText2(), "b");
    EXPECT_EQ(read.GetText3(), "c");
}

TEST(BaseChampionshipTest, AModificationCopiesEveryField) {
    CBaseChampionship championship;
    championship.SetId(3);
    championship.SetDefinition("d");
    championship.SetText2("2");
    championship.SetText3("3");
    CModifyChampionship modify;
    modify = championship;

    // Comparing the written bytes covers the id and all three texts at once.
    CVxBuffer original(64);
    championship.Serialize(original, false);
    CVxBuffer copy(64);
    modify.Serialize(copy, false);
    EXPECT_EQ(Content(copy), Content(original));
}

TEST(BaseTxTranslationTest, ReadingKeepsTheIdAndAModificationCopiesBoth) {
    CBaseTxTranslation written;
    written.SetId(7);
    written.SetText("Car 7");
    CVxBuffer buffer(64);
    written.Serialize(buffer, false);

    CBaseTxTranslation read;
    read.SetId(8);
    buffer.Rewind();
    // Skips the 4 bytes of the id instead of reading them.
    buffer.SetPosition(4);
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(read.GetId(), 8u);
    EXPECT_EQ(read.GetText(), "Car 7");

    CModifyTxTranslation modify;
    modify = written;
    EXPECT_EQ(modify.GetId(), 7u);
    EXPECT_EQ(modify.GetText(), "Car 7");
}

}  // namespace
