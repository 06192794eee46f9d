#pragma once

#include "console/exchange/ImportColumnChoices.h"
#include "console/exchange/ImportCompetitorPage.h"

#include <memory>

class CImportRowList;
class CImportTemplate;
class CImportTemplateList;
class CBaseModule;
class CWFComm;
class QAbstractButton;
class QComboBox;

// The import wizard's column page: for each of sixteen columns a choice of the first row's
// cells, a sample of the first four rows as the choices read them, the box that makes the first
// row a header, and the column templates shared through the server (load, save, new, delete).
// The template last loaded is applied when the page is shown.
class CImportCompetitorFormatPage : public CImportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16106;
    enum ControlId : int { kSkipFirstRowId = 16079, kTemplateButtonId = 16081, kSampleId = 16076 };

    // The module (the console's main module) keeps the last template's name and logs for the
    // templates, which the file-server client serves. Neither is owned; without both the page
    // offers no templates.
    CImportCompetitorFormatPage(CBaseModule* main, CWFComm* files, CRMComm* comm,
                                CImportCompetitor& importer, ImportWizardRoad& road,
                                QWidget* parent = nullptr);
    ~CImportCompetitorFormatPage() override;

    QComboBox& Choice(size_t column) const;
    QAbstractButton& SkipFirstRowBox() const;
    CImportRowList& Sample() const;
    ImportColumnChoices& Choices() { return m_choices; }
    // Null until the page is initialised or without a file server.
    CImportTemplateList* Templates() const { return m_templates.get(); }

    // The template menu, and what one of its commands does.
    void OnTemplateMenu();
    void RunTemplateCommand(uint32_t command);

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FillColumnChoices();
    void ShowChoices();
    void RefreshSample();
    void ApplyTemplate(const CImportTemplate& tmpl);

    CBaseModule* m_main;
    CWFComm* m_files;
    ImportColumnChoices m_choices;
    std::unique_ptr<CImportTemplateList> m_templates;
    // Set while the choices are filled, so that their changes are not the operator's.
    bool m_filling = false;
};
