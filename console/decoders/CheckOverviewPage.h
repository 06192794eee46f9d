#pragma once

#include "console/ui/ZelWizardPageCallback.h"
#include "core/model/DMCommObserver.h"

#include <string>
#include <vector>

class CCheckSystemItem;
class CDMComm;
class CDMPassingListCtrl;
class CDMTimelineListBox;
class CVxLogWriter;

// The check-system wizard's overview: every timeline of the track and every passing; a passing
// of the test transponder marks its timeline, and its first passing there writes one log line.
// It hears the passings while the wizard is open, whichever page is shown. User interface
// thread.
class CCheckOverviewPage : public CZelWizardPageCallback, public CDMCommObserver {
public:
    static constexpr unsigned kTemplateId = 16562;
    static constexpr int kTimelineListId = 16584;
    static constexpr int kPassingListId = 16585;
    static constexpr int kCheckPictureId = 16649;

    // None is owned; the page attaches to the comm now and leaves it when it goes.
    CCheckOverviewPage(CVxLogWriter* log, CDMComm* comm, CCheckSystemItem* check,
                       QWidget* parent = nullptr);
    ~CCheckOverviewPage() override;

    CDMTimelineListBox& Timelines() const;
    CDMPassingListCtrl& Passings() const;

    // IWizardPage
    void ActivatePage(bool /*current*/) override {}
    bool CanGoBack() override { return true; }
    bool CanGoNext() override { return true; }
    bool CanCancel() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    // CDMCommObserver
    void OnPassings(const std::vector<CBasePassing>& passings) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CVxLogWriter* m_log;
    CDMComm* m_comm;
    CCheckSystemItem* m_check;
};
