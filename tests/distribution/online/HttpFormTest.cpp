/*
 * Checks how a form turns its fields into the text of a request body, once as a string and once
 * into a caller's buffer. Fields are joined with & in the order they were added; values are
 * percent-encoded unless the JSON flag is set, and names are written raw. The buffer variant needs
 * room for the text and its closing NUL and must stay inside the size it is given. Refused fields
 * and clearing are covered too.
 */
#include "distribution/online/HttpForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Field {
    const char* name;
    // A string and not a plain pointer, so that a value can carry a NUL in its middle.
    std::string value;
};

struct EncodingCase {
    const char* what;
    int isJson;
    std::vector<Field> fields;
    const char* encoded;
};

// Bytes in, text out: what the wire carries for each kind of value.
TEST(HttpFormTest, EncodesByteForByte) {
    // JSON mode drops the = and the encoding but still writes names and the joining &, so "[1]"
    // and a field x with "[2]" give "[1]&x[2]".
    const EncodingCase cases[] = {
        {"blank", 0, {{"a", "x y"}}, "a=x%20y"},
        {"ampersand", 0, {{"a", "x&y"}}, "a=x%26y"},
        {"tilde", 0, {{"a", "~"}}, "a=%7E"},
        {"two bytes of e acute", 0, {{"a", "\xC3\xA9"}}, "a=%C3%A9"},
        {"kept as they are", 0, {{"a", "aZ09_.-*"}}, "a=aZ09_.-*"},
        {"plus", 0, {{"a", "1+1"}}, "a=1%2B1"},
        {"equals, slash and percent", 0, {{"a", "=/%"}}, "a=%3D%2F%25"},
        {"names raw", 0, {{"n m&", "v"}}, "n m&=v"},
        {"value up to its NUL", 0, {{"a", std::string("ab\0cd", 5)}}, "a=ab"},
        {"fields joined",
         0,
         {{"loginName", "Ann Lee"}, {"loginPass", "p&w"}},
         "loginName=Ann%20Lee&loginPass=p%26w"},
        {"empty value", 0, {{"a", ""}}, "a="},
        {"empty form", 0, {}, ""},
        {"JSON document", 1, {{"", R"({"a":"b c"})"}}, R"({"a":"b c"})"},
        {"two JSON fields", 1, {{"", "[1]"}, {"x", "[2]"}}, "[1]&x[2]"},
    };
    for (const EncodingCase& test : cases) {
        CHttpForm form;
        form.IsJson = test.isJson;
        for (const Field& field : test.fields) {
            ASSERT_EQ(form.AddField(field.name, field.value), 1) << test.what;
        }
        const std::string expected = test.encoded;
        EXPECT_EQ(form.Encode(), expected) << test.what;
        // The length includes the closing NUL: "a=%7E" has 5 characters and reports 6.
        ASSERT_EQ(form.GetEncodedLength(), expected.size() + 1) << test.what;

        // The exact length fits; one byte short fails with an empty text and writes nothing
        // past the buffer.
        std::string buffer(expected.size() + 2, '#');
        EXPECT_EQ(form.Encode(buffer.data(), expected.size() + 1), 1) << test.what;
        EXPECT_EQ(std::string(buffer.c_str()), expected) << test.what;
        if (!expected.empty()) {
            // For "a=%7E" the buffer has 6 bytes but only 5 are announced, so the sixth is the
            // guard that must keep its '#'.
            std::string shortBuffer(expected.size() + 1, '#');
            EXPECT_EQ(form.Encode(shortBuffer.data(), expected.size()), 0) << test.what;
            EXPECT_EQ(shortBuffer[0], '\0') << test.what;
            EXPECT_EQ(shortBuffer.back(), '#') << test.what;
        }
    }
}

TEST(HttpFormTest, NumbersAreWrittenInDecimal) {
    CHttpForm form;
    ASSERT_EQ(form.AddField("a", 42), 1);
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int.
    ASSERT_EQ(form.AddField("b", -2147483647 - 1), 1);
    ASSERT_EQ(form.AddField("c", 0), 1);
    EXPECT_EQ(form.Encode(), "a=42&b=-2147483648&c=0");
}

TEST(HttpFormTest, NullTextsAndAFullFormAreRefused) {
    CHttpForm form;
    EXPECT_EQ(form.AddField(nullptr, "v"), 0);
    // The cast selects the text overload for a null value.
    EXPECT_EQ(form.AddField("n", static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(form.AddField(nullptr, 5), 0);
    EXPECT_EQ(form.GetFieldCount(), 0u);

    for (size_t i = 0; i < CHttpForm::kMaxFields; ++i) {
        ASSERT_EQ(form.AddField("f", "1"), 1);
    }
    // Taken before the refused calls, to show that they leave the full form unchanged.
    const std::string full = form.Encode();
    EXPECT_EQ(form.AddField("extra", "2"), 0);
    EXPECT_EQ(form.AddField("extra", 2), 0);
    EXPECT_EQ(form.GetFieldCount(), CHttpForm::kMaxFields);
    EXPECT_EQ(form.Encode(), full);
}

TEST(HttpFormTest, ClearKeepsTheJsonFlag) {
    CHttpForm form;
    form.IsJson = 1;
    form.AddField("", "{}");
    form.Clear();
    EXPECT_EQ(form.GetFieldCount(), 0u);
    EXPECT_EQ(form.IsJson, 1);
    EXPECT_EQ(form.Encode(), "");
    EXPECT_EQ(form.GetEncodedLength(), 1u);
    form.AddField("", "[]");
    EXPECT_EQ(form.Encode(), "[]");
}

TEST(HttpFormTest, AnEmptyBufferIsNeverWritten) {
    CHttpForm form;
    char byte = '#';
    // Even an empty form needs one byte for the NUL, so size 0 fails, and here not even the NUL
    // may be written.
    EXPECT_EQ(form.Encode(&byte, 0), 0);
    EXPECT_EQ(byte, '#');
}

}  // namespace
