#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/ModuleDescriptor.h"

#include <cstdint>
#include <vector>

class CVxBuffer;

// Which modules run in which processes on which computers, as a kernel knows it: the answer to a
// container's topology request (0x0001), and in parts the process descriptions that tell the
// modules of a process that came or went (0x0001 too) and a kernel's description of itself to a
// peer (0x1011). Counts are checked against the bytes left before anything is read.
struct KernelTopology {
    struct Process {
        uint32_t processId = 0;
        uint8_t productNumber = 0;
        std::vector<ModuleDescriptor> modules;

        // Process id, product number, module count, the module descriptors.
        void WriteTo(CVxBuffer& buffer) const;
        bool ReadFrom(CVxBuffer& buffer);
        // What follows the process id.
        bool ReadBodyFrom(CVxBuffer& buffer);

        bool operator==(const Process&) const = default;
    };

    struct Computer {
        ComputerId computerId = 0;
        uint32_t address = 0;  // IPv4, network byte order
        std::vector<Process> processes;

        // Computer id, address, process count, the process descriptions.
        void WriteTo(CVxBuffer& buffer) const;
        bool ReadFrom(CVxBuffer& buffer);
        // What follows the computer id.
        bool ReadBodyFrom(CVxBuffer& buffer);

        bool operator==(const Computer&) const = default;
    };

    std::vector<Computer> computers;

    // Computer count, the computer descriptions.
    void WriteTo(CVxBuffer& buffer) const;
    // False when the buffer ends early (its error set) or a count does not fit in what is left
    // of it.
    bool ReadFrom(CVxBuffer& buffer);

    bool operator==(const KernelTopology&) const = default;
};
