#pragma once

#include "console/controls/ResultInfoText.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>

class CParameters;
class ZDC;

// The header of the run and merge result windows without widgets: the record's picture and
// title and, for a run, from the first row of its run information view the elapsed time, the
// qualification requirement and the best lap with its holder. The values are the server's; the
// header only repaints, when its record or its view changes. User interface thread.
class ResultHeaderModel {
public:
    static constexpr uint32_t kNoRecord = 0xFFFFFFFF;
    static constexpr const char* kRunInfoView = "lgView_RunInfo";

    // The shown record as the header draws it.
    struct Title {
        std::string eventName;
        std::string name;
        int imageIndex = -1;  // of CRMCommImages
    };

    static bool IsRun(uint32_t id) { return id != kNoRecord && (id & 0x40000000) != 0; }
    static bool IsMerge(uint32_t id) {
        return id != kNoRecord && (id & 0x40000000) == 0 && (id & 0x20000000) != 0;
    }
    // Whether a change of a run or merge record repaints the header showing `shownId`: only a
    // change of that record, never a reload of all records (kind 0).
    static bool RepaintsFor(int32_t kind, uint32_t changedId, uint32_t shownId);

    // The run information view's parameters: the record and, when given, the class.
    static void RunInfoParameters(uint32_t id, const std::string& classFilter,
                                  CParameters& parameters);

    // The elapsed time as h:mm:ss.d, hours always shown; "-" when the cell holds none.
    static std::string Elapsed(int64_t elapsedUs);

    // Paints the header over the client: white, framed, the picture and title of the record
    // (nothing more without one), and for a run with a first information row (not null) the
    // rest.
    static void Paint(ZDC& dc, const ZRect& client, const Title* title,
                      const ResultInfoText::Values* row);
};
