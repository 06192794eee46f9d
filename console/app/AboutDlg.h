#pragma once

#include "console/ui/ZelDialog.h"

#include <string>

// The about box: the product's picture with its name, version, build and release over it, and
// the name of the running console function as its title. Any key and a right click close it as
// OK does.
class CAboutDlg : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 153;
    static constexpr int kPictureId = 218;
    static constexpr int kPicture = 247;
    static constexpr int kIcon = 101;

    CAboutDlg(std::string title, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static unsigned RegisterTemplate();

    std::string m_title;
};
