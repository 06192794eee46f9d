#pragma once

#include <string>

// The system's message for the calling thread's last error (errno), in the language of the
// process's message locale. Leaves errno as it was.
std::string GetLastErrorText();
