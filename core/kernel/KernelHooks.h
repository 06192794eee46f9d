#pragma once

#include "core/kernel/KernelMessageIds.h"
#include "core/kernel/KeyClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class CKeyboardHook;
class CMessage;
class CZelMessageQueue;

// The console's hot-key service. Modules subscribe to a key code with message 0x32 (flag,
// code) and receive 0x33 (time, code) when the key is pressed, wherever the focus is. A key code
// is the virtual-key code (F1 0x70 ... F12 0x7B) plus 0x10000 with Ctrl and 0x20000 with Alt;
// Shift does not count. One subscriber per code: the first keeps it.
//
// Threads: HandleSubscription runs on the kernel thread, ProcessKey on the user-interface thread;
// the subscriptions are shared under a mutex. The repeat filter belongs to the user-interface
// thread.
class CKernelHooks {
public:
    static constexpr uint16_t kSubscribe = KernelMessageId::kHotKeySubscribe;
    static constexpr uint16_t kHotKey = KernelMessageId::kHotKey;
    static constexpr uint32_t kCtrl = 0x10000;
    static constexpr uint32_t kAlt = 0x20000;
    static constexpr uint32_t kVirtualKeyF4 = 0x73;
    // A held key repeats at most this often.
    static constexpr int64_t kRepeatIntervalUs = 100'000;

    explicit CKernelHooks(CZelMessageQueue* kernel);
    virtual ~CKernelHooks();
    CKernelHooks(const CKernelHooks&) = delete;
    CKernelHooks& operator=(const CKernelHooks&) = delete;

    // The key source of this process; set once by a console before the kernel starts.
    void SetKeyboardHook(CKeyboardHook* hook) { m_hook = hook; }
    // Starts the key source; false when there is none or it failed.
    virtual bool Install();
    virtual void Remove();
    bool IsInstalled() const { return m_installed; }

    // Reads the flag and key code of a 0x32 message at its cursor.
    void HandleSubscription(CMessage& message);

    // One key event of the user-interface thread. Returns true when the key is taken away from
    // the window (Ctrl+F4, which would otherwise close the active window).
    bool ProcessKey(uint32_t virtualKey, bool ctrl, bool alt, bool released);

private:
    void KeyStep(uint32_t virtualKey, bool ctrl, bool alt);

    CZelMessageQueue* m_kernel;
    CKeyboardHook* m_hook = nullptr;
    bool m_installed = false;

    std::mutex m_mutex;
    std::map<uint32_t, CKeyClient> m_subscriptions;  // guarded by m_mutex

    // User-interface thread only.
    int64_t m_lastSentTime = 0;
    uint32_t m_lastSentKey = 0;
};
