#pragma once

#include <cstdint>
#include <string>

class CVxBuffer;

// What the kernels tell each other about one module: its id, its name, whether it runs on the
// application's thread, whether it is active. Part of the topology, the module state messages
// (0x0002, 0x1015) and the start confirmation (0x0003).
struct ModuleDescriptor {
    uint16_t moduleId = 0;
    std::string name;
    int32_t withoutThread = 0;
    int32_t active = 0;

    // The fewest bytes a descriptor takes: id, empty name, two flags.
    static constexpr uint32_t kMinBytes = 2 + 4 + 4 + 4;

    // Module id, name, without-thread flag, active flag.
    void WriteTo(CVxBuffer& buffer) const;
    // False (buffer's error set) when the buffer ends early; the descriptor then stays as it was.
    bool ReadFrom(CVxBuffer& buffer);
    // The fields that follow the id, for a reader that took the id already.
    bool ReadFieldsFrom(CVxBuffer& buffer);

    bool operator==(const ModuleDescriptor&) const = default;
};
