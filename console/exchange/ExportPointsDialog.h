#pragma once

#include "console/app/IFactoryDialog.h"
#include "console/app/WizardFrameDialog.h"
#include "console/exchange/ExportPoints.h"

#include <cstdint>
#include <string>

// The points export wizard: the points of a run or merge written to a file another computer
// imports (file mode), or handed back as the document text (document mode, for the championship's
// new round). The frame owns the export its pages drive.
class CExportPointsDialog : public CWizardFrameDialog, public IFactoryDialog {
public:
    static constexpr int kPictureId = 16137;

    explicit CExportPointsDialog(QWidget* parent = nullptr);
    ~CExportPointsDialog() override;

    void SetId(uint32_t id) { m_export.SetId(id); }
    // Document mode: only the last page, no file, and the text handed back.
    void SetDocumentOnly(bool documentOnly) { m_export.SetDocumentOnly(documentOnly); }
    CExportPoints& Export() { return m_export; }

    // IFactoryDialog
    int DoModal() override;
    // Document mode: the document once built; empty otherwise.
    std::string GetResultText() const override;

protected:
    void AddPages() override;

private:
    CExportPoints m_export;
};
