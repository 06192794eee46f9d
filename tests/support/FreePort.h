#pragma once

// A TCP port of the loopback address that nothing listened on when it was asked for: for a
// program a test starts, which binds it itself. The port is left in TIME_WAIT for the next
// minute, so that no other ask for a free port (another test's, or a connection's own port)
// is given it before the program binds it; a listener that reuses addresses, as the system's
// own do, binds it at once.
int FreeLoopbackPort();
