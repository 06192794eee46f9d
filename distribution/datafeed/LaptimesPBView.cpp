/*
 * Turns rows of a lap view into one serialised lap-times message for a run. Both public builders
 * end in Build, which drops the rows that are not sent and has FillRow copy the rest, working out
 * the speed from the track's length. The run and the rows come in as arguments, so nothing has to
 * be bound first and no state is kept between calls.
 */
#include "distribution/datafeed/LaptimesPBView.h"

#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewLapTimes.pb.h"

namespace {

constexpr double kMicrosecondsPerHour = 3'600'000'000.0;
constexpr uint32_t kFlagStateMask = 0x7;
constexpr uint32_t kSpecialFlagFirst = 1;
constexpr uint32_t kSpecialFlagLast = 3;

// A row without a competitor is a passing nobody is registered for.
bool IsSent(const CRMLapViewRow& row) {
    return !row.IsFlag() && row.GetCompetitor() != nullptr;
}

// The track's length per hour of the lap; 0 when the row has no lap time, and for a time not
// above zero, which has no speed.
double Speed(double length, int64_t lapTime) {
    // The no-time value is tested by name because a large positive one would pass the second test
    // and give a tiny speed; the second test also keeps the division away from zero.
    if (lapTime == RMLapRow::kNoTime || lapTime <= 0) {
        return 0.0;
    }
    // A length of 5 and a lap of 90,000,000 microseconds (0.025 hours) give 200, in the track's
    // own unit per hour.
    return length / (static_cast<double>(lapTime) / kMicrosecondsPerHour);
}

void FillRow(TramoxViewLapTimes::LapTimesViewRow& out, const CRMLapViewRow& row,
             const CBaseTrack* track) {
    const RMLapRow& fields = row.GetFields();
    out.set_unique_id(fields.rowId);
    out.set_competitor_id(static_cast<uint32_t>(fields.competitorId));
    out.set_transponder(row.GetTransponderNumber());
    out.set_timeline_id(fields.value);
    out.set_hits(fields.hits);
    out.set_strength(fields.strength);
    out.set_noise(fields.noise);
    out.set_driver_id(fields.driver);
    out.set_lap(fields.lap);
    out.set_lap_leader(fields.leadLaps);
    // The no-time value goes as it stands, also in these unsigned fields.
    out.set_laptime(static_cast<uint64_t>(fields.lapTime));
    // Without a track the length is 0 and so is the speed.
    out.set_speed(Speed(track != nullptr ? track->GetLength() : 0.0, fields.lapTime));
    out.set_time_of_day(static_cast<uint64_t>(fields.passingTime));
    out.set_elapsed_time(static_cast<uint64_t>(fields.elapsedTime));
    out.set_photocell_time_of_day(static_cast<uint64_t>(fields.photocellTime));
    out.set_is_manual_lap(row.IsManual());
    out.set_length_unit(static_cast<TramoxBaseEnums::LengthUnit>(BasePBView::LengthUnitOf(track)));
    // The flag state goes as a number, also one the enum does not name; a special flag the enum
    // does not name counts as none.
    out.set_flag(static_cast<TramoxBaseEnums::FlagState>(
        (fields.flags >> CRMLapViewRow::kColourShift) & kFlagStateMask));
    const uint32_t special = (fields.flags >> CRMLapViewRow::kEventShift) & kFlagStateMask;
    // Values 1 to 3 are sent; 0 and 4 to 7 leave the field unset.
    if (special >= kSpecialFlagFirst && special <= kSpecialFlagLast) {
        out.set_flag_special(static_cast<TramoxBaseEnums::FlagStateSpecial>(special));
    }
    out.set_lap_state(
        static_cast<TramoxBaseEnums::LapState>(BasePBView::RecordStateOf(fields.flags)));
}

}  // namespace

LaptimesPBView::LaptimesPBView() : BasePBView(nullptr, {}) {}

LaptimesPBView::~LaptimesPBView() = default;

BasePBView::Bytes LaptimesPBView::BuildLapTimesView(CBaseRun* run,
                                                    const std::vector<CRMLapViewRow*>& rows) {
    return Build(run, rows);
}

BasePBView::Bytes LaptimesPBView::BuildAllLapTimes(CBaseRun* run, const CRMLapView* lapView) {
    if (lapView == nullptr) {
        // An empty list still goes through Build, so the client gets a message with the run's id
        // and no rows.
        return Build(run, std::vector<CRMLapViewRow*>());
    }
    return Build(run, lapView->GetSortedRows());
}

// A template, so that the caller's vector and whatever list GetSortedRows returns can both be
// walked without a copy into a common type.
template <typename Rows>
BasePBView::Bytes LaptimesPBView::Build(CBaseRun* run, const Rows& rows) const {
    if (run == nullptr) {
        // The empty vector means nothing to send, unlike a message without rows.
        return {};
    }
    ViewOnArena view;
    TramoxViewLapTimes::LapTimesView& laps = *view->mutable_lap_times_view();
    laps.set_run_id(run->GetId());
    // Taken once, as the whole message belongs to one run and so to one track.
    const CBaseTrack* track = run->GetTrack();
    for (const CRMLapViewRow* row : rows) {
        if (row != nullptr && IsSent(*row)) {
            FillRow(*laps.add_lap_times_view_row(), *row, track);
        }
    }
    return view.Serialize();
}
