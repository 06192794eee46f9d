/*
 * Shows the columns of a list control as check lines under bold group headers and passes clicks to
 * the chooser model. The base constructor builds the controls from the template registered here,
 * OnInitDialog connects the clicks, and Fill copies the model's items into the list box. Each item
 * line stores its model index under kItemRole, the one link from a clicked line back to its item,
 * since headers shift the row numbers.
 */
#include "console/ui/ZelColumnDialog.h"

#include "console/ui/UTF8ListBox.h"
#include "console/ui/ZelListCtrl.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZText.h"

#include <QListWidgetItem>

namespace {

constexpr int kItemRole = Qt::UserRole + 1;  // the chooser's item index; none on group headers

}  // namespace

// Runs while the base class's argument is evaluated, so the template is registered before the
// CZelDialog constructor looks it up by id.
unsigned CZelColumnDialog::RegisterTemplate() {
    using Kind = ZDialogTemplate::Kind;
    ZDialogTemplate dialog;
    dialog.id = static_cast<int>(kTemplateId);
    dialog.caption = "lgTitle_Column_Settings";
    dialog.rect = ZDialogTemplate::At(0, 0, 390, 290);
    dialog.fontFace = "MS Shell Dlg";
    dialog.controls = {
        {-1, Kind::kStatic, "lgLabel_Select_The_Columns_To_Display",
         ZDialogTemplate::At(10, 5, 170, 8)},
        {kCheckListId, Kind::kListBox, "", ZDialogTemplate::At(15, 20, 362, 230)},
        {-1, Kind::kStatic, "", ZDialogTemplate::At(0, 265, 438, 1), SS_ETCHEDHORZ},
        {IDOK, Kind::kDefaultButton, "lgButton_Close", ZDialogTemplate::At(325, 270, 60, 14)},
    };
    ZResources::Instance().RegisterDialog(std::move(dialog));
    return kTemplateId;
}

CZelColumnDialog::CZelColumnDialog(CZelListCtrl& list, QWidget* parent)
    : CZelDialog(RegisterTemplate(), parent), m_list(list) {}

CUTF8ListBox& CZelColumnDialog::CheckList() const {
    // The cast holds as long as the template declares kCheckListId as kListBox, for which the base
    // dialog creates a CUTF8ListBox.
    return *dynamic_cast<CUTF8ListBox*>(GetDlgItem(kCheckListId));
}

QListWidgetItem* CZelColumnDialog::ItemLine(int item) const {
    const CUTF8ListBox& box = CheckList();
    for (int row = 0; row < box.count(); ++row) {
        QListWidgetItem* line = box.item(row);
        // A header has no role data and toInt() would give 0 for it, so without isValid() it would
        // pass for item 0.
        if (line->data(kItemRole).isValid() && line->data(kItemRole).toInt() == item)
            return line;
    }
    return nullptr;
}

void CZelColumnDialog::OnInitDialog() {
    CZelDialog::OnInitDialog();
    CUTF8ListBox& box = CheckList();
    box.setSelectionMode(QAbstractItemView::NoSelection);
    box.setStyleSheet("QListWidget { background: white; }");
    connect(&box, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* line) { OnClick(line); });
    connect(&box, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* line) { OnClick(line); });
    Fill();
}

void CZelColumnDialog::Fill() {
    CUTF8ListBox& box = CheckList();
    box.clear();
    m_chooser.Fill(m_list.Columns());
    // Starts below any group index, so the first item also gets a header. Items in groups 0, 0, 1
    // give header, item 0, item 1, header, item 2: row 4 then holds index 2.
    int group = -1;
    for (int index = 0; index < static_cast<int>(m_chooser.GetItems().size()); ++index) {
        const ColumnChooserModel::Item& item = m_chooser.GetItems()[static_cast<size_t>(index)];
        if (item.group != group) {
            group = item.group;
            auto* header = new QListWidgetItem(
                ZText::ToQ(m_chooser.GetGroups()[static_cast<size_t>(group)]), &box);
            QFont bold = header->font();
            bold.setBold(true);
            header->setFont(bold);
            header->setFlags(Qt::ItemIsEnabled);
        }
        auto* line = new QListWidgetItem(ZText::ToQ(item.caption), &box);
        // Checked by the click handler alone, so a click on the box flips it once.
        line->setFlags(Qt::ItemIsEnabled);
        line->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
        line->setData(kItemRole, index);
    }
}

void CZelColumnDialog::OnClick(QListWidgetItem* line) {
    if (!line || !line->data(kItemRole).isValid())
        return;
    const int index = line->data(kItemRole).toInt();
    if (!m_chooser.Click(index, m_list.Columns()))
        return;
    // The mark is read back from the model, not flipped; a click the model refuses has already
    // returned and leaves the line as it was.
    line->setCheckState(m_chooser.GetItems()[static_cast<size_t>(index)].checked ? Qt::Checked
                                                                                 : Qt::Unchecked);
}
