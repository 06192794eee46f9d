#pragma once

#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZTypes.h"

#include <functional>
#include <string>

// A virtual report list whose cells a window's model gives: the text and the colours of a row
// and a column (the column's id), asked as the rows are drawn. For the lists of the diagnostics
// windows, whose rules all live in their models. User interface thread.
class CCellSourceListCtrl : public CZelListCtrl {
public:
    using TextSource = std::function<std::string(int row, int column)>;
    using ColorSource = std::function<void(int row, int column, COLORREF& text, COLORREF& back)>;

    explicit CCellSourceListCtrl(QWidget* parent = nullptr) : CZelListCtrl(parent) {}

    void SetSources(TextSource text, ColorSource colors) {
        m_text = std::move(text);
        m_colors = std::move(colors);
    }
    // Sets the row count and asks the rows in view again.
    void ShowRows(int count);

    // CZelListCtrl
    bool FillItem(ZListItem& item) const override;
    int GetItemColors(ZListCustomDraw& draw) const override;

private:
    TextSource m_text;
    ColorSource m_colors;
};
