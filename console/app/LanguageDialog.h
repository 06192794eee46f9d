#pragma once

#include "console/ui/ZelDialog.h"

class CKernelObserver;
class CUTF8ComboBox;

// Chooses the language of the user interface from the translation table's languages; a changed
// choice goes to the kernel, which applies it here and on the server.
class CLanguageDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 163;
    static constexpr int kComboId = 200;
    static constexpr int kTitleId = 201;
    static constexpr int kSubtitleId = 202;
    static constexpr int kIconId = 229;
    static constexpr int kIcon = 231;

    explicit CLanguageDialog(QWidget* parent = nullptr);

    void SetKernelObserver(CKernelObserver* kernel) { m_kernel = kernel; }
    CUTF8ComboBox& Languages() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CKernelObserver* m_kernel = nullptr;
};
