/*
 * Turns a console's text transcript into latencies, in one pass over its lines. Each line is split
 * into words and recognised by their number and a few fixed words; other lines are passed over.
 * Messages are remembered by row id, so a row counts only if its message stands earlier in the
 * transcript.
 */
#include "bench/ConsoleLapRows.h"

#include "tests/integration/RaceSession.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Text that does not start with a number gives 0, as does one too large for 64 bits; "12ab" gives
// 12.
int64_t Number(const std::string& text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

ConsoleLapRows ConsoleLapRows::Read(const std::string& transcript, int64_t startUtc) {
    ConsoleLapRows rows;
    // "message 0x8001 run <run> rows <id> at <receipt>", then "row added <id> ... <time>".
    std::map<uint32_t, int64_t> received;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.size() == 6 && words[1] == "live" && words[4] == "at") {
            rows.linkLatencies.push_back(Number(words[5]) -
                                         (startUtc + Number(words[3]) - RaceCaseText::kClockStart));
        } else if (words.size() == 9 && words[1] == "message" && words[2] == "0x8001") {
            // A word precedes the form shown above, so the id is at 6 and the receipt at 8. A
            // later message for the same id replaces the earlier receipt.
            received[static_cast<uint32_t>(Number(words[6]))] = Number(words[8]);
        } else if (words.size() == 15 && words[1] == "row" && words[2] == "added" &&
                   words[6] == "0") {  // transponder passings, not flags
            const auto at = received.find(static_cast<uint32_t>(Number(words[3])));
            if (at == received.end()) {
                continue;
            }
            // Moves the race clock's time to UTC: a passing 250 after kClockStart happened at
            // startUtc + 250, and a receipt at startUtc + 900 gives a latency of 650.
            const int64_t happened = startUtc + Number(words[10]) - RaceCaseText::kClockStart;
            rows.rowLatencies.push_back(at->second - happened);
            // The first sample sets the minimum outright, so the field's initial value cannot win
            // over real receipts.
            rows.first =
                rows.rowLatencies.size() == 1 ? at->second : std::min(rows.first, at->second);
            rows.last = std::max(rows.last, at->second);
        }
    }
    return rows;
}
