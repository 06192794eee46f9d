/*
 * Turns held-back passings into rows, and chosen rows back into a restore request. Refresh
 * computes a cut-off from the period, collects the known pairs after it and copies the remaining
 * held-back passings into m_rows; the cell methods then read those copies by row index. Restore
 * goes the other way and finds each chosen row's passing in the comm by its ids. A row index is
 * good only until the next Refresh, and the cell methods do not check it, so callers compare it
 * with GetRowCount first.
 */
#include "console/setup/RestorePassingsModel.h"

#include "core/comm/DMComm.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BasePassing.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint8_t kKindMask = 0x1C;
constexpr uint8_t kFlagKind = 0x10;
constexpr uint32_t kFirstTransponderWithoutCar = 0x6000000;

using Rgb = RestorePassingsModel::Rgb;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// Bits 2 to 4 hold the kind: 0x07 counts as kind 0x04 and is special, while 0x0C, the stopwatch's
// kind, and 0x10, a flag, are not.
bool IsSpecialKind(uint8_t bits) {
    const uint8_t kind = bits & kKindMask;
    return kind == 0x04 || kind == 0x08 || kind == 0x18;
}

uint32_t FlagCode(const RestorePassingsModel::Row& row) {
    return row.calculatedBits & 0xFF;
}

}  // namespace

size_t RestorePassingsModel::KeyHash::operator()(const Key& key) const noexcept {
    // Times of day differ in their low bits; the transponder is spread over the high ones.
    uint64_t value = static_cast<uint64_t>(key.timeOfDay) ^
                     (static_cast<uint64_t>(key.transponder) * 0x9E3779B97F4A7C15ULL);
    value ^= value >> 29;
    value *= 0xBF58476D1CE4E5B9ULL;
    value ^= value >> 32;
    return static_cast<size_t>(value);
}

const std::vector<RestorePassingsModel::Period>& RestorePassingsModel::Periods() {
    static const std::vector<Period> periods = {
        {"lgLabel_Last_Hour", 60},
        {"lgLabel_Last_2_Hour", 120},
        {"lgLabel_Last_Day", 1440},
        {"lgLabel_Last_Week", 10080},
    };
    return periods;
}

const std::vector<RestorePassingsModel::ColumnSpec>& RestorePassingsModel::Columns() {
    static const std::vector<ColumnSpec> columns = {
        {"lgHeader_Passing_Time", 95, false},
        {"lgHeader_Date", 80, false},
        {"lgHeader_Car_Transponders", 79, true},
        {"lgHeader_ID", 60, true},
        {"lgHeader_Hits", 35, true},
        {"lgHeader_Strength", 60, true},
        {"lgHeader_Noise", 40, true},
        {"lgLabel_Timeline", 110, true},
    };
    return columns;
}

RestorePassingsModel::RestorePassingsModel(KnownWalk known, TimelineNamer timelines)
    : m_known(std::move(known)), m_timelines(std::move(timelines)) {}

RestorePassingsModel::KnownSet RestorePassingsModel::BuildKnownSet(int64_t cutoff,
                                                                   const KnownWalk& known) {
    KnownSet set;
    if (!known) {
        return set;
    }
    known([&set, cutoff](const CBasePassing& passing) {
        // The bound matches Filter's: a passing exactly on the cut-off is dropped there anyway, so
        // its pair is not needed here.
        if (passing.GetTimeOfDay() > cutoff) {
            set.insert({passing.GetTransponder(), passing.GetTimeOfDay()});
        }
    });
    return set;
}

RestorePassingsModel::Row RestorePassingsModel::CopyOf(const CBasePassing& passing) {
    Row row;
    row.id = passing.GetId();
    row.decoderPassingId = passing.GetDecoderPassingId();
    // The row keeps the transponder code, whereas the known set is keyed on GetTransponder; do not
    // look a row up in that set by this field.
    row.transponder = passing.GetTransponderCode();
    row.timeOfDay = passing.GetTimeOfDay();
    row.timelineId = passing.GetTimelineId();
    row.bits = passing.GetBits();
    row.calculatedBits = passing.GetCalculatedBits();
    row.hits = passing.GetHits();
    row.strength = passing.GetStrength();
    row.noise = passing.GetNoise();
    return row;
}

// Pairs are checked against the known set only, not against each other, so two held-back passings
// with the same transponder and time both get a row.
std::vector<RestorePassingsModel::Row> RestorePassingsModel::Filter(
    int64_t cutoff, const std::vector<std::unique_ptr<CBasePassing>>& stored,
    const KnownSet& known) {
    std::vector<Row> rows;
    for (const auto& passing : stored) {
        if (passing->GetTimeOfDay() <= cutoff ||
            known.contains({passing->GetTransponder(), passing->GetTimeOfDay()})) {
            continue;
        }
        rows.push_back(CopyOf(*passing));
    }
    return rows;
}

void RestorePassingsModel::SetPeriod(size_t index) {
    if (index < Periods().size()) {
        m_period = index;
    }
}

void RestorePassingsModel::Refresh(int64_t now,
                                   const std::vector<std::unique_ptr<CBasePassing>>& stored) {
    // Times are in microseconds: the first period of 60 minutes puts the cut-off 3,600,000,000
    // before now. The factor is 64 bits wide, so the week's 604,800,000,000 does not overflow.
    const int64_t cutoff = now - Periods()[m_period].minutes * kMicrosecondsPerMinute;
    m_rows = Filter(cutoff, stored, BuildKnownSet(cutoff, m_known));
}

bool RestorePassingsModel::OnStoredPassings(
    int64_t now, const std::vector<std::unique_ptr<CBasePassing>>& stored) {
    // The old count must be taken before Refresh replaces the rows. Going from 3 rows to 3 or 4
    // gives true; from 3 to 2, or from 0 to 0, gives false. Only the counts are compared, not
    // which passings they stand for.
    const size_t before = m_rows.size();
    Refresh(now, stored);
    return !m_rows.empty() && m_rows.size() >= before;
}

const char* RestorePassingsModel::FlagNameKey(uint32_t code) {
    static constexpr const char* kNames[] = {
        "lgLabel_Warmup_Flag",   "lgLabel_Green_Flag",  "lgLabel_Yellow_Flag",
        "lgLabel_YellowNC_Flag", "lgLabel_Red_Flag",    nullptr,
        "lglabel_White_Flag",    "lgLabel_Finish_Flag", "lgLabel_Extra_Flag",
    };
    // Codes below 8 index the table directly; higher ones use bits 3 to 5 plus 5. Code 8 gives 1 +
    // 5 = 6, the white flag, and 24 gives 8, the extra flag. Code 5 lands on the null entry and 32
    // gives 9, past the end, so neither has a name.
    const uint32_t index = code < 8 ? code : (code / 8) % 8 + 5;
    return index < std::size(kNames) ? kNames[index] : nullptr;
}

uint32_t RestorePassingsModel::StoreWord(uint32_t transponderCode) {
    // The value for no transponder has to be recognised before masking, since its low 29 bits
    // alone would no longer equal it. A code with only higher bits set, such as 0x20000000, masks
    // to 0 and also yields 0.
    const uint32_t transponder = transponderCode == CBasePassing::kNoTransponder
                                     ? CBasePassing::kNoTransponder
                                     : transponderCode & 0x1FFFFFFF;
    return transponder == 0 || transponder == CBasePassing::kNoTransponder ? 0 : 1;
}

std::string RestorePassingsModel::CellText(size_t index, int column, unsigned decimals) const {
    const Row& row = m_rows[index];
    const bool flag = IsFlag(row);
    char buffer[64] = {};
    switch (column) {
        case kTimeColumn: {
            const char* text =
                FormatTimeSpan(buffer, sizeof buffer, row.timeOfDay, 0, decimals, false);
            return text != nullptr ? text : "";
        }
        case kDateColumn:
            return FormatTimeStamp(buffer, sizeof buffer, "%d/%m/%Y", row.timeOfDay / 1'000'000,
                                   true);
        case kTransponderColumn:
            if (flag) {
                const char* key = FlagNameKey(FlagCode(row));
                return key != nullptr ? Text(key) : "";
            }
            if (row.transponder == CBasePassing::kNoTransponder) {
                return Text("lgLabel_Unassigned");
            }
            return FormatTransponderCode(buffer, sizeof buffer, row.transponder);
        case kIdColumn:
            return std::to_string(row.decoderPassingId);
        default:
            break;
    }
    // Time, date, transponder and ID are answered above for flags too; the remaining columns stay
    // blank for them, which is why the switch is split in two.
    if (flag) {
        return "";
    }
    switch (column) {
        case kHitsColumn:
            return std::to_string(row.hits);
        case kStrengthColumn:
            return std::to_string(row.strength);
        case kNoiseColumn:
            return std::to_string(row.noise);
        case kTimelineColumn:
            return m_timelines ? m_timelines(row.timelineId) : "";
        default:
            return "";
    }
}

int RestorePassingsModel::CellPicture(size_t index, int column) const {
    const Row& row = m_rows[index];
    const bool flag = IsFlag(row);
    if (column == kTransponderColumn) {
        return !flag && (row.bits & kKindMask) == 0x0C ? kStopwatch : kNoPicture;
    }
    if (column != kIdColumn) {
        return kNoPicture;
    }
    // Later tests win over earlier ones: bits 0x07 pass through bulb and battery and end as the
    // cross. A flag can only get the cross.
    int picture = kNoPicture;
    if (!flag && IsSpecialKind(row.bits)) {
        picture = kBulb;
    }
    if (!flag && (row.bits & 0x02) != 0) {
        picture = kBattery;
    }
    if ((row.bits & 0x01) != 0) {
        picture = kCross;
    }
    return picture;
}

// Colours are laid on in layers, so the order of the blocks is the precedence: kind or flag first,
// then bit 0x01, then the hits column's own marks. A row with bits 0x05 is first grey on yellow
// and ends red on light grey. The time column skips the first layer but not the second.
RestorePassingsModel::CellColours RestorePassingsModel::ColoursOf(const Row& row, int column) {
    CellColours colours{kBlack, column == kTimeColumn ? Rgb{240, 240, 240} : kWhite};
    const bool flag = IsFlag(row);
    if (column != kTimeColumn) {
        if (!flag && IsSpecialKind(row.bits)) {
            colours = {kGrey, {255, 255, 0}};
        } else if (flag) {
            const uint32_t code = FlagCode(row);
            switch (code & 7) {
                case 1:
                    colours = {kBlack, {84, 177, 39}};
                    break;
                case 2:
                    colours = {kBlack, {255, 231, 15}};
                    break;
                case 3:
                    colours = {kBlack, {226, 199, 0}};
                    break;
                case 4:
                    colours = {kBlack, {222, 50, 50}};
                    break;
                // With the low three bits clear, bits 3 to 5 pick the colours: code 0 is white on
                // purple, 16 white on black. Values 4 to 7 keep the default pair.
                case 0:
                    switch ((code / 8) % 8) {
                        case 0:
                            colours = {kWhite, {128, 39, 197}};
                            break;
                        case 1:
                            colours = {kBlack, {230, 230, 230}};
                            break;
                        case 2:
                            colours = {kWhite, kBlack};
                            break;
                        case 3:
                            colours = {kWhite, kGrey};
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
    }
    if ((row.bits & 0x01) != 0) {
        colours = {{255, 0, 0}, {192, 192, 192}};
    }
    // Just one half of the pair is replaced here; the other keeps what the layers above chose.
    if (column == kHitsColumn && !flag) {
        if ((row.calculatedBits & 0x01) != 0) {
            colours.back = {222, 50, 50};
        } else if (row.transponder >= kFirstTransponderWithoutCar) {
            // A passing without transponder reads as all ones and counts among these.
            colours.text = {23, 145, 217};
        }
    }
    return colours;
}

RestorePassingsModel::RestoreResult RestorePassingsModel::Restore(CDMComm& comm,
                                                                  const std::vector<size_t>& rows) {
    RestoreResult result;
    // Sorting and dropping duplicates makes the logged ids follow row order and keeps a row from
    // being handled twice: 5, 2, 2 becomes 2, 5.
    std::vector<size_t> ordered = rows;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    for (size_t index : ordered) {
        if (index >= m_rows.size()) {
            continue;
        }
        const Row& row = m_rows[index];
        // The held list is fetched and searched anew for every row, because choosing a passing
        // moves it out of that list and an earlier iterator would no longer hold.
        const auto& held = comm.GetHistoricalPassings();
        const auto it = std::find_if(held.begin(), held.end(), [&row](const auto& passing) {
            return passing->GetId() == row.id &&
                   passing->GetDecoderPassingId() == row.decoderPassingId;
        });
        if (it == held.end()) {
            continue;
        }
        comm.ChooseHistoricalPassing(it->get());
        // First and last go by row order, not by smallest and largest id; with nothing restored
        // both stay -1.
        if (result.count == 0) {
            result.firstId = row.decoderPassingId;
        }
        result.lastId = row.decoderPassingId;
        ++result.count;
    }
    if (result.count > 0) {
        comm.CommitChanges();
    }
    return result;
}

std::string RestorePassingsModel::RestoreLogLine(const RestoreResult& result) {
    return "Operator restored " + std::to_string(result.count) + " passings. (First id " +
           std::to_string(result.firstId) + ", Last id " + std::to_string(result.lastId) + ")";
}
