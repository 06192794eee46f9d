#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Cuts text that arrives in pieces of any size into lines ending in CR LF. A line may be split
// across pieces, even between its CR and its LF; each complete line is handed on without its
// CR LF. Text after the last CR LF waits for the next piece, and Finish hands it on as the last
// line, so a file that does not end in CR LF keeps its last line.
class CrLfLineSplitter {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    explicit CrLfLineSplitter(LineHandler handler) : m_handler(std::move(handler)) {}

    void Feed(std::string_view piece);
    // The text after the last CR LF, when there is any; the splitter is empty afterwards.
    void Finish();

private:
    LineHandler m_handler;
    std::string m_pending;
};
