#include "tests/console/kit/OffscreenApplication.h"

#include <QApplication>
#include <QFont>

#include <cstdlib>

// The leak checker of the address-sanitizer build reads these at start: fontconfig, under Qt,
// keeps caches until the process ends. Nothing of ours is left out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

QApplication& OffscreenApplication::Get() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "tramox-console-test";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return made;
    }();
    return *application;
}
