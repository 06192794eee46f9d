#pragma once

class CBaseEvent;
class CBaseRun;

// How a page of a frame library window talks back to its frame: the event the operator chose
// becomes the current event of the whole frame, and a chosen run is told to the other pages.
// User interface thread.
class CSelectionCallback {
public:
    virtual ~CSelectionCallback() = default;

    // The frame's current event becomes the event (null, or the competitor database: none).
    // 1 when the frame now has a current event, else 0.
    virtual int EventSelected(CBaseEvent* event) = 0;
    virtual void RunSelected(CBaseRun* run) = 0;
};
