// Feeds arbitrary SQL dictionaries and statement texts to the database layer: loading, label
// lookup, optional parts and placeholder filling must end, never crash and never read outside
// the texts, whatever the values hold. A text that isn't well formed leaves the dictionary
// loaded before; the labels walk in ascending order, lower case; a text that is no label runs as
// written; a label's statement is filled (and the parameters emptied), refused (empty) or, for a
// label without parameter marks, the stored statement as it is.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/Parameters.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/XmlDocument.h"
#include "server/data/SQLiteLayer.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

struct Entry {
    std::string label;
    std::string sql;
    std::vector<std::string> marks;
};

// A dictionary as the server's files hold it, written by the XML class.
std::string Dictionary(const std::vector<Entry>& entries) {
    CXmlDocument document;
    document.SetDocumentString(u"");
    document.InsertNodeAfter(XmlNodeInstruction, u"xml version=\"1.0\" encoding=\"utf-8\"", 0);
    document.AddElementUtf8("sqldictionary", "");
    document.EnterElement();
    for (const Entry& entry : entries) {
        document.AddElementUtf8("entry", "");
        document.SetAttributeUtf8("label", entry.label);
        document.SetAttributeUtf8("sql", entry.sql);
        if (!entry.marks.empty()) {
            document.EnterElement();
            for (const std::string& mark : entry.marks)
                document.AddElementUtf8("param", mark);
            document.LeaveElement();
        }
    }
    return document.GetDocumentUtf8();
}

const std::vector<Entry>& BaseEntries() {
    static const std::vector<Entry> entries = {
        {"GetRun", "SELECT * FROM runs WHERE name='{{a}}'[ AND id={{b}}]", {"a", "b"}},
        {"Plain", "SELECT {{x}} FROM runs", {}},
        {"Twice", "first", {"x"}},
        {"twice", "second", {"y"}},
        {"Optional", "DELETE FROM runs[ WHERE id={{b}}][ AND name='{{x}}']", {"b", "x"}},
        {"Unclosed", "SELECT [{{a}} FROM {{x", {"x"}},
        {"Missing", "UPDATE runs SET name='{{nothing}}'", {"nothing"}},
    };
    return entries;
}

// The dictionary's labels in walk order with their statements.
std::vector<std::pair<std::string, std::string>> Walk(CSQLiteLayer& layer) {
    std::vector<std::pair<std::string, std::string>> walked;
    for (std::string label = layer.GetFirstLabel(); !label.empty(); label = layer.GetNextLabel())
        walked.emplace_back(label, layer.GetDictionaryEntry(label));
    return walked;
}

void Fill(CParameters& params, const std::string& text) {
    params.SetString("a", "{{a}}");
    params.SetString("b", "[{{b}}]'");
    params.SetString("x", text.substr(0, 64));
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    const std::string base = Dictionary(BaseEntries());
    std::vector<std::string> texts = {"GetRun", "getrun", "GETRUN", "plain", "Twice", "optional",
                                      "unclosed", "missing", "SQLGetAll", "COMMIT TRANSACTION;",
                                      ""};
    std::vector<std::string> seeds;
    for (const std::string& text : texts)
        seeds.push_back(base + '\0' + text);
    // Damaged dictionaries: cut short (not well formed), without its root, an entry without a
    // label or statement, brackets and braces that never close, a huge label.
    seeds.push_back(base.substr(0, base.size() / 2) + '\0' + "GetRun");
    seeds.push_back(base.substr(0, base.size() - 3) + '\0' + "plain");
    seeds.push_back(std::string("<other/>") + '\0' + "GetRun");
    seeds.push_back(Dictionary({{"", "", {}}, {"NoSql", "", {"a"}}}) + '\0' + "nosql");
    seeds.push_back(Dictionary({{"Open", "[[[{{{{a}}", {"a"}}, {"Close", "]]}}}}{{", {"b"}}}) +
                    '\0' + "open");
    seeds.push_back(Dictionary({{std::string(300, 'L'), "SELECT 1", {"x"}}}) + '\0' +
                    std::string(300, 'l'));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The dictionary up to the first zero byte, then a statement text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string dictionary = input.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);

    CSQLiteLayer layer(nullptr);
    static const std::string base = Dictionary(BaseEntries());
    FUZZ_CHECK(layer.LoadSqlDictionary(base));
    const auto before = Walk(layer);
    if (!layer.LoadSqlDictionary(dictionary))
        FUZZ_CHECK(Walk(layer) == before);

    const auto walked = Walk(layer);
    for (size_t i = 0; i < walked.size(); ++i) {
        const std::string& label = walked[i].first;
        std::string lower = label;
        MakeLower(lower);
        FUZZ_CHECK(lower == label);
        FUZZ_CHECK(i == 0 || walked[i - 1].first < label);
        CParameters params;
        Fill(params, text);
        const std::string statement = layer.GetStatement(label, params);
        if (params.HasKey("a"))
            FUZZ_CHECK(statement.empty() || statement == walked[i].second);
    }
    // The walk stays at its end.
    FUZZ_CHECK(layer.GetNextLabel().empty());

    CParameters params;
    Fill(params, text);
    const std::string statement = layer.GetStatement(text, params);
    std::string lower = text;
    MakeLower(lower);
    bool isLabel = false;
    for (const auto& [label, sql] : walked)
        isLabel = isLabel || label == lower;
    if (!isLabel)
        FUZZ_CHECK(statement == text);

    std::string filled = text;
    Fill(params, text);
    layer.SubstituteParameters(filled, params, true);
    return 0;
}
