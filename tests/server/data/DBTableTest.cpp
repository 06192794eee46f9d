/*
 * Checks the in-memory result of a query: its columns, rows, cells, XML form and parameters. A
 * result is built in a fixed order: SetHeader announces the number of columns, AddColumn describes
 * them, AddRow starts a row and makes it current, and SetValue fills cells of that row. Getters
 * and WriteCurrentRowXml work on the current row, which SelectRow changes. Parameters are kept
 * apart from the result, so Reset clears one and not the other.
 */
#include "server/data/DBTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/foundation/XmlDocument.h"

namespace {

// Hands over pointer and length, so bytes after a zero byte are stored too and the same helper
// serves blobs.
void SetText(CDBTable& table, size_t column, const std::string& text) {
    table.SetValue(column, text.data(), text.size());
}

// A result of two rows: a number, a text and a blob column.
void FillResult(CDBTable& table, const std::string& error = std::string()) {
    // The announced 3 limits the AddColumn calls that follow; a fourth column would be refused.
    table.SetHeader("select * from file", "file", error, 3);
    table.AddColumn("id", CDBTable::kTypeInt64, 18);
    table.AddColumn("name", CDBTable::kTypeText, 18);
    table.AddColumn("data", CDBTable::kTypeBlob, 18);
    table.AddRow();
    SetText(table, 0, "1");
    SetText(table, 1, "Anna");
    // The length is given because the value holds a zero byte; built from the literal alone, the
    // string would end after its first byte.
    SetText(table, 2, std::string("\x01\x00\x02", 3));
    table.AddRow();
    SetText(table, 0, "-2");
    // The third cell of this row stays unset, which gives the tests a blob column without a value.
    SetText(table, 1, "(NULL)");
}

// The error goes with the rest of the result. Reading a cell afterwards gives an empty text,
// although neither rows nor columns are left.
TEST(DBTableTest, ResetRemovesTheResultButKeepsTheParameters) {
    CDBTable table;
    table.SetParameter("a", std::string("x"));
    FillResult(table, "an error");

    table.Reset();

    EXPECT_EQ(table.FindColumn("id"), -1);
    EXPECT_EQ(table.GetColumnCount(), 0u);
    EXPECT_EQ(table.GetRowCount(), 0u);
    EXPECT_EQ(table.GetQuery(), "");
    EXPECT_EQ(table.GetTableName(), "");
    EXPECT_EQ(table.GetError(), "");
    EXPECT_EQ(table.GetParameters().GetStringValue("a"), "x");
    EXPECT_EQ(table.GetString(1), "");
}

TEST(DBTableTest, ColumnTextWidths) {
    struct Case {
        int type;
        uint32_t width;
        uint32_t expected;
    };
    // Text and blob columns get width 1 whatever is asked for. The other types here keep the asked
    // width but not less than 7: 2 and 0 become 7, while 7 and 10 stay.
    const Case cases[] = {
        {CDBTable::kTypeInt64, 2, 7},  {CDBTable::kTypeText, 18, 1},
        {CDBTable::kTypeBlob, 30, 1},  {CDBTable::kTypeByte, 10, 10},
        {CDBTable::kTypeDouble, 7, 7}, {CDBTable::kTypeShort, 0, 7},
    };
    for (const Case& c : cases) {
        // A new table for each case, since each header announces a single column.
        CDBTable table;
        table.SetHeader("q", "t", "", 1);
        ASSERT_TRUE(table.AddColumn("c", c.type, c.width));
        EXPECT_EQ(table.GetColumnWidth(0), c.expected) << "type " << c.type;
        EXPECT_EQ(table.GetColumnType(0), c.type);
    }
}

// A refused column takes no place: after two bad types the one announced place is still free for
// "a", and only then is "b" one too many.
TEST(DBTableTest, ColumnsPastTheAnnouncedCountOrOfUnknownTypeAreRefused) {
    CDBTable table;
    table.SetHeader("q", "t", "", 1);
    EXPECT_FALSE(table.AddColumn("bad", CDBTable::kTypeNone, 5));
    EXPECT_FALSE(table.AddColumn("bad", -1, 5));
    EXPECT_TRUE(table.AddColumn("a", CDBTable::kTypeText, 5));
    EXPECT_FALSE(table.AddColumn("b", CDBTable::kTypeText, 5));
    EXPECT_EQ(table.GetColumnCount(), 1u);
}

TEST(DBTableTest, CellsAreReadFromTheCurrentRowByIndexAndByName) {
    CDBTable table;
    FillResult(table);

    // The last row added is current.
    EXPECT_EQ(table.GetString("name"), "");  // "(NULL)" reads as no text
    // The 9 is there to show that a failed GetBlob leaves the caller's vector as it was instead of
    // clearing it.
    std::vector<uint8_t> blob{9};
    EXPECT_FALSE(table.GetBlob("data", blob));  // no value stored in this row
    EXPECT_EQ(blob, std::vector<uint8_t>{9});

    table.SelectRow(0);
    EXPECT_EQ(table.GetString(1), "Anna");
    EXPECT_EQ(table.GetString("name"), "Anna");
    EXPECT_TRUE(table.GetBlob(2, blob));
    EXPECT_EQ(blob, (std::vector<uint8_t>{1, 0, 2}));

    // Getters on columns of another type give nothing and leave the output alone.
    EXPECT_EQ(table.GetString("id"), "");
    EXPECT_EQ(table.GetString("data"), "");
    std::vector<uint8_t> untouched{7};
    EXPECT_FALSE(table.GetBlob("name", untouched));
    EXPECT_EQ(untouched, std::vector<uint8_t>{7});

    // An unknown name and an index just past the last column (3, where 0 to 2 exist) both give
    // kTypeNone instead of failing.
    EXPECT_EQ(table.GetColumnType("missing"), CDBTable::kTypeNone);
    EXPECT_EQ(table.GetColumnType(3), CDBTable::kTypeNone);
    EXPECT_EQ(table.GetString("missing"), "");

    table.SelectRow(5);  // ignored
    // The table has only rows 0 and 1, so row 0 is still current.
    EXPECT_EQ(table.GetString(1), "Anna");
}

// The smallest 64-bit number has no positive counterpart, so a conversion that negates it would
// overflow. The long text shows that cells have no small fixed size.
TEST(DBTableTest, CellsOwnValuesOfAnyLength) {
    CDBTable table;
    table.SetHeader("q", "t", "", 2);
    table.AddColumn("n", CDBTable::kTypeInt64, 18);
    table.AddColumn("s", CDBTable::kTypeText, 18);
    table.AddRow();
    std::string minimum = std::to_string(std::numeric_limits<int64_t>::min());
    const std::string longText(10 * 1024, 'x');
    SetText(table, 0, minimum);
    SetText(table, 1, longText);
    // The caller's buffers may change afterwards.
    minimum.assign(minimum.size(), '0');

    EXPECT_EQ(table.GetString("s"), longText);
    std::string xml;
    table.WriteCurrentRowXml(xml, false);
    // Row XML names text columns but leaves their attribute empty, so the 10,240 characters can be
    // read only through the getter.
    EXPECT_EQ(xml, "<t n=\"-9223372036854775808\" s=\"\"/>\r\n");
}

TEST(DBTableTest, XmlWithAndWithoutError) {
    CDBTable table;
    FillResult(table);
    std::string xml;
    table.ToXml(xml, false);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
              "<dbresult query=\"select * from file\">\r\n"
              "<file id=\"1\" name=\"\" data=\"\"/>\r\n"
              "<file id=\"-2\" name=\"\" data=\"\"/>\r\n"
              "</dbresult>\r\n");

    // A failed query has no columns or rows, so its error appears as an attribute of an otherwise
    // empty dbresult element.
    CDBTable failed;
    failed.SetHeader("selec 1", "empty", "near \"selec\": syntax error", 0);
    xml.clear();
    failed.ToXml(xml, false);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
              "<dbresult query=\"selec 1\" error=\"near &quot;selec&quot;: syntax error\">\r\n"
              "</dbresult>\r\n");

    // With true, only the row elements are added after the existing text, without declaration or
    // enclosing element, so several results can be joined in one string.
    std::string rows = "before\r\n";
    table.ToXml(rows, true);
    EXPECT_EQ(rows, "before\r\n<file id=\"1\" name=\"\" data=\"\"/>\r\n"
                    "<file id=\"-2\" name=\"\" data=\"\"/>\r\n");
}

TEST(DBTableTest, XmlOfMarkupCharactersIsWellFormed) {
    CDBTable table;
    table.SetHeader("select '<a & \"b\">' as v", "t", "it's <bad>", 1);
    // A double column is used because text columns are written empty. The cell's text goes into
    // the attribute as it is, without being parsed as a number, so the markup characters reach the
    // escaping.
    table.AddColumn("v", CDBTable::kTypeDouble, 18);
    table.AddRow();
    SetText(table, 0, "<&\">");
    std::string xml;
    table.ToXml(xml, false);

    CXmlDocument document;
    ASSERT_TRUE(document.SetDocumentUtf8(xml));
    ASSERT_TRUE(document.IsDocumentWellFormed());
    ASSERT_TRUE(document.FindElement(u"dbresult"));
    EXPECT_EQ(document.GetAttributeUtf8("query"), "select '<a & \"b\">' as v");
    EXPECT_EQ(document.GetAttributeUtf8("error"), "it's <bad>");
    ASSERT_TRUE(document.FindChildElement(u"t"));
    // The attribute is read at the child's position; the two reads before it were on the dbresult
    // element.
    EXPECT_EQ(document.GetAttributeAt(document.GetChildPosition(), u"v"), u"<&\">");
}

// The last argument decides whether the string is replaced or extended. A table without rows still
// clears it when replacing.
TEST(DBTableTest, WriteRowXmlReplacesOrAppends) {
    CDBTable table;
    FillResult(table);
    std::string xml = "old";
    table.WriteRowXml(0, xml, false);
    EXPECT_EQ(xml, "<file id=\"1\" name=\"\" data=\"\"/>\r\n");
    table.WriteRowXml(1, xml, true);
    EXPECT_EQ(xml, "<file id=\"1\" name=\"\" data=\"\"/>\r\n<file id=\"-2\" name=\"\" data=\"\"/>\r\n");

    CDBTable empty;
    xml = "old";
    empty.WriteCurrentRowXml(xml, false);
    EXPECT_EQ(xml, "");
}

// Supplies its values only when load is false, so id and name arrive only if CopyParameters calls
// Exchange in that direction.
class TwoFields : public CVxObject {
public:
    void Exchange(CParameters& params, bool load, int /*version*/) override {
        if (!load) {
            params.SetInt("id", 42);
            params.SetString("name", "O'Brien");
        }
    }
    void Serialize(CVxBuffer& /*buffer*/, bool /*read*/) override {}
};

// Several values would change in a narrower or signed type: 200 doesn't fit a signed byte,
// 4000000000 exceeds the largest signed 32-bit number and -9000000000 lies below the smallest. A
// double is kept as text with six decimals, so 1.5 reads "1.500000".
TEST(DBTableTest, ParametersAreSetThroughTheParameterSet) {
    CDBTable table;
    table.SetParameter("b", uint8_t{200});
    table.SetParameter("s", uint16_t{65535});
    table.SetParameter("u", uint32_t{4000000000u});
    table.SetParameter("i", int32_t{-5});
    table.SetParameter("l", int64_t{-9000000000});
    table.SetParameter("d", 1.5);
    table.SetParameter("t", std::string("text"));
    table.SetParameter("c", "chars");
    table.SetParameter("list", std::vector<uint8_t>{1, 2});
    // The map adds to the set: the values set one by one before it are still there below.
    table.SetParameters({{"m1", "one"}, {"m2", "two"}});
    TwoFields object;
    table.CopyParameters(object);

    const CParameters& p = table.GetParameters();
    EXPECT_EQ(p.GetStringValue("b"), "200");
    EXPECT_EQ(p.GetStringValue("s"), "65535");
    EXPECT_EQ(p.GetStringValue("u"), "4000000000");
    EXPECT_EQ(p.GetStringValue("i"), "-5");
    EXPECT_EQ(p.GetStringValue("l"), "-9000000000");
    EXPECT_EQ(p.GetStringValue("d"), "1.500000");
    EXPECT_EQ(p.GetStringValue("t"), "text");
    EXPECT_EQ(p.GetStringValue("c"), "chars");
    std::vector<uint8_t> list;
    EXPECT_TRUE(p.GetList("list", list));
    EXPECT_EQ(list, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(p.GetStringValue("m1"), "one");
    EXPECT_EQ(p.GetStringValue("m2"), "two");
    EXPECT_EQ(p.GetStringValue("id"), "42");
    EXPECT_EQ(p.GetStringValue("name"), "O'Brien");
}

}  // namespace
