#pragma once

#include "console/ui/ZelWizardPageCallback.h"

#include <cstdint>
#include <string>

class CDMComm;
class CDMConnectListBox;
class CDecoderConnection;

// The connect wizard's last page: it starts the attempt when it is shown and shows its progress
// until the device is connected (the wizard then finishes by itself), the attempt fails or the
// operator cancels. The attempt's countdown moves once a second of the process clock. User
// interface thread.
class CDecoderFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16519;
    static constexpr int kProgressListId = 16569;
    static constexpr uint32_t kTickTimer = 1;
    static constexpr unsigned kTickMs = 1000;

    // Neither is owned; both outlive the page.
    CDecoderFinishPage(CDMComm* comm, CDecoderConnection* connection, QWidget* parent = nullptr);

    CDMConnectListBox& ProgressList() const;

    // IWizardPage
    void ActivatePage(bool current) override;
    bool OnLeavePage() override { return true; }
    bool CanGoBack() override;
    bool CanGoNext() override;
    bool CanCancel() override;
    bool IsFinishPage() override { return true; }
    bool OnWizardTimer() override;
    std::string GetTitle() override;
    std::string GetSubtitle() override;

    // The one-second timer: a tick of the attempt for every whole second the process clock moved
    // since the last one, so a late timer event loses no second.
    void OnTimer(uint32_t id) override;

protected:
    void OnInitDialog() override;

private:
    static unsigned RegisterTemplate();

    CDMComm* m_comm;
    CDecoderConnection* m_connection;
    int64_t m_lastTickUs = 0;
};
