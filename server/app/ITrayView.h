#pragma once

#include <string>

// What the server's tray logic (TrayPresenter) needs of a front-end: an icon with a tip,
// balloons, warnings, a yes/no question and the start of another program. A headless server
// uses LogTrayView; a desktop with a tray host gets the Qt view. Every call comes from the
// server's main thread.
class ITrayView {
public:
    virtual ~ITrayView() = default;

    virtual void ShowIcon(const std::string& tip) = 0;
    virtual void RemoveIcon() = 0;
    virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
    // A notice that needs no answer.
    virtual void ShowWarning(const std::string& caption, const std::string& text) = 0;
    // Whether the view can put a question to an operator at all.
    virtual bool CanAsk() const = 0;
    // Shows the question without waiting; the answer comes back through
    // TrayPresenter::OnCloseAnswer. Called only when CanAsk.
    virtual void AskYesNo(const std::string& caption, const std::string& text) = 0;
    // Starts the program detached with the folder as its working folder; false when it could
    // not be started.
    virtual bool StartProgram(const std::string& program, const std::string& workingFolder) = 0;
};
