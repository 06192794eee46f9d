#pragma once

#include <cstdint>

class CDataPage;
class ConsoleUnderTest;

// The data page of a diagnostics console under test ("tramox-console 127.0.0.1 diagnostics"),
// as the operator finds it and chooses a run on it. User interface thread.
class DiagnosticsPage {
public:
    // The page in the console's frame; null while there is none.
    static CDataPage* Find(const ConsoleUnderTest& console);
    // The operator chooses the run's event and then the run in the page's combos, unless the
    // page shows the run already; true once it does.
    static bool ChooseRun(CDataPage& page, uint32_t runId);
};
