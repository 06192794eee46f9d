/*
 * Supplies the widgets behind the run dialog's control class names and registers the page
 * templates that use them. A page calls RegisterPage while its base class arguments are worked
 * out, so class names and template are in place before the base builds the controls. Each factory
 * passes on the parent it is given, so that the new widget becomes its child.
 */
#include "console/events/RunPageControls.h"

#include "console/ui/UTF8DateTimeCtrl.h"
#include "console/ui/ZelDateTimeCtrl.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelTabCtrl.h"
#include "platform/ui/ZResources.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include <utility>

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
            // QSpinBox stops at 99 unless told otherwise, so the upper bound has to be set for
            // larger lap counts.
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
            // These match the timelines page, which puts the tick in column 0 and the name in
            // column 1.
            list->setColumnCount(2);
            // The list is flat, so no room is kept for expand arrows.
            list->setRootIsDecorated(false);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->header()->setStretchLastSection(true);
            return list;
        });
    CZelDialog::RegisterControlClass(
        kTabClass,
        [](const ZDialogTemplate::Control&, QWidget* parent) { return new CZelTabCtrl(parent); });
}

unsigned RegisterPage(unsigned templateId, std::vector<ZDialogTemplate::Control> controls) {
    // Every page fills the same place under the dialog's tabs.
    constexpr int kPageWidth = 285;
    constexpr int kPageHeight = 175;
    // Done ahead of the template, which may name these classes. It runs again for each page
    // registered, with the same names and factories.
    Register();
    ZDialogTemplate page;
    page.id = static_cast<int>(templateId);
    page.rect = ZDialogTemplate::At(0, 0, kPageWidth, kPageHeight);
    page.controls = std::move(controls);
    ZResources::Instance().RegisterDialog(std::move(page));
    return templateId;
}

}  // namespace RunPageControls
