/*
 * Converts between a section in the track and the texts and choices of its form. Load turns the
 * stored lengths and times into display units, and LengthAfterChoice works out a new length from
 * the two chosen timelines. Apply goes the other way: it checks each value, writes them to a
 * change record obtained from the track and, if asked, commits it. Refusals come back as language
 * keys with the field concerned, so nothing here touches the user interface.
 */
#include "console/setup/SectionModel.h"

#include "console/setup/TimelineModel.h"
#include "core/comm/Data.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/kernel/Message.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ModifySection.h"
#include "core/model/Timeline.h"
#include "core/model/Track.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// In the unit of the track length; anything shorter counts as no length at all.
constexpr double kSmallest = 0.000001;
constexpr int64_t kMicroseconds = 1'000'000;

// True for an empty text as well. The cast is needed because std::isspace is undefined for
// negative values, which UTF-8 bytes can be where char is signed.
bool Blank(const std::string& text) {
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

const CBaseSection* FindSection(CTrack& track, uint32_t id) {
    // Section ids fit in one byte, so a larger id cannot belong to an existing section.
    if (id > 0xFF) {
        return nullptr;
    }
    auto& sections = track.GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        if (sections.GetAt(i)->GetId() == id) {
            return sections.GetAt(i);
        }
    }
    return nullptr;
}

}  // namespace

std::optional<double> SectionModel::Length(const CBaseTimeline& entry, const CBaseTimeline& exit,
                                           double trackLength) {
    double length = 0;
    if (exit.GetOrder() > entry.GetOrder()) {
        length = exit.GetDistanceFromSf() - entry.GetDistanceFromSf();
    } else {
        // Only a section across start/finish needs the track length. Written as a negation so that
        // NaN is refused too, as in the check below.
        if (!(trackLength > 0)) {
            return std::nullopt;
        }
        length = trackLength - (entry.GetDistanceFromSf() - exit.GetDistanceFromSf());
    }
    if (!(length >= kSmallest)) {
        return std::nullopt;
    }
    return length;
}

std::string SectionModel::TimeoutCell(int64_t stopTimeout) {
    if (stopTimeout == CBaseSection::kNoTime) {
        return "-";
    }
    // Whole seconds only: 90,500,000 microseconds read "90".
    return std::to_string(stopTimeout / kMicroseconds);
}

std::string SectionModel::LengthText(double length, double factor) {
    return TimelineModel::FormatDistance(length, factor);
}

// Speed wins should both flags be set; with neither, the section shows time.
SectionModel::Show SectionModel::ShowOf(uint8_t flags) {
    if ((flags & CBaseSection::kShowSpeed) != 0) {
        return kSpeed;
    }
    if ((flags & CBaseSection::kShowTimeAndSpeed) != 0) {
        return kTimeAndSpeed;
    }
    return kTime;
}

SectionModel::Values SectionModel::Load(const Input& input) {
    Values values;
    const CBaseSection* section =
        input.track != nullptr ? FindSection(*input.track, input.sectionId) : nullptr;
    // A new section and one that has been deleted look alike here, both giving defaults; Apply
    // tells them apart.
    if (section == nullptr) {
        return values;
    }
    const double factor = TimelineModel::UnitFactor(input.track);
    values.name = section->GetName();
    values.shortName = section->GetShortName();
    values.entryTimelineId = section->GetEntryTimelineId();
    values.exitTimelineId = section->GetExitTimelineId();
    values.show = ShowOf(section->GetFlags());
    values.length = LengthText(section->GetLength(), factor);
    // "0" and not the dash of the list cell, because the field takes digits only. Apply turns 0
    // back into no time-out.
    values.timeout = section->GetStopTimeout() == CBaseSection::kNoTime
                         ? "0"
                         : std::to_string(section->GetStopTimeout() / kMicroseconds);
    values.sendToFeed = section->HasFlag(CBaseSection::kSendToFeed);
    values.bestLap = section->HasFlag(CBaseSection::kBestLap);
    values.pitSection = section->HasFlag(CBaseSection::kPitInOut);
    return values;
}

// Whenever no length can be worked out, the present text is returned unchanged, so the caller can
// write the result back without a check.
std::string SectionModel::LengthAfterChoice(const Input& input, const Values& values) {
    if (input.track == nullptr) {
        return values.length;
    }
    const CBaseTimeline* entry = input.track->FindTimeline(values.entryTimelineId);
    const CBaseTimeline* exit = input.track->FindTimeline(values.exitTimelineId);
    if (entry == nullptr || exit == nullptr) {
        return values.length;
    }
    const std::optional<double> length = Length(*entry, *exit, input.track->GetLength());
    return length ? LengthText(*length, TimelineModel::UnitFactor(input.track)) : values.length;
}

// All checks come before the record is created, so refused input leaves the track unchanged.
// Without a track, or when read-only, the outcome is not applied and carries no message.
SectionModel::Outcome SectionModel::Apply(CData& data, const Input& input, const Values& values,
                                          bool commit) {
    Outcome outcome;
    if (input.track == nullptr || input.readOnly) {
        return outcome;
    }
    CTrack& track = *input.track;
    const CBaseSection* section = nullptr;
    if (input.sectionId != kNewSection) {
        section = FindSection(track, input.sectionId);
        // The section may have been deleted while its dialog was open; it must not be created
        // anew.
        if (section == nullptr) {
            return {false, "lgMsgGeneral_Section_Not_Found", "lgTitle_Section_Settings",
                    Field::kNone};
        }
    }
    if (Blank(values.name)) {
        return {false, "lgMsgGeneral_Section_Name_Empty", "lgTitle_Section_Settings", Field::kName};
    }
    if (Blank(values.shortName)) {
        return {false, "lgMsgGeneral_Section_Short_Name_Empty", "lgTitle_Section_Settings",
                Field::kShortName};
    }
    // Also refuses the timeline that is about to be deleted, even though it is still in the track
    // at this point.
    const auto usable = [&](uint32_t id) {
        return id != kNoTimeline && track.FindTimeline(id) != nullptr &&
               (input.leavingTimelineId == 0 || id != input.leavingTimelineId);
    };
    if (!usable(values.entryTimelineId)) {
        return {false, "lgMsgGeneral_Entry_Timeline_Error", "lgTitle_Timeline_Error",
                Field::kEntry};
    }
    if (!usable(values.exitTimelineId)) {
        return {false, "lgMsgGeneral_Exit_Timeline_Error", "lgTitle_Timeline_Error", Field::kExit};
    }
    const std::optional<int64_t> length = TimelineModel::ParseWhole(values.length);
    // A blank text counts as 0 and is accepted. Text that is not blank but gives no number is
    // refused, and so is a negative value.
    if ((!length && !Blank(values.length)) || length.value_or(0) < 0) {
        return {false, "lgMsgGeneral_Section_Length_Error", "lgTitle_Section_Settings",
                Field::kLength};
    }
    const std::optional<int64_t> timeout = TimelineModel::ParseWhole(values.timeout);
    if ((!timeout && !Blank(values.timeout)) || timeout.value_or(0) < 0 ||
        timeout.value_or(0) > kMaxTimeoutSeconds) {
        return {false, "lgMsgGeneral_Section_Timeout_Error", "lgTitle_Section_Settings",
                Field::kTimeout};
    }
    CModifySection* record =
        section != nullptr ? track.CreateModifySection(*section) : track.CreateNewSection();
    if (record == nullptr) {
        return outcome;
    }
    const uint8_t before = record->GetFlags();
    record->SetName(values.name);
    record->SetShortName(values.shortName);
    record->SetEntryTimelineId(values.entryTimelineId);
    record->SetExitTimelineId(values.exitTimelineId);
    // Undoes the factor used for display: with a factor of 1000, a typed 250 is stored as 0.25.
    record->SetLength(static_cast<double>(length.value_or(0)) / TimelineModel::UnitFactor(&track));
    // Blank and 0 both mean no time-out, while 30 is stored as 30,000,000. The optional is read
    // only when it holds a value other than 0.
    record->SetStopTimeout(timeout.value_or(0) == 0 ? CBaseSection::kNoTime
                                                    : *timeout * kMicroseconds);
    // The flags the form decides on. They are cleared and set again from the choices, while the
    // other bits keep the value they had in the record.
    constexpr uint8_t kChosen = CBaseSection::kSendToFeed | CBaseSection::kShowSpeed |
                                CBaseSection::kBestLap | CBaseSection::kPitInOut |
                                CBaseSection::kShowTimeAndSpeed;
    uint8_t flags = static_cast<uint8_t>(before & ~kChosen);
    flags |= values.sendToFeed ? CBaseSection::kSendToFeed : 0;
    flags |= values.bestLap ? CBaseSection::kBestLap : 0;
    flags |= values.pitSection ? CBaseSection::kPitInOut : 0;
    // At most one of the two display flags is set, and none for time alone, which is what ShowOf
    // reads back.
    flags |= values.show == kSpeed ? CBaseSection::kShowSpeed : 0;
    flags |= values.show == kTimeAndSpeed ? CBaseSection::kShowTimeAndSpeed : 0;
    record->SetFlags(flags);
    // The exclusive or leaves the bit set only if the choice of time and speed was switched on or
    // off. Going from time to speed does not count, nor does a new section.
    if (section != nullptr && ((before ^ flags) & CBaseSection::kShowTimeAndSpeed) != 0) {
        // Every console's result views change columns: the result manager builds them anew.
        outcome.rebuildSent = data.SendMessage(data.NewMessage(RM_RebuildViews));
    }
    // Without a commit the record stays pending for the caller to commit. The outcome is still
    // applied, so the dialog closes.
    if (commit) {
        data.CommitChanges(0, 0);
    }
    outcome.applied = true;
    return outcome;
}
