#pragma once

#include "console/app/IConsoleLaunchpad.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelPng.h"

#include <cstdint>
#include <string>
#include <vector>

class CConnectServerDialog;
class CConsolePreset;
class CKernelObserver;
class CSelectPresetDialog;

// The launchpad: what a console started without a console function shows. The connect strip at
// the top connects it to a server; below, a tile per console function starts that function as
// a console of its own on the connected server. Closing it (or Escape) ends the console; Enter
// does nothing. While not connected the watermark lies behind it and the tiles are grey.
//
// User interface thread.
class CMainDialog : public CZelDialog, public IConsoleLaunchpad {
public:
    static constexpr unsigned kTemplateId = 166;
    static constexpr int kBannerPicture = 247;
    static constexpr int kWatermark = 251;
    static constexpr int kStripTop = 63;
    static constexpr int kBannerHeight = 75;
    static constexpr int kWatermarkTop = 48;

    struct Setup {
        std::vector<const CConsolePreset*> presets;
        std::string program;  // this console's program file
        uint16_t port = 0;    // the server's kernel port
        uint8_t ownProduct = 0;
        ComputerId ownComputer = 0;
        std::string productName;
    };

    CMainDialog(CKernelObserver& kernel, Setup setup, QWidget* parent = nullptr);
    ~CMainDialog() override;

    // IConsoleLaunchpad
    void OnServerConnected(const Server& server) override;
    void OnConnectionFailed(uint32_t address, const std::string& reason) override;
    void OnServerDisconnected(const Server& server) override;
    void OnKernelFound(const CKernelInfo& info) override;

    bool IsConnected() const { return m_connected; }
    int GetPresetTop() const { return m_presetTop; }
    CConnectServerDialog* ConnectStrip() const { return m_connect; }
    CSelectPresetDialog* PresetChooser() const { return m_chooser; }

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();

    CKernelObserver& m_kernel;
    Setup m_setup;
    CConnectServerDialog* m_connect = nullptr;
    CSelectPresetDialog* m_chooser = nullptr;
    CZelPng m_banner;
    CZelPng m_watermark;
    bool m_connected = false;
    int m_presetTop = 200;
};
