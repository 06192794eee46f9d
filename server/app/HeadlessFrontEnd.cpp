/*
 * Runs the server from its options alone, ignoring the command line.
 */
#include "server/app/ServerFrontEnd.h"

int RunServerFrontEnd(int /*argc*/, char** /*argv*/, const ServerFrontEndOptions& options) {
    return RunHeadlessServer(options.server);
}
