/*
 * Maps module ids to factories and makes modules from them on request.
 */
#include "console/app/ConsoleModuleTable.h"

#include "core/foundation/SystemFunctions.h"
#include "core/kernel/BaseModule.h"

#include <map>

namespace {

// Built on first use, so a registration during static initialisation already finds the map.
std::map<uint16_t, ConsoleModuleTable::Factory>& Factories() {
    static std::map<uint16_t, ConsoleModuleTable::Factory> factories;
    return factories;
}

}  // namespace

void ConsoleModuleTable::Register(uint16_t moduleId, Factory factory) {
    // A second registration for the same id replaces the first.
    Factories()[moduleId] = std::move(factory);
}

void ConsoleModuleTable::Unregister(uint16_t moduleId) {
    Factories().erase(moduleId);
}

std::unique_ptr<CBaseModule> ConsoleModuleTable::Create(uint16_t moduleId, const std::string& name) {
    const auto found = Factories().find(moduleId);
    // An empty factory counts as missing, since calling it would throw.
    if (found == Factories().end() || !found->second) {
        DebugPrint("module not built: %s\r\n", name.c_str());
        return nullptr;
    }
    return found->second();
}
