#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CExportPoints;
class CRMComm;
class CUTF8Edit;

// The points export's first page in file mode: the file to write, proposed in the folder of the
// last export and changed through Browse.
class CExportPointsGeneralPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16102;
    enum ControlId : int { kPathId = 16037, kBrowseId = 16036 };

    // Neither is owned; the frame holds them for the page's life.
    CExportPointsGeneralPage(CRMComm* comm, CExportPoints& exportPoints, QWidget* parent = nullptr);

    CUTF8Edit& PathEdit() const;
    void OnBrowse();

    void ActivatePage(bool current) override;
    bool OnLeavePage() override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm;
    CExportPoints& m_export;
    std::string m_folder;
};
