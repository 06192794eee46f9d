#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CParameters;

// What an announcer window shows for its template, without widgets: the server view, its
// columns until the operator chooses others, its sort and the name its column choice is kept
// under, and the colours of the rows and of the server's cell codes on the black screen.
class AnnouncerViews {
public:
    static constexpr uint8_t kNone = 0;
    static constexpr uint8_t kResults = 1;
    static constexpr uint8_t kAtTheLine = 2;
    static constexpr uint8_t kAnnouncements = 3;
    static constexpr COLORREF kCaptionBackground = 0x505050;
    static constexpr COLORREF kCaptionText = 0xFFFFFF;
    static constexpr COLORREF kOddRow = 0x464646;
    static constexpr COLORREF kEvenRow = 0x000000;

    struct View {
        std::string name;  // empty: nothing is shown
        std::vector<std::string> columns;
        std::string sortKey;
        bool ascending = true;
        // The at-the-line view is sorted by the view itself (newest crossing first, no header
        // mark) and never pages.
        bool atTheLine = false;
        std::string columnSetName;
    };

    // A run's view for the template: the results by run type (with one column per section of
    // the run's track), the crossings at the line, or the race control messages.
    static View ForRun(uint8_t templateNumber, uint8_t runType, int windowIndex,
                       const std::vector<int>& sectionNumbers);
    // A merge shows its merged results whatever the template, nothing with template 0.
    static View ForMerge(uint8_t templateNumber);
    // "UniqueID" of the run or merge, one decimal for sections, none for speeds.
    static void Parameters(uint32_t recordId, CParameters& parameters);

    static COLORREF TextColorOfCode(int32_t code);
    static COLORREF RowBackground(int row) { return row % 2 != 0 ? kOddRow : kEvenRow; }
};
