#pragma once

// Registers the import and export wizards with the console's dialog factory.
void RegisterExchangeDialogs();
