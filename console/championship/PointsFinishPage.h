#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <string>

class CMain;
class CRMComm;
class CRMListCtrl;

namespace Championship {
class CPoints;
}

// The points wizard's last page: shown, it makes the calculation open the result view (which
// computes, writes and stores the points) and lists the result with its points. Shown again
// after Back, it computes again with the changed assignment.
class CPointsFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16119;
    static constexpr int kResultListId = 16222;

    // Nothing is owned.
    CPointsFinishPage(CMain* main, CRMComm* comm, Championship::CPoints& points,
                      QWidget* parent = nullptr);
    ~CPointsFinishPage() override;

    CRMListCtrl& ResultList() const;

    void ActivatePage(bool current) override;
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return false; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate();

    CRMComm* m_comm;
    Championship::CPoints& m_points;
    bool m_shown = false;
};
