#pragma once

// Registers the windows of every console subsystem with the console's dialog factory, so that
// the console finds them by name. Before CConsoleApp::InitInstance; user interface thread.
void RegisterConsoleSubsystems();
