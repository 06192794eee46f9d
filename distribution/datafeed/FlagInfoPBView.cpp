/*
 * Sends the flag periods of the bound view, one timing per row, under the id of the run that was
 * bound with it. The laps and times are copied from their columns, while colour and kind are
 * unpacked from one flag word. There is no deletion message here: a deleted period goes out as a
 * row with its deleted mark set.
 */
#include "distribution/datafeed/FlagInfoPBView.h"

#include "core/comm/VxViewRow.h"
#include "core/model/BaseRun.h"
#include "distribution/datafeed/ViewOnArena.h"
#include "distribution/protobuf/TramoxBaseEnums.pb.h"
#include "distribution/protobuf/TramoxViewFlag.pb.h"

#include <utility>

namespace {

// Bits 16-18 of the flag word are the colour, bits 19-21 the kind; kinds beyond the three the
// feed names count as a normal flag.
constexpr uint32_t kColourShift = 16;
// A word of 0x00130000 gives colour 3 (0x13 & 7) and kind 2 (0x13 >> 3).
constexpr uint32_t kKindShift = 19;
constexpr uint32_t kThreeBits = 7;
constexpr uint32_t kLastKind = 3;

}  // namespace

FlagInfoPBView::FlagInfoPBView(CRMCommInterface* comm, std::string name)
    : BasePBView(comm, std::move(name)) {}

FlagInfoPBView::~FlagInfoPBView() = default;

BasePBView::Bytes FlagInfoPBView::BuildMessage() {
    ViewOnArena view;
    TramoxViewFlag::FlagView* flags = view->mutable_flag_view();
    if (GetRun() != nullptr) {
        // Without a run the id stays unset, but the rows are still sent.
        flags->set_run_id(GetRun()->GetId());
    }
    for (const CVxViewRow* row : GetRows()) {
        if (row == nullptr) {
            continue;
        }
        TramoxViewFlag::FlagTiming* timing = flags->add_flag_timings();
        timing->set_unique_id(static_cast<uint32_t>(row->GetId()));
        // Times go bit for bit, so no time arrives as the largest signed value.
        timing->set_flag_start_time(static_cast<uint64_t>(GetInt64(*row, "lgHeader_Begin")));
        timing->set_flag_end_time(static_cast<uint64_t>(GetInt64(*row, "lgHeader_End")));
        timing->set_flag_duration_time(static_cast<uint64_t>(GetInt64(*row, "lgHeader_TotalTm")));
        timing->set_lap_leader(GetValue(*row, "lgHeader_LeadLap"));
        timing->set_flag_duration_laps(GetValue(*row, "lgHeader_TotalLaps"));
        timing->set_is_deleted(GetValue(*row, "lgHeader_Deleted") != 0);
        // The cast to unsigned comes before the shifts, so that a word with its top bit set is
        // shifted as plain bits.
        const auto word = static_cast<uint32_t>(GetInt(*row, "lgHeader_RMFlags"));
        const uint32_t kind = (word >> kKindShift) & kThreeBits;
        timing->set_flag(
            static_cast<TramoxBaseEnums::FlagState>((word >> kColourShift) & kThreeBits));
        // Three bits can hold 0 to 7; kind 3 goes as it is, kind 5 becomes 0.
        timing->set_flag_special(
            static_cast<TramoxBaseEnums::FlagStateSpecial>(kind <= kLastKind ? kind : 0));
    }
    return view.Serialize();
}
