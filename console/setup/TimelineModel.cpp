/*
 * Converts a timeline between its stored fields and the texts and choices of the dialog, and
 * writes accepted values back as one record. Load and Apply both take their scale from UnitFactor,
 * so a distance is shown and read in the same unit, and TypeOf reads the type bits that Flags
 * writes. Apply finds the timeline, checks the names and the distance, settles the type and id,
 * and only then creates a record, so a refusal with a message leaves nothing queued. The functions
 * keep no state between calls.
 */
#include "console/setup/TimelineModel.h"

#include "core/comm/Data.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace {

// The bits that the type choice decides. Flags clears them together before it sets the chosen one,
// so a change of type leaves no old type bit behind.
constexpr uint8_t kFlagsByType =
    CBaseTimeline::kLapCounter | CBaseTimeline::kPitIn | CBaseTimeline::kPitOut;

// Empty text counts as blank, since the loop finds nothing against it. The cast is needed because
// isspace is undefined for negative values, which the bytes of UTF-8 letters can be where char is
// signed.
bool Blank(const std::string& text) {
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

double TimelineModel::UnitFactor(const CBaseTrack* track) {
    return track != nullptr && track->IsMiles() ? kInchesPerMile : kCentimetresPerKilometre;
}

// Rounds to whole small units: 0.1234567 km times 100000 is 12345.67 and shows as "12346".
std::string TimelineModel::FormatDistance(double stored, double factor) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.0lf", stored * factor);
    // A value that rounds to zero from below reads "-0"; the operator sees 0.
    return std::string(text) == "-0" ? "0" : text;
}

// Skips leading white space, takes one sign and stops at the first character that is not a digit.
// " 1500 cm" gives 1500 and "-20" gives -20, while "-" and "abc" give none.
std::optional<int64_t> TimelineModel::ParseWhole(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0) {
        return std::nullopt;
    }
    // Ten digits hold every distance a track can have in its small unit; more is a typing error.
    constexpr int64_t kLimit = 9'999'999'999;
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
        value = value * 10 + (text[at] - '0');
        // Tested after each digit, so the value stays below about 10^11 before the return and
        // cannot overflow, however long the text is. Leading zeros do not count towards the limit.
        if (value > kLimit) {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}

// Outside the pit lane only the lap counter has a kind of its own: kPitIn gives 0x05 in the pit
// lane and 0x0A on the track. Apply asks for a kind only when it makes a new timeline.
uint8_t TimelineModel::KindCode(Type type, bool pit) {
    switch (type) {
        case kLapCounter:
            return pit ? kPitLapCounterKind : kTrackLapCounterKind;
        case kPitIn:
            return pit ? kPitInKind : kNormalKind;
        case kPitOut:
            return pit ? kPitOutKind : kNormalKind;
        case kNormal:
            break;
    }
    return kNormalKind;
}

// 4, 5 and 6 are the kinds KindCode gives to the pit lane's special types. A normal pit lane
// timeline has kind 0x0A, which is not listed, so its place is known from its flag alone.
bool TimelineModel::KindImpliesPit(uint8_t kind) {
    return kind == 4 || kind == 5 || kind == 6 || kind == 9;
}

// Kind 0x0A starts at 10 * 256 + 1 = 2561 and ends at 2814. The lowest gap is used first: with
// 2561 and 2563 taken, the new id is 2562, so the id of a deleted timeline can come back.
std::optional<uint32_t> TimelineModel::NewId(const CBaseTrack& track, uint8_t kind) {
    auto& timelines = const_cast<CBaseTrack&>(track).GetTimelines();
    for (uint32_t serial = 1; serial <= kMaxSerial; ++serial) {
        const uint32_t id = static_cast<uint32_t>(kind) * 256 + serial;
        bool taken = false;
        for (size_t i = 0; i < timelines.GetCount() && !taken; ++i) {
            taken = timelines.GetAt(i)->GetId() == id;
        }
        if (!taken) {
            return id;
        }
    }
    return std::nullopt;
}

// Starts from the timeline's present flags so that bits the dialog does not handle survive. A pit
// lane timeline changed from pit out to pit in loses kPitOut in the first step and then gains
// kPitIn.
uint8_t TimelineModel::Flags(uint8_t flags, uint32_t id, Type type, bool pit, bool sendToFeed,
                             bool firstAfterPitOut) {
    flags = static_cast<uint8_t>(flags & ~(CBaseTimeline::kSendToFeed | kFlagsByType));
    if (sendToFeed) {
        flags |= CBaseTimeline::kSendToFeed;
    }
    if (type == kLapCounter) {
        flags |= CBaseTimeline::kLapCounter;
    }
    if (pit && type == kPitIn) {
        flags |= CBaseTimeline::kPitIn;
    }
    if (pit && type == kPitOut) {
        flags |= CBaseTimeline::kPitOut;
    }
    if (pit) {
        // The pit lane's lap counter carries both lap-counter bits.
        flags =
            static_cast<uint8_t>(type == kLapCounter ? flags | CBaseTimeline::kPitLaneLapCounter
                                                     : flags & ~CBaseTimeline::kPitLaneLapCounter);
    } else {
        flags = static_cast<uint8_t>(firstAfterPitOut ? flags | CBaseTimeline::kFirstAfterPitOut
                                                      : flags & ~CBaseTimeline::kFirstAfterPitOut);
    }
    // The shift takes the kind back out of the id: 0x0503 gives 5, so this timeline is marked as
    // pit lane even when pit is false. The bit is not cleared here; Apply does that for a new
    // track timeline.
    if (pit || KindImpliesPit(static_cast<uint8_t>((id >> 8) & 0xFF))) {
        flags |= CBaseTimeline::kPitLane;
    }
    return flags;
}

// The lap counter bit wins over the pit bits. Outside the pit lane the pit bits are ignored and
// the timeline shows as normal.
TimelineModel::Type TimelineModel::TypeOf(uint8_t flags, bool pit) {
    if ((flags & CBaseTimeline::kLapCounter) != 0) {
        return kLapCounter;
    }
    if (pit && (flags & CBaseTimeline::kPitIn) != 0) {
        return kPitIn;
    }
    if (pit && (flags & CBaseTimeline::kPitOut) != 0) {
        return kPitOut;
    }
    return kNormal;
}

TimelineModel::Values TimelineModel::Load(const Input& input) {
    Values values;
    const CBaseTimeline* timeline = input.track != nullptr && input.timelineId != 0
                                        ? input.track->FindTimeline(input.timelineId)
                                        : nullptr;
    // A new timeline, a missing track and an unknown id all give the defaults of Values: empty
    // texts, normal type, sent to the feed.
    if (timeline == nullptr) {
        return values;
    }
    const bool pit = timeline->HasFlag(CBaseTimeline::kPitLane);
    values.name = timeline->GetName();
    values.shortName = timeline->GetShortName();
    values.distance = FormatDistance(timeline->GetDistanceFromSf(), UnitFactor(input.track));
    values.type = TypeOf(timeline->GetFlags(), pit);
    values.sendToFeed = timeline->HasFlag(CBaseTimeline::kSendToFeed);
    values.firstAfterPitOut = timeline->HasFlag(CBaseTimeline::kFirstAfterPitOut);
    return values;
}

// An existing timeline answers by its own pit lane flag; input.pit counts only when there is none.
bool TimelineModel::ShowsFirstAfterPitOut(const Input& input) {
    const CBaseTimeline* timeline = input.track != nullptr && input.timelineId != 0
                                        ? input.track->FindTimeline(input.timelineId)
                                        : nullptr;
    return timeline != nullptr ? !timeline->HasFlag(CBaseTimeline::kPitLane) : !input.pit;
}

TimelineModel::Outcome TimelineModel::Apply(CData& data, const Input& input, const Values& values) {
    Outcome outcome;
    if (input.track == nullptr || input.readOnly) {
        return outcome;
    }
    CTrack& track = *input.track;
    const CBaseTimeline* timeline =
        input.timelineId != 0 ? track.FindTimeline(input.timelineId) : nullptr;
    if (input.timelineId != 0 && timeline == nullptr) {
        // Deleted elsewhere while the dialog was open.
        return {false, "lgMsgGeneral_Timeline_Not_Found", Field::kNone};
    }
    if (Blank(values.name)) {
        return {false, "lgMsgGeneral_Timeline_Name_Empty", Field::kName};
    }
    if (Blank(values.shortName)) {
        return {false, "lgMsgGeneral_Timeline_Short_Name_Empty", Field::kShortName};
    }
    const double factor = UnitFactor(&track);
    // A blank distance is accepted as 0, the start/finish line, while text that does not begin
    // with a number is refused. In a kilometre track "1500" becomes 1500 / 100000 = 0.015.
    std::optional<int64_t> whole = ParseWhole(values.distance);
    if (!whole && !Blank(values.distance)) {
        return {false, "lgMsgGeneral_Timeline_Distance_Error", Field::kDistance};
    }
    const double distance = static_cast<double>(whole.value_or(0)) / factor;
    // On a track of known length a timeline lies on it: from the line to one lap on.
    const double length = track.GetLength();
    // The tiny margin lets a timeline at exactly one lap pass when the division has rounded it
    // just above the length. With a length of 0 only the lower bound is checked.
    if (distance < 0 || (length > 0 && distance > length * (1 + 1e-12))) {
        return {false, "lgMsgGeneral_Timeline_Distance_Error", Field::kDistance};
    }
    // An edited timeline keeps its own lane, whatever the input says.
    const bool pit = timeline != nullptr ? timeline->HasFlag(CBaseTimeline::kPitLane) : input.pit;
    // Pit in and pit out exist only in the pit lane, so on the track they become normal before the
    // kind and the flags are worked out.
    const Type type = !pit && values.type > kLapCounter ? kNormal : values.type;
    CModifyTimeline* record = nullptr;
    uint32_t id = 0;
    if (timeline != nullptr) {
        // The id stays the same even when the type changes, so the kind in its high byte may no
        // longer match the chosen type.
        id = timeline->GetId();
        record = track.CreateModifyTimeline(*timeline);
    } else {
        const std::optional<uint32_t> free = NewId(track, KindCode(type, pit));
        if (!free) {
            return {false, "lgMsgGeneral_No_Free_Timeline_Id", Field::kType};
        }
        id = *free;
        record = track.CreateNewTimeline();
        if (record != nullptr) {
            record->SetId(id);
            record->SetOrder(input.order);
            record->SetXPos(input.x);
            record->SetYPos(input.y);
            // Flags only ever sets the pit lane bit, so a new record must have it settled here
            // first.
            record->SetFlags(
                static_cast<uint8_t>(pit ? record->GetFlags() | CBaseTimeline::kPitLane
                                         : record->GetFlags() & ~CBaseTimeline::kPitLane));
        }
    }
    if (record == nullptr) {
        return outcome;
    }
    record->SetName(values.name);
    record->SetShortName(values.shortName);
    record->SetDistanceFromSf(distance);
    // The choice is not offered for the pit lane, so there the record's own bit is used in place
    // of the dialog's value.
    const bool firstAfterPitOut =
        pit ? record->HasFlag(CBaseTimeline::kFirstAfterPitOut) : values.firstAfterPitOut;
    record->SetFlags(Flags(record->GetFlags(), id, type, pit, values.sendToFeed, firstAfterPitOut));
    // Committed once, after the last field is set, so the change goes out whole.
    data.CommitChanges(0, 0);
    outcome.applied = true;
    return outcome;
}
