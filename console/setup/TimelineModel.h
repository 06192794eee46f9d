#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CBaseTrack;
class CData;
class CTrack;

// The rules of the timeline dialog, apart from its window: the id a new timeline gets (the kind
// of timeline in the high byte, the first serial the track does not use in the low byte), the
// flags that follow from the chosen type, and the distance from the start/finish line, which the
// operator types in inches (tracks in miles) or centimetres (tracks in kilometres) and the track
// stores in its own unit. Apply checks what was typed and sends one timeline in one commit; what
// it refuses it names by a language key, the typed values untouched. Store thread.
class TimelineModel {
public:
    // The entries of the type choice, in their order; the pit lane offers all four, the track
    // the first two.
    enum Type : int { kNormal = 0, kLapCounter = 1, kPitIn = 2, kPitOut = 3 };

    static constexpr double kInchesPerMile = 63360.0;
    static constexpr double kCentimetresPerKilometre = 100000.0;
    static constexpr uint8_t kNormalKind = 0x0A;
    static constexpr uint8_t kTrackLapCounterKind = 0x01;
    static constexpr uint8_t kPitLapCounterKind = 0x04;
    static constexpr uint8_t kPitInKind = 0x05;
    static constexpr uint8_t kPitOutKind = 0x06;
    static constexpr int kMaxSerial = 254;
    static constexpr int kNameLimit = 20;
    static constexpr int kShortNameLimit = 6;

    // Inches per mile for a track in miles, else (and without a track) centimetres per km.
    static double UnitFactor(const CBaseTrack* track);
    // The stored value in the small unit, whole ("%0.0lf").
    static std::string FormatDistance(double stored, double factor);
    // The whole number the text begins with (an optional minus, then digits) in the small unit;
    // none when it holds no digit or more than fits. The stored value is that / factor.
    static std::optional<int64_t> ParseWhole(const std::string& text);
    static uint8_t KindCode(Type type, bool pit);
    // Whether timelines of the kind lie in the pit lane whatever list they were made in.
    static bool KindImpliesPit(uint8_t kind);
    // kind × 256 + the first serial 1-254 no timeline of the track has; none when all are taken.
    static std::optional<uint32_t> NewId(const CBaseTrack& track, uint8_t kind);
    // The flags written for the choices, starting from the timeline's own (a new one: 0x01).
    static uint8_t Flags(uint8_t flags, uint32_t id, Type type, bool pit, bool sendToFeed,
                         bool firstAfterPitOut);
    // The type shown for the flags.
    static Type TypeOf(uint8_t flags, bool pit);

    // What the caller sets before the dialog runs.
    struct Input {
        CTrack* track = nullptr;
        uint32_t timelineId = 0;  // 0: a new timeline
        bool pit = false;
        uint8_t order = 255;  // 255: at the end of its list
        double x = 0;
        double y = 0;
        bool readOnly = false;
    };
    // What the dialog shows and the operator types.
    struct Values {
        std::string name;
        std::string shortName;
        std::string distance;  // inches or centimetres
        Type type = kNormal;
        bool firstAfterPitOut = false;
        bool sendToFeed = true;
    };
    // The field a refusal points at, for the focus.
    enum class Field { kNone, kName, kShortName, kDistance, kType };
    struct Outcome {
        bool applied = false;
        std::string messageKey;  // empty when applied, or when nothing was to be done
        Field field = Field::kNone;
    };

    // The values of the timeline to edit, or those of a new one.
    static Values Load(const Input& input);
    // Whether the pit lane's first-after-pit-out choice is offered.
    static bool ShowsFirstAfterPitOut(const Input& input);
    // Checks the values and, when they hold, queues the timeline (new or modified) on the track
    // and commits once. A read-only input, or one without a track, sends nothing.
    static Outcome Apply(CData& data, const Input& input, const Values& values);
};
