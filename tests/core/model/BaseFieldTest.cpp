/*
 * Checks the byte layout of CBaseField, its reading back from a CVxBuffer, and what a CModifyField
 * takes over by assignment. Reading either succeeds as a whole or marks the buffer as failed and
 * leaves the field as it was.
 */
#include "core/model/BaseField.h"

#include "core/foundation/VxBuffer.h"
#include "core/model/ModifyField.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BaseFieldTest, ANewDefinitionWritesItsInitialValues) {
    CBaseField field;
    CVxBuffer buffer(64);
    field.Serialize(buffer, false);
    // The two empty texts are the field name and the caption. A field nobody has set up still
    // writes sizes 50 and 30, not zeros.
    const Bytes expected = WireBytes()
                               .Text("")
                               .Text("")
                               .I32(50)  // size 1
                               .U8(30)   // size 2
                               .U8(0)    // choice
                               .I32(0)   // reserved
                               .U8(0)    // flags
                               .I32(0)   // no choices
                               .Get();
    EXPECT_EQ(Content(buffer), expected);
}

TEST(BaseFieldTest, ReadingReplacesTheChoices) {
    CBaseField written;
    written.SetChoices({"None", "Sunny", "Cloudy"});
    CVxBuffer buffer(64);
    written.Serialize(buffer, false);

    CBaseField read;
    // More choices than the buffer holds, so any left over from before would show up behind the
    // three that are read.
    read.SetChoices({"1", "2", "3", "4", "5"});
    buffer.Rewind();
    read.Serialize(buffer, true);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(read.GetChoices(), (std::vector<std::string>{"None", "Sunny", "Cloudy"}));
}

// The count announces 2147483647 choices while a single text follows. The name "n" was readable,
// yet it is not taken over, so a failed read does not leave a half-filled field.
TEST(BaseFieldTest, AChoiceCountBeyondTheContentIsRefused) {
    CVxBuffer buffer = Received(WireBytes()
                                    .Text("n")
                                    .Text("c")
                                    .I32(50)
                                    .U8(30)
                                    .U8(1)
                                    .I32(0)
                                    .U8(1)
                                    .I32(0x7FFFFFFF)  // choices announced
                                    .Text("only")
                                    .Get());
    CBaseField field;
    field.Serialize(buffer, true);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(field.GetFieldName(), "");
    EXPECT_TRUE(field.GetChoices().empty());
}

TEST(ModifyFieldTest, CopyLeavesTheFlagsOfANewModification) {
    CBaseField field;
    field.SetFieldName("Weather");
    field.SetCaption("lgWeather");
    field.SetSize1(60);
    field.SetSize2(20);
    field.SetChoice(1);
    field.SetReserved(9);
    field.SetFlags(CBaseField::kActive);
    field.SetChoices({"None", "Sunny"});

    CModifyField modify;
    // List kind and index are set before the assignment on purpose: they have to come through it
    // unchanged, as does the flags value 0, although the source has kActive set.
    modify.SetListKind(CModifyField::kRunFields);
    modify.SetIndex(4);
    modify = field;
    EXPECT_EQ(modify.GetFlags(), 0);
    EXPECT_EQ(modify.GetListKind(), CModifyField::kRunFields);
    EXPECT_EQ(modify.GetIndex(), 4);

    // Apart from the flags, the copy writes what the definition writes.
    field.SetFlags(0);
    // With the flags of the source now 0 as well, equal bytes prove that the other written values
    // were copied.
    CVxBuffer original(64);
    field.Serialize(original, false);
    CVxBuffer copy(64);
    modify.Serialize(copy, false);
    EXPECT_EQ(Content(copy), Content(original));
}

}  // namespace
