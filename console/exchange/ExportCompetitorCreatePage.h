#pragma once

#include "console/exchange/ExportCompetitorChoices.h"
#include "console/exchange/ExportCompetitorPage.h"

#include <cstddef>

class QAbstractButton;
class QWidget;

// The export wizard's option page: the highlighted competitors, all of the list, or the whole
// competitor database. Leaving writes the file; a file that cannot be written keeps the page.
class CExportCompetitorCreatePage : public CExportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16094;
    // The buttons in the order of ExportCompetitorChoices::Choice.
    static constexpr int kButtonIds[] = {16025, 16018, 16021};

    // The list's highlighted rows and whether there is a list come from the wizard's opener.
    CExportCompetitorCreatePage(CRMComm* comm, CExportCompetitorData& data, size_t highlighted,
                                bool hasList, uint32_t groupId, QWidget* parent = nullptr);

    QAbstractButton& Button(ExportCompetitorChoices::Choice choice) const;
    QWidget& Explanation(ExportCompetitorChoices::Choice choice) const;

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;

protected:
    void OnInitDialog() override;
    // Enter and Escape inside the page do nothing here.
    void OnOK() override {}
    void OnCancel() override {}

private:
    static unsigned RegisterTemplate();

    ExportCompetitorChoices::Options m_options;
};
