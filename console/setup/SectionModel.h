#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CBaseTimeline;
class CData;
class CTrack;

// The rules of the section dialog and list, apart from their windows: the length a section gets
// from its timelines' distances (wrapping across the start/finish line when the exit comes
// before the entry), the time-out in whole seconds, the show choice and flags, and Apply, which
// checks what was typed and sends one section in one commit. A change of the "time and speed"
// flag of an existing section asks the result manager to build its result views again, once,
// before the commit; nothing else asks it. Refusals are named by a language key and leave the
// typed values as they are. Store thread.
class SectionModel {
public:
    enum Show : int { kTime = 0, kSpeed = 1, kTimeAndSpeed = 2 };

    static constexpr int kNameLimit = 30;
    static constexpr int kShortNameLimit = 4;
    static constexpr int kLengthLimit = 10;
    static constexpr int kMaxTimeoutSeconds = 1000;

    // The length, in the track's unit, of a section between the two timelines: the exit's
    // distance less the entry's when the exit comes later in the lap, else the rest of the lap
    // past the entry and up to the exit (the whole lap for one timeline). None when the result
    // is below a millionth of a unit, or when the section crosses the line of a track without a
    // length.
    static std::optional<double> Length(const CBaseTimeline& entry, const CBaseTimeline& exit,
                                        double trackLength);
    // The time-out cell of the list: "-" for none, else whole seconds.
    static std::string TimeoutCell(int64_t stopTimeout);
    // The length cell and field: the stored length in inches or centimetres, whole.
    static std::string LengthText(double length, double factor);
    static Show ShowOf(uint8_t flags);

    struct Input {
        CTrack* track = nullptr;
        uint32_t sectionId = 0xFFFFFFFF;  // none: a new section
        bool readOnly = false;
        // A timeline on its way out: it may not be chosen (the section is being moved off it).
        uint32_t leavingTimelineId = 0;
    };
    static constexpr uint32_t kNewSection = 0xFFFFFFFF;
    static constexpr uint32_t kNoTimeline = 0xFFFFFFFF;

    struct Values {
        std::string name;
        std::string shortName;
        uint32_t entryTimelineId = kNoTimeline;
        uint32_t exitTimelineId = kNoTimeline;
        Show show = kTime;
        std::string length;   // inches or centimetres
        std::string timeout;  // seconds; "0" or empty: none
        bool sendToFeed = true;
        bool bestLap = false;
        bool pitSection = false;
    };
    enum class Field { kNone, kName, kShortName, kEntry, kExit, kLength, kTimeout };
    struct Outcome {
        bool applied = false;
        std::string messageKey;
        std::string captionKey;
        Field field = Field::kNone;
        // Whether the result manager was asked to build its views again.
        bool rebuildSent = false;
    };

    static Values Load(const Input& input);
    // The length field after the operator chose timelines: the new text, or the old one when
    // the timelines give no length.
    static std::string LengthAfterChoice(const Input& input, const Values& values);
    // Checks and, when the values hold, queues the section on the track and, unless commit is
    // false (the caller commits with more), commits once. Read-only, or without a track, sends
    // nothing.
    static Outcome Apply(CData& data, const Input& input, const Values& values, bool commit = true);
};
