#pragma once

#include "core/kernel/KeyboardHook.h"

#include <QObject>

#include <atomic>

// The console's key source for the kernel's hot keys: an application-wide event filter that
// hands every key press and release of the console's own windows to CKernelHooks::ProcessKey.
// Each key event is taken once, where it reaches its window, not again on its way through the
// widgets. Created and destroyed on the user-interface thread; Install and Remove may come from
// the kernel thread.
class ConsoleKeyboardHook : public QObject, public CKeyboardHook {
public:
    ConsoleKeyboardHook();
    ~ConsoleKeyboardHook() override;

    bool Install(CKernelHooks& service) override;
    void Remove() override;

    // The virtual-key code of a key (F1 0x70 ... F12 0x7B, letters and digits as their upper-case
    // character, the named keys their codes); 0 for a key without one.
    static uint32_t VirtualKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::atomic<CKernelHooks*> m_service{nullptr};
};
