#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CRMComm;

// The run or merge an export writes, as its file name and its page's headings name it: the
// group that holds it, its own name, the event above that group (empty without one) and the
// track. A merge counts its runs and keeps its kind; a run keeps its type. Looked up anew for
// every export, so that a run or merge deleted meanwhile is found missing.
class ExportSubject {
public:
    static constexpr uint32_t kRunBit = 0x40000000;
    static constexpr uint32_t kMergeBit = 0x20000000;

    // Nothing is found without a comm, for an id of neither kind, or for a deleted run or merge.
    static ExportSubject Of(CRMComm* comm, uint32_t id);

    // The heading texts of the exported page, each with the text of the export's key
    // (`lgHeader_Results_of` ...): "<of> <group> <name>" and "<of> <group> - <name>"; the big
    // heading "<event> <track>", or "<event> <on> <track>" when `on` is given.
    std::string Title(const std::string& ofText) const;
    std::string SmallHeading(const std::string& ofText) const;
    std::string BigHeading(const char* onKey = nullptr) const;
    // What every exported page ends with: the product's name and version.
    static std::string Footer();

    bool found = false;
    bool isMerge = false;
    uint8_t runType = 0;    // of a run: 0 practice, 1 qualifying, 2 race
    uint8_t mergeKind = 0;  // of a merge: 1 best times, 2 laps, 3 points
    size_t runCount = 0;    // of a merge
    std::string group;
    std::string name;
    std::string event;
    std::string track;
};
