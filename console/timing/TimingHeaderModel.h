#pragma once

#include "console/controls/ResultInfoText.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

class ZDC;

// The header band of the timing window without widgets: the open run's picture and title, and
// from the first row of its run information view the elapsed time, what remains to be run, the
// qualification requirement and the best lap; without a run, a prompt to choose one. Every
// value comes from the server, so the band only repaints: the window's timer and each change of
// the view's rows invalidate its top, and Paint draws it anew. User interface thread.
class TimingHeaderModel {
public:
    static constexpr int kHeight = 52;
    // The part of the window the repaint invalidates; the views below start further down.
    static constexpr int kRepaintHeight = 50;
    static constexpr uint32_t kRepaintTimer = 0xF00DF00D;
    static constexpr unsigned kRepaintMs = 100;

    // The open run as the band shows it.
    struct RunTitle {
        std::string eventName;
        std::string runName;
        int imageIndex = -1;  // of CRMCommImages
    };

    // The elapsed time as h:mm:ss; "-" when the cell holds none.
    static std::string Elapsed(const ResultInfoText::Values& values);
    // What remains as h:mm:ss and laps (the lap word in lower case), "Finished" once the finish
    // flag is out; empty when nothing remains, and then nothing is drawn for it.
    static std::string Remaining(const ResultInfoText::Values& values);

    // Paints the band across the client's width. Without a run (null) the prompt; with one its
    // picture and title, and, when the view has a first row (not null), the rest.
    static void Paint(ZDC& dc, const ZRect& client, const RunTitle* run,
                      const ResultInfoText::Values* row);
};
