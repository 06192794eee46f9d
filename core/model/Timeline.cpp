/*
 * Builds the text a timeline is shown by: the name "Finish" with id 7 gives "Finish     (7)".
 */
#include "core/model/Timeline.h"

#include <cstdio>

CTimeline::CTimeline() = default;

CTimeline::~CTimeline() = default;

std::string CTimeline::GetDisplayName(bool withId) const {
    std::string text = GetName();
    if (withId) {
        char id[32];
        std::snprintf(id, sizeof(id), "     (%d)", static_cast<int>(GetId()));
        text += id;
    }
    return text;
}
