#pragma once

#include "console/ui/ZelDialog.h"

class CKernelObserver;
class CUTF8Edit;
class QCheckBox;

// Sets or clears the password that protects remote access to the server. The server takes a new
// password only with the current one, so that is asked for too. Nothing typed is shown
// afterwards, kept or logged; a mismatch keeps the dialog open with the texts as typed.
class CSetPasswordDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 164;
    static constexpr int kPasswordId = 236;
    static constexpr int kConfirmId = 237;
    static constexpr int kProtectId = 238;
    static constexpr int kCurrentId = 239;
    static constexpr int kTitleId = 241;
    static constexpr int kSubtitleId = 242;
    static constexpr int kIconId = 162;
    static constexpr int kIcon = 245;

    explicit CSetPasswordDialog(QWidget* parent = nullptr);

    void SetKernelObserver(CKernelObserver* kernel) { m_kernel = kernel; }
    QCheckBox& Protect() const;
    CUTF8Edit& Current() const;
    CUTF8Edit& Password() const;
    CUTF8Edit& Confirmation() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();
    void OnProtectClicked();

    CKernelObserver* m_kernel = nullptr;
};
