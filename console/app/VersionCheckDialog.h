#pragma once

#include "console/ui/ZelDialog.h"

#include <memory>
#include <string>

class CVersionCheck;

// Checks for updates when it opens and shows what the check found: up to date, a new version
// with its Download button, or a failure with Try again. Enter does not close it; Close does.
// User interface thread.
class CVersionCheckDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 168;
    static constexpr int kTitleId = 241;
    static constexpr int kSubtitleId = 242;
    static constexpr int kIconId = 162;
    static constexpr int kIcon = 249;
    static constexpr int kStatusId = 273;
    static constexpr int kDownloadId = 271;
    static constexpr int kTryAgainId = 275;
    static constexpr uint32_t kStateMessage = 1224;  // WM_USER + 200
    static constexpr uint32_t kBusyTimer = 0xCCBEF00D;
    static constexpr unsigned kBusyMs = 1000;

    // service: "https://<host>" of the version service, empty when the build names none.
    explicit CVersionCheckDialog(QWidget* parent = nullptr, std::string service = DefaultService());
    ~CVersionCheckDialog() override;

    // The version service this build was made for, or empty.
    static std::string DefaultService();

    CVersionCheck* Check() const { return m_check.get(); }
    void OnDownload();
    void OnTryAgain();

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override;
    void OnTimer(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    void StartCheck();
    void SetStatus(const std::string& text);

    std::string m_service;
    std::unique_ptr<CVersionCheck> m_check;
};
