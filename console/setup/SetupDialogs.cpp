#include "console/setup/SetupDialogs.h"

void RegisterSetupDialogs() {
    // The folder's windows register here as they are built; until then the dialog helper logs
    // each one it asks for as not built and goes on as if the operator had cancelled.
}
