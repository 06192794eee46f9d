#pragma once

#include "console/ui/IWizardPage.h"
#include "console/ui/ZelDialog.h"

class CZelWizardDialog;

// A step of a wizard: a child dialog with its own template that answers the wizard's questions
// (IWizardPage). Enter inside the step acts as the wizard's Next and Escape cancels the wizard.
// The wizard owns its steps; a step never outlives or changes its wizard.
class CZelWizardPageCallback : public CZelDialog, public IWizardPage {
public:
    explicit CZelWizardPageCallback(unsigned templateId, QWidget* parent = nullptr);

    // The picture resource from which the step builds the images of its record lists.
    virtual void SetImageBitmapId(int id) { m_imageBitmapId = id; }
    // Called by CZelWizardDialog::AddPage.
    virtual void SetWizard(CZelWizardDialog* wizard) { m_wizard = wizard; }
    int GetImageBitmapId() const { return m_imageBitmapId; }
    CZelWizardDialog* GetWizard() const { return m_wizard; }

protected:
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_imageBitmapId = 0;
    CZelWizardDialog* m_wizard = nullptr;
};
