#pragma once

// A TCP port of the loopback address that nothing listened on when it was asked for: for a
// program a test starts, which binds it itself.
int FreeLoopbackPort();
