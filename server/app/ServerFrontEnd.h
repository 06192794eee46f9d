#pragma once

#include "server/app/Server.h"

// How the program shows itself. A headless server logs its tray notices; the Qt tray, when the
// program is built with it, shows an icon when a tray host exists and --no-tray is not given.
struct ServerFrontEndOptions {
    bool noTray = false;
    CServer::Options server;
};

// The front-end the program was built with: headless, or the Qt tray (server/tray). Runs the
// server's modules until they have stopped; the exit status.
int RunServerFrontEnd(int argc, char** argv, const ServerFrontEndOptions& options);

// The server's modules with the tray notices as log lines.
int RunHeadlessServer(const CServer::Options& options);
