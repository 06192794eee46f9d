#include "console/ui/ZelWizardPageCallback.h"

#include "console/ui/ZelWizardDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

CZelWizardPageCallback::CZelWizardPageCallback(unsigned templateId, QWidget* parent)
    : CZelDialog(templateId, parent) {}

void CZelWizardPageCallback::OnOK() {
    if (m_wizard)
        m_wizard->OnNext();
}

void CZelWizardPageCallback::OnCancel() {
    if (m_wizard)
        m_wizard->OnCancel();
}

void CZelWizardPageCallback::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    // A step has no default button of its own: Enter in one of its boxes is the wizard's Next,
    // while a focused button of the step still takes Enter as its click.
    if (enter && plain && !dynamic_cast<QPushButton*>(QApplication::focusWidget())) {
        OnOK();
        return;
    }
    CZelDialog::keyPressEvent(event);
}
