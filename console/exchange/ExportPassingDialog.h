#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportPassing.h"

#include <cstdint>

class CMain;
class CZelListCtrl;

// The passing export wizard over the timing window's passing list of a run: the file and the
// columns, then the page that opens the written file. The frame owns the export.
class CExportPassingDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 14551;
    static constexpr unsigned kFinishTemplateId = 14678;
    static constexpr int kOpenFileId = 14667;

    // None is owned; without a list nothing is exported.
    CExportPassingDialog(CMain* main, CRMComm* comm, CZelListCtrl* list, uint32_t id,
                         QWidget* parent = nullptr);
    ~CExportPassingDialog() override;

    CExportPassing& Passing() { return m_passing; }

    // IFactoryDialog: without a list the operator is told so and the wizard does not open.
    int DoModal() override;

protected:
    void AddPages() override;

private:
    CMain* m_main;
    CExportPassing m_passing;
};
