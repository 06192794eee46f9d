#pragma once

#include <cstdint>

struct RMLapRow;

// The flag time dialog's rules without widgets: the flag's picture, whether its time may be
// changed, and whether OK writes it.
class FlagTimeModel {
public:
    // The picture of a flag row: finish and stop by kind, the others by colour.
    static int PictureId(uint32_t rowFlags);
    // Only a flag whose decoder (RTC) and universal (UTC) times agree is moved: a flag whose two
    // clocks differ would be moved in one of them only.
    static bool CanEdit(const RMLapRow& row);
    // OK writes the picker's time only when the operator changed it and it differs from the
    // row's; an untouched picker, which may show fewer decimals than the row holds, writes
    // nothing.
    static bool ShouldWrite(const RMLapRow& row, bool edited, int64_t pickerTimeUs);
};
