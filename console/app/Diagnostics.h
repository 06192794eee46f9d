#pragma once

#include "console/app/ConsoleFunctionModule.h"

#include <cstdint>
#include <memory>

// The diagnostics console's module: the data page over the result manager's store. It takes
// the messages of the result manager (module 5) alone, and hands an event's modification to its
// client without the server's current-event mark, so this console never takes over the event
// the server makes current.
class CDiagnostics : public CConsoleFunctionModule {
public:
    static constexpr uint16_t kModuleId = 264;
    static constexpr const char* kModuleName = "Diagnostics Module";
    static constexpr const char* kWindowText = "DiagnosticsFrame";
    static constexpr const char* kPageFactory = "CreateDataPage";
    // The event record's flag the server sets on its current event.
    static constexpr uint8_t kCurrentEventMark = 0x02;

    explicit CDiagnostics(CMainFrame& mainFrame);

    // An event modification of the result manager as a new message with the same header and
    // the record's current-event mark cleared, read position at its start; the record is
    // written anew, so its length may differ from the received one, and whatever follows it is
    // kept. Null when the message holds no readable event id and record; the received message is
    // never changed and is left at its start.
    static std::unique_ptr<CMessage> WithoutCurrentMark(CMessage& message);

protected:
    void PassToResultManagerClient(CMessage& message) override;
};
