#pragma once

class CKernelObserver;

// Whether the server connects to the timing appliance: a changed choice is passed to the kernel
// only after the operator confirmed that the server must be restarted; an unchanged one closes
// the dialog without a question. Widget-free; CSetKTXConnectionDialog asks through it.
class ApplianceConnectionChoice {
public:
    enum class Step { kClose, kAskRestart };

    explicit ApplianceConnectionChoice(bool current) : m_current(current) {}

    bool GetCurrent() const { return m_current; }
    // OK with the choice: close at once, or ask the restart question first.
    Step OnOK(bool chosen) const { return chosen == m_current ? Step::kClose : Step::kAskRestart; }
    // The answer to the restart question: Yes sends the choice and closes (true); No keeps the
    // dialog open with the choice (false).
    bool OnRestartAnswer(bool yes, bool chosen, CKernelObserver& kernel) const;

private:
    bool m_current;
};
