#pragma once

#include "core/kernel/ModuleDefinition.h"

#include <memory>
#include <string>
#include <vector>

// One console function: its keyword on the command line, its texts and picture on the
// launchpad, and the kernel modules that make it up, in the order they are registered and
// started. Every module runs on the console's user interface thread (no thread of its own);
// its object is made only when the module starts.
class CConsolePreset {
public:
    CConsolePreset(int index, std::string keyword, std::string name, std::string description,
                   int picture);
    virtual ~CConsolePreset() = default;

    // The six console functions, in their order: administration (empty keyword), "announcer",
    // "simulation", "resultmonitor", "diagnostics", "appfeed". Texts in the selected language.
    static std::vector<std::unique_ptr<CConsolePreset>> CreateAll();

    void AddModule(ModuleDefinition definition);
    std::string GetName() const { return name; }

    int index;
    std::string keyword;
    std::string name;
    std::string description;
    int serverProcessKind = 0;  // the timing server
    int picture;
    std::vector<ModuleDefinition> modules;
};
