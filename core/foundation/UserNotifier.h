#pragma once

#include <string>

// Button sets, icons and default buttons of a message, and the answers, with the numbers that
// callers store and compare.
enum MessageStyle : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
};

enum MessageAnswer : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
};

// Brings a message to the user. A process with a user interface installs a notifier that shows a
// box; this base class, which every process has, writes the message as a debug line and answers
// with the style's default button, so that a headless process never waits for a user.
class CUserNotifier {
public:
    virtual ~CUserNotifier() = default;

    // Called from any thread. `owner` is the window the message belongs to, or null.
    virtual int Notify(const void* owner, const std::string& text, const std::string& caption,
                       unsigned style);

    // The button that a message of the style answers with when nobody chooses.
    static int DefaultAnswer(unsigned style);

    // The process's notifier: the installed one, else the base class. Installing is done at
    // start-up, before other threads run; null restores the base class.
    static CUserNotifier& Current();
    static void SetCurrent(CUserNotifier* notifier);
};
