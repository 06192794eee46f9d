#pragma once

#include "console/exchange/ExportFileChoice.h"
#include "console/ui/ZelWizardPageCallback.h"

#include <functional>
#include <string>

class QAbstractButton;

// The last page of the result, lap-time and passing exports: Finish opens the written file when
// its box is checked, and the wizard ends either way. The box's state is kept in the profile
// when the page goes. The lap-time export's page waits for its file: Finish is enabled once it
// is written, and Back once writing failed, so that another file can be chosen.
class CExportFinishPage : public CZelWizardPageCallback {
public:
    static constexpr unsigned kTemplateId = 16097;
    static constexpr int kOpenFileId = 16032;

    struct Setup {
        unsigned templateId;
        int openFileId;
        const char* titleKey;
        const char* subtitleKey;
        ExportFileChoice::Kind kind;
    };
    // The result export's page.
    static Setup ResultSetup();

    // The file to open; whether Finish and Back are enabled (null: Finish always, Back never).
    CExportFinishPage(const Setup& setup, std::function<std::string()> path,
                      std::function<bool()> canFinish = {}, std::function<bool()> canGoBack = {},
                      QWidget* parent = nullptr);
    ~CExportFinishPage() override;

    QAbstractButton& OpenFileBox() const;

    void ActivatePage(bool /*current*/) override {}
    bool OnLeavePage() override;
    bool CanGoBack() override { return m_canGoBack && m_canGoBack(); }
    bool CanGoNext() override { return !m_canFinish || m_canFinish(); }
    // A page that waits for its file keeps Cancel until the file is written: a view that never
    // comes must not hold the operator.
    bool CanCancel() override { return m_canFinish && !m_canFinish(); }
    bool IsFinishPage() override { return true; }
    std::string GetTitle() override;
    std::string GetSubtitle() override;

private:
    static unsigned RegisterTemplate(const Setup& setup);

    Setup m_setup;
    ExportFileChoice m_choice;
    std::function<std::string()> m_path;
    std::function<bool()> m_canFinish;
    std::function<bool()> m_canGoBack;
};
