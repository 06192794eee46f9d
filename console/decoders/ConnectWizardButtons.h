#pragma once

#include <cstdint>
#include <string>

// Which buttons of the connect wizard are enabled. On the first page the operator may always
// cancel and never go back, and goes on with a device chosen or a host of three characters or
// more. On the finish page nothing moves while an attempt runs; once it has ended, connected or
// failed, Back and Cancel are enabled again (an attempt fails by itself at the end of its
// countdown, so the wizard never hangs), and Finish only for a connected device. Widget-free.
class ConnectWizardButtons {
public:
    struct Buttons {
        bool back = false;
        bool next = false;
        bool cancel = false;
        bool operator==(const Buttons&) const = default;
    };
    // Characters a typed host needs before the wizard goes on with it.
    static constexpr size_t kMinimumHostLength = 3;

    // The first page: with the host field shown its text counts, else the device selection.
    static bool GeneralCanGoNext(bool hostShown, const std::string& hostText, bool deviceSelected);
    static Buttons GeneralPage(bool canGoNext) { return {false, canGoNext, true}; }

    // The finish page in the connection's state (0 idle ... 4 failed).
    static bool FinishCanGoBack(int32_t state);
    static bool FinishCanGoNext(int32_t state);
    static bool FinishCanCancel(int32_t state) { return FinishCanGoBack(state); }
    static Buttons FinishPage(int32_t state) {
        return {FinishCanGoBack(state), FinishCanGoNext(state), FinishCanCancel(state)};
    }

    // Characters of a UTF-8 text, not its bytes.
    static size_t CharacterCount(const std::string& text);
};
