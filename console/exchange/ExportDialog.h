#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportResult.h"

#include <cstdint>

class CMain;
class CZelListCtrl;

// The result export wizard over a result window's list of a run or merge: the file and the
// columns, then the page that opens the written file. The frame owns the export.
class CExportDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16137;

    explicit CExportDialog(QWidget* parent = nullptr);
    ~CExportDialog() override;

    // Not owned; its first text ends every exported page.
    void SetMain(CMain* main) { m_main = main; }
    // The run or merge and the list that shows its results; without a list nothing is exported.
    void SetSource(uint32_t id, CZelListCtrl* list);
    CExportResult& Result() { return m_result; }

    // IFactoryDialog: without a list the operator is told so and the wizard does not open.
    int DoModal() override;

protected:
    void AddPages() override;

private:
    CMain* m_main = nullptr;
    CExportResult m_result;
};
