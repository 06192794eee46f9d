#pragma once

#include "console/app/IFramePane.h"

#include <cstdint>
#include <functional>
#include <string>

class CFrameResultEvent;

// The camera frame dialog as the timing window's photo dialogs use it: a pane made through the
// dialog factory ("CCameraFrameDialog") for the camera client, hidden until it shows frames. It
// requests the frames itself, shows an information panel of label and value lines beside the
// picture, marks the passing of a result event, and saves its picture. The operator's time
// confirmations in its viewer go to the notice handler. User interface thread.
class CFrameDataWrapper : public IFramePane {
public:
    static constexpr const char* kPaneClass = "CCameraFrameDialog";
    // The camera server panel of the photo dialogs, a pane of its own.
    static constexpr const char* kServerPanelClass = "CCameraServerDialog";
    // Notices: the operator confirmed a new passing time (the correction that gives it is the
    // result event's new correction), or chose to clear the time correction.
    static constexpr uint32_t kNewTimeNotice = 0x8340;
    static constexpr uint32_t kClearCorrectionNotice = 0x8341;
    // The picture kind of a JPEG file.
    static constexpr int kJpegImage = 3;

    using NoticeHandler = std::function<void(uint32_t notice)>;
    // Runs on the user interface thread once the file is written or its writing failed.
    using ExportDone = std::function<void(bool written)>;

    // Requests the frames of the count word (frame count, camera in the top byte) around the
    // time of the kind (1 UTC, 0 decoder clock) and shows the dialog.
    virtual void ShowFrames(uint32_t countWord, uint32_t timeKind, int64_t time) = 0;
    // Empties the viewer.
    virtual void Clear() = 0;
    virtual void SetInfoLine(int index, const std::string& label, const std::string& value) = 0;
    virtual void ClearInfo() = 0;
    // The passing marked in the viewer; the caller keeps the event alive while it is set (null
    // clears the mark).
    virtual void SetResultEvent(CFrameResultEvent* event) = 0;
    // Saves the picture shown to the path in the kind, replacing an existing file, on a worker
    // thread; option 1 saves the visible part only. done hears whether the file was written.
    virtual void ExportImage(const std::string& path, int imageKind, int option,
                             ExportDone done) = 0;
    // Whom the viewer's notices go to; none drops them.
    virtual void SetNoticeHandler(NoticeHandler handler) = 0;
};
