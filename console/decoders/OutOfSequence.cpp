/*
 * Finds passings whose time of day lies before that of their predecessor and prepares them for a
 * list and a summary text. One walk over the run filters the passings and stores each inversion as
 * two neighbouring rows, adding to the sum and maximum on the way. The cell texts and colours rely
 * on that layout: an even row opens a pair, the odd row after it closes it. The summary is worked
 * out from the stored totals, so nothing is walked again for display.
 */
#include "console/decoders/OutOfSequence.h"

#include "core/comm/CommMessages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/DefaultTimeDecimals.h"

#include <cstdio>

namespace {

constexpr double kMicrosPerSecond = 1'000'000.0;
constexpr size_t kTextSize = 64;
// The decimals of the console's time columns.
constexpr size_t kTimeColumnKind = 1;

constexpr COLORREF kPairText = RGB(23, 145, 217);
constexpr COLORREF kPairBackground = RGB(192, 192, 192);
constexpr COLORREF kFirstRowText = RGB(192, 192, 192);
constexpr COLORREF kFirstRowBackground = RGB(230, 230, 230);

// A chosen transponder decides alone; the timeline counts only when the transponder is left at
// kAll.
bool TakesPart(const CBasePassing& passing, const OutOfSequence::Filter& filter) {
    if (filter.transponder != OutOfSequence::kAll) {
        return passing.GetTransponder() == filter.transponder;
    }
    return filter.timeline == OutOfSequence::kAll || passing.GetTimelineId() == filter.timeline;
}

// Hours, minutes and seconds always, with the console's decimals.
std::string TimeText(int64_t time) {
    char buffer[kTextSize];
    const int decimals = GetDefaultTimeDecimals(kTimeColumnKind);
    const char* text =
        FormatTimeSpan(buffer, sizeof buffer, time, 0, static_cast<unsigned>(decimals), false);
    return text != nullptr ? text : "";
}

}  // namespace

OutOfSequence::Result OutOfSequence::Compute(const std::vector<const CBasePassing*>& passings,
                                             const Filter& filter, int64_t thresholdUs) {
    Result result;
    const CBasePassing* previous = nullptr;
    for (const CBasePassing* passing : passings) {
        // Passings left out do not become the predecessor, so neighbours are compared within the
        // filtered run.
        if (passing == nullptr || !TakesPart(*passing, filter)) {
            continue;
        }
        if (previous != nullptr && passing->GetTimeOfDay() < previous->GetTimeOfDay()) {
            const int64_t difference = previous->GetTimeOfDay() - passing->GetTimeOfDay();
            // A difference equal to the threshold is not listed: at 50,000 us, a step back of
            // 50,001 is the first to show.
            if (difference > thresholdUs) {
                result.rows.push_back({*previous, kNoDifference});
                result.rows.push_back({*passing, difference});
                result.sum += static_cast<double>(difference);
                // Only a strictly larger difference replaces the maximum, so of equal ones the
                // earliest pair is named. Both rows are already stored, so Pairs() is the number
                // of the current pair.
                if (difference > result.maximum) {
                    result.maximum = difference;
                    result.maximumPair = result.Pairs();
                }
            }
        }
        // The predecessor moves on even after an inversion. Times of 10, 7, 8 and 9 s list one
        // pair, 10 and 7; times of 10, 7 and 5 s list two, and the passing at 7 stands in both.
        previous = passing;
    }
    return result;
}

std::string OutOfSequence::EmptySummary() {
    return LanguageText("lgLabel_OutOfSequenceSummaryEmpty");
}

std::string OutOfSequence::Summary(const Result& result) {
    const size_t pairs = result.Pairs();
    // Returning here also keeps the average below from dividing by zero.
    if (pairs == 0) {
        return LanguageText("lgLabel_NoOutOfSequences");
    }
    const std::string seconds = LanguageText("lgLabel_Sec");
    // Two differences of 3,000,000 and 2,000,000 us give 5,000,000 / 2 / 1,000,000, shown as
    // 2.500.
    const double average = result.sum / static_cast<double>(pairs) / kMicrosPerSecond;
    const double maximum = static_cast<double>(result.maximum) / kMicrosPerSecond;
    const std::string count = LanguageText("lgLabel_Count");
    const std::string averageLabel = LanguageText("lgLabel_AverageDiff");
    const std::string maximumLabel = LanguageText("lgLabel_MaxDiff");
    // Used twice with the same arguments: the first call writes nothing and returns the length,
    // the second fills a string of that size. The extra byte of capacity is for the terminating
    // null, which lands on the string's own.
    const auto format = [&](char* buffer, size_t capacity) {
        return std::snprintf(buffer, capacity, "%s: %zu\r\n%s: %0.3f %s\r\n%s: %0.3f %s (#%zu)",
                             count.c_str(), pairs, averageLabel.c_str(), average, seconds.c_str(),
                             maximumLabel.c_str(), maximum, seconds.c_str(), result.maximumPair);
    };
    std::string text(static_cast<size_t>(format(nullptr, 0)), '\0');
    format(text.data(), text.size() + 1);
    return text;
}

const std::vector<OutOfSequence::ColumnDef>& OutOfSequence::Columns() {
    // The position in this list is the column number, so the order must match the Column enum.
    static const std::vector<ColumnDef> columns = {
        {"#", 50},
        {"lgHeader_UniqueID", 60},
        {"lgHeader_Timeline", 90},
        {"lgHeader_TxNo", 70},
        {"lgHeader_Time", 90},
        {"lgHeader_Diff", 90},
        {"lgHeader_Hits", 60},
        {"lgHeader_Strength", 60},
    };
    return columns;
}

std::string OutOfSequence::CellText(const Result& result, size_t row, int column,
                                    const TimelineName& timelineName) {
    // A row past the end gives an empty text, for instance when the list asks after the result has
    // shrunk.
    if (row >= result.rows.size()) {
        return {};
    }
    const Row& entry = result.rows[row];
    const CBasePassing& passing = entry.passing;
    switch (column) {
        case kPairColumn:
            // The number stands on the second row of a pair only: row 3 shows 3 / 2 + 1 = 2.
            return row % 2 == 1 ? std::to_string(row / 2 + 1) : std::string();
        case kIdColumn:
            // Shown as a signed number, so an id with its top bit set appears negative: 0xFFFFFFFF
            // reads -1.
            return std::to_string(static_cast<int32_t>(passing.GetId()));
        case kTimelineColumn: {
            std::string name;
            // The lookup may be unset; that and an unknown timeline both end in the question
            // marks.
            if (timelineName && timelineName(passing.GetTimelineId(), name)) {
                return name;
            }
            return "??";
        }
        case kTransponderColumn:
            return std::to_string(static_cast<int32_t>(passing.GetTransponder()));
        case kTimeColumn:
            return TimeText(passing.GetTimeOfDay());
        case kDifferenceColumn:
            // The marker is the largest 64-bit value and must not reach the formatter as a time.
            return entry.difference == kNoDifference ? std::string() : TimeText(entry.difference);
        case kHitsColumn:
            return std::to_string(passing.GetHits());
        case kStrengthColumn:
            return std::to_string(passing.GetStrength());
        default:
            return {};
    }
}

OutOfSequence::Colors OutOfSequence::CellColors(size_t row, int column) {
    // Tested before the row, so the pair column looks the same on both rows of a pair.
    if (column == kPairColumn) {
        return {kPairText, kPairBackground};
    }
    if (row % 2 == 0) {
        return {kFirstRowText, kFirstRowBackground};
    }
    return {RGB(0, 0, 0), RGB(255, 255, 255)};
}
