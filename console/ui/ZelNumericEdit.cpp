/*
 * A line edit that sends typed characters, pasted text and dropped text through a
 * NumericEditFilter before they reach the field. Single characters are judged by OnChar, longer
 * text goes through InsertFiltered, and other keys keep the base class's handling.
 */
#include "console/ui/ZelNumericEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <memory>

CZelNumericEdit::CZelNumericEdit(QWidget* parent)
    : CZelNumericEdit(NumericEditFilter::LocaleSeparator(), parent) {}

CZelNumericEdit::CZelNumericEdit(const std::string& separator, QWidget* parent)
    : CUTF8Edit(parent), m_filter(separator) {}

void CZelNumericEdit::InsertFiltered(const QString& text) {
    // The selection goes first, so that the text and caret read below are those the new text is
    // inserted into.
    if (hasSelectedText())
        del();
    NumericEditFilter::Edit edit{this->text().toStdU16String(),
                                 static_cast<size_t>(cursorPosition())};
    edit = m_filter.Insert(std::move(edit), text.toStdU16String());
    setText(QString::fromStdU16String(edit.text));
    // Must follow setText, which moves the caret to the end.
    setCursorPosition(static_cast<int>(edit.caret));
}

void CZelNumericEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        InsertFiltered(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Backspace and Escape also carry a one-character text, but it lies below the space, so they
    // count as editing keys.
    const bool character = typed.size() == 1 && typed[0] >= QChar(u' ') &&
                           typed[0] != QChar(u'\x7F') &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!character) {
        // Backspace, Delete, the caret keys and the editing shortcuts.
        CUTF8Edit::keyPressEvent(event);
        return;
    }
    switch (m_filter.OnChar(text().toStdU16String(), typed[0].unicode())) {
        case NumericEditFilter::Action::kPass:
            CUTF8Edit::keyPressEvent(event);
            return;
        case NumericEditFilter::Action::kZeroAndSeparator:
            // Replaces the whole text: with "." as separator the field reads "0." and the caret
            // stands at 2, ready for the decimals.
            setText(QStringLiteral("0") + QString::fromStdU16String(m_filter.GetSeparator()));
            setCursorPosition(text().size());
            break;
        case NumericEditFilter::Action::kIgnore:
            break;
    }
    event->accept();
}

void CZelNumericEdit::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // The text goes in where it is dropped, as InsertFiltered inserts at the caret.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    InsertFiltered(event->mimeData()->text());
    event->acceptProposedAction();
}

void CZelNumericEdit::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The standard action is wired to the line edit's own paste, which would insert the
            // text unfiltered as well if it stayed connected.
            disconnect(action, nullptr, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { InsertFiltered(QApplication::clipboard()->text()); });
        }
    }
    menu->exec(event->globalPos());
}
