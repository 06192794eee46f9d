#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBaseModule;

// How the console makes the module object of each console function. The console functions'
// modules register their factories here as they are built; a module started without one writes
// one log line ("module not built: <name>") and is not created. User interface thread.
class ConsoleModuleTable {
public:
    using Factory = std::function<std::unique_ptr<CBaseModule>()>;

    static void Register(uint16_t moduleId, Factory factory);
    static void Unregister(uint16_t moduleId);
    // The module of the id, or null (logged) when its factory was not registered.
    static std::unique_ptr<CBaseModule> Create(uint16_t moduleId, const std::string& name);
};
