#pragma once

#include "platform/ui/ZWnd.h"

#include <QTableView>

#include <string>

class QStandardItemModel;

// A report list (rows of items with sub-item columns) whose texts are UTF-8. It holds its items
// in a model of its own until a derived list gives it another.
class CUTF8ListCtrl : public QTableView, public ZWnd {
public:
    // Column alignment, as InsertColumnUtf8's format.
    enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

    explicit CUTF8ListCtrl(QWidget* parent = nullptr);

    // A list of records: whole rows selected in the mode, nothing edited in place, no row
    // headers.
    void SetRowSelection(QAbstractItemView::SelectionMode mode);

    // Inserts a column before the index; its index, or -1.
    virtual int InsertColumnUtf8(int column, const std::string& heading, int format = LVCFMT_LEFT,
                                 int width = -1, int subItem = -1);
    // Inserts a row before the index (past the end: at the end) with the first item's text;
    // its index, or -1.
    virtual int InsertItemUtf8(int index, const std::string& text, int image = -1);
    virtual bool SetItemTextUtf8(int item, int subItem, const std::string& text);
    virtual std::string GetItemTextUtf8(int item, int subItem) const;
    virtual int MessageBoxUtf8(const std::string& text, const std::string& caption, unsigned type);

    int GetItemCount() const;
    int GetColumnCount() const;

protected:
    // For a derived list that gives the view a model of its own and overrides the item
    // functions above: no item model is made here. Setting a model is costly (every signal of
    // the model, its selection and both headers connected by name), and replacing one costs the
    // disconnection as well, so a list with its own model sets it once.
    struct OwnModel {};
    CUTF8ListCtrl(QWidget* parent, OwnModel);

private:
    // Null for a list with its own model.
    QStandardItemModel* m_items = nullptr;
};
