#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBaseModule;

// What an application registers for each of its modules: the module's id and name, whether it
// runs on the application's thread instead of a thread of its own, and how to create it. The
// module object itself is made only when the module starts.
struct ModuleDefinition {
    static constexpr size_t kMaxNameBytes = 65;

    uint16_t moduleId = 0;
    std::string name;  // at most kMaxNameBytes bytes are kept
    bool withoutThread = false;
    std::function<std::unique_ptr<CBaseModule>()> factory;
    // The module keeps a password among its settings: their file is readable by the owner only.
    bool ownerOnlySettings = false;
};
