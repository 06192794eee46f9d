/*
 * Turns the text attributes of a merge definition into numbers and collector settings, and checks
 * competitor field names. The readers skip leading blanks through one helper, stop at the first
 * character that does not fit and answer a fixed fallback instead of an error. The collector
 * reader builds on the integer reader and needs the document's cursor to be on its element
 * already.
 */
#include "server/results/MergeDefinition.h"

#include "core/foundation/XmlDocument.h"

#include <charconv>
#include <cstdlib>

namespace {

// The leading run of characters that a number reader can take, without blanks before it.
std::string_view Trimmed(const std::string& text) {
    std::string_view view(text);
    // std::from_chars skips no blanks itself, so " 7" would otherwise read as no number. The view
    // points into the caller's string and must not outlive it.
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) {
        view.remove_prefix(1);
    }
    return view;
}

}  // namespace

uint32_t CMergeDefinition::ReadSourceId(const std::string& text) {
    std::string_view view = Trimmed(text);
    uint32_t id = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), id, 16);
    // Base 16 takes no prefix here: "2A" gives 42, but "0x2A" stops at the x and gives 0. A minus
    // sign or a value beyond 32 bits ends in kNoSource.
    if (error != std::errc() || end == view.data()) {
        return kNoSource;
    }
    return id;
}

int64_t CMergeDefinition::ReadInteger(const std::string& text) {
    std::string_view view = Trimmed(text);
    // from_chars takes a minus sign but refuses a plus.
    if (!view.empty() && view.front() == '+') {
        view.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // A value beyond 64 bits is an error too and gives 0.
    return error == std::errc() ? value : 0;
}

double CMergeDefinition::ReadNumber(const std::string& text) {
    std::string_view view = Trimmed(text);
    if (!view.empty() && view.front() == '+') {
        view.remove_prefix(1);
    }
    double value = 0.0;
    // The decimal sign is a point, so "107,5" reads as 107.
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() ? value : 0.0;
}

bool CMergeDefinition::IsKnownField(const std::string& name) {
    static const char* const kFields[] = {"registration", "driverregistration", "firstname",
                                          "lastname",     "name",               "no",
                                          "class",        "noclass"};
    for (const char* field : kFields) {
        if (name == field) {
            return true;
        }
    }
    // additional1 to additional8.
    constexpr std::string_view kAdditional = "additional";
    // Exactly one character may follow, so "additional10" fails on its length and "additional9" on
    // its digit.
    if (name.size() == kAdditional.size() + 1 && name.compare(0, kAdditional.size(), kAdditional) == 0) {
        const char digit = name.back();
        return digit >= '1' && digit <= '8';
    }
    return false;
}

MergeCollector CMergeDefinition::ReadCollector(const CXmlDocument& document) {
    MergeCollector collector;
    collector.duplicate = document.GetAttributeUtf8("duplicate");
    const std::string method = document.GetAttributeUtf8("method");
    // An unknown or missing method leaves 0.
    if (method == "max") {
        collector.method = 1;
    } else if (method == "avg") {
        collector.method = 2;
    } else if (method == "sum") {
        collector.method = 3;
    } else if (method == "team") {
        collector.method = 4;
    }
    // Only the low 16 bits count. A missing attribute reads as 0, which means no limit, not zero
    // results.
    const auto bestX = static_cast<uint16_t>(ReadInteger(document.GetAttributeUtf8("bestx")) & 0xFFFF);
    collector.bestX = bestX == 0 ? MergeCollector::kNoLimit : bestX;
    collector.keepBest = document.GetAttributeUtf8("dropmax") != "1";
    collector.ascending = document.GetAttributeUtf8("descending") != "1";
    collector.tieSolver = static_cast<int32_t>(ReadInteger(document.GetAttributeUtf8("tiesolvertype")));
    return collector;
}
