#pragma once

#include <cstdint>

class CBaseEvent;
class CBaseRun;

// What the registration page's rules have its window do: the task pane, the event selector, the
// registration frame, the competitor database window and the page frame. CRegistrationPage
// implements it.
class IRegistrationPageView {
public:
    virtual ~IRegistrationPageView() = default;

    virtual void EnableTask(uint32_t command, bool enable) = 0;
    virtual void SelectInEventSelector(CBaseEvent* event) = 0;
    // The registration frame's event tree shows only the event.
    virtual void SetFrameEvent(CBaseEvent* event) = 0;
    // The registration frame lists the competitors of the id and selects it in its tree.
    virtual void SelectFrameId(uint32_t id) = 0;
    // The group or run the competitor database window adds competitors to.
    virtual void SetDatabaseTarget(uint32_t id) = 0;
    virtual void ToggleDatabaseWindow() = 0;
    virtual bool IsPageVisible() const = 0;
    // The page frame: the event becomes its current event; a chosen run is told to every page.
    virtual void NotifySelection(CBaseEvent* event) = 0;
    virtual void NotifyRunSelected(CBaseRun* run) = 0;
};
