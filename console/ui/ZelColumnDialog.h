#pragma once

#include "console/ui/ColumnChooserModel.h"
#include "console/ui/ZelDialog.h"

class CUTF8ListBox;
class CZelListCtrl;
class QListWidgetItem;

// The column chooser of a list: every column definition as a check item under its group. A
// click shows or hides the column in the list at once; the only button closes the dialog.
class CZelColumnDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 15008;
    static constexpr int kCheckListId = 13602;

    CZelColumnDialog(CZelListCtrl& list, QWidget* parent);

    CUTF8ListBox& CheckList() const;
    // The check list's line of the chooser's item, or null.
    QListWidgetItem* ItemLine(int item) const;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void Fill();
    void OnClick(QListWidgetItem* line);

    CZelListCtrl& m_list;
    ColumnChooserModel m_chooser;
};
