#include "console/controls/ResultListKeys.h"

#include "console/controls/ResultListMenu.h"

#include <QKeyEvent>

uint32_t ResultListKeyCommand(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event.key()) {
        case Qt::Key_Insert:
            if (modifiers == Qt::ShiftModifier) {
                return ResultListMenu::kKeyEdit;
            }
            return modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier
                       ? ResultListMenu::kKeyInsert
                       : 0;
        case Qt::Key_Delete:
            return modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier
                       ? ResultListMenu::kKeyDelete
                       : 0;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return modifiers == Qt::NoModifier ? ResultListMenu::kKeyEdit : 0;
        case Qt::Key_A:
            return modifiers == Qt::ControlModifier ? ResultListMenu::kKeySelectAll : 0;
        default:
            return 0;
    }
}
