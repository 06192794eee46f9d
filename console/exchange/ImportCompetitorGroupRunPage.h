#pragma once

#include "console/exchange/ImportCompetitorPage.h"

class CRMEventComboBox;
class CRMTreeCtrl;

// The import wizard's page for copying from a group or run: an event box and the tree of that
// event's groups and runs. Leaving asks the importer for the chosen record's competitors and
// stays; the wizard moves on when they have become rows.
class CImportCompetitorGroupRunPage : public CImportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16108;
    enum ControlId : int { kEventBoxId = 16063, kTreeId = 16064 };

    CImportCompetitorGroupRunPage(CRMComm* comm, CImportCompetitor& importer,
                                  ImportWizardRoad& road, QWidget* parent = nullptr);
    ~CImportCompetitorGroupRunPage() override;

    CRMEventComboBox& EventBox() const { return *m_events; }
    CRMTreeCtrl& Tree() const;

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void FilterOn(int index);

    CRMEventComboBox* m_events = nullptr;
};
