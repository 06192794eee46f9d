#include "console/timing/OperatorQueueDialog.h"

#include <QApplication>
#include <QEvent>

COperatorQueueDialog::COperatorQueueDialog(unsigned templateId, QWidget* parent)
    : CZelDialog(templateId, parent), m_home(parent) {
    setModal(false);
}

COperatorQueueDialog::~COperatorQueueDialog() {
    if (m_host != nullptr) {
        m_host->removeEventFilter(this);
    }
}

void COperatorQueueDialog::ShowQueue() {
    // The modal window on top: one of the console's dialogs, or a message box or file dialog,
    // which run their own modal loops.
    QWidget* host = QApplication::activeModalWidget();
    if (host == nullptr) {
        const std::vector<CZelDialog*>& modal = ModalStack();
        host = modal.empty() ? nullptr : modal.back();
    }
    if (host == this) {
        host = nullptr;
    }
    if (host != m_host) {
        ReturnHome();
        if (host != nullptr) {
            MoveTo(host);
        }
    }
    if (!isVisible()) {
        show();
    }
    raise();
    activateWindow();
}

void COperatorQueueDialog::HideQueue() {
    hide();
    ReturnHome();
}

bool COperatorQueueDialog::eventFilter(QObject* watched, QEvent* event) {
    // The modal dialog closes: back to the own parent before it can take this dialog along.
    if (watched == m_host && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
        const bool shown = isVisible();
        ReturnHome();
        if (shown) {
            show();
        }
    }
    return CZelDialog::eventFilter(watched, event);
}

void COperatorQueueDialog::MoveTo(QWidget* parent) {
    const QPoint at = pos();
    setParent(parent, windowFlags());
    move(at);
    m_host = parent;
    m_host->installEventFilter(this);
}

void COperatorQueueDialog::ReturnHome() {
    if (m_host == nullptr) {
        return;
    }
    m_host->removeEventFilter(this);
    m_host = nullptr;
    const QPoint at = pos();
    setParent(m_home, windowFlags());
    move(at);
}
