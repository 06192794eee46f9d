#pragma once

#include "console/ui/ZelDialog.h"

#include <string>
#include <vector>

class CConsolePreset;
class CPresetControl;

// The lower part of the launchpad: the grid of console functions, and the start of the chosen
// one as a console process of its own, connected to the server this console is connected to.
// User interface thread.
class CSelectPresetDialog : public CZelDialog {
public:
    static constexpr unsigned kTemplateId = 165;
    // The variable that gives a started console the server's kernel port.
    static constexpr const char* kServerPortVariable = "TRAMOX_SERVER_PORT";

    // program: this console's program file; port: the server's kernel port.
    CSelectPresetDialog(std::vector<const CConsolePreset*> presets, std::string program, int port,
                        QWidget* parent);
    ~CSelectPresetDialog() override;

    // Connected to the server on that computer: the tiles come alive.
    void SetServer(const std::string& computerName);
    void ClearServer();
    const std::string& GetServer() const { return m_server; }
    CPresetControl& Tiles() const { return *m_control; }

    // Starts a console for the preset's function on the connected server: the program with the
    // server's computer name and the keyword as its arguments, never through a shell, the
    // server's port in its environment. A failure is told to the operator and logged; nothing
    // waits for the started console.
    bool StartConsole(const CConsolePreset& preset);

protected:
    void OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static unsigned RegisterTemplate();

    std::vector<const CConsolePreset*> m_presets;
    std::string m_program;
    int m_port;
    CPresetControl* m_control;
    std::string m_server;
};
