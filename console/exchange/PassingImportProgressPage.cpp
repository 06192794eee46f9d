/*
 * Shows how far the importer has read by polling it from a timer. Constructing the page registers
 * the bar's control class and the page template, activation starts the timer, and each matching
 * tick turns the importer's progress into a bar position. The importer does not call the page from
 * here, so the bar moves only while ticks arrive.
 */
#include "console/exchange/PassingImportProgressPage.h"

#include "console/app/WizardFrameDialog.h"
#include "console/exchange/PassingImport.h"
#include "platform/ui/ZResources.h"

#include <QProgressBar>

#include <utility>

namespace {

constexpr char kProgressClass[] = "CPassingImportProgressBar";

}  // namespace

unsigned CPassingImportProgressPage::RegisterTemplate() {
    CZelDialog::RegisterControlClass(kProgressClass,
                                     [](const ZDialogTemplate::Control&, QWidget* parent) {
                                         auto* bar = new QProgressBar(parent);
                                         // QProgressBar ignores a value outside its range, so
                                         // positions passed to setValue have to lie within 0 to
                                         // kProgressRange.
                                         bar->setRange(0, PassingImportPages::kProgressRange);
                                         bar->setTextVisible(false);
                                         return static_cast<QWidget*>(bar);
                                     });
    ZDialogTemplate page = CWizardFrameDialog::PageTemplate(kTemplateId);
    using Kind = ZDialogTemplate::Kind;
    constexpr auto At = &ZDialogTemplate::ControlAt;
    page.controls = {
        At(-1, Kind::kStatic, "lgLabel_Status", 10, 80, 350, 10),
        {kProgressId, Kind::kCustom, "", ZDialogTemplate::At(10, 94, 350, 12), 0, kProgressClass},
    };
    ZResources::Instance().RegisterDialog(std::move(page));
    return kTemplateId;
}

// RegisterTemplate runs while the base constructor's arguments are evaluated, so the template is
// registered before the base receives its id.
CPassingImportProgressPage::CPassingImportProgressPage(CPassingImport& importer, QWidget* parent)
    : CPassingImportPage(RegisterTemplate(), PassingImportPages::kProgress,
                         "lgLabel_Passing_Import_Progress",
                         "lgLabel_Passing_Import_Progress_Special", importer, parent) {}

QProgressBar& CPassingImportProgressPage::Bar() const {
    return *dynamic_cast<QProgressBar*>(GetDlgItem(kProgressId));
}

void CPassingImportProgressPage::ActivatePage(bool current) {
    if (current) {
        SetTimer(PassingImportPages::kProgressTimerId, PassingImportPages::kProgressTimerMs);
    }
}

void CPassingImportProgressPage::OnTimer(uint32_t id) {
    if (id == PassingImportPages::kProgressTimerId) {
        Bar().setValue(PassingImportPages::ProgressPosition(m_importer.GetProgress()));
        return;
    }
    // Ticks of other timers belong to the base class.
    CPassingImportPage::OnTimer(id);
}
