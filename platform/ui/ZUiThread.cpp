/*
 * Queues each call on the application object, so it runs from the event loop, even when handed
 * over there.
 */
#include "platform/ui/ZUiThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

std::function<void(std::function<void()>)> ZUiThread::Executor() {
    return [](std::function<void()> call) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call),
                                  Qt::QueuedConnection);
    };
}
