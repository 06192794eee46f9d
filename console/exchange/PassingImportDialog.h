#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/PassingImport.h"

#include <cstdint>

// The passing import wizard: the passings of decoder files, read on the importer's worker, and
// those of a chosen time span added to one run. The frame owns the importer; closing the wizard
// in any way stops the worker and waits for it.
class CPassingImportDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 11438;

    explicit CPassingImportDialog(QWidget* parent = nullptr);
    ~CPassingImportDialog() override;

    // The run that receives the passings.
    void SetRunId(uint32_t runId) { m_runId = runId; }
    uint32_t GetRunId() const { return m_runId; }
    CPassingImport& Importer() { return m_importer; }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    uint32_t m_runId = 0xFFFFFFFFu;
    CPassingImport m_importer;
};
