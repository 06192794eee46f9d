#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRMComm;

// The event wizard's list of previous events whose track a new event may copy: the events (not
// groups, not deleted, not the competitor database), the latest start date first, equal dates by
// name (byte by byte), then by id; a header with the year before the first event of each year.
// Headers cannot be chosen; an event whose track is gone cannot either. Qt-free.
class PreviousEvents {
public:
    static constexpr int32_t kNotChoosable = -1;
    static constexpr int kEventImage = 30;
    static constexpr int kNoImage = -1;

    struct Item {
        std::string text;
        int indent = 0;
        int image = kNoImage;
        // The event's track; kNotChoosable for a header or an event whose track is missing.
        int32_t trackId = kNotChoosable;
        bool header = false;
    };

    // Years and dates in local time; the date as the locale writes it ("%x").
    static std::vector<Item> Build(CRMComm& comm);
    static bool IsChoosable(const Item& item) { return item.trackId != kNotChoosable; }
};
