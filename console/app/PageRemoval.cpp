#include "console/app/PageRemoval.h"

#include "console/app/FrameLibraryChildWnd.h"
#include "console/ui/ZelDialog.h"

#include <QTimer>

#include <utility>

namespace {

// How often a removal that waits looks again whether the modal loops have returned.
constexpr int kModalRetryMs = 50;

}  // namespace

PageRemoval::PageRemoval(CFrameLibraryChildWnd& window, std::function<void()> build)
    : m_window(window), m_build(std::move(build)) {}

void PageRemoval::Build() {
    if (m_pending) {
        m_buildPending = true;
        return;
    }
    m_build();
}

void PageRemoval::Disconnect() {
    CZelDialog::CancelAllModalDialogs();
    m_buildPending = false;
    if (CZelDialog::ModalStack().empty() && !m_pending) {
        m_window.RemoveAllPages();
        m_window.OnDisconnected();
        return;
    }
    // The pages let go of the records now; their windows wait for the modal loops to return.
    m_window.OnDisconnected();
    if (!m_pending) {
        m_pending = true;
        RemoveWhenModalLoopsEnd(0);
    }
}

void PageRemoval::RemoveWhenModalLoopsEnd(int delayMs) {
    QTimer::singleShot(delayMs, &m_window, [this] {
        if (!CZelDialog::ModalStack().empty()) {
            // A dialog opened after the cancel may stay open for long; look again now and then.
            RemoveWhenModalLoopsEnd(kModalRetryMs);
            return;
        }
        m_pending = false;
        m_window.RemoveAllPages();
        if (m_buildPending) {
            m_buildPending = false;
            m_build();
        }
    });
}
