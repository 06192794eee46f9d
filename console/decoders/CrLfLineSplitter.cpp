/*
 * Buffers incoming text in m_pending and passes on each complete line, keeping the unfinished rest
 * for later.
 */
#include "console/decoders/CrLfLineSplitter.h"

void CrLfLineSplitter::Feed(std::string_view piece) {
    m_pending.append(piece);
    size_t start = 0;
    for (size_t end = m_pending.find("\r\n"); end != std::string::npos;
         end = m_pending.find("\r\n", start)) {
        // The view points into m_pending, so the handler must copy what it keeps and must not call
        // Feed.
        m_handler(std::string_view(m_pending).substr(start, end - start));
        start = end + 2;
    }
    m_pending.erase(0, start);
}

void CrLfLineSplitter::Finish() {
    if (m_pending.empty()) {
        return;
    }
    const std::string last = std::move(m_pending);
    m_pending.clear();
    m_handler(last);
}
