#include "console/events/RunPageControls.h"

#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTabCtrl.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace RunPageControls {

void Register() {
    CZelDialog::RegisterControlClass(kDurationClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CZelDateTimeCtrl(parent);
                                     });
    CZelDialog::RegisterControlClass(kDateTimeClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         return new CUTF8DateTimeCtrl(parent);
                                     });
    CZelDialog::RegisterControlClass(
        kLapsSpinClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* spin = new QSpinBox(parent);
            spin->setRange(0, 9999);
            // Only the arrows show: the laps edit beside them holds the number.
            if (auto* number = spin->findChild<QLineEdit*>()) {
                number->hide();
            }
            return spin;
        });
    CZelDialog::RegisterControlClass(
        kTimelineListClass, [](const ZDialogTemplate::Control&, QWidget* parent) -> QWidget* {
            auto* list = new QTreeWidget(parent);
            list->setColumnCount(2);
            list->setRootIsDecorated(false);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->header()->setStretchLastSection(true);
            return list;
        });
    CZelDialog::RegisterControlClass(
        kTabClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CZelTabCtrl(parent); });
}

}  // namespace RunPageControls
