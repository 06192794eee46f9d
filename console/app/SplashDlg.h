#pragma once

#include "console/ui/ZelDialog.h"

#include <cstdint>

// The start-up picture: shown modally for two seconds in a window shaped like its mask picture,
// with the product's name, version and build over it. Enter and Escape do not close it.
class CSplashDlg : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 155;
    static constexpr int kPictureId = 217;
    static constexpr int kPicture = 232;
    static constexpr int kMask = 234;
    static constexpr uint32_t kCloseTimerId = 100;
    static constexpr unsigned kShownMs = 2000;

    explicit CSplashDlg(QWidget* parent = nullptr);

    // True when the mask gave the window its shape.
    bool IsShaped() const { return m_shaped; }

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(uint32_t id) override;

private:
    static unsigned RegisterTemplate();
    // Shapes and sizes the window by the mask; false, leaving it as it is, without a mask.
    bool ApplyMask();

    bool m_shaped = false;
};
