// Every binary form against a fixture written from its field table: a record reads the fixture
// and writes it back byte for byte, and refuses each short copy of it without changing.
#include "core/model/BaseChampionship.h"
#include "core/model/BaseField.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseTxTranslation.h"

#include "core/foundation/VxBuffer.h"
#include "tests/core/model/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A record under test, reached through its reader and writer.
struct Form {
    std::function<void(CVxBuffer&)> read;
    std::function<void(CVxBuffer&)> write;
};

template <typename T>
Form VxForm(std::shared_ptr<T> record) {
    return Form{[record](CVxBuffer& buffer) { record->Serialize(buffer, true); },
                [record](CVxBuffer& buffer) { record->Serialize(buffer, false); }};
}

struct FormCase {
    const char* name;
    Bytes written;   // what the record writes
    size_t idBytes;  // how much of it the reader of a message takes before the record reads
    // A record whose id (where it has one) is already the fixture's and whose other fields all
    // differ from the fixture's.
    std::function<Form()> make;
};

Bytes Written(const Form& form) {
    CVxBuffer buffer(64);
    form.write(buffer);
    return Content(buffer);
}

// What the record itself reads.
Bytes Body(const FormCase& c) {
    return Bytes(c.written.begin() + c.idBytes, c.written.end());
}

class BinaryFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(BinaryFormTest, ReadsTheFixtureAndWritesItBack) {
    const FormCase& c = GetParam();
    const Form form = c.make();
    CVxBuffer buffer = Received(Body(c));
    form.read(buffer);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_EQ(buffer.GetPosition(), buffer.GetLength());
    EXPECT_EQ(Written(form), c.written);
}

TEST_P(BinaryFormTest, RefusesEveryShortCopyAndStaysUnchanged) {
    const FormCase& c = GetParam();
    const Bytes body = Body(c);
    for (size_t n = 0; n < body.size(); ++n) {
        const Form form = c.make();
        const Bytes before = Written(form);
        CVxBuffer buffer = Received(Bytes(body.begin(), body.begin() + n));
        form.read(buffer);
        EXPECT_TRUE(buffer.Failed()) << n << " bytes";
        EXPECT_EQ(Written(form), before) << n << " bytes";
    }
}

const Bytes kRange = WireBytes().U32(100).U32(200).U32(0x5F000001).Get();

const Bytes kField = WireBytes()
                         .Text("Weather")    // name
                         .Text("lgWeather")  // caption
                         .I32(60)            // size 1
                         .U8(20)             // size 2
                         .U8(1)              // choice
                         .I32(0x11223344)    // reserved
                         .U8(0x81)           // flags
                         .I32(3)             // number of choices
                         .Text("None")
                         .Text("Sunny")
                         .Text("Rainy")
                         .Get();

const Bytes kTxTranslation = WireBytes().U32(7).Text("Car 7").Get();

const Bytes kChampionship =
    WireBytes().U32(42).Text("<championship/>").Text("second").Text("third").Get();

const FormCase kCases[] = {
    {"Range", kRange, 0, [] { return VxForm(std::make_shared<CBaseRange>()); }},
    {"Field", kField, 0,
     [] {
         auto field = std::make_shared<CBaseField>();
         field->SetChoices({"a", "b", "c", "d", "e"});
         return VxForm(field);
     }},
    {"TxTranslation", kTxTranslation, 4,
     [] {
         auto translation = std::make_shared<CBaseTxTranslation>();
         translation->SetId(7);
         translation->SetText("old");
         return VxForm(translation);
     }},
    {"Championship", kChampionship, 4,
     [] {
         auto championship = std::make_shared<CBaseChampionship>();
         championship->SetId(42);
         championship->SetText2("old");
         return VxForm(championship);
     }},
};

INSTANTIATE_TEST_SUITE_P(Records, BinaryFormTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
