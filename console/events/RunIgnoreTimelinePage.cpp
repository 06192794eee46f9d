/*
 * Shows the timelines the dialog model reports as a flat list with a check box on each, and hands
 * the ticks back when the run is saved. Loading turns model rows into tree items and saving
 * rebuilds rows from the items, so in between the widget alone holds the operator's choices. What
 * an unticked row means for the run is decided in the model.
 */
#include "console/events/RunIgnoreTimelinePage.h"

#include "console/events/RunDialogModel.h"
#include "console/events/RunPageControls.h"
#include "core/foundation/Languages.h"
#include "core/model/ModifyRun.h"

#include <QString>
#include <QTreeWidget>

#include <vector>

namespace {

// Column 0 carries the timeline's id under this role, out of the operator's sight.
constexpr int kIdRole = Qt::UserRole;

}  // namespace

unsigned CRunIgnoreTimelinePage::RegisterTemplate() {
    return RunPageControls::RegisterPage(kTemplateId, {{kListId, ZDialogTemplate::Kind::kCustom, "",
                                                        ZDialogTemplate::At(10, 10, 265, 155), 0,
                                                        RunPageControls::kTimelineListClass}});
}

CRunIgnoreTimelinePage::CRunIgnoreTimelinePage(IRunDialog& dialog, RunDialogModel& model,
                                               std::string title, QWidget* parent)
    : RunPage(RegisterTemplate(), dialog, model, std::move(title), parent) {}

QTreeWidget& CRunIgnoreTimelinePage::List() const {
    return *dynamic_cast<QTreeWidget*>(GetDlgItem(kListId));
}

void CRunIgnoreTimelinePage::LoadFromRun() {
    QTreeWidget& list = List();
    // Emptied first, so that loading again does not list the timelines twice.
    list.clear();
    list.setHeaderLabels({QString::fromStdString(CLanguages::CurrentText("razavLabel_Use")),
                          QString::fromStdString(CLanguages::CurrentText("lgLabel_Timeline"))});
    list.setColumnWidth(0, kUseWidth);
    list.setColumnWidth(1, kNameWidth);
    for (const RunDialogModel::TimelineRow& row : m_model.LoadTimelines()) {
        auto* item = new QTreeWidgetItem(&list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.used ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromStdString(row.name));
        item->setData(0, kIdRole, static_cast<qulonglong>(row.id));
    }
}

// Passes on every row in list order, the unticked ones too. A timeline with id 7 left unticked
// goes out as {7, its name, false}.
void CRunIgnoreTimelinePage::SaveToRun(CModifyRun& run) {
    QTreeWidget& list = List();
    std::vector<RunDialogModel::TimelineRow> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        rows.push_back({static_cast<uint32_t>(item->data(0, kIdRole).toULongLong()),
                        item->text(1).toStdString(), item->checkState(0) == Qt::Checked});
    }
    m_model.SaveTimelines(rows, run);
}
