#pragma once

#include "platform/ui/IMenuRunner.h"

// Shows the popup as a QMenu and waits for the operator's choice.
class QtMenuRunner : public IMenuRunner {
public:
    uint32_t TrackPopupMenu(QWidget* owner, const std::vector<ZMenuItem>& items,
                            ZPoint screenPoint) override;
};
