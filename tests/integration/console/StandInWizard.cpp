/*
 * Puts a one-step modal wizard behind a class name in the dialog factory. The constructor
 * registers the step's template and a creator; each dialog the creator makes runs a fresh wizard
 * and reports its state and result through a reference to the StandInWizard. That object must
 * therefore outlive the dialogs made from it.
 */
#include "tests/integration/console/StandInWizard.h"

#include "console/app/DialogFactory.h"
#include "console/app/IFactoryDialog.h"
#include "console/ui/ZelWizardDialog.h"
#include "console/ui/ZelWizardPageCallback.h"
#include "platform/ui/ZDialogTemplate.h"
#include "platform/ui/ZResources.h"

#include <QTimer>

#include <memory>

namespace {

// Shared by the step and the template registered for it, which must agree.
constexpr unsigned kStepTemplate = 29301;

// The one step: it may be finished at once.
class Step : public CZelWizardPageCallback {
public:
    Step() : CZelWizardPageCallback(kStepTemplate) {}

    void ActivatePage(bool) override {}
    bool CanGoBack() override { return false; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override { return "Copy a group"; }
    std::string GetSubtitle() override { return "The group is copied with its runs."; }
};

class Wizard : public CZelWizardDialog {
protected:
    void AddPages() override {
        SetWindowTextUtf8("Copy group");
        AddPage(std::make_unique<Step>());
    }
};

}  // namespace

// The dialog the factory makes for each showing.
class StandInWizardDialog : public IFactoryDialog {
public:
    explicit StandInWizardDialog(StandInWizard& owner) : m_owner(owner) {}

    int DoModal() override {
        Wizard wizard;
        if (m_owner.whileShown) {
            // Queued before DoModal blocks, the zero timer fires once an event loop runs, so the
            // callback can act on the open wizard. With the wizard as context, the call is dropped
            // if the wizard is destroyed first.
            QTimer::singleShot(0, &wizard, m_owner.whileShown);
        }
        m_owner.m_shown = true;
        const int result = wizard.DoModal();
        m_owner.m_shown = false;
        m_owner.m_results.push_back(result);
        return result;
    }

private:
    StandInWizard& m_owner;
};

StandInWizard::StandInWizard(std::string className) : m_className(std::move(className)) {
    ZDialogTemplate step;
    step.id = kStepTemplate;
    step.rect = {0, 0, 370, 208};
    step.controls = {{1000, ZDialogTemplate::Kind::kStatic, "Copy the group?", {10, 12, 300, 22}}};
    ZResources::Instance().RegisterDialog(step);
    CDialogFactory::RegisterDialog(m_className, [this](const DialogArgs&) {
        return std::unique_ptr<IFactoryDialog>(std::make_unique<StandInWizardDialog>(*this));
    });
}

StandInWizard::~StandInWizard() {
    // The registered creator captured this, so it must not stay in the factory after the object is
    // gone.
    CDialogFactory::UnregisterDialog(m_className);
}
