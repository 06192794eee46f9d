/*
 * Turns a constant table of console functions into preset objects. For each row, CreateAll looks
 * up the texts in the current language, builds a preset, and gives it one module definition
 * through AddModule. The definition holds a factory, not a module: ConsoleModuleTable is asked for
 * the object only when that factory is called.
 */
#include "console/app/ConsolePreset.h"

#include "console/app/ConsoleModuleTable.h"
#include "core/foundation/Languages.h"
#include "core/kernel/BaseModule.h"

namespace {

struct PresetRow {
    const char* keyword;
    const char* nameKey;
    const char* descriptionKey;
    int picture;
    uint16_t moduleId;
    const char* moduleName;
};

// The order of the rows matters: a row's position becomes the preset's index. The texts are
// language keys, so the table itself is the same in every language.
constexpr PresetRow kPresets[] = {
    {"", "lgLabel_Admin", "lgLabel_Admin_Description", 254, 56, "Main Module"},
    {"announcer", "lgLabel_Announcer", "lgLabel_Announcer_Description", 246, 520,
     "Announcer Module"},
    {"simulation", "lgLabel_Simulation", "lgLabel_Simulator_Description", 258, 517,
     "TrackSimulator Module"},
    {"resultmonitor", "lgLabel_Result_Monitor", "lgLabel_ResultMonitor_Description", 257, 262,
     "Result Monitor Module"},
    {"diagnostics", "lgLabel_Diagnostics", "lgLabel_Diagnostics_Description", 269, 264,
     "Diagnostics Module"},
    {"appfeed", "lgLabel_AppFeed", "lgLabel_AppFeed_Description", 270, 67,
     "Local AppFeed Module"},
};

}  // namespace

CConsolePreset::CConsolePreset(int index, std::string keyword, std::string name,
                               std::string description, int picture)
    : index(index),
      keyword(std::move(keyword)),
      name(std::move(name)),
      description(std::move(description)),
      picture(picture) {}

std::vector<std::unique_ptr<CConsolePreset>> CConsolePreset::CreateAll() {
    std::vector<std::unique_ptr<CConsolePreset>> presets;
    for (const PresetRow& row : kPresets) {
        // The list's size before the push is the index, so the first row gets 0 and "appfeed", the
        // sixth, gets 5.
        auto preset = std::make_unique<CConsolePreset>(
            static_cast<int>(presets.size()), row.keyword, CLanguages::CurrentText(row.nameKey),
            CLanguages::CurrentText(row.descriptionKey), row.picture);
        ModuleDefinition definition;
        definition.moduleId = row.moduleId;
        definition.name = row.moduleName;
        definition.withoutThread = true;
        // The factory holds its own copies of the id and name, because it is called after this
        // loop and its row reference have ended.
        definition.factory = [id = row.moduleId, name = std::string(row.moduleName)] {
            return ConsoleModuleTable::Create(id, name);
        };
        preset->AddModule(std::move(definition));
        presets.push_back(std::move(preset));
    }
    return presets;
}

void CConsolePreset::AddModule(ModuleDefinition definition) {
    modules.push_back(std::move(definition));
}
