#pragma once

#include "console/app/ConsoleFunctionModule.h"

#include <memory>

class CDMComm;

// The track simulator console's module: the simulator's page over the server's result manager
// and decoder manager. It takes the messages of those two modules (5 and 3) alone, each for its
// own client.
class CTrackSimulator : public CConsoleFunctionModule {
public:
    static constexpr uint16_t kModuleId = 517;
    static constexpr const char* kModuleName = "TrackSimulator Module";
    static constexpr const char* kWindowText = "TrackSimulatorFrame";
    static constexpr const char* kPageFactory = "CreateTrackSimulatorPage";
    static constexpr uint16_t kDecoderManager = 3;

    explicit CTrackSimulator(CMainFrame& mainFrame);
    // The window goes before the decoder manager's client its page may hold.
    ~CTrackSimulator() override;

    // Null before the module started.
    CDMComm* GetDMComm() const { return m_dmComm.get(); }

protected:
    bool HandleOtherMessage(CMessage& message) override;
    void StartClients() override;
    void OnOtherServerConnection(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                 bool connected) override;
    void FillPageArgs(DialogArgs& args) override;

private:
    std::unique_ptr<CDMComm> m_dmComm;
};
