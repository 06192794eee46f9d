#pragma once

#include "core/model/BaseEvent.h"

// A pending change of an event: a new event with the defaults, or a copy of a live event taken
// through the base's copy assignment.
class CModifyEvent : public CBaseEvent {
public:
    CModifyEvent();
    ~CModifyEvent() override;

    using CBaseEvent::operator=;
};
