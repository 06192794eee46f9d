#pragma once

// Gives the console's dialog factory the creators of the system setup windows that the console
// asks for by name. Called once before the console starts; user interface thread.
void RegisterSetupDialogs();
