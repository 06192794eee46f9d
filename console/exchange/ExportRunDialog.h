#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"

#include <cstdint>
#include <memory>

class CRunExport;

// The run-definition export wizard for one event: the file page and the page that waits for
// the server. The frame owns the exporter.
class CExportRunDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16137;

    explicit CExportRunDialog(QWidget* parent = nullptr);
    ~CExportRunDialog() override;

    void SetEventId(uint32_t eventId) { m_eventId = eventId; }
    // Null until the pages are added.
    CRunExport* GetExporter() const { return m_exporter.get(); }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    uint32_t m_eventId = 0xFFFFFFFFu;
    std::unique_ptr<CRunExport> m_exporter;
};
