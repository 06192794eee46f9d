#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <string>

// Label editing of the event tree's items: the tree decides whether an item's label may be
// edited and with which text the editor opens, and receives the new text instead of the item:
// the item changes only when the record comes back from the server.
class RecordLabelDelegate : public QStyledItemDelegate {
public:
    // Whether editing may start, and the editor's text; the editor takes at most maxLength
    // characters.
    using Begin = std::function<bool(const QModelIndex& index, std::string& text)>;
    // The edit ended: with the new text (null when it was cancelled).
    using End = std::function<void(const QModelIndex& index, const std::string* text)>;

    RecordLabelDelegate(Begin begin, End end, int maxLength, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // An edit still open ends without telling the tree (it is going away).
    void Forget() { m_open = false; }

private:
    Begin m_begin;
    End m_end;
    int m_maxLength;
    mutable std::string m_text;
    mutable bool m_open = false;
};
