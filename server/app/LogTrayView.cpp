/*
 * Reduces each tray notice to its text and hands it to the sink given at construction; titles,
 * captions and the working folder are dropped. The methods that report something all go through
 * Write, which shapes the text into a single line.
 */
#include "server/app/LogTrayView.h"

void LogTrayView::ShowIcon(const std::string& tip) {
    Write(tip);
}

void LogTrayView::ShowBalloon(const std::string& /*title*/, const std::string& text) {
    Write(text);
}

void LogTrayView::ShowWarning(const std::string& /*caption*/, const std::string& text) {
    Write(text);
}

void LogTrayView::AskYesNo(const std::string& /*caption*/, const std::string& text) {
    // Never called (CanAsk is false); should it be, the question is recorded, not asked.
    Write(text);
}

bool LogTrayView::StartProgram(const std::string& program, const std::string& /*workingFolder*/) {
    Write("Not started without a desktop: " + program);
    return false;
}

// "Disk full", CR LF, LF, "Stop" arrives as "Disk full Stop": a second line end adds no second
// space. Text that is empty after trimming is not logged.
void LogTrayView::Write(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
            continue;
        }
        line += c;
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    if (m_sink && !line.empty()) {
        m_sink(line);
    }
}
