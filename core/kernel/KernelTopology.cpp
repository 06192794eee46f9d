/*
 * Turns a kernel's picture of computers, processes and modules into bytes and back. Each level
 * writes its own fixed fields and a count, then lets the level below write its entries, and
 * reading follows the same nesting in the same order, so a write and its read must change
 * together. A failed read is passed up at once, so the outermost ReadFrom returns false for a
 * fault at any depth.
 */
#include "core/kernel/KernelTopology.h"

#include "core/foundation/VxBuffer.h"

namespace {

// The fewest bytes a process description takes: id, product number, module count.
constexpr uint32_t kMinProcessBytes = 4 + 1 + 4;
// The fewest bytes a computer description takes: id, address, process count.
constexpr uint32_t kMinComputerBytes = 8 + 4 + 4;

// A count read from the buffer that leaves room for that many entries of the least size.
bool ReadCount(CVxBuffer& buffer, uint32_t minEntryBytes, uint32_t& count) {
    // The count is read first, so the division sees only the bytes behind it. With 20 bytes left
    // and 9 per process, 20 / 9 = 2: a count of 2 passes, and 3 is refused before assign allocates
    // memory for it.
    return !buffer.GetUInt32(count).Failed() &&
           count <= (buffer.GetLength() - buffer.GetPosition()) / minEntryBytes;
}

}  // namespace

void KernelTopology::Process::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(processId)
        .PutUInt8(productNumber)
        .PutUInt32(static_cast<uint32_t>(modules.size()));
    for (const ModuleDescriptor& module : modules)
        module.WriteTo(buffer);
}

bool KernelTopology::Process::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt32(processId).Failed() && ReadBodyFrom(buffer);
}

bool KernelTopology::Process::ReadBodyFrom(CVxBuffer& buffer) {
    uint32_t count = 0;
    if (buffer.GetUInt8(productNumber).Failed() ||
        !ReadCount(buffer, ModuleDescriptor::kMinBytes, count))
        return false;
    // Replaces what the object held before. When an entry then fails to read, the new entries stay
    // behind partly filled, so a caller must not use them after false.
    modules.assign(count, {});
    for (ModuleDescriptor& module : modules) {
        if (!module.ReadFrom(buffer))
            return false;
    }
    return true;
}

void KernelTopology::Computer::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt64(computerId)
        .PutUInt32(address)
        .PutUInt32(static_cast<uint32_t>(processes.size()));
    for (const Process& process : processes)
        process.WriteTo(buffer);
}

bool KernelTopology::Computer::ReadFrom(CVxBuffer& buffer) {
    return !buffer.GetUInt64(computerId).Failed() && ReadBodyFrom(buffer);
}

bool KernelTopology::Computer::ReadBodyFrom(CVxBuffer& buffer) {
    uint32_t count = 0;
    if (buffer.GetUInt32(address).Failed() || !ReadCount(buffer, kMinProcessBytes, count))
        return false;
    processes.assign(count, {});
    for (Process& process : processes) {
        if (!process.ReadFrom(buffer))
            return false;
    }
    return true;
}

void KernelTopology::WriteTo(CVxBuffer& buffer) const {
    buffer.PutUInt32(static_cast<uint32_t>(computers.size()));
    for (const Computer& computer : computers)
        computer.WriteTo(buffer);
}

bool KernelTopology::ReadFrom(CVxBuffer& buffer) {
    uint32_t count = 0;
    if (!ReadCount(buffer, kMinComputerBytes, count))
        return false;
    computers.assign(count, {});
    for (Computer& computer : computers) {
        if (!computer.ReadFrom(buffer))
            return false;
    }
    return true;
}
