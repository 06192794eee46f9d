/*
 * Holds the decisions of the flag time dialog as functions of their arguments alone: the picture
 * comes from two bit fields of the row's flags, and permission to write comes from the row's
 * clocks, its passing time and the picker.
 */
#include "console/timing/FlagTimeModel.h"

#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerPayloads.h"

namespace {

constexpr int kFinishPicture = 14549;
constexpr int kStopPicture = 14562;
constexpr int kWarmupPicture = 14567;
constexpr int kGreenPicture = 14554;
constexpr int kYellowPicture = 14570;
constexpr int kYellowNotCountedPicture = 14569;
constexpr int kRedPicture = 14561;

}  // namespace

// Each field is three bits wide. The event field is tested first, so 2 or 3 there wins over any
// colour. With event 0, colour 3 gives kYellowNotCountedPicture, while colour 0 or 5 to 7 gives
// the warm-up picture.
int FlagTimeModel::PictureId(uint32_t rowFlags) {
    switch ((rowFlags >> CRMLapViewRow::kEventShift) & 7) {
        case 2:
            return kFinishPicture;
        case 3:
            return kStopPicture;
        default:
            break;
    }
    switch ((rowFlags >> CRMLapViewRow::kColourShift) & 7) {
        case 1:
            return kGreenPicture;
        case 2:
            return kYellowPicture;
        case 3:
            return kYellowNotCountedPicture;
        case 4:
            return kRedPicture;
        default:
            return kWarmupPicture;
    }
}

bool FlagTimeModel::CanEdit(const RMLapRow& row) {
    // time4 holds the decoder's clock, time5 the universal time.
    return row.time4 == row.time5;
}

// A picker that was changed and then put back to the row's time has edited set, but still writes
// nothing.
bool FlagTimeModel::ShouldWrite(const RMLapRow& row, bool edited, int64_t pickerTimeUs) {
    return edited && CanEdit(row) && pickerTimeUs != row.passingTime;
}
