#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// Cuts a feed's bytes, as they come in pieces, into its records: each ends in CR LF.
class FeedLineSplitter {
public:
    struct Line {
        // Without the CR LF.
        std::string bytes;
        // When the piece with the line's first byte came.
        std::chrono::steady_clock::time_point arrived;
    };

    // The lines the bytes complete go to `lines`; one that ends in LF without CR goes to
    // `faults`, with why.
    void Feed(std::string_view bytes, std::chrono::steady_clock::time_point at,
              std::vector<Line>& lines, std::vector<std::string>& faults);

private:
    std::string m_pending;
    std::chrono::steady_clock::time_point m_pendingSince;
};
