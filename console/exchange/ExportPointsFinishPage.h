#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CExportPoints;
class CRMComm;

// The points export's last page: shown, it opens the result view, and the export builds (and in
// file mode writes) the document when the rows arrive; Finish is enabled then. In document mode
// the wizard moves on by itself once the document is built. A file that could not be written is
// shown and the wizard goes back to the choice of the file; a run or merge that no longer exists
// is shown and Cancel stays enabled.
class CExportPointsFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16101;

    // Neither is owned; the frame holds them for the page's life.
    CExportPointsFinishPage(CRMComm* comm, CExportPoints& exportPoints, QWidget* parent = nullptr);

    void ActivatePage(bool current) override;
    bool CanGoBack() override { return false; }
    bool CanGoNext() override;
    bool CanCancel() override { return m_missing; }
    bool IsFinishPage() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm;
    CExportPoints& m_export;
    bool m_shown = false;
    // The run or merge was not found when the page was shown.
    bool m_missing = false;
    // The file's folder went to the profile, as the folder of the next export.
    bool m_folderStored = false;
};
