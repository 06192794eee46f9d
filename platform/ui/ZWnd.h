#pragma once

#include <cstdint>
#include <map>
#include <memory>

class QObject;
class QWidget;

// What a console window adds to its QWidget: the numbered window messages the console's windows
// post to each other, command ids, numbered timers and the window's user data (the template id
// of a dialog). A widget class derives from its Qt base and from ZWnd, handing itself to the
// constructor.
class ZWnd {
public:
    explicit ZWnd(QWidget* widget);
    virtual ~ZWnd();
    ZWnd(const ZWnd&) = delete;
    ZWnd& operator=(const ZWnd&) = delete;

    QWidget* Widget() const { return m_widget; }

    // Queues the message for the window's thread. Any thread may call it; messages from one
    // thread arrive in the order they were posted. A message still queued when the window goes
    // is dropped.
    void PostMessage(uint32_t message, uint64_t wParam = 0, uint64_t lParam = 0);
    // Handles the message now, on the calling (user interface) thread, and returns the answer.
    int64_t SendMessage(uint32_t message, uint64_t wParam = 0, uint64_t lParam = 0);

    // Starts or restarts the window's timer of that id; OnTimer(id) runs every elapse ms.
    void SetTimer(uint32_t id, unsigned elapseMs);
    // Stops the timer; an id that runs no timer is ignored. True when one was stopped.
    bool KillTimer(uint32_t id);
    bool HasTimer(uint32_t id) const { return m_timers.count(id) != 0; }

    void SetUserData(intptr_t data) { m_userData = data; }
    intptr_t GetUserData() const { return m_userData; }

protected:
    // A posted or sent message. WM_COMMAND goes to OnCommand with the low 16 bits of wParam;
    // the base answers everything else with 0.
    virtual int64_t OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam);
    // A command (menu item, task link, button); false when the window does not handle it.
    virtual bool OnCommand(uint32_t id);
    virtual void OnTimer(uint32_t id);

private:
    class EventFilter;
    friend class EventFilter;

    // True when the event was a message or a timer of this window.
    bool HandleEvent(QObject* object, void* event);

    QWidget* m_widget;
    std::unique_ptr<EventFilter> m_filter;
    std::map<uint32_t, int> m_timers;    // our id → Qt's timer id
    std::map<int, uint32_t> m_timerIds;  // Qt's timer id → our id
    intptr_t m_userData = 0;
};
