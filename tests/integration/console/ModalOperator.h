#pragma once

#include "console/ui/ZelDialog.h"
#include "tests/integration/console/ConsoleUnderTest.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

// The operator at a dialog the console opens modally: once the dialog of the type is the top
// modal dialog and `ready` holds for it (its data has come), `act` runs on it as the operator
// would, and should end it. Should the dialog not come ready, or stay open after the act, within
// the console's time-out, the modal dialogs are cancelled (until they go: a wizard may refuse
// while it waits for the server) and the failure says so. User interface thread.
template <typename Dialog>
class ModalOperator {
public:
    ModalOperator(std::function<bool(Dialog&)> ready, std::function<void(Dialog&)> act)
        : m_ready(std::move(ready)), m_act(std::move(act)) {
        m_started = std::chrono::steady_clock::now();
        m_look.setInterval(10);
        QObject::connect(&m_look, &QTimer::timeout, [this] { Look(); });
        m_look.start();
    }

    bool Acted() const { return m_acted; }
    bool TimedOut() const { return m_timedOut; }

private:
    void Look() {
        const auto& stack = CZelDialog::ModalStack();
        const bool overdue =
            std::chrono::steady_clock::now() - m_started > ConsoleUnderTest::Wait();
        if (m_acted) {
            // The dialog acted on, while it stays open.
            if (std::find(stack.begin(), stack.end(), m_dialog) == stack.end()) {
                m_look.stop();
            } else if (overdue) {
                if (!m_stuck) {
                    m_stuck = true;
                    ADD_FAILURE() << "the dialog stayed open after the operator's act";
                }
                CZelDialog::CancelAllModalDialogs();
            }
            return;
        }
        auto* dialog = stack.empty() ? nullptr : dynamic_cast<Dialog*>(stack.back());
        if (dialog != nullptr && m_ready(*dialog)) {
            m_acted = true;
            m_dialog = stack.back();
            m_started = std::chrono::steady_clock::now();
            m_act(*dialog);
            return;
        }
        if (overdue) {
            m_look.stop();
            m_timedOut = true;
            CZelDialog::CancelAllModalDialogs();
        }
    }

    std::function<bool(Dialog&)> m_ready;
    std::function<void(Dialog&)> m_act;
    QTimer m_look;
    std::chrono::steady_clock::time_point m_started;
    // Compared only, never followed: it may be gone.
    const CZelDialog* m_dialog = nullptr;
    bool m_acted = false;
    bool m_stuck = false;
    bool m_timedOut = false;
};
