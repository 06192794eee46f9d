#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CBasePassing;
class CBaseTrack;

// One run of the check-system wizard: the track whose timelines are checked, the test
// transponder the operator carries over them, and the timelines already reported. It says which
// passings concern the check and which of them pass a timeline for the first time, so each
// timeline is logged once. User interface thread.
class CCheckSystemItem {
public:
    // Numbers up to this one are reserved: a test transponder lies above it.
    static constexpr uint32_t kHighestReserved = 0x3FFF;
    static constexpr const char* kLogCategory = "checkgui";
    static constexpr uint8_t kLogLevel = 100;

    // The track is not owned; null checks nothing.
    explicit CCheckSystemItem(CBaseTrack* track);
    virtual ~CCheckSystemItem();
    CCheckSystemItem(const CCheckSystemItem&) = delete;
    CCheckSystemItem& operator=(const CCheckSystemItem&) = delete;

    CBaseTrack* GetTrack() const { return m_track; }
    uint32_t GetTransponder() const { return m_transponder; }
    void SetTransponder(uint32_t transponder) { m_transponder = transponder; }
    bool IsChecked(uint32_t timelineId) const { return m_checked.count(timelineId) != 0; }
    void SetChecked(uint32_t timelineId) { m_checked.insert(timelineId); }

    // The transponder the operator typed (a decimal number or the printed letter form), when it
    // lies above the reserved numbers; nothing for any other text.
    static std::optional<uint32_t> ParseTestTransponder(const std::string& text);

    // A timeline the test transponder passed, and whether it is the first passing there.
    struct Crossing {
        uint32_t timelineId = 0;
        uint32_t decoderId = 0;
        bool first = false;
    };
    // The batch's passings of the test transponder, in order; `check` records the timelines
    // (the overview page), otherwise nothing is recorded (the finish page only marks).
    std::vector<Crossing> TakePassings(const std::vector<CBasePassing>& passings, bool check);
    // "Timeline <name> (<MAC>) succesfully checked." with the track's name of the timeline
    // (empty when the track has none of that id).
    std::string CheckedLine(uint32_t timelineId, const std::string& macText) const;

private:
    CBaseTrack* m_track;
    uint32_t m_transponder = 0;
    std::set<uint32_t> m_checked;
};
