/*
 * Holds the passing list as a vector of passing ids and works out each cell's text, icon and
 * colours on request. Fill and Append put ids into the rows; the cell methods, the menu and
 * MarkRows go from a row through RowId to the id, then to the record by a lookup or modification
 * callback. A passing's kind, taken from its bits, decides how the rest is read: a flag keeps its
 * flag number in the calculated bits, where other passings keep a calculated mark. The filter and
 * the timeline lookup are shared state, and changing the filter does not rebuild the rows.
 */
#include "console/decoders/RunPassingsModel.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DefaultTimeDecimals.h"
#include "core/model/ModifyPassing.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

// The value that stands for "no time"; TimeText and DateText show it as an empty cell instead of
// formatting it.
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr size_t kTextSize = 64;  // the cells' texts hold at most 63 characters
// The decimals of the console's time columns.
constexpr size_t kTimeColumnKind = 1;
// Decoder ids whose low 24 bits are above this one carry the low half of a MAC address.
constexpr uint32_t kLowestMacDecoder = 0x100;

// Timeline flags that colour the timeline cell.
constexpr uint8_t kTimelineBlueFlag = 4;
constexpr uint8_t kTimelineGreenFlag = 2;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kIdBackground = RGB(240, 240, 240);
constexpr COLORREF kPhotocellBackground = RGB(255, 255, 0);
constexpr COLORREF kPhotocellText = RGB(128, 128, 128);
constexpr COLORREF kMarkedText = RGB(255, 0, 0);
constexpr COLORREF kMarkedBackground = RGB(192, 192, 192);
constexpr COLORREF kBlue = RGB(23, 145, 217);
constexpr COLORREF kGreen = RGB(84, 177, 39);
constexpr COLORREF kRed = RGB(222, 50, 50);

// The race flags of bits 0-2 and the further flags of bits 3-5.
constexpr std::array<const char*, 5> kRaceFlags = {"lgLabel_Warmup_Flag", "lgLabel_Green_Flag",
                                                   "lgLabel_Yellow_Flag", "lgLabel_YellowNC_Flag",
                                                   "lgLabel_Red_Flag"};
constexpr std::array<const char*, 4> kFurtherFlags = {"", "lglabel_White_Flag",
                                                      "lgLabel_Finish_Flag", "lgLabel_Extra_Flag"};
// The background comes first here, while Colors has the text first, so CellColors copies the two
// by name.
struct FlagColors {
    COLORREF background;
    COLORREF text;  // kDefaultColor: the text colour stays
};
// Indexed by bits 3-5 of the flag byte, but used only when bits 0-2 are zero. Entry 0 therefore
// colours a flag whose two fields are both zero.
constexpr std::array<FlagColors, 4> kFurtherFlagColors = {{
    {RGB(128, 39, 197), kWhite},
    {RGB(230, 230, 230), kBlack},
    {kBlack, kWhite},
    {RGB(128, 128, 128), kWhite},
}};
constexpr std::array<COLORREF, 5> kRaceFlagBackgrounds = {kWhite, kGreen, RGB(255, 231, 15),
                                                          RGB(226, 199, 0), kRed};

uint32_t FlagByte(const CBasePassing& passing) {
    return passing.GetCalculatedBits() & 0xFF;
}

// Valid only for passings that are not flags. In a flag this bit belongs to the flag number, so
// race flag 1 would read as calculated; callers rule flags out first.
bool CalculatedBitSet(const CBasePassing& passing) {
    return (passing.GetCalculatedBits() & 1) != 0;
}

std::string TimeText(int64_t time) {
    if (time == kNoTime) {
        return {};
    }
    char buffer[kTextSize];
    const int decimals = GetDefaultTimeDecimals(kTimeColumnKind);
    const char* text =
        FormatTimeSpan(buffer, sizeof buffer, time, 1, static_cast<unsigned>(decimals), false);
    // A null result from the formatter becomes an empty text, since a std::string must not be
    // built from a null pointer.
    return text != nullptr ? text : "";
}

// The date of a time of day, broken down without zone correction: times of day are local.
std::string DateText(int64_t time) {
    if (time == kNoTime) {
        return {};
    }
    char buffer[kTextSize];
    // Times are in microseconds and the formatter is given whole seconds, so the fraction is
    // dropped.
    return FormatTimeStamp(buffer, sizeof buffer, "%d/%m/%Y", time / kMicrosPerSecond, true);
}

}  // namespace

// The widths leave room for the texts in the console's font, which is wider than the one the
// lists were first laid out for.
const std::vector<RunPassingsModel::ColumnDef>& RunPassingsModel::Columns() {
    // Built on the first call and kept for the rest of the program, so callers may hold on to the
    // reference.
    static const std::vector<ColumnDef> columns = {
        {kIdColumn, "ID", "ID", true, 60},
        {kTimelineColumn, "Timeline", "lgHeader_Timeline", false, 120},
        {kTransponderColumn, "Tran. No.", "lgHeader_TxNo", true, 90},
        {kTimeOfDayColumn, "Time of Day", "lgHeader_TimeOfDay", true, 105},
        {kHitsColumn, "Hits", "lgHeader_Hits", true, 45},
        {kStrengthColumn, "Str.", "lgHeader_Strength", true, 65},
        {kNoiseColumn, "Noise", "lgHeader_Noise", true, 50},
        {kRtcTimeColumn, "RTC Time", "lgLabel_RTCTime", true, 105},
        {kUtcTimeColumn, "UTC Time", "lgHeader_UTCTime", true, 105},
        {kRtcOffsetColumn, "RTC Offset", "lgHeader_RTC_Offset", true, 85},
        {kUtcOffsetColumn, "UTC Offset", "lgHeader_UTC_Offset", true, 85},
        {kDateColumn, "Date", "lgHeader_Date", false, 85},
        {kMacColumn, "MAC", "lgLabel_MAC", false, 140},
        {kDriverColumn, "Driver ID", "lgLabel_DriverID", true, 70},
    };
    return columns;
}

uint8_t RunPassingsModel::Kind(const CBasePassing& passing) {
    // The mask drops the deleted and invalid marks in bits 0 and 1, so marking a passing never
    // changes its kind: 0x11 & 0x1C is 0x10, still a flag.
    return passing.GetBits() & kKindMask;
}

bool RunPassingsModel::IsPhotocell(const CBasePassing& passing) {
    const uint8_t kind = Kind(passing);
    return kind == kPhotocell1Kind || kind == kPhotocell2Kind || kind == kPhotocellCameraKind;
}

std::string RunPassingsModel::FlagName(uint32_t calculatedBits) {
    const uint32_t flag = calculatedBits & 0xFF;
    if (flag > 7) {
        // Reached when any bit above the low three is set, and the race bits are then ignored.
        // 0x10 gives 16 >> 3 = 2, the finish flag; 0x20 gives 4, beyond the list, hence "?".
        const uint32_t further = (flag >> 3) & 7;
        if (further >= kFurtherFlags.size()) {
            return "?";
        }
        return *kFurtherFlags[further] == '\0' ? std::string()
                                               : LanguageText(kFurtherFlags[further]);
    }
    return flag < kRaceFlags.size() ? LanguageText(kRaceFlags[flag]) : "?";
}

// The lookup must hold a callable, because PassingAt calls it without a test. The timeline lookup
// may stay empty and is guarded by HasTrack.
RunPassingsModel::RunPassingsModel(PassingLookup lookup) : m_lookup(std::move(lookup)) {}

bool RunPassingsModel::Passes(const CBasePassing& passing) const {
    // Flags pass whatever transponder they carry, so a filtered list still shows them between the
    // passings. A new filter counts from the next Fill or Append; rows already listed stay.
    return m_filter.empty() || m_filter.count(passing.GetTransponder()) > 0 || IsFlag(passing);
}

void RunPassingsModel::Fill(const std::vector<const CBasePassing*>& passings, bool filtered) {
    m_rows.clear();
    // Room for the unfiltered case, the most rows this call can add.
    m_rows.reserve(passings.size());
    for (const CBasePassing* passing : passings) {
        if (passing != nullptr && (!filtered || Passes(*passing))) {
            m_rows.push_back(passing->GetId());
        }
    }
}

int RunPassingsModel::Append(const std::vector<const CBasePassing*>& passings) {
    const size_t before = m_rows.size();
    for (const CBasePassing* passing : passings) {
        // Unlike Fill, this always applies the filter. Ids already listed are not searched for, so
        // a passing handed in twice gets two rows.
        if (passing != nullptr && Passes(*passing)) {
            m_rows.push_back(passing->GetId());
        }
    }
    return static_cast<int>(m_rows.size() - before);
}

int64_t RunPassingsModel::RowId(int row) const {
    // The wider type keeps -1 apart from every 32-bit id, 0xFFFFFFFF included. Negative rows are
    // turned away before the cast to size_t, which would make them huge.
    return row >= 0 && row < RowCount() ? int64_t{m_rows[static_cast<size_t>(row)]} : -1;
}

const CBasePassing* RunPassingsModel::PassingAt(int row) const {
    const int64_t id = RowId(row);
    // Null has two causes, a row out of range and a passing that is no longer held; callers treat
    // both as an empty row. The pointer is fetched afresh on each call and is not stored.
    return id < 0 ? nullptr : m_lookup(static_cast<uint32_t>(id));
}

std::string RunPassingsModel::CellText(int row, int column) const {
    const CBasePassing* passing = PassingAt(row);
    if (passing == nullptr) {
        return {};
    }
    // Flags are split off before PassingText, which would print their calculated bits' companions
    // such as hits and strength as if a transponder had been read. Only three columns have text
    // for a flag.
    if (IsFlag(*passing)) {
        switch (column) {
            case kIdColumn:
                return std::to_string(passing->GetId());
            case kTransponderColumn:
                return FlagName(passing->GetCalculatedBits());
            case kDateColumn:
                return DateText(passing->GetTimeOfDay());
            default:
                return {};
        }
    }
    return PassingText(*passing, column);
}

std::string RunPassingsModel::PassingText(const CBasePassing& passing, int column) const {
    switch (column) {
        case kIdColumn:
            return std::to_string(passing.GetId());
        case kTimelineColumn: {
            if (!HasTrack()) {
                return {};
            }
            const CBaseTimeline* timeline = m_timelines(passing.GetTimelineId());
            return timeline != nullptr ? timeline->GetName() : "??";
        }
        case kTransponderColumn: {
            if (passing.GetTransponder() == CBasePassing::kNoTransponder) {
                return LanguageText("lgLabel_Unassigned");
            }
            char buffer[kTextSize];
            return FormatTransponderCode(buffer, sizeof buffer, passing.GetTransponderCode());
        }
        case kTimeOfDayColumn:
            return TimeText(passing.GetTimeOfDay());
        case kHitsColumn:
            return std::to_string(passing.GetHits());
        case kStrengthColumn:
            return std::to_string(passing.GetStrength());
        case kNoiseColumn:
            return std::to_string(passing.GetNoise());
        case kRtcTimeColumn:
            return TimeText(passing.GetRtcTime());
        case kUtcTimeColumn:
            return TimeText(passing.GetUtcTime());
        case kRtcOffsetColumn:
            return TimeText(passing.GetOffsetTime());
        case kUtcOffsetColumn:
            return TimeText(passing.GetUtcOffsetTime());
        case kDateColumn:
            return DateText(passing.GetTimeOfDay());
        case kMacColumn: {
            // The top byte of the decoder id is ignored. 0x123456 ends the text in 12-34-56; 0x100
            // leaves the cell empty, and 0x101 is the first to show, as 00-01-01.
            const uint32_t low = passing.GetDecoderId() & 0xFFFFFF;
            if (low <= kLowestMacDecoder) {
                return {};
            }
            char buffer[kTextSize];
            std::snprintf(buffer, sizeof buffer, "0A-5C-E1-%02X-%02X-%02X", (low >> 16) & 0xFF,
                          (low >> 8) & 0xFF, low & 0xFF);
            return buffer;
        }
        case kDriverColumn:
            return passing.GetDriver() == CBasePassing::kNoDriver
                       ? "-"
                       : std::to_string(passing.GetDriver());
        default:
            return {};
    }
}

int RunPassingsModel::CellImage(int row, int column) const {
    const CBasePassing* passing = PassingAt(row);
    if (passing == nullptr || column != kIdColumn) {
        // No image at all, as opposed to kNoIcon, which is entry 0 of the image list.
        return -1;
    }
    const bool deleted = (passing->GetBits() & CBasePassing::kDeleted) != 0;
    // Returns before the calculated test below, which would misread the flag number. Deleted is
    // the one mark shown for a flag.
    if (IsFlag(*passing)) {
        return deleted ? kDeletedIcon : kNoIcon;
    }
    // The last rule that applies wins.
    int icon = kNoIcon;
    const bool manual = Kind(*passing) == kManualKind;
    if (manual) {
        icon = kManualIcon;
    } else if (IsPhotocell(*passing)) {
        icon = kPhotocellIcon;
    }
    if (CalculatedBitSet(*passing)) {
        icon = kCalculatedIcon;
    }
    // A manual passing keeps its icon when invalid, though not when deleted. A calculated, invalid
    // photocell passing goes from photocell to calculated to invalid.
    if ((passing->GetBits() & CBasePassing::kInvalid) != 0 && !manual) {
        icon = kInvalidIcon;
    }
    if (deleted) {
        icon = kDeletedIcon;
    }
    return icon;
}

// The steps run from general to specific and later ones overwrite earlier ones, so their order
// decides the result.
RunPassingsModel::Colors RunPassingsModel::CellColors(int row, int column) const {
    Colors colors;
    const CBasePassing* passing = PassingAt(row);
    if (passing == nullptr) {
        return colors;
    }
    const CBasePassing& p = *passing;
    const bool flag = IsFlag(p);
    // 1. The id column, and photocell passings.
    if (column == kIdColumn) {
        // Takes precedence over the photocell colours, so the id cell of a photocell passing stays
        // grey.
        colors.background = kIdBackground;
    } else if (IsPhotocell(p)) {
        colors.background = kPhotocellBackground;
        colors.text = kPhotocellText;
    }
    // 2. Flags by the flag they hold; a flag number outside the lists keeps the colours.
    if (flag) {
        const uint32_t race = FlagByte(p) & 7;
        const uint32_t further = (FlagByte(p) >> 3) & 7;
        // Race flags 1 to 4 change the background and leave the text as it was. Race values 5 to 7
        // match neither branch and change nothing.
        if (race == 0 && further < kFurtherFlagColors.size()) {
            colors.background = kFurtherFlagColors[further].background;
            colors.text = kFurtherFlagColors[further].text;
        } else if (race > 0 && race < kRaceFlagBackgrounds.size()) {
            colors.background = kRaceFlagBackgrounds[race];
        }
    }
    // 3. Deleted and invalid passings.
    const bool deleted = (p.GetBits() & CBasePassing::kDeleted) != 0;
    const bool invalid = (p.GetBits() & CBasePassing::kInvalid) != 0;
    // Deleted marks the whole row, while invalid alone marks only the time of day cell.
    if (deleted || (invalid && column == kTimeOfDayColumn)) {
        colors.text = kMarkedText;
        colors.background = kMarkedBackground;
        // An invalid time cell is finished here. A deleted row goes on, so its timeline and
        // transponder cells can still take the colours of the steps below.
        if (!deleted) {
            return colors;
        }
    }
    // 4. The timeline of a decoder passing.
    if (column == kTimelineColumn && Kind(p) == kDecoderKind && HasTrack()) {
        // A timeline that is not found, or has neither flag, leaves the colours as they are. Blue
        // wins when both flags are set.
        if (const CBaseTimeline* timeline = m_timelines(p.GetTimelineId())) {
            if ((timeline->GetFlags() & kTimelineBlueFlag) != 0) {
                colors = {kWhite, kBlue};
            } else if ((timeline->GetFlags() & kTimelineGreenFlag) != 0) {
                colors = {kWhite, kGreen};
            }
        }
    }
    // 5. The transponder: not a competitor's in blue, a calculated passing on red.
    if (column == kTransponderColumn) {
        // For a flag, bit 0 is part of its number and must not turn the cell red, so flags take
        // the transponder test.
        if (!CalculatedBitSet(p) || flag) {
            const uint32_t transponder = p.GetTransponder();
            // Only the text changes here, so a background from an earlier step remains.
            // 100,663,295 keeps its text colour, 100,663,296 turns blue.
            if (transponder == CBasePassing::kNoTransponder ||
                transponder > kHighestCompetitorTransponder) {
                colors.text = kBlue;
            }
        } else {
            colors = {kBlack, kRed};
        }
    }
    return colors;
}

std::vector<ZMenuItem> RunPassingsModel::ContextMenu(int row) const {
    std::vector<ZMenuItem> items;
    const CBasePassing* passing = PassingAt(row);
    if (passing == nullptr) {
        return items;
    }
    // Each mark offers only its opposite action, judged by this one passing and not by any other
    // rows.
    if ((passing->GetBits() & CBasePassing::kDeleted) == 0) {
        items.push_back(
            ZMenuItem::Command(kDeletePassings, LanguageText("lgMenu_Delete_Passings")));
    } else {
        items.push_back(
            ZMenuItem::Command(kUndeletePassings, LanguageText("lgMenu_Undelete_Passings")));
    }
    // Flags can be deleted but not invalidated, so their menu ends after one entry.
    if (!IsFlag(*passing)) {
        if ((passing->GetBits() & CBasePassing::kInvalid) == 0) {
            items.push_back(ZMenuItem::Command(kInvalidatePassings,
                                               LanguageText("lgMenu_Invalidate_Passings")));
        } else {
            items.push_back(
                ZMenuItem::Command(kValidatePassings, LanguageText("lgMenu_Validate_Passings")));
        }
    }
    return items;
}

int RunPassingsModel::MarkRows(const std::vector<int>& rows, Mark mark, bool set,
                               const ModifyPassing& modify) const {
    const uint8_t bit = mark == Mark::kDeleted ? CBasePassing::kDeleted : CBasePassing::kInvalid;
    int changed = 0;
    for (int row : rows) {
        const int64_t id = RowId(row);
        if (id < 0) {
            continue;
        }
        CModifyPassing* record = modify(static_cast<uint32_t>(id));
        if (record == nullptr) {
            continue;  // no longer held: skipped
        }
        // Only the chosen bit changes; the kind in bits 2-4 and the other mark are kept. Deleting
        // a manual passing turns 12 into 13, and undeleting gives 12 again. The cast is needed
        // because the operators work on int.
        record->SetBits(
            static_cast<uint8_t>(set ? record->GetBits() | bit : record->GetBits() & ~bit));
        // Counts the records written, even where the bit already had the wanted value.
        ++changed;
    }
    return changed;
}
