#pragma once

// Gives the console's dialog factory the creators of the event administration dialogs that the
// console asks for by name. Called once before the console starts; user interface thread.
void RegisterEventDialogs();
