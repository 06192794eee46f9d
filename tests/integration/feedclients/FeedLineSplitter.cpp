/*
 * Gathers a feed's pieces in m_pending until a LF completes a record, so a piece may end anywhere,
 * even between CR and LF, and one piece may complete several records.
 */
#include "tests/integration/feedclients/FeedLineSplitter.h"

#include "tests/integration/feedclients/FeedText.h"

void FeedLineSplitter::Feed(std::string_view bytes, std::chrono::steady_clock::time_point at,
                            std::vector<Line>& lines, std::vector<std::string>& faults) {
    while (!bytes.empty()) {
        if (m_pending.empty()) {
            m_pendingSince = at;
        }
        const size_t end = bytes.find('\n');
        m_pending.append(bytes.substr(0, end == std::string_view::npos ? end : end + 1));
        if (end == std::string_view::npos) {
            return;
        }
        bytes.remove_prefix(end + 1);
        std::string line;
        line.swap(m_pending);
        // The LF is the last byte, so the CR must be the one before it; a lone LF has size 1 and
        // is caught before size - 2 could wrap.
        if (line.size() < 2 || line[line.size() - 2] != '\r') {
            faults.push_back("a record ends in LF without CR: " + ShowFeedBytes(line));
            continue;
        }
        line.resize(line.size() - 2);
        lines.push_back({std::move(line), m_pendingSince});
    }
}
