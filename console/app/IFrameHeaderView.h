#pragma once

#include "core/kernel/ComputerId.h"

#include <cstdint>
#include <string>

// What FrameHeader has the frame dialog's window and its module do: the window's numbered
// timers, the progress bar of the connecting watchdog, repainting, the module's connection and
// the operator's message box. CFrameLibraryDialog implements it.
class IFrameHeaderView {
public:
    virtual ~IFrameHeaderView() = default;

    // Starts or restarts the timer of the id; a period of 0 fires as soon as the window is idle.
    virtual void SetTimer(uint32_t id, unsigned periodMs) = 0;
    virtual void KillTimer(uint32_t id) = 0;
    virtual void ShowProgressBar(bool show) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // The header's text area (its top 64 pixels), erased first.
    virtual void InvalidateHeaderTexts() = 0;
    // Asks the owning module to close the kernel link of the computer.
    virtual void CloseConnection(ComputerId computer, uint32_t process) = 0;
    virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                                unsigned type) = 0;
};
