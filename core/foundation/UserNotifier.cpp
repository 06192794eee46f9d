/*
 * Holds the process's notifier and the headless answer to a message. Notify prints the text and
 * returns what DefaultAnswer reads from the style bits.
 */
#include "core/foundation/UserNotifier.h"

#include <atomic>
#include <iterator>

#include "core/foundation/SystemFunctions.h"

namespace {

std::atomic<CUserNotifier*> g_installed{nullptr};

}  // namespace

int CUserNotifier::Notify(const void* /*owner*/, const std::string& text,
                          const std::string& caption, unsigned style) {
    DebugPrint("%s: %s\r\n", caption.c_str(), text.c_str());
    return DefaultAnswer(style);
}

int CUserNotifier::DefaultAnswer(unsigned style) {
    static constexpr int kButtons[][3] = {
        {kIdOk, kIdOk, kIdOk},      {kIdOk, kIdCancel, kIdCancel}, {kIdAbort, kIdRetry, kIdIgnore},
        {kIdYes, kIdNo, kIdCancel}, {kIdYes, kIdNo, kIdNo},        {kIdRetry, kIdCancel, kIdCancel},
    };
    // The low four bits pick the row, bits 8 to 11 the column; icon bits are ignored. Style 0x103
    // gives row 3, column 1: kIdNo. Two-button rows repeat their second answer, so a third default
    // button still finds one.
    const unsigned set = style & 0xF;
    const unsigned index = (style >> 8) & 0xF;
    if (set >= std::size(kButtons) || index > 2) {
        return kIdOk;
    }
    return kButtons[set][index];
}

CUserNotifier& CUserNotifier::Current() {
    static CUserNotifier fallback;
    CUserNotifier* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : fallback;
}

void CUserNotifier::SetCurrent(CUserNotifier* notifier) {
    g_installed.store(notifier, std::memory_order_release);
}
