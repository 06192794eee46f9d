#pragma once

#include "console/exchange/PassingImportPages.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CPassingImport;

// What the passing import wizard's pages share: the importer the frame owns, the page's titles
// and its answers to the wizard (PassingImportPages).
class CPassingImportPage : public CZelWizardPageCallback {
public:
    // The importer is not owned; the frame keeps it for the pages' life.
    CPassingImportPage(unsigned templateId, PassingImportPages::Page page, const char* titleKey,
                       const char* subtitleKey, CPassingImport& importer,
                       QWidget* parent = nullptr);

    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return Answers().back; }
    bool CanGoNext() override { return Answers().next; }
    bool CanCancel() override { return Answers().cancel; }
    bool IsFinishPage() override { return Answers().finishPage; }
    bool OnWizardTimer() override { return Answers().timerMovesOn; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

protected:
    PassingImportPages::Answers Answers() const;

    CPassingImport& m_importer;

private:
    PassingImportPages::Page m_page;
    const char* m_titleKey;
    const char* m_subtitleKey;
};
