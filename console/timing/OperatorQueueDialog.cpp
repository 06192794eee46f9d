/*
 * Keeps a modeless question dialog usable while a modal window runs by making it a child of that
 * window for the time being. ShowQueue picks the host and moves the dialog through ReturnHome and
 * MoveTo; HideQueue or the host's closing, seen by eventFilter, brings it back. The shared state
 * is m_host: MoveTo sets it together with the event filter and ReturnHome clears both, so the two
 * must change together.
 */
#include "console/timing/OperatorQueueDialog.h"

#include "console/app/ConsoleDialogLook.h"
#include "console/ui/ZelStatic.h"
#include "console/ui/ZelStyleTable.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

COperatorQueueDialog::COperatorQueueDialog(unsigned templateId, QWidget* parent)
    : CZelDialog(templateId, parent), m_home(parent) {
    setModal(false);
}

COperatorQueueDialog::~COperatorQueueDialog() {
    // The QPointer reads null once the host is destroyed, so a host that went first is not
    // touched.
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
    // The dialog cannot be its own parent, so finding itself on top counts as no host.
    if (host == this) {
        host = nullptr;
    }
    if (host != m_host) {
        ReturnHome();
        if (host != nullptr) {
            MoveTo(host);
        }
    }
    // Qt hides a widget that gets a new parent, so this also shows the dialog again after a change
    // of host.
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
        // Must be read before ReturnHome, whose setParent hides the dialog; one that was hidden
        // stays hidden.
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
    // Passing the flags keeps the dialog a window of its own; setParent without them would embed
    // it in the parent. It also resets the position, hence the saved point.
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

namespace {

// The picture of every operator question.
constexpr int kQuestionPicture = 14559;

void SetLabel(QWidget* widget, const std::string& text) {
    // A missing control, or one that is no label, is passed over.
    if (auto* label = dynamic_cast<QLabel*>(widget)) {
        label->setText(
            QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

}  // namespace

void COperatorQueueDialog::InitQuestion(int pictureId, int questionId, int lapTimeId) {
    if (auto* picture = dynamic_cast<CZelStatic*>(GetDlgItem(pictureId))) {
        picture->SetPngImage(kQuestionPicture);
    }
    // Both texts must be QLabels in the template, as they are used unchecked; the picture above
    // may be absent.
    auto* question = dynamic_cast<QLabel*>(GetDlgItem(questionId));
    question->setWordWrap(true);
    ConsoleDialogLook::SetStyleFont(question, &CZelStyleTable::GetBoldFont);
    dynamic_cast<QLabel*>(GetDlgItem(lapTimeId))->setWordWrap(true);
}

void COperatorQueueDialog::ShowQuestion(int questionId, const std::string& question, int lapTimeId,
                                        const std::string& lapTime) {
    SetLabel(GetDlgItem(questionId), question);
    SetLabel(GetDlgItem(lapTimeId), lapTime);
}
