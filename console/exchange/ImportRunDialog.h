#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"

#include <cstdint>
#include <memory>

class CRunImport;

// The run-definition import wizard for one event: the file page and the page that waits for
// the server. The frame owns the importer.
class CImportRunDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16139;

    explicit CImportRunDialog(QWidget* parent = nullptr);
    ~CImportRunDialog() override;

    void SetEventId(uint32_t eventId) { m_eventId = eventId; }
    // Null until the pages are added.
    CRunImport* GetImporter() const { return m_importer.get(); }

    // IFactoryDialog
    int DoModal() override;

protected:
    void AddPages() override;

private:
    uint32_t m_eventId = 0xFFFFFFFFu;
    std::unique_ptr<CRunImport> m_importer;
};
