#pragma once

#include "tests/fakes/ResultManagerEcho.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CData;
class CTrack;

// One track of a real result-manager client, answered by the result manager stand-in, for the
// tests of the timeline and section windows: its timelines and sections are added the way a
// console adds them (queued, committed, echoed back).
class SetupTrack {
public:
    static constexpr uint32_t kTrack = 7;

    // Length in the track's unit; miles when asked, else kilometres. 0: no length.
    explicit SetupTrack(double length = 1.2, bool miles = false);

    ResultManagerEcho& Rm() { return m_rm; }
    CTrack& Track();
    CData& Data();

    void AddTimeline(uint32_t id, const std::string& name, const std::string& shortName,
                     uint8_t flags, uint8_t order, double distance);
    // The id the server gave.
    uint8_t AddSection(const std::string& name, uint32_t entry, uint32_t exit, uint8_t flags = 0x01,
                       double length = 0);

    // The ids of the messages sent since the last mark.
    void Mark();
    std::vector<uint16_t> SentSinceMark() const;
    // The commits since the mark.
    std::vector<ResultManagerEcho::Commit> CommitsSinceMark() const;

private:
    ResultManagerEcho m_rm;
    size_t m_mark = 0;
    size_t m_commitMark = 0;
};
