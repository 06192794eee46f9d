/*
 * Keeps the most recent passings in a bounded ring and renders them as cells of a list. Append
 * filters incoming passings and overwrites the oldest once the ring is full; PassingAt maps a row,
 * oldest first, to its ring slot. CellText and CellImage both go through PassingAt, so neither
 * depends on where the ring currently starts. The Change returned by Append tells the caller how
 * many rows came in and how many fell off the front.
 */
#include "console/decoders/LivePassingsModel.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/TimeSpan.h"
#include "core/foundation/TransponderCodes.h"
#include "core/model/BaseTimeline.h"

namespace {

constexpr size_t kTextSize = 64;
constexpr uint8_t kKindMask = 0x1C;
const char* const kAdvanced = "lgLabel_Advanced";

uint8_t KindOf(const CBasePassing& passing) {
    // The kind stays in bits 2 to 4 and is not shifted down, so the kind constants have to be
    // compared in that form: bits 0x1D give 0x1C.
    return passing.GetBits() & kKindMask;
}

std::string TimeText(int64_t time, unsigned decimals) {
    char buffer[kTextSize];
    const char* text = FormatTimeSpan(buffer, sizeof buffer, time, 0, decimals, false);
    // A null result from the formatter becomes an empty cell, as building a std::string from null
    // is undefined.
    return text != nullptr ? text : "";
}

}  // namespace

// The widths leave room for the texts in the console's font.
const std::vector<LivePassingsModel::ColumnDef>& LivePassingsModel::Columns() {
    // Built once on the first call; the returned reference stays valid until the program ends.
    static const std::vector<ColumnDef> columns = {
        {kNumberColumn, "#", "", 25, 0, false},
        {kTimeOfDayColumn, "lgHeader_TimeOfDay", "", 105, 0, false},
        {kTransponderColumn, "lgHeader_Car_Transponders", "", 80, 1, false},
        {kTimelineColumn, "lgHeader_Timeline", "", 120, 0, false},
        {kQualityColumn, "lgHeader_Quality", "", 60, 2, false},
        {kHitsColumn, "lgHeader_Hits", "", 45, 1, true},
        {kStrengthColumn, "lgHeader_Strength", "", 65, 1, true},
        {kNoiseColumn, "lgHeader_Noise", "", 50, 1, true},
        {kRtcTimeColumn, "RTC Time", kAdvanced, 100, 1, true},
        {kRtcDiffColumn, "RTC Diff", kAdvanced, 100, 1, true},
        {kUtcTimeColumn, "UTC Time", kAdvanced, 100, 1, true},
        {kUtcDiffColumn, "UTC Diff", kAdvanced, 100, 1, true},
    };
    return columns;
}

int LivePassingsModel::QualityIcon(const CBasePassing& passing) {
    // Bits 18 to 20 hold the quality: calculated bits 0x80000 shift down to 2 and give icon 3.
    // Values other than 1, 2 and 4, zero among them, fall to icon 5.
    switch ((passing.GetCalculatedBits() >> 18) & 7) {
        case 1:
            return 4;
        case 2:
            return 3;
        case 4:
            return 2;
        default:
            return 5;
    }
}

LivePassingsModel::Change LivePassingsModel::Append(const std::vector<CBasePassing>& passings) {
    Change change;
    for (const CBasePassing& passing : passings) {
        // A passing skipped here is not counted in the change. Without a filter, passings of every
        // timeline are taken.
        if ((m_filter && passing.GetTimelineId() != *m_filter) || KindOf(passing) == kNotKeptKind) {
            continue;
        }
        if (m_count < kMaxPassings) {
            // Not yet full: row 0 is ring index 0 and the ring grows at its end.
            m_ring.push_back(passing);
            ++m_count;
        } else {
            // In a full ring m_first marks the oldest passing, which is replaced, and the next
            // slot becomes the oldest. After the first overwrite m_first is 1, so row 0 is slot 1
            // and the last row wraps round to slot 0.
            m_ring[m_first] = passing;
            m_first = (m_first + 1) % kMaxPassings;
            ++change.dropped;
        }
        // Replacements count as added too, so the number of rows grows by added - dropped. A batch
        // larger than the ring can drop passings it has just added.
        ++change.added;
    }
    return change;
}

void LivePassingsModel::Clear() {
    // Asks for the memory back as well, and resets the start, because Append grows the ring on the
    // assumption that row 0 is slot 0. The filter is kept.
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_first = 0;
    m_count = 0;
}

const CBasePassing* LivePassingsModel::PassingAt(size_t row) const {
    // The row test also guards the modulo: an empty ring has a count of 0, so the division by its
    // size is never reached. The pointer leads into the ring, so do not keep it across Append or
    // Clear.
    return row < m_count ? &m_ring[(m_first + row) % m_ring.size()] : nullptr;
}

std::string LivePassingsModel::TimelineText(uint32_t timelineId) const {
    // Without a lookup the text is made from the id alone. With one, an id it does not know gives
    // an empty cell.
    if (!m_timelines) {
        return TimelineFunctionText(timelineId);
    }
    const CBaseTimeline* timeline = m_timelines(timelineId);
    return timeline != nullptr ? timeline->GetName() : std::string();
}

std::string LivePassingsModel::CellText(size_t row, int column, unsigned decimals) const {
    const CBasePassing* passing = PassingAt(row);
    if (passing == nullptr) {
        return {};
    }
    const CBasePassing& p = *passing;
    // Readings and clock columns stay empty for other kinds, rather than showing a number that
    // looks measured.
    const bool transponder = KindOf(p) == kTransponderKind;
    switch (column) {
        case kTimeOfDayColumn:
            return TimeText(p.GetTimeOfDay(), decimals);
        case kTransponderColumn:
            switch (KindOf(p)) {
                case kTransponderKind: {
                    char buffer[kTextSize];
                    return FormatTransponderCode(buffer, sizeof buffer, p.GetTransponder());
                }
                case kPhotocell1Kind:
                    return LanguageText("lgLabel_Photocell_1");
                case kPhotocell2Kind:
                    return LanguageText("lgLabel_Photocell_2");
                case kExternalStartKind:
                    return LanguageText("lgLabel_External_Start");
                default:
                    return {};
            }
        case kTimelineColumn:
            return TimelineText(p.GetTimelineId());
        case kHitsColumn:
            return transponder ? std::to_string(p.GetHits()) : std::string();
        case kStrengthColumn:
            return transponder ? std::to_string(p.GetStrength()) : std::string();
        case kNoiseColumn:
            return transponder ? std::to_string(p.GetNoise()) : std::string();
        case kRtcTimeColumn:
            return transponder ? TimeText(p.GetRtcTime(), decimals) : std::string();
        case kRtcDiffColumn:
            return transponder ? TimeText(p.GetOffsetTime(), decimals) : std::string();
        case kUtcTimeColumn:
            return transponder ? TimeText(p.GetUtcTime(), decimals) : std::string();
        case kUtcDiffColumn:
            return transponder ? TimeText(p.GetUtcOffsetTime(), decimals) : std::string();
        // The number and quality columns end up here: they have no text from the model, and
        // quality is drawn through CellImage.
        default:
            return {};
    }
}

int LivePassingsModel::CellImage(size_t row, int column) const {
    const CBasePassing* passing = PassingAt(row);
    // -1 stands for no image: a row out of range, another column, or a passing that did not come
    // from a transponder.
    if (passing == nullptr || column != kQualityColumn || KindOf(*passing) != kTransponderKind) {
        return -1;
    }
    return QualityIcon(*passing);
}
