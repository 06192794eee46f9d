#pragma once

// Gives every block the block pool's shared lists hold back to the general allocator, and the
// mapped blocks it keeps back to the system; the threads' own stocks stay. Threads that ended left
// their stocks in the shared lists, where nothing may take them again: a process whose crowd of
// short-lived threads went calls this to leave its memory as it found it. Any thread.
void GiveBackSharedBlocks() noexcept;
