#include "core/foundation/Parameters.h"

#include "core/foundation/VxBuffer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/BufferContent.h"

namespace {

struct SetterCase {
    const char* name;
    std::function<void(CParameters&)> set;
    const char* text;
};

class ParametersSetterTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(ParametersSetterTest, StoresText) {
    CParameters params("Run");
    GetParam().set(params);
    EXPECT_EQ(params.GetStringValue("k"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParametersSetterTest,
    ::testing::Values(
        SetterCase{"Byte", [](CParameters& p) { p.SetByte("k", 200); }, "200"},
        SetterCase{"Short", [](CParameters& p) { p.SetShort("k", -1); }, "-1"},
        SetterCase{"UShortMax", [](CParameters& p) { p.SetUShort("k", 65535); }, "65535"},
        SetterCase{"Int", [](CParameters& p) { p.SetInt("k", INT32_MIN); }, "-2147483648"},
        SetterCase{"UIntMax", [](CParameters& p) { p.SetUInt("k", UINT32_MAX); }, "4294967295"},
        SetterCase{"Int64", [](CParameters& p) { p.SetInt64("k", INT64_MIN); },
                   "-9223372036854775808"},
        SetterCase{"Double", [](CParameters& p) { p.SetDouble("k", 2.5); }, "2.500000"},
        SetterCase{"DoubleRounds", [](CParameters& p) { p.SetDouble("k", -0.0000005001); },
                   "-0.000001"},
        SetterCase{"DoubleLarge", [](CParameters& p) { p.SetDouble("k", 1e20); },
                   "100000000000000000000.000000"},
        SetterCase{"String", [](CParameters& p) { p.SetString("k", "a b"); }, "a b"},
        SetterCase{"Text", [](CParameters& p) { p.SetText("k", "c"); }, "c"},
        SetterCase{"NullText", [](CParameters& p) { p.SetText("k", nullptr); }, ""},
        SetterCase{"Replaces",
                   [](CParameters& p) {
                       p.SetInt("k", 1);
                       p.SetInt("k", 2);
                   },
                   "2"}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

TEST(ParametersTest, LargestDoubleFitsItsText) {
    CParameters params;
    params.SetDouble("k", -std::numeric_limits<double>::max());
    const std::string text = params.GetStringValue("k");
    EXPECT_EQ(text.size(), 1 + 309 + 7u);
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
}

// How the getters read texts that were not written by the setters.
struct ScanCase {
    const char* text;
    std::function<bool(const CParameters&)> check;
};

class ParametersScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ParametersScanTest, Reads) {
    CParameters params;
    params.SetString("k", GetParam().text);
    EXPECT_TRUE(GetParam().check(params)) << "text: \"" << GetParam().text << "\"";
}

template <typename T>
std::function<bool(const CParameters&)> Reads(bool (CParameters::*get)(const std::string&, T&)
                                                  const,
                                              T start, T expected) {
    return [=](const CParameters& params) {
        T target = start;
        return (params.*get)("k", target) && target == expected;
    };
}

INSTANTIATE_TEST_SUITE_P(
    CScannerRules, ParametersScanTest,
    ::testing::Values(
        ScanCase{"12abc", Reads<int32_t>(&CParameters::GetInt, 0, 12)},
        ScanCase{" \t\r\n+7", Reads<int32_t>(&CParameters::GetInt, 0, 7)},
        ScanCase{"-0012x", Reads<int32_t>(&CParameters::GetInt, 0, -12)},
        ScanCase{"x12", Reads<int32_t>(&CParameters::GetInt, 99, 99)},
        ScanCase{"", Reads<int32_t>(&CParameters::GetInt, 99, 99)},
        ScanCase{"- 5", Reads<int32_t>(&CParameters::GetInt, 99, 99)},
        ScanCase{"4294967295", Reads<int32_t>(&CParameters::GetInt, 0, -1)},
        ScanCase{"4294967295", Reads<int32_t>(&CParameters::GetLong, 0, -1)},
        ScanCase{"3000000000", Reads<int32_t>(&CParameters::GetInt, 0, -1294967296)},
        ScanCase{"300", Reads<uint8_t>(&CParameters::GetByte, 0, 44)},
        ScanCase{"abc", Reads<uint8_t>(&CParameters::GetByte, 9, 9)},
        ScanCase{"70000", Reads<int16_t>(&CParameters::GetShort, 0, 4464)},
        ScanCase{"-1", Reads<uint16_t>(&CParameters::GetUShort, 0, 65535)},
        ScanCase{"-9223372036854775808", Reads<int64_t>(&CParameters::GetInt64, 0, INT64_MIN)},
        ScanCase{"9223372036854775807", Reads<int64_t>(&CParameters::GetInt64, 0, INT64_MAX)},
        ScanCase{"z", Reads<int64_t>(&CParameters::GetInt64, 5, 5)},
        ScanCase{"2.500000", Reads<double>(&CParameters::GetDouble, 0, 2.5)},
        ScanCase{" -1.25e2xyz", Reads<double>(&CParameters::GetDouble, 0, -125)},
        ScanCase{"+.5", Reads<double>(&CParameters::GetDouble, 0, 0.5)},
        ScanCase{"7", Reads<double>(&CParameters::GetDouble, 0, 7)},
        ScanCase{"2,5", Reads<double>(&CParameters::GetDouble, 0, 2)},
        ScanCase{"abc", Reads<double>(&CParameters::GetDouble, 3.5, 3.5)},
        ScanCase{"--1", Reads<double>(&CParameters::GetDouble, 3.5, 3.5)},
        ScanCase{"1e999", Reads<double>(&CParameters::GetDouble, 3.5, 3.5)},
        ScanCase{"-inf", Reads<double>(&CParameters::GetDouble, 0,
                                       -std::numeric_limits<double>::infinity())},
        ScanCase{"text", Reads<std::string>(&CParameters::GetString, "", "text")}));

TEST(ParametersTest, UnsetValueIsAbsentForTypedGetters) {
    CParameters params;
    params.SetString("k", "(NULL)");
    int32_t i = 3;
    std::string s = "keep";
    double d = 1.5;
    EXPECT_FALSE(params.GetInt("k", i));
    EXPECT_FALSE(params.GetString("k", s));
    EXPECT_FALSE(params.GetDouble("k", d));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(params.HasKey("k"));
    EXPECT_FALSE(params.HasValue("k"));
    EXPECT_EQ(params.GetStringValue("k"), "(NULL)");
    EXPECT_EQ(params.GetInt64Value("k"), INT64_MAX);
}

TEST(ParametersTest, MissingKeyLeavesTargetsAndGivesDefaults) {
    const CParameters params;
    int32_t i = 3;
    EXPECT_FALSE(params.GetInt("k", i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(params.HasKey("k"));
    EXPECT_EQ(params.GetStringValue("k"), "");
    EXPECT_EQ(params.GetInt64Value("k"), INT64_MAX);
    Bytes list = {1};
    EXPECT_FALSE(params.GetList("k", list));
    EXPECT_EQ(list, Bytes{1});
}

TEST(ParametersTest, GetInt64ValueReadsTheNumber) {
    CParameters params;
    params.SetInt64("t", -5);
    params.SetString("x", "none");
    EXPECT_EQ(params.GetInt64Value("t"), -5);
    EXPECT_EQ(params.GetInt64Value("x"), INT64_MAX);
}

TEST(ParametersTest, OneValueConstructorsUseTheSetters) {
    EXPECT_EQ(CParameters("k", 4294967295u).GetStringValue("k"), "4294967295");
    EXPECT_EQ(CParameters("k", std::string("v")).GetStringValue("k"), "v");
    EXPECT_EQ(CParameters("k", int16_t{-3}).GetStringValue("k"), "-3");
    EXPECT_EQ(CParameters("k", uint16_t{65535}).GetStringValue("k"), "65535");
    EXPECT_EQ(CParameters("k", -7).GetStringValue("k"), "-7");
    EXPECT_EQ(CParameters("k", int64_t{1} << 40).GetStringValue("k"), "1099511627776");
    const CParameters d("k", 0.25);
    EXPECT_EQ(d.GetStringValue("k"), "0.250000");
    EXPECT_EQ(d.GetName(), "");
}

// Numbers must not follow the user's locale, which the console sets at start-up.
TEST(ParametersTest, DoublesIgnoreADecimalCommaLocale) {
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                "fr_FR.utf8",  "de_DE",      "fr_FR"};
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    CParameters params;
    params.SetDouble("k", 2.5);
    double value = 0;
    const bool found = params.GetDouble("k", value);
    params.SetString("n", "-0.75");
    double negative = 0;
    params.GetDouble("n", negative);
    std::setlocale(LC_ALL, "C");

    EXPECT_EQ(params.GetStringValue("k"), "2.500000");
    EXPECT_TRUE(found);
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(negative, -0.75);
}

TEST(ParametersTest, BufferFormHoldsSortedValuesThenLists) {
    CParameters params("Run");
    params.SetString("b", "2");
    params.SetString("a", "1");
    CVxBuffer buffer(4096);
    WriteParameters(buffer, params);
    EXPECT_EQ(Content(buffer), (Bytes{2, 0, 0, 0, 1,   0, 0, 0, 'a', 1,   0, 0, 0, '1',
                                      1, 0, 0, 0, 'b', 1, 0, 0, 0,   '2', 0, 0, 0, 0}));

    buffer.Rewind();
    CParameters read("Run");
    ReadParameters(buffer, read);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(read.GetName(), "");
    EXPECT_EQ(read.GetStringValue("a"), "1");
    EXPECT_EQ(read.GetStringValue("b"), "2");
}

TEST(ParametersTest, BufferFormWritesListsAfterValues) {
    CParameters params;
    params.SetList("z", {7, 8});
    params.SetList("y", {});
    CVxBuffer buffer(64);
    params.Serialize(buffer, false);
    EXPECT_EQ(Content(buffer), (Bytes{0, 0, 0, 0, 2, 0, 0, 0,   1, 0, 0, 0, 'y', 0,
                                      0, 0, 0, 1, 0, 0, 0, 'z', 2, 0, 0, 0, 7,   8}));
}

CParameters Sample() {
    CParameters params("Sample");
    params.SetInt("id", 5);
    params.SetString("name", "A&B");
    params.SetString("empty", "");
    params.SetList("bits", {1, 2, 3});
    params.SetList("none", {});
    return params;
}

TEST(ParametersTest, BufferFormRoundTripReplacesTheWholeSet) {
    CParameters params = Sample();
    CVxBuffer buffer(16);
    WriteParameters(buffer, params);
    buffer.Rewind();
    CParameters read("Old");
    read.SetString("stale", "x");
    read.SetList("stale", {9});
    ReadParameters(buffer, read);
    ASSERT_FALSE(buffer.Failed());
    EXPECT_TRUE(read.IsEqual(params));
    EXPECT_FALSE(read.HasKey("stale"));
    Bytes list;
    EXPECT_FALSE(read.GetList("stale", list));
    EXPECT_TRUE(read.GetList("bits", list));
    EXPECT_EQ(list, (Bytes{1, 2, 3}));
    EXPECT_TRUE(read.GetList("none", list));
    EXPECT_TRUE(list.empty());
}

TEST(ParametersTest, BufferFormKeepsTheLaterOfRepeatedKeys) {
    CVxBuffer buffer(64);
    buffer.PutInt32(2).PutString("k").PutString("first").PutString("k").PutString("second");
    buffer.PutInt32(2).PutString("l").PutByteVector({1}).PutString("l").PutByteVector({2});
    buffer.Rewind();
    CParameters params;
    ReadParameters(buffer, params);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(params.GetStringValue("k"), "second");
    Bytes list;
    params.GetList("l", list);
    EXPECT_EQ(list, Bytes{2});
}

TEST(ParametersTest, BufferFormNegativeCountsReadNothing) {
    CVxBuffer buffer(64);
    buffer.PutInt32(-3).PutInt32(-1);
    buffer.Rewind();
    CParameters params;
    params.SetString("x", "1");
    ReadParameters(buffer, params);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_FALSE(params.HasKey("x"));
    EXPECT_EQ(buffer.GetPosition(), 8u);
}

TEST(ParametersTest, EveryTruncationOfTheBufferFormFailsAndLeavesTheSetEmpty) {
    CParameters params = Sample();
    CVxBuffer whole(64);
    WriteParameters(whole, params);
    const Bytes bytes = Content(whole);
    for (size_t length = 0; length < bytes.size(); ++length) {
        CVxBuffer buffer = Received(Bytes(bytes.begin(), bytes.begin() + length));
        CParameters read("Run");
        read.SetString("stale", "x");
        ReadParameters(buffer, read);
        EXPECT_TRUE(buffer.Failed()) << "length " << length;
        EXPECT_FALSE(read.HasKey("stale")) << "length " << length;
        EXPECT_EQ(read.GetFirstKey(), "") << "length " << length;
        EXPECT_EQ(read.GetFirstListKey(), "") << "length " << length;
    }
}

TEST(ParametersTest, HostileCountsFailWithoutReadingPastTheEnd) {
    CVxBuffer buffer = Received({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 'k'});
    CParameters params;
    ReadParameters(buffer, params);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_EQ(params.GetFirstKey(), "");
}

TEST(ParametersTest, ReadValuesAddsToTheSet) {
    CVxBuffer buffer(64);
    buffer.PutInt32(2).PutString("a").PutString("new").PutString("c").PutString("3");
    buffer.Rewind();
    CParameters params("Kept");
    params.SetString("a", "old");
    params.SetString("b", "2");
    params.SetList("l", {1});
    params.ReadValues(buffer);
    EXPECT_FALSE(buffer.Failed());
    EXPECT_EQ(params.GetName(), "Kept");
    EXPECT_EQ(params.GetStringValue("a"), "new");
    EXPECT_EQ(params.GetStringValue("b"), "2");
    EXPECT_EQ(params.GetStringValue("c"), "3");
    EXPECT_EQ(params.GetFirstListKey(), "l");
}

TEST(ParametersTest, ReadValuesOfATruncatedBufferChangesNothing) {
    CVxBuffer buffer = Received({2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, '1', 1, 0});
    CParameters params;
    params.SetString("b", "2");
    params.ReadValues(buffer);
    EXPECT_TRUE(buffer.Failed());
    EXPECT_FALSE(params.HasKey("a"));
    EXPECT_EQ(params.GetStringValue("b"), "2");
}

TEST(ParametersTest, IsEqualComparesValuesAndCounts) {
    CParameters first("One");
    first.SetInt("x", 1);
    first.SetInt("y", 2);
    CParameters second("Two");
    second.SetInt("y", 2);
    second.SetInt("x", 1);
    EXPECT_TRUE(first.IsEqual(second));

    second.SetList("x", {1});
    EXPECT_FALSE(first.IsEqual(second));
    first.SetList("other", {2});
    EXPECT_TRUE(first.IsEqual(second));  // list contents and keys are not compared

    second.SetInt("y", 3);
    EXPECT_FALSE(first.IsEqual(second));
}

TEST(ParametersTest, WalksVisitKeysInAscendingOrderAndEndEmpty) {
    CParameters params;
    params.SetInt("b", 1);
    params.SetInt("a", 1);
    params.SetInt("c", 1);
    params.SetList("q", {});
    params.SetList("p", {});
    EXPECT_EQ(params.GetNextKey(), "");  // no walk begun
    EXPECT_EQ(params.GetFirstKey(), "a");
    EXPECT_EQ(params.GetNextKey(), "b");
    EXPECT_EQ(params.GetNextKey(), "c");
    EXPECT_EQ(params.GetNextKey(), "");
    EXPECT_EQ(params.GetNextKey(), "");
    EXPECT_EQ(params.GetFirstListKey(), "p");
    EXPECT_EQ(params.GetNextListKey(), "q");
    EXPECT_EQ(params.GetNextListKey(), "");
}

TEST(ParametersTest, RemovingTheCurrentKeyDuringAWalkIsSafe) {
    CParameters params;
    for (const char* key : {"a", "b", "c", "d"}) {
        params.SetInt(key, 1);
    }
    std::vector<std::string> seen;
    for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
        seen.push_back(key);
        params.Remove(key);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(params.GetFirstKey(), "");
}

TEST(ParametersTest, RemoveKeepsTheListAndRemoveAllNamesTheSet) {
    CParameters params("Run");
    params.SetInt("k", 1);
    params.SetList("k", {1});
    params.Remove("k");
    EXPECT_FALSE(params.HasKey("k"));
    Bytes list;
    EXPECT_TRUE(params.GetList("k", list));

    params.SetInt("v", 2);
    params.RemoveAll("Event");
    EXPECT_EQ(params.GetName(), "Event");
    EXPECT_EQ(params.GetFirstKey(), "");
    EXPECT_EQ(params.GetFirstListKey(), "");
    params.RemoveAll();
    EXPECT_EQ(params.GetName(), "");
}

TEST(ParametersTest, AddValuesCopiesValuesButNotLists) {
    CParameters source;
    source.SetInt("a", 1);
    source.SetString("b", "(NULL)");
    source.SetList("l", {1});
    CParameters target;
    target.SetInt("a", 9);
    target.SetInt("c", 3);
    target.AddValues(source);
    EXPECT_EQ(target.GetStringValue("a"), "1");
    EXPECT_EQ(target.GetStringValue("b"), "(NULL)");
    EXPECT_EQ(target.GetStringValue("c"), "3");
    EXPECT_EQ(target.GetFirstListKey(), "");
}

TEST(ParametersTest, AssignmentCopiesNameValuesAndLists) {
    CParameters source = Sample();
    CParameters copy;
    copy = source;
    source.SetList("bits", {9});
    EXPECT_EQ(copy.GetName(), "Sample");
    EXPECT_TRUE(copy.IsEqual(source));
    Bytes list;
    copy.GetList("bits", list);
    EXPECT_EQ(list, (Bytes{1, 2, 3}));
}

TEST(ParametersTest, ListsReplaceEarlierListsOfTheKey) {
    CParameters params;
    params.SetList("k", {1, 2});
    params.SetList("k", {3});
    Bytes list = {9, 9, 9};
    EXPECT_TRUE(params.GetList("k", list));
    EXPECT_EQ(list, Bytes{3});
}

TEST(ParametersXmlTest, WritesOneLineAppendedToTheText) {
    CParameters params("Run");
    params.SetInt("id", 5);
    params.SetString("name", "A&B");
    params.SetList("list", {1});
    std::string text = "before\r\n";
    EXPECT_EQ(&WriteXmlParameters(text, params), &text);
    EXPECT_EQ(text, "before\r\n<Run id=\"5\" name=\"A&amp;B\"/>\r\n");
}

TEST(ParametersXmlTest, SetWithoutValuesWritesNameAndClose) {
    CParameters params("Cfg");
    std::string text;
    params.SerializeXml(text, false);
    EXPECT_EQ(text, "<Cfg />\r\n");
}

TEST(ParametersXmlTest, MarkupCharactersRoundTrip) {
    CParameters params("Cfg");
    params.SetString("x", "<1>");
    params.SetString("y", "'\"&");
    std::string text;
    params.SerializeXml(text, false);
    EXPECT_EQ(text, "<Cfg x=\"&lt;1&gt;\" y=\"&apos;&quot;&amp;\"/>\r\n");

    CParameters read("Cfg");
    read.SerializeXml(text, true);
    EXPECT_EQ(read.GetStringValue("x"), "<1>");
    EXPECT_EQ(read.GetStringValue("y"), "'\"&");
}

TEST(ParametersXmlTest, ReadAcceptsBothQuotes) {
    std::string text = "<Run id=\"5\" name='A&amp;B'/>";
    CParameters params("Run");
    EXPECT_EQ(&ReadXmlParameters(text, params), &text);
    EXPECT_EQ(params.GetStringValue("id"), "5");
    EXPECT_EQ(params.GetStringValue("name"), "A&B");
}

TEST(ParametersXmlTest, ReadReplacesValuesAndKeepsListsAndName) {
    std::string text = "<Run id=\"7\"/>\r\n";
    CParameters params("Run");
    params.SetString("stale", "x");
    params.SetList("l", {1});
    params.SerializeXml(text, true);
    EXPECT_FALSE(params.HasKey("stale"));
    EXPECT_EQ(params.GetStringValue("id"), "7");
    EXPECT_EQ(params.GetName(), "Run");
    EXPECT_EQ(params.GetFirstListKey(), "l");
}

TEST(ParametersXmlTest, ReadWithoutTheElementLeavesTheSetUnchanged) {
    CParameters params("Run");
    params.SetString("kept", "1");
    for (std::string text : {"", "<Other id=\"1\"/>", "<Runner id=\"1\"/>", "<Run/>"}) {
        params.SerializeXml(text, true);
        EXPECT_EQ(params.GetStringValue("kept"), "1") << text;
    }
}

TEST(ParametersXmlTest, ReadTakesTheFirstLineOfTheName) {
    std::string text = "<Other id=\"1\"/>\r\n<Run id=\"2\"/>\r\n<Run id=\"3\"/>\r\n";
    CParameters params("Run");
    params.SerializeXml(text, true);
    EXPECT_EQ(params.GetStringValue("id"), "2");
}

struct TokenCase {
    const char* name;
    const char* line;
    std::vector<std::pair<std::string, std::string>> values;
};

class ParametersXmlTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ParametersXmlTokenTest, Reads) {
    std::string text = GetParam().line;
    CParameters params("E");
    params.SerializeXml(text, true);
    std::vector<std::pair<std::string, std::string>> values;
    for (std::string key = params.GetFirstKey(); !key.empty(); key = params.GetNextKey()) {
        values.emplace_back(key, params.GetStringValue(key));
    }
    EXPECT_EQ(values, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ParametersXmlTokenTest,
    ::testing::Values(
        TokenCase{"BlanksAroundEquals", "<E a =\t\"1\"\r\n b\n=\n'2' />", {{"a", "1"}, {"b", "2"}}},
        TokenCase{"ValueWithoutEquals", "<E a \"1\"/>", {{"a", "1"}}},
        TokenCase{"QuotedWithoutKeyIsDropped", "<E \"x\" a=\"1\"/>", {{"a", "1"}}},
        TokenCase{"LaterBareTokenReplacesTheKey", "<E a b=\"1\"/>", {{"b", "1"}}},
        TokenCase{"KeyWithoutValueIsIgnored", "<E a=\"1\" b/>", {{"a", "1"}}},
        TokenCase{"StopsAtGreaterThan", "<E a=\"1\"> b=\"2\"", {{"a", "1"}}},
        TokenCase{"StopsAtQuestionMark", "<E a=\"1\" ? b=\"2\"/>", {{"a", "1"}}},
        TokenCase{"SlashInsideQuotesIsText", "<E a=\"x/>y\"/>", {{"a", "x/>y"}}},
        TokenCase{"UnclosedQuoteRunsToTheEnd", "<E a=\"abc", {{"a", "abc"}}},
        TokenCase{"OtherQuoteInsideValue", "<E a=\"it's\"/>", {{"a", "it's"}}},
        TokenCase{"RepeatedKeyKeepsTheLater", "<E a=\"1\" a=\"2\"/>", {{"a", "2"}}},
        TokenCase{"OtherReferencesStay", "<E a=\"&#65;&x;\"/>", {{"a", "&#65;&x;"}}},
        TokenCase{"EmptyValue", "<E a=\"\"/>", {{"a", ""}}},
        TokenCase{"EndOfTextEndsReading", "<E a=\"1\"", {{"a", "1"}}}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(ParametersXmlTest, LongTokensAreReadWhole) {
    CParameters params("Run");
    const std::string longKey(5000, 'k');
    const std::string longValue(10000, 'v');
    params.SetString(longKey, longValue);
    params.SetString("a", std::string(4095, 'x'));
    std::string text;
    params.SerializeXml(text, false);
    CParameters read("Run");
    read.SerializeXml(text, true);
    EXPECT_TRUE(read.IsEqual(params));
    EXPECT_EQ(read.GetStringValue(longKey), longValue);
}

}  // namespace
