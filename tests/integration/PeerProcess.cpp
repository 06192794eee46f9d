/*
 * Turns a peer program's output lines into words and waits for the line a test needs. The prefix
 * form of Expect wraps its prefix in a predicate and hands it to the general form, which tests
 * each line's words through SplitWords.
 */
#include "tests/integration/PeerProcess.h"

#include "tests/support/TestTimeScale.h"

#include <algorithm>

std::chrono::milliseconds PeerProcess::Wait() {
    return ScaledTimeout(std::chrono::seconds(20));
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t start = line.find_first_not_of(' ');
    while (start != std::string::npos) {
        const size_t end = line.find(' ', start);
        // At the last word end is npos, so the count is huge and substr stops at the line's end.
        // Runs of spaces give no empty words: " a  b" takes "a" at 1, then "b" at 4.
        words.push_back(line.substr(start, end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return words;
}

PeerProcess::PeerProcess(const std::string& program, const std::string& kind,
                         const std::map<std::string, std::string>& environment)
    : m_process(program, {kind}, environment) {}

std::optional<std::vector<std::string>> PeerProcess::Expect(const std::vector<std::string>& prefix,
                                                            size_t from,
                                                            std::chrono::milliseconds timeout) {
    return Expect(
        [&prefix](const std::vector<std::string>& words) {
            // The size test must come first, as std::equal reads prefix.size() words of the line
            // without checking its length.
            return words.size() >= prefix.size() &&
                   std::equal(prefix.begin(), prefix.end(), words.begin());
        },
        from, timeout);
}

std::optional<std::vector<std::string>> PeerProcess::Expect(const WordsMatch& match, size_t from,
                                                            std::chrono::milliseconds timeout) {
    const std::optional<std::string> line = m_process.WaitForLine(
        Subprocess::Stream::kOutput,
        [&match](const std::string& line) { return match(SplitWords(line)); }, timeout, from);
    if (!line) {
        return std::nullopt;
    }
    // The wait gives back the raw line, so it is split once more.
    return SplitWords(*line);
}

bool PeerProcess::ExpectError(const std::string& part, std::chrono::milliseconds timeout) {
    return m_process.WaitForLine(Subprocess::Stream::kError, part, timeout).has_value();
}
