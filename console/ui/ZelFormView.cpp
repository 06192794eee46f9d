/*
 * Turns the dialog into an embeddable child widget and, on the initial update, gives its edit
 * boxes their disabled background.
 */
#include "console/ui/ZelFormView.h"

#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZSysColors.h"

#include <QLineEdit>
#include <QPalette>

CZelFormView::CZelFormView(unsigned templateId, QWidget* parent) : CZelDialog(templateId, parent) {
    setWindowFlags(Qt::Widget);
}

void CZelFormView::OnInitialUpdate() {
    InitDialog();
    const QColor face = ZQtDC::ToQColor(GetSysColor(COLOR_BTNFACE));
    // The search covers nested children too; only the disabled group changes, so enabled boxes
    // keep their background.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Disabled, QPalette::Base, face);
        edit->setPalette(palette);
    }
}
