#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportLaptimes.h"

#include <cstdint>

class CMain;

// The lap-time export wizard of a run: the file and the lap columns, then the page that waits
// for the file and opens it. The frame owns the hidden list of the run's laps.
class CExportLaptimesDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16137;
    static constexpr unsigned kFinishTemplateId = 16099;
    static constexpr int kListId = 10000;

    explicit CExportLaptimesDialog(QWidget* parent = nullptr);
    ~CExportLaptimesDialog() override;

    // Not owned.
    void SetMain(CMain* main) { m_main = main; }
    void SetRunId(uint32_t runId) { m_laptimes.SetRunId(runId); }
    CExportLaptimes& Laptimes() { return m_laptimes; }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    // Tells the operator why the file was not written.
    void OnDone(CExportLaptimes::State state);

    CMain* m_main = nullptr;
    CExportLaptimes m_laptimes;
};
