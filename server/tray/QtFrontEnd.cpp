/*
 * Runs the server inside Qt's event loop with a tray icon, or hands over to the headless server
 * when the tray is switched off or cannot be shown. The server's timers, its wake descriptor and
 * its signal descriptor each become a Qt event. Every handler does its work and then calls the
 * same step, which quits or arms the timer again. All of it runs on the thread of the event loop.
 */
#include "server/app/ServerFrontEnd.h"
#include "server/app/ServerModules.h"
#include "server/tray/QtTrayView.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// Without a display Qt cannot start at all; the server then runs headless.
bool HasDisplay() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("QT_QPA_PLATFORM") != nullptr;
}

}  // namespace

int RunServerFrontEnd(int argc, char** argv, const ServerFrontEndOptions& options) {
    if (options.noTray || !HasDisplay()) {
        return RunHeadlessServer(options.server);
    }
    QApplication application(argc, argv);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return RunHeadlessServer(options.server);
    }
    application.setQuitOnLastWindowClosed(false);
    // Declared before the server, which is given the view, so that the view is destroyed after it.
    QtTrayView view;
    CServer server(GetServerModules(), view, options.server);
    view.SetPresenter(&server.GetTray());
    if (!server.Start()) {
        return server.Finish();
    }

    QTimer timers;
    timers.setSingleShot(true);
    // After each piece of work: quit once the modules have stopped, else wait for the next timer.
    const auto next = [&] {
        if (server.HasEnded()) {
            application.quit();
            return;
        }
        const int64_t untilUs = server.GetTimeUntilDueUs();
        if (untilUs >= 0) {
            // Rounded up to whole milliseconds: 1,500 microseconds wait 2 ms, as waking after 1 ms
            // would find nothing due yet. The cap of a minute keeps the value within an int; an
            // early wake-up just arms the timer again.
            timers.start(static_cast<int>(std::min<int64_t>((untilUs + 999) / 1000, 60'000)));
        }
    };
    QObject::connect(&timers, &QTimer::timeout, [&] {
        server.ProcessTimers();
        next();
    });
    QSocketNotifier wake(server.GetWakeDescriptor(), QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [&] {
        server.ProcessNotifications();
        next();
    });
    QSocketNotifier signalNotifier(server.GetSignalDescriptor(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        server.ProcessSignals();
        next();
    });
    // Takes what was queued during the start and arms the first timer before the loop begins.
    server.ProcessNotifications();
    next();
    application.exec();
    return server.Finish();
}
