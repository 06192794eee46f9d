/*
 * Serialises passing records of a run, either a given list or the run's whole set. Both builders
 * open the message with StartView and hand the records one by one to Append, which drops null ones
 * and the kinds that are not sent. FillPassing copies a single record and, being public and
 * static, can be used without a builder.
 */
#include "distribution/datafeed/PassingPBView.h"

#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewPassing.pb.h"

namespace {

constexpr uint32_t kLowBattery = 0x1;
// The kinds the timing does not count: never sent.
constexpr uint8_t kFirstSkippedKind = CBasePassing::kTypeOther;
constexpr uint8_t kLastSkippedKind = CBasePassing::kTypeNotKept;

// Tests the kind alone: deleted and invalid passings get through and are told apart by their
// state.
bool IsSent(const CBasePassing& passing) {
    const uint8_t kind = passing.GetPassingType();
    return kind < kFirstSkippedKind || kind > kLastSkippedKind;
}

// The view of the run, its id set when there is a run.
TramoxViewPassing::PassingView& StartView(ViewOnArena& view, const CBaseRun* run) {
    // Asking for the mutable message marks it as present, so the envelope says it is a passing
    // view even without a run or passings.
    TramoxViewPassing::PassingView& passings = *view->mutable_passing_view();
    if (run != nullptr) {
        passings.set_run_id(run->GetId());
    }
    return passings;
}

void Append(TramoxViewPassing::PassingView& view, const CBasePassing* passing) {
    if (passing != nullptr && IsSent(*passing)) {
        PassingPBView::FillPassing(*view.add_passings(), *passing);
    }
}

}  // namespace

PassingPBView::PassingPBView() : BasePBView(nullptr, {}) {}

PassingPBView::~PassingPBView() = default;

BasePBView::Bytes PassingPBView::BuildPassingView(CObjectVector<CBasePassing>& passings,
                                                  CBaseRun* run) {
    ViewOnArena view;
    TramoxViewPassing::PassingView& out = StartView(view, run);
    for (size_t index = 0; index < passings.GetCount(); ++index) {
        Append(out, passings.GetAt(index));
    }
    return view.Serialize();
}

BasePBView::Bytes PassingPBView::BuildAllPassings(CBaseRun* run) {
    ViewOnArena view;
    TramoxViewPassing::PassingView& out = StartView(view, run);
    if (run != nullptr) {
        // GetNextPassing takes no position, so the run itself keeps the place of the walk. Nothing
        // called inside this loop may start another walk over the same run's passings, or this one
        // would go on from the wrong place.
        for (const CBasePassing* passing = run->GetFirstPassing(); passing != nullptr;
             passing = run->GetNextPassing()) {
            Append(out, passing);
        }
    }
    return view.Serialize();
}

void PassingPBView::FillPassing(TramoxViewPassing::Passing& out, const CBasePassing& passing) {
    out.set_passing_id(passing.GetId());
    // The warning grades the reception down from high; a warning value with no grade (3, 5 to 7)
    // counts as none.
    out.set_passing_quality(static_cast<TramoxBaseEnums::PassingQuality>(
        TramoxBaseEnums::PQ_HIGH - passing.GetQualityWarning()));
    // A passing that is both deleted and invalid is reported as deleted.
    out.set_passing_state(
        static_cast<TramoxBaseEnums::PassingState>(RecordStateOf(passing.GetBits())));
    out.set_passing_type(static_cast<TramoxBaseEnums::PassingType>(passing.GetPassingType()));
    out.set_time_of_day(passing.GetTimeOfDay());
    out.set_timeline_id(passing.GetTimelineId());
    out.set_transponder_number(passing.GetTransponder());
    out.set_hits(passing.GetHits());
    out.set_strength(passing.GetStrength());
    out.set_noise(passing.GetNoise());
    out.set_competitor_id(passing.GetCompetitorId());
    // The battery mark sits in the calculated bits, a different word from the one the state is
    // read from.
    out.set_has_low_battery((passing.GetCalculatedBits() & kLowBattery) != 0);
}
