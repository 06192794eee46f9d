/*
 * Shows championships as tree rows with check boxes and maps a row number back to its
 * championship. Register must run before a dialog template that names the class is built;
 * SetColumns then makes the header and Fill the rows. Each row holds the address of its
 * championship without owning it, so the rows must be filled again once the list has dropped one.
 * A row number outside the rows reads as null, unchecked or empty text, and writing to it does
 * nothing.
 */
#include "console/championship/ChampionshipCheckList.h"

#include "console/championship/Championship.h"
#include "console/championship/ChampionshipList.h"
#include "console/ui/ZelDialog.h"
#include "core/foundation/Languages.h"

namespace {

// The address lies in column 0 under this role, apart from the displayed name, so SetText can
// change the text without losing the championship.
constexpr int kChampionshipRole = Qt::UserRole;

}  // namespace

void CChampionshipCheckList::Register() {
    CZelDialog::RegisterControlClass(
        kClassName, [](const ZDialogTemplate::Control&, QWidget* parent) {
            return static_cast<QWidget*>(new CChampionshipCheckList(parent));
        });
}

CChampionshipCheckList::CChampionshipCheckList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
}

void CChampionshipCheckList::SetColumns(const std::vector<std::pair<std::string, int>>& columns) {
    QStringList labels;
    for (const auto& column : columns) {
        labels << QString::fromStdString(CLanguages::CurrentText(column.first));
    }
    setColumnCount(static_cast<int>(columns.size()));
    setHeaderLabels(labels);
    // The widths come last because a column must exist before it can be given one.
    for (size_t c = 0; c < columns.size(); ++c) {
        setColumnWidth(static_cast<int>(c), columns[c].second);
    }
}

void CChampionshipCheckList::Fill(CChampionshipList& list,
                                  const Championship::CChampionship* checked) {
    clear();
    // The walk moves the list's own cursor, so nothing called inside the loop may restart or
    // advance it.
    for (Championship::CChampionship* championship = list.GetFirst(); championship != nullptr;
         championship = list.GetNext()) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(championship->GetName()));
        item->setText(1, QString::fromStdString(championship->GetSeason()));
        item->setData(0, kChampionshipRole, QVariant::fromValue<void*>(championship));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state, even the unchecked one, is what makes the box appear. A null checked
        // matches no row, since the loop ends at null.
        item->setCheckState(0, championship == checked ? Qt::Checked : Qt::Unchecked);
    }
}

Championship::CChampionship* CChampionshipCheckList::GetChampionship(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? static_cast<Championship::CChampionship*>(
                                 item->data(0, kChampionshipRole).value<void*>())
                           : nullptr;
}

bool CChampionshipCheckList::IsChecked(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && item->checkState(0) == Qt::Checked;
}

void CChampionshipCheckList::SetChecked(int row, bool checked) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
}

void CChampionshipCheckList::SetText(int row, int column, const std::string& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setText(column, QString::fromStdString(text));
    }
}

std::string CChampionshipCheckList::GetText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(column).toStdString() : std::string();
}
