#pragma once

#include <QMetaObject>

class CRMListCtrl;
class CUTF8Button;
class CUTF8Edit;
class QObject;

// The search that the result windows offer above their lists: typing narrows the open list to
// the rows that hold the text in one of its shown columns, and enables Show All; an empty box or
// Show All shows every row again, deselects every row and disables Show All. A list without an
// open view is not searched. The box and the button stay the window's. User interface thread.
class ResultSearch {
public:
    // Connects to the box's text changes and the button's clicks, until it goes or the context
    // goes.
    ResultSearch(CUTF8Edit& box, CUTF8Button& showAll, QObject* context);
    ~ResultSearch();
    ResultSearch(const ResultSearch&) = delete;
    ResultSearch& operator=(const ResultSearch&) = delete;

    // The list searched from now on (null: none).
    void SetList(CRMListCtrl* list) { m_list = list; }
    CRMListCtrl* GetList() const { return m_list; }
    void OnTextChanged();
    void ShowAll();
    // Empties the box and disables Show All, the list left as it is (a list just opened).
    void Reset();

private:
    void Apply();

    CUTF8Edit& m_box;
    CUTF8Button& m_showAll;
    CRMListCtrl* m_list = nullptr;
    QMetaObject::Connection m_textChanged;
    QMetaObject::Connection m_clicked;
};
