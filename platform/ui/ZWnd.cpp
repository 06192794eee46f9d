/*
 * Gives a QWidget numbered messages and timers through an event filter, without overriding the
 * widget's own event handlers. Posted messages travel as a custom Qt event and timers as Qt's
 * timer events; HandleEvent turns both into the virtual OnMessage and OnTimer and lets other
 * events go on to the widget. The two timer maps mirror each other and must change together.
 */
#include "platform/ui/ZWnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>
#include <QWidget>

#include "platform/ui/ZTypes.h"

namespace {

class ZMessageEvent : public QEvent {
public:
    static QEvent::Type EventType() {
        // Registered once, on first use. Initialising a local static is thread-safe, which matters
        // because PostMessage may come from any thread.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    ZMessageEvent(uint32_t message, uint64_t wParam, uint64_t lParam)
        : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

    uint32_t m_message;
    uint64_t m_wParam;
    uint64_t m_lParam;
};

}  // namespace

class ZWnd::EventFilter : public QObject {
public:
    explicit EventFilter(ZWnd* owner) : m_owner(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        return m_owner->HandleEvent(watched, event);
    }

private:
    ZWnd* m_owner;
};

ZWnd::ZWnd(QWidget* widget) : m_widget(widget), m_filter(std::make_unique<EventFilter>(this)) {
    m_widget->installEventFilter(m_filter.get());
}

ZWnd::~ZWnd() {
    // The widget is still used here, so it must outlive this object: a class that lists its Qt
    // base before ZWnd has ZWnd destroyed first.
    for (const auto& [id, qtId] : m_timers) {
        m_widget->killTimer(qtId);
    }
    m_widget->removeEventFilter(m_filter.get());
}

void ZWnd::PostMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    // Qt's queue takes ownership of the event and deletes it, so it must come from the heap.
    QCoreApplication::postEvent(m_widget, new ZMessageEvent(message, wParam, lParam));
}

int64_t ZWnd::SendMessage(uint32_t message, uint64_t wParam, uint64_t lParam) {
    return OnMessage(message, wParam, lParam);
}

int64_t ZWnd::OnMessage(uint32_t message, uint64_t wParam, uint64_t) {
    if (message == WM_COMMAND) {
        // The upper bits are cut off: a wParam of 0x10064 gives command 0x64.
        return OnCommand(static_cast<uint32_t>(wParam & 0xFFFF)) ? 1 : 0;
    }
    return 0;
}

bool ZWnd::OnCommand(uint32_t) {
    return false;
}

void ZWnd::OnTimer(uint32_t) {}

void ZWnd::SetTimer(uint32_t id, unsigned elapseMs) {
    // Without this the old Qt timer would go on firing beside the new one, and KillTimer could no
    // longer find it.
    KillTimer(id);
    const int qtId = m_widget->startTimer(static_cast<int>(elapseMs));
    if (qtId != 0) {
        m_timers[id] = qtId;
        m_timerIds[qtId] = id;
    }
}

bool ZWnd::KillTimer(uint32_t id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return false;
    }
    m_widget->killTimer(found->second);
    // The reverse entry goes first, because found is invalid once m_timers drops it.
    m_timerIds.erase(found->second);
    m_timers.erase(found);
    return true;
}

bool ZWnd::HandleEvent(QObject* object, void* rawEvent) {
    if (object != m_widget) {
        return false;
    }
    auto* event = static_cast<QEvent*>(rawEvent);
    if (event->type() == ZMessageEvent::EventType()) {
        const auto* message = static_cast<ZMessageEvent*>(event);
        OnMessage(message->m_message, message->m_wParam, message->m_lParam);
        return true;
    }
    if (event->type() == QEvent::Timer) {
        const auto found = m_timerIds.find(static_cast<QTimerEvent*>(event)->timerId());
        if (found != m_timerIds.end()) {
            // found is not touched after this call, so OnTimer may stop or restart its own timer.
            OnTimer(found->second);
            return true;
        }
    }
    return false;
}
