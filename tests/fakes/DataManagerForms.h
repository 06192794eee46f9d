#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CVxBuffer;

// The wire forms a data manager writes, built with the record classes both ends share.
namespace ServerForms {

// A run record (id first) with the name and flags given.
void PutRun(CVxBuffer& buffer, uint32_t id, const std::string& name, uint32_t flags,
            uint32_t eventId = 0x80000001);
void PutEvent(CVxBuffer& buffer, uint32_t id, const std::string& name, uint32_t parentId,
              uint8_t flags = 0);
void PutTrack(CVxBuffer& buffer, uint32_t id, const std::string& name, uint8_t flags = 0);
void PutMerge(CVxBuffer& buffer, uint32_t id, const std::string& name);
void PutTxTranslation(CVxBuffer& buffer, uint32_t id, const std::string& text);
void PutChampionship(CVxBuffer& buffer, uint32_t id, const std::string& definition);
// A passing record (id first) on the timeline.
void PutPassing(CVxBuffer& buffer, uint32_t id, uint32_t transponder);

// A full data set: one track with a timeline and a section, the events, runs (no ranges), one
// merge, one translation, one championship, the settings given, and one competitor field.
struct FullDataSet {
    std::vector<std::pair<uint32_t, std::string>> events;
    std::vector<std::pair<uint32_t, uint32_t>> runs;  // id, flags; named "Run <id>"
    std::vector<std::pair<std::string, std::string>> settings;
    bool defaultRun = true;
    void WriteTo(CVxBuffer& buffer) const;
};

}  // namespace ServerForms
