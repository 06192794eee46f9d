/*
 * Runs one in-place label edit at a time and reports its outcome through callbacks, leaving the
 * model untouched. The begin callback can refuse an edit or supply its opening text, which waits
 * in m_text until setEditorData fills the editor. m_open, shared by the const methods, makes each
 * edit report its end at most once.
 */
#include "console/controls/RecordLabelDelegate.h"

#include "platform/ui/ZText.h"

#include <QLineEdit>

#include <utility>

RecordLabelDelegate::RecordLabelDelegate(Begin begin, End end, int maxLength, QObject* parent)
    : QStyledItemDelegate(parent),
      m_begin(std::move(begin)),
      m_end(std::move(end)),
      m_maxLength(maxLength) {}

QWidget* RecordLabelDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
    std::string text;
    if (m_open || !m_begin(index, text)) {
        return nullptr;
    }
    m_text = std::move(text);
    m_open = true;
    auto* editor = new QLineEdit(parent);
    editor->setMaxLength(m_maxLength);
    return editor;
}

void RecordLabelDelegate::setEditorData(QWidget* editor, const QModelIndex&) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(ZText::ToQ(m_text));
    }
}

void RecordLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                       const QModelIndex& index) const {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr || !m_open) {
        return;
    }
    // Cleared before the callback, so that destroyEditor does not report the committed edit again
    // as cancelled.
    m_open = false;
    const std::string text = ZText::FromQ(line->text());
    m_end(index, &text);
}

void RecordLabelDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Still open here means setModelData delivered no text, so the edit ends as cancelled.
    if (m_open) {
        m_open = false;
        m_end(index, nullptr);
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}
