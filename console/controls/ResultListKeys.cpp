/*
 * Translates a key press into a command number by way of a table that each list can fill for
 * itself, with 0 meaning that the key is not handled.
 */
#include "console/controls/ResultListKeys.h"

#include "console/controls/ResultListMenu.h"

#include <QKeyEvent>

uint32_t ListKeyCommand(const QKeyEvent& event, const ListKeyCommands& commands) {
    // Drops the other modifiers, above all the keypad one that Qt sets for the keypad's Enter;
    // with it left in, the comparisons with NoModifier would fail.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event.key()) {
        case Qt::Key_Insert:
            if (modifiers == Qt::ShiftModifier) {
                return commands.shiftInsert;
            }
            if (modifiers == Qt::ControlModifier) {
                return commands.ctrlInsert;
            }
            // Combinations such as Ctrl+Shift+Insert equal none of the tested values and end here
            // as 0.
            return modifiers == Qt::NoModifier ? commands.insert : 0;
        case Qt::Key_Delete:
            return modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier
                       ? commands.deleteKey
                       : 0;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return modifiers == Qt::NoModifier ? commands.enter : 0;
        case Qt::Key_A:
            return modifiers == Qt::ControlModifier ? commands.selectAll : 0;
        default:
            return 0;
    }
}

uint32_t ResultListKeyCommand(const QKeyEvent& event) {
    // Filled by position: insert, Ctrl+Insert, Shift+Insert, delete, enter, select all. All are
    // plain numbers, so a swapped pair would still compile.
    return ListKeyCommand(event, {ResultListMenu::kKeyInsert, ResultListMenu::kKeyInsert,
                                  ResultListMenu::kKeyEdit, ResultListMenu::kKeyDelete,
                                  ResultListMenu::kKeyEdit, ResultListMenu::kKeySelectAll});
}
