#pragma once

#include "console/app/ApplianceConnectionChoice.h"
#include "console/ui/ZelDialog.h"

class CKernelObserver;
class CUTF8ComboBox;

// Switches the server's connection to the timing appliance on or off. A change takes effect
// only when the server is restarted, so it is sent only after the operator confirmed that.
class CSetKTXConnectionDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 167;
    static constexpr int kComboId = 268;
    static constexpr int kTitleId = 241;
    static constexpr int kSubtitleId = 242;
    static constexpr int kIconId = 162;
    static constexpr int kIcon = 252;
    // The feature the server's feature list sets while the appliance connection is on.
    static constexpr int kApplianceFeature = 8201;

    explicit CSetKTXConnectionDialog(QWidget* parent = nullptr);

    void SetKernelObserver(CKernelObserver* kernel) { m_kernel = kernel; }
    CUTF8ComboBox& Choice() const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    static unsigned RegisterTemplate();

    CKernelObserver* m_kernel = nullptr;
    ApplianceConnectionChoice m_choice;
};
