#pragma once

#include "console/exchange/ImportCompetitorPage.h"
#include "console/exchange/ImportRowPicker.h"
#include "platform/ui/ZImageList.h"

class CImportRowList;

// The import wizard's row page: the importer's rows, which the operator chooses (click, menu,
// buttons) and sorts by a header click. Leaving imports the chosen rows.
class CImportCompetitorCreatePage : public CImportCompetitorPage {
public:
    static constexpr unsigned kTemplateId = 16103;
    enum ControlId : int { kListId = 16076, kSelectAllId = 16078, kDeselectAllId = 16060 };
    static constexpr uint32_t kSelectCommand = 10000;
    static constexpr uint32_t kDeselectCommand = 10001;

    CImportCompetitorCreatePage(CRMComm* comm, CImportCompetitor& importer, ImportWizardRoad& road,
                                QWidget* parent = nullptr);

    CImportRowList& List() const;
    ImportRowPicker& Picker() { return m_picker; }

    // The right-click menu at a screen point.
    void OnListMenu(ZPoint screenPoint);
    void OnHeaderClick(int column);

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();
    void Redraw();

    ImportRowPicker m_picker;
    ZImageList m_images;
};
