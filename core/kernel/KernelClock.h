#pragma once

class CPackage;

// Sets the shared clock from the system clock (to the microsecond) with the package's time zone
// bias, but only in the process that created the shared record. A process that merely attaches
// finds a clock that another process may have synchronised to a remote server, and resetting it
// to the local clock would shift every time taken meanwhile; it leaves the record alone.
// True when the clock was set.
bool InitialiseSharedClock(CPackage& package);
