#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportCompetitorData.h"

#include <cstddef>
#include <cstdint>

class CZelListCtrl;

// The competitor export wizard: the competitors of a list (the highlighted ones or all of them)
// or of the whole competitor database written to a text file the import reads back. The frame
// owns the settings its last page writes.
class CExportCompetitorDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16137;

    explicit CExportCompetitorDialog(QWidget* parent = nullptr);
    ~CExportCompetitorDialog() override;

    // The group or run the caller lists (0x80000000 the competitor database), and its list of
    // competitors; without a list every competitor of the group or run is offered.
    void SetSource(uint32_t groupId, const CZelListCtrl* list);
    CExportCompetitorData& Data() { return m_data; }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    uint32_t m_groupId = 0x80000000;
    const CZelListCtrl* m_list = nullptr;
    size_t m_highlighted = 0;
    CExportCompetitorData m_data;
};
