#pragma once

#include "core/kernel/ModuleDefinition.h"

#include <vector>

// The server's modules in the order the server registers and starts them. A client that
// connects to a later module finds the earlier ones started already.
std::vector<ModuleDefinition> GetServerModules();
