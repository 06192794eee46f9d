// Feeds arbitrary SQL dictionaries and statement texts to the database layer: loading, label
// lookup, optional parts and placeholder filling must end, never crash and never read outside
// the texts, whatever the values hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "core/foundation/Parameters.h"
#include "server/data/SQLiteLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The dictionary up to the first zero byte, then a statement text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string dictionary = input.substr(0, split);
    const std::string text = split == std::string::npos ? std::string() : input.substr(split + 1);

    CSQLiteLayer layer(nullptr);
    layer.LoadSqlDictionary(dictionary);

    const auto fill = [&text](CParameters& params) {
        params.SetString("a", "{{a}}");
        params.SetString("b", "[{{b}}]'");
        params.SetString("x", text.substr(0, 64));
    };

    std::set<std::string> labels;
    for (std::string label = layer.GetFirstLabel(); !label.empty();
         label = layer.GetNextLabel()) {
        labels.insert(label);
        CParameters params;
        fill(params);
        layer.GetStatement(label, params);
    }

    CParameters params;
    fill(params);
    const std::string statement = layer.GetStatement(text, params);
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // A text that is no label runs as written.
    if (labels.count(lower) == 0 && layer.GetDictionaryEntry(lower).empty() &&
        statement != text) {
        std::abort();
    }

    std::string filled = text;
    fill(params);
    layer.SubstituteParameters(filled, params, true);
    return 0;
}
