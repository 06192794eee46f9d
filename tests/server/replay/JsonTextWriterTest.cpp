// The stable JSON form of replay results, byte for byte.
#include "server/replay/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The calls run in document order: inside an object a Key comes before its value, inside an array
// values follow one another bare. The expected text fixes the layout: empty containers stay closed
// up as [] and {}, filled ones indent two spaces per level, and nothing follows the last brace.
TEST(JsonTextWriterTest, NestedValuesInTheStableForm) {
    CJsonTextWriter writer;
    writer.BeginObject();
    writer.Key("format");
    writer.String("tramox-race-result/1");
    writer.Key("empty");
    writer.BeginArray();
    writer.EndArray();
    writer.Key("none");
    writer.BeginObject();
    writer.EndObject();
    writer.Key("rows");
    writer.BeginArray();
    writer.BeginObject();
    writer.Key("gap");
    writer.BeginObject();
    writer.Key("laps");
    writer.Int(-1);
    writer.Key("time");
    writer.Null();
    writer.EndObject();
    writer.Key("ok");
    writer.Bool(true);
    writer.EndObject();
    // This number needs more than 32 bits, so a narrower integer anywhere in Int would change the
    // digits.
    writer.Int(36'060'123'400);
    writer.EndArray();
    writer.EndObject();
    EXPECT_EQ(writer.Text(),
              "{\n"
              "  \"format\": \"tramox-race-result/1\",\n"
              "  \"empty\": [],\n"
              "  \"none\": {},\n"
              "  \"rows\": [\n"
              "    {\n"
              "      \"gap\": {\n"
              "        \"laps\": -1,\n"
              "        \"time\": null\n"
              "      },\n"
              "      \"ok\": true\n"
              "    },\n"
              "    36060123400\n"
              "  ]\n"
              "}");
}

TEST(JsonTextWriterTest, NumbersWithoutExponentAndEscapedTexts) {
    struct Case {
        double value;
        const char* text;
    };
    // 1e21 and 1e-7 must be spelled out in full digits, -3.0 loses its fraction, and NaN, which
    // JSON cannot express, becomes null.
    const Case cases[] = {{12.5, "12.5"},     {0.1, "0.1"},       {1e21, "1000000000000000000000"},
                          {1e-7, "0.0000001"}, {-3.0, "-3"},       {0, "0"},
                          {std::numeric_limits<double>::quiet_NaN(), "null"}};
    for (const Case& c : cases) {
        CJsonTextWriter writer;
        writer.Number(c.value);
        EXPECT_EQ(writer.Text(), c.text);
    }
    CJsonTextWriter writer;
    // The two UTF-8 bytes of the umlaut pass through unchanged, while the quote, backslash,
    // newline, tab and control byte are escaped.
    writer.String("M\xC3\xBCller \"Jr\"\\\n\t\x01");
    EXPECT_EQ(writer.Text(), "\"M\xC3\xBCller \\\"Jr\\\"\\\\\\n\\t\\u0001\"");
}

}  // namespace
