#pragma once

#include <cstdint>
#include <string>

class CXmlDocument;

// How a merge joins, reduces and orders its sources' rows: the COLLECTOR element's values.
struct MergeCollector {
    static constexpr uint16_t kNoLimit = 0xFFFF;

    // The competitor field whose equal values make one competitor; empty joins nothing.
    std::string duplicate;
    int32_t method = 0;
    // Results taken per competitor; kNoLimit takes all.
    uint16_t bestX = kNoLimit;
    bool keepBest = true;
    bool ascending = true;
    int32_t tieSolver = 0;
};

// Reading the merge definition the operator writes in the console: an XML text under the merge's
// parameter "XML" with a MERGE element, one RESULTS element per source and a COLLECTOR. Values
// the console writes as text are read here, so that every reader agrees on a malformed one.
class CMergeDefinition {
public:
    // The merge-id bit of a RESULTS id.
    static constexpr uint32_t kMergeIdBit = 0x20000000;
    static constexpr uint32_t kNoSource = 0xFFFFFFFF;

    // A RESULTS id: hexadecimal digits in either case, read up to the first other character;
    // kNoSource when the text starts with none.
    static uint32_t ReadSourceId(const std::string& text);
    // A decimal integer read up to the first other character (a sign first is taken); 0 for a
    // text that does not start with one.
    static int64_t ReadInteger(const std::string& text);
    // A decimal number read the same way, whatever the process locale; 0 for none.
    static double ReadNumber(const std::string& text);

    // Whether the name is a competitor field that the duplicate key can use.
    static bool IsKnownField(const std::string& name);
    // The collector values of the element at the document's cursor; an attribute that is
    // missing keeps its default.
    static MergeCollector ReadCollector(const CXmlDocument& document);
};
