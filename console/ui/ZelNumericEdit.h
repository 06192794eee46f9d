#pragma once

#include "console/ui/NumericEditFilter.h"
#include "console/ui/UTF8Edit.h"

#include <string>

// An edit box that takes only a decimal number in the user's locale: what NumericEditFilter
// lets in, whether typed, pasted or dropped.
class CZelNumericEdit : public CUTF8Edit {
public:
    // The separator of the locale set at start-up.
    explicit CZelNumericEdit(QWidget* parent = nullptr);
    CZelNumericEdit(const std::string& separator, QWidget* parent);

    const NumericEditFilter& Filter() const { return m_filter; }
    // Puts the text in at the caret (over the selection) as if it were typed.
    void InsertFiltered(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    NumericEditFilter m_filter;
};
