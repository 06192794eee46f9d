#pragma once

#include "console/ui/ZelWizardPageCallback.h"
#include "core/model/DMCommObserver.h"

#include <string>
#include <vector>

class CCheckSystemItem;
class CDMComm;
class CDMTimelineListBox;

// The check-system wizard's last page: every timeline of the track, marked when the test
// transponder passes it while the wizard is open; it writes no log line. User interface thread.
class CCheckFinishPage : public CZelWizardPageCallback, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 16559;
    static constexpr int kTimelineListId = 16584;

    // Neither is owned; the page attaches to the comm now and leaves it when it goes.
    CCheckFinishPage(CDMComm* comm, CCheckSystemItem* check, QWidget* parent = nullptr);
    ~CCheckFinishPage() override;

    CDMTimelineListBox& Timelines() const;

    // IWizardPage
    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    // CDMCommObserver
    void OnPassings(const std::vector<CBasePassing>& passings) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CDMComm* m_comm;
    CCheckSystemItem* m_check;
};
