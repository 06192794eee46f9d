#pragma once

#include "server/app/ITrayView.h"

#include <functional>
#include <string>

// The tray of a headless server: balloons and warnings become log lines, no question is ever
// asked (so nothing waits for an operator) and no program is started.
class LogTrayView : public ITrayView {
public:
    using LineSink = std::function<void(const std::string& line)>;

    explicit LogTrayView(LineSink sink) : m_sink(std::move(sink)) {}

    void ShowIcon(const std::string& tip) override;
    void RemoveIcon() override {}
    void ShowBalloon(const std::string& title, const std::string& text) override;
    void ShowWarning(const std::string& caption, const std::string& text) override;
    bool CanAsk() const override { return false; }
    void AskYesNo(const std::string& caption, const std::string& text) override;
    bool StartProgram(const std::string& program, const std::string& workingFolder) override;

private:
    // Line ends of the texts become spaces: one notice, one line.
    void Write(const std::string& text);

    LineSink m_sink;
};
