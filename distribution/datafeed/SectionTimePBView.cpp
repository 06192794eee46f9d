/*
 * Serializes section results into a section-time View, either one result or the whole list of a
 * lap view. Both builders set the run's id on the view once and leave the rows to FillRow, which
 * copies a result's values and takes only the length unit from the run's track.
 */
#include "distribution/datafeed/SectionTimePBView.h"

#include "core/comm/RMLapView.h"
#include "core/comm/RMSectionResult.h"
#include "core/model/BaseRun.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewSectionTime.pb.h"

SectionTimePBView::SectionTimePBView() : BasePBView(nullptr, {}) {}

SectionTimePBView::~SectionTimePBView() = default;

// Adds its row even without a run; then the view has no run id and FillRow asks for the length
// unit of a null track.
BasePBView::Bytes SectionTimePBView::BuildSectionTimeView(CBaseRun* run,
                                                          const CRMSectionResult& result) {
    ViewOnArena view;
    TramoxViewSectionTime::SectionTimeView& times = *view->mutable_section_time_view();
    if (run != nullptr) {
        times.set_run_id(run->GetId());
    }
    FillRow(*times.add_section_times_view_row(), run, result);
    return view.Serialize();
}

BasePBView::Bytes SectionTimePBView::BuildAllSectionTimes(CBaseRun* run,
                                                          const CRMLapView* lapView) {
    ViewOnArena view;
    TramoxViewSectionTime::SectionTimeView& times = *view->mutable_section_time_view();
    // The run's id is set inside this test, so without a lap view it is left out too.
    if (lapView != nullptr) {
        if (run != nullptr) {
            times.set_run_id(run->GetId());
        }
        const auto& results = lapView->GetSectionResults();
        // Makes room for the rows in one step; protobuf counts in int, hence the cast. Null
        // results are skipped, so fewer rows than reserved may follow.
        times.mutable_section_times_view_row()->Reserve(static_cast<int>(results.size()));
        for (const auto& result : results) {
            if (result != nullptr) {
                FillRow(*times.add_section_times_view_row(), run, *result);
            }
        }
    }
    return view.Serialize();
}

void SectionTimePBView::FillRow(TramoxViewSectionTime::SectionTimeViewRow& row, const CBaseRun* run,
                                const CRMSectionResult& result) {
    row.set_unique_id(static_cast<uint32_t>(result.uniqueId));
    row.set_competitor_id(static_cast<uint32_t>(result.competitorId));
    row.set_section_id(static_cast<uint32_t>(result.sectionId));
    row.set_section_time(result.sectionTime);
    row.set_section_speed(result.sectionSpeed);
    row.set_lap(result.lap);
    row.set_leader_lap(result.leaderLap);
    row.set_elapsed_time(result.elapsedTime);
    row.set_entry_time(result.entryTime);
    row.set_exit_time(result.exitTime);
    // The unit is looked up for each row from the run's track, since a result does not supply it
    // here.
    row.set_length_unit(static_cast<TramoxBaseEnums::LengthUnit>(
        LengthUnitOf(run != nullptr ? run->GetTrack() : nullptr)));
}
