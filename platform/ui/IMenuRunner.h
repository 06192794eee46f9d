#pragma once

#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <vector>

class QWidget;

// Shows a popup menu at a screen point and returns the command chosen, or 0 when the operator
// chose nothing. User interface thread.
class IMenuRunner {
public:
    virtual ~IMenuRunner() = default;
    virtual uint32_t TrackPopupMenu(QWidget* owner, const std::vector<ZMenuItem>& items,
                                    ZPoint screenPoint) = 0;
};
