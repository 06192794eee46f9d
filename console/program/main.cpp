// The operator console.
//   tramox-console [host [keyword]]
// Without arguments the launchpad; with a host (and a console function's keyword) that console
// function, connected to the server on the host.
#include "console/app/ConsoleApp.h"
#include "console/app/ConsoleCommandLine.h"
#include "console/program/ConsoleSubsystems.h"
#include "console/ui/ZelMenuStyle.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // Before any Qt object: without a display Qt would end the process with its own message.
    if (!CConsoleApp::HasDisplay()) {
        std::fprintf(stderr, "%s\n", CConsoleApp::kNoDisplayMessage);
        return CConsoleApp::kExitNoDisplay;
    }
    // Before any thread exists, so that only the console's signal descriptor sees them.
    if (!CConsoleApp::BlockShutdownSignals()) {
        std::fprintf(stderr, "the shutdown signals could not be blocked\n");
        return CConsoleApp::kExitFailed;
    }
    const std::string commandLine = ConsoleCommandLine::Join(argc, argv);
    QApplication application(argc, argv);
    QApplication::setStyle(new ZelMenuStyle);
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterConsoleSubsystems();
    CConsoleApp console;
    if (!console.InitInstance(commandLine)) {
        console.ExitInstance();
        return console.GetExitStatus();
    }
    return console.Run();
}
