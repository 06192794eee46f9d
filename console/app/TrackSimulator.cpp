/*
 * Extends the common console module with a client for the decoder manager. StartClients creates
 * it, the two handlers pass it messages and connection changes, and the page borrows it through
 * its arguments.
 */
#include "console/app/TrackSimulator.h"

#include "console/app/DialogArgs.h"
#include "core/comm/DMComm.h"
#include "core/kernel/Message.h"

namespace {

// The decoder manager's client kind of a console.
constexpr int32_t kConsoleClient = 0;

}  // namespace

CTrackSimulator::CTrackSimulator(CMainFrame& mainFrame)
    : CConsoleFunctionModule(mainFrame, kWindowText, kPageFactory) {}

CTrackSimulator::~CTrackSimulator() {
    // Members are destroyed after this body, so the base class's destructor would be too late for
    // this.
    DestroyWindow();
}

void CTrackSimulator::StartClients() {
    m_dmComm = std::make_unique<CDMComm>(this, kConsoleClient);
}

bool CTrackSimulator::HandleOtherMessage(CMessage& message) {
    if (message.GetSourceModule() != kDecoderManager) {
        return false;
    }
    // Used without a null test: StartClients must have run first.
    m_dmComm->HandleMessage(message);
    return true;
}

void CTrackSimulator::OnOtherServerConnection(uint16_t moduleId, uint32_t processId,
                                              ComputerId computerId, bool connected) {
    m_dmComm->OnServerConnection(moduleId, processId, computerId, connected);
}

void CTrackSimulator::FillPageArgs(DialogArgs& args) {
    args.dmComm = m_dmComm.get();
}
