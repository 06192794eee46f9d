#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class ZDC;

// The registration header without widgets: what it shows for the group (or event) or run whose
// competitors the registration view lists, and when it repaints. A group shows its name, its
// competitor count and its description; a run the group's and its own name, its start time (on
// the 12- or 24-hour clock of the locale), its type and its competitor count, with its state
// picture. The count is the row count of the owner's competitor view; without a view it is
// unknown and left empty. User interface thread.
class RegistrationHeaderModel {
public:
    static constexpr uint32_t kNoOwner = 0xFFFFFFFF;
    static constexpr const char* kCompetitorsView = "lgView_Competitors";
    // The shared run pictures' group picture.
    static constexpr int kGroupImage = 13;
    static constexpr int64_t kUnknownCount = -1;

    // A caption over its value, in a column starting at `left` (relative to the client).
    struct Column {
        int left = 0;
        std::string caption;
        std::string value;
    };
    struct Content {
        int imageIndex = -1;  // of CRMCommImages; -1 none
        std::string title;
        std::vector<Column> columns;
    };

    static bool IsRun(uint32_t id) {
        return id != kNoOwner && (id & 0x40000000) != 0 && (id & 0x80000000) == 0;
    }
    static bool IsGroup(uint32_t id) { return id != kNoOwner && (id & 0x80000000) != 0; }

    // Whether a change of an event (group) or run record repaints the header showing `shownId`:
    // only a change of that record, never a reload of all records (kind 0).
    static bool RepaintsFor(int32_t kind, uint32_t changedId, uint32_t shownId);

    // "%d", or empty for an unknown count.
    static std::string CountText(int64_t count);
    // The start time in local time: "%I:%M %p" on the 12-hour clock, else "%H:%M".
    static std::string StartTimeText(int64_t secondsSince1970, bool twelveHour);
    // Qualifying (1), race (2), else practice.
    static std::string TypeText(int32_t type);

    static Content ForGroup(const std::string& name, const std::string& description, int64_t count);
    static Content ForRun(const std::string& groupName, const std::string& runName, int imageIndex,
                          int64_t startSeconds, int32_t type, int64_t count, bool twelveHour);

    // Paints the panel: white and framed, then the content (nothing more without one).
    static void Paint(ZDC& dc, const ZRect& client, const Content* content);
};
