#include "console/events/RunPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>

RunPage::RunPage(unsigned templateId, IRunDialog& dialog, RunDialogModel& model, std::string title,
                 QWidget* parent)
    : CZelDialog(templateId, parent), m_dialog(dialog), m_model(model), m_title(std::move(title)) {
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
}

void RunPage::OnOK() {
    if (auto* owner = dynamic_cast<CZelDialog*>(window()); owner != nullptr && owner != this) {
        owner->accept();
    }
}

void RunPage::OnCancel() {
    if (auto* owner = dynamic_cast<CZelDialog*>(window()); owner != nullptr && owner != this) {
        owner->reject();
    }
}

void RunPage::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    // A page has no default button of its own: Enter in one of its boxes is the dialog's OK,
    // while a focused button still takes Enter as its click.
    if (enter && plain && dynamic_cast<QPushButton*>(QApplication::focusWidget()) == nullptr) {
        OnOK();
        return;
    }
    CZelDialog::keyPressEvent(event);
}
