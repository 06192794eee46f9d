/*
 * Remembers the last count and reacts to changes only; going from 2 to 1 shows a hidden dialog
 * just as going from 1 to 2 does.
 */
#include "console/setup/ConnectionLostWatch.h"

ConnectionLostWatch::Action ConnectionLostWatch::Poll(size_t lost, bool visible) {
    if (lost == m_seen) {
        return Action::kNone;
    }
    m_seen = lost;
    if (lost > 0 && !visible) {
        return Action::kShow;
    }
    if (lost == 0 && visible) {
        return Action::kHide;
    }
    return Action::kNone;
}
