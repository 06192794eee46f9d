/*
 * Runs the server with tray notices as log lines; the view must exist before the server, so it
 * reaches the server through a pointer set afterwards.
 */
#include "server/app/ServerFrontEnd.h"

#include "core/foundation/SystemFunctions.h"
#include "server/app/LogTrayView.h"
#include "server/app/ServerModules.h"

int RunHeadlessServer(const CServer::Options& options) {
    CServer* server = nullptr;
    LogTrayView view([&server](const std::string& line) {
        if (server != nullptr) {
            server->Log(line);
        } else {
            DebugPrint("%s\r\n", line.c_str());
        }
    });
    CServer instance(GetServerModules(), view, options);
    server = &instance;
    return instance.Run();
}
