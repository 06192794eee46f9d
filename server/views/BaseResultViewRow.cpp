/*
 * Writes the section cells of a competitor's row: a speed cell, a time cell or both for a section,
 * taken from the current or best results of the result row, from one lap or from one pit stop. The
 * cells are put one after another without a column number, so a section that has no result still
 * gets placeholders, which keep later cells under their columns. Lap sections can also be written
 * from a kept list of values, which a row compares with the lap to see whether its cells would
 * change. Both ways end in PutSectionValueCell, where placeholders, "STOP" and the result's own
 * attribute are settled.
 */
#include "server/views/BaseResultViewRow.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseSection.h"
#include "server/results/LapRow.h"
#include "server/results/PitResult.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"
#include "server/views/BaseResultView.h"

#include <bit>
#include <charconv>
#include <string>

namespace {

// These two are arguments for the view's GetDecimals, which picks a setting by them; they are not
// numbers of decimals.
constexpr int kSectionDecimals = 0;
constexpr int kSpeedDecimals = 1;
constexpr uint8_t kRunBest = 4;

}  // namespace

CBaseResultViewRow::CBaseResultViewRow(uint32_t rowId, CBaseResultView& view, CResultRow* resultRow)
    : CBaseViewRow(rowId, view.GetParameters()), m_view(view), m_resultRow(resultRow) {}

CBaseResultViewRow::~CBaseResultViewRow() = default;

// The lap memo and its place stay as they were here, so a row that reads its lap through a memo
// needs SetLapMemo again for the new lap.
void CBaseResultViewRow::Renew(uint32_t rowId, CResultRow* resultRow) {
    CBaseViewRow::Renew(rowId);
    m_resultRow = resultRow;
}

std::string CBaseResultViewRow::FormatFixed(double value, int decimals) {
    // The largest double has 309 digits before the point in fixed notation, so 400 characters
    // leave room for a sign, the point and 89 decimals. Should the text still not fit, to_chars
    // reports an error and the result is an empty string. FormatFixed(12.345, 1) gives "12.3".
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

void CBaseResultViewRow::PutSectionResultCell(const CSectionResult* result, bool speed,
                                              int decimals, uint8_t attribute, const char* text) {
    // Fills just the quantity this cell shows; the other keeps its default, which does no harm
    // because these values serve one cell and are not compared with a row's kept ones.
    SectionValues values;
    values.hasResult = result != nullptr;
    if (result != nullptr) {
        values.stopped = result->IsStopped();
        values.marker = result->GetMarker();
        if (speed) {
            values.speedBits = std::bit_cast<uint64_t>(result->GetSpeed());
            values.speedDecimals = static_cast<int8_t>(decimals);
        } else {
            values.time = result->GetSectionTime();
            values.timeDecimals = static_cast<int8_t>(decimals);
        }
    }
    PutSectionValueCell(values, speed, attribute, text);
}

void CBaseResultViewRow::PutSectionValueCell(const SectionValues& values, bool speed,
                                             uint8_t attribute, const char* text) {
    // This comes first because the remaining fields mean nothing without a result. The caller's
    // attribute gives way to kMissingSection, but its text is kept, so a best-lap text still
    // appears where the current result is missing.
    if (!values.hasResult) {
        const char* placeholder = text != nullptr ? text : "";
        if (speed) {
            PutDoubleCell(0.0, kMissingSection, placeholder);
        } else {
            PutTimeCell(kNoTime, kMissingSection, kDefaultDecimals, placeholder);
        }
        return;
    }
    if (attribute == kOwnAttribute) {
        attribute = values.marker;
    }
    // The test is for null, so a caller's text wins over "STOP" even when it is empty.
    if (text == nullptr && values.stopped) {
        text = "STOP";
    }
    if (speed) {
        const double value = std::bit_cast<double>(values.speedBits);
        // The speed's text is made here with the decimals carried in the values, while a time goes
        // to PutTimeCell with its decimals and a text that may be null.
        const std::string made =
            text != nullptr ? std::string(text) : FormatFixed(value, values.speedDecimals);
        PutDoubleCell(value, attribute, made.c_str());
        return;
    }
    PutTimeCell(values.time, attribute, static_cast<uint8_t>(values.timeDecimals), text);
}

void CBaseResultViewRow::PutSectionPair(const CBaseSection& section, const CSectionResult* result,
                                        uint8_t attribute, const char* text) {
    PutSectionPair(section, result, attribute, attribute, text);
}

// A section that shows both speed and time gets the same text in both cells; only the attributes
// can differ.
void CBaseResultViewRow::PutSectionPair(const CBaseSection& section, const CSectionResult* result,
                                        uint8_t speedAttribute, uint8_t timeAttribute,
                                        const char* text) {
    if (CBaseResultView::ShowsSpeed(section)) {
        PutSectionResultCell(result, true, m_view.GetDecimals(kSpeedDecimals), speedAttribute,
                             text);
    }
    if (CBaseResultView::ShowsTime(section)) {
        PutSectionResultCell(result, false, m_view.GetDecimals(kSectionDecimals), timeAttribute,
                             text);
    }
}

template <typename Write>
void CBaseResultViewRow::ForEachSection(Write write) {
    // The callers' lambdas use m_resultRow without a check of their own and rely on this return.
    if (m_resultRow == nullptr) {
        return;
    }
    const size_t count = m_view.GetSectionCount();
    for (size_t index = 0; index < count; ++index) {
        if (const CBaseSection* section = m_view.GetSection(index)) {
            write(*section);
        }
    }
}

void CBaseResultViewRow::PutSectionCells() {
    ForEachSection([this](const CBaseSection& section) {
        // Results of the result row are looked up by the section's order number, whereas laps and
        // pit stops are asked by the index in their section list.
        PutSectionPair(section, m_resultRow->GetSectionResult(section.GetOrder()), kOwnAttribute);
    });
}

void CBaseResultViewRow::PutSectionCellsWithLaps() {
    ForEachSection([this](const CBaseSection& section) {
        const CSectionResult* result = m_resultRow->GetSectionResult(section.GetOrder());
        if ((section.GetFlags() & CBaseSection::kBestLap) == 0) {
            PutSectionPair(section, result, kOwnAttribute);
            // Leaves the lambda for this section only; the loop in ForEachSection goes on with the
            // next one.
            return;
        }
        // A best-lap section shows the competitor's best time in it and the lap it was set in.
        std::string text;
        // With a best time set in lap 12 the text is the time followed by " L12", without a time
        // it is "L12", and a result without a lap counts as lap 0. The cell's value and attribute
        // still come from the current result; just the text comes from the best one.
        if (const CSectionResult* best = m_resultRow->GetBestSectionResult(section.GetOrder())) {
            const uint32_t lap = best->GetLap() != nullptr ? best->GetLap()->GetLapNumber() : 0;
            char time[64] = "";
            if (best->GetSectionTime() != kNoTime) {
                FormatTimeSpan(time, sizeof time, best->GetSectionTime(), 1, 1, true);
                text = std::string(time) + " L" + std::to_string(lap);
            } else {
                text = "L" + std::to_string(lap);
            }
        }
        PutSectionPair(section, result, kOwnAttribute, text.c_str());
    });
}

void CBaseResultViewRow::PutBestSectionCells() {
    const CResultTable* table = m_view.GetTable();
    ForEachSection([this, table](const CBaseSection& section) {
        const CSectionResult* best = m_resultRow->GetBestSectionResult(section.GetOrder());
        const CSectionResult* runBest =
            table != nullptr ? table->GetBestSection(section.GetOrder()) : nullptr;
        // Compares times, not result objects, so competitors who share the run's best time are
        // both marked. The speed cell takes the same mark, although the speed itself is not
        // compared.
        const bool runsBest = best != nullptr && runBest != nullptr &&
                              runBest->GetSectionTime() == best->GetSectionTime();
        PutSectionPair(section, best, runsBest ? kRunBest : 0);
    });
}

void CBaseResultViewRow::PutLapSectionCells(const CLapRow* lap, uint8_t speedAttribute,
                                            uint8_t timeAttribute) {
    // No cells at all are put here, unlike PutPitSectionCells, which writes placeholders when it
    // has no pit stop.
    if (lap == nullptr) {
        return;
    }
    using List = CBaseResultView::SectionList;
    const size_t count = m_view.GetSectionCount(List::kLap);
    for (size_t index = 0; index < count; ++index) {
        if (const CBaseSection* section = m_view.GetSection(List::kLap, index)) {
            PutSectionPair(*section, lap->GetSectionResult(index), speedAttribute, timeAttribute,
                           nullptr);
        }
    }
}

// The decimals and the columns are part of the values, so a changed setting makes the comparison
// with kept values fail just as a changed result does. A section with speed and time has columns
// 3. Without a result, time and speed keep their defaults, so two missing results compare equal.
CBaseResultViewRow::SectionValues CBaseResultViewRow::MakeSectionValues(
    const CBaseSection* section, const CLapValuesMemo::Section& result) const {
    SectionValues values;
    if (section == nullptr) {
        return values;
    }
    values.columns = static_cast<uint8_t>((CBaseResultView::ShowsSpeed(*section) ? 1 : 0) |
                                          (CBaseResultView::ShowsTime(*section) ? 2 : 0));
    values.speedDecimals = static_cast<int8_t>(m_view.GetDecimals(kSpeedDecimals));
    values.timeDecimals = static_cast<int8_t>(m_view.GetDecimals(kSectionDecimals));
    values.hasResult = result.hasResult;
    if (result.hasResult) {
        values.stopped = result.stopped;
        values.marker = result.marker;
        values.time = result.time;
        values.speedBits = result.speedBits;
    }
    return values;
}

CLapValuesMemo::Section CBaseResultViewRow::LapSection(const CLapRow& lap, size_t index) const {
    return m_lapMemo != nullptr ? m_lapMemo->GetSection(m_lapMemoPlace, index)
                                : CLapValuesMemo::MakeSection(lap.GetSectionResult(index));
}

void CBaseResultViewRow::GetLapSectionValues(const CLapRow* lap, LapSectionValues& values) const {
    values.clear();
    if (lap == nullptr) {
        return;
    }
    using List = CBaseResultView::SectionList;
    const size_t count = m_view.GetSectionCount(List::kLap);
    for (size_t index = 0; index < count; ++index) {
        // A null section still adds an entry, with columns 0, so that index i in the list stays
        // section i of the lap.
        values.push_back(
            MakeSectionValues(m_view.GetSection(List::kLap, index), LapSection(*lap, index)));
    }
}

bool CBaseResultViewRow::HasLapSectionValues(const CLapRow* lap,
                                             const LapSectionValues& held) const {
    using List = CBaseResultView::SectionList;
    // Without a lap the count is 0, so only an empty list matches and the loop never dereferences
    // the null lap. A list of 3 entries fails at once when the track now has 4 lap sections.
    const size_t count = lap != nullptr ? m_view.GetSectionCount(List::kLap) : 0;
    if (held.size() != count) {
        return false;
    }
    for (size_t index = 0; index < count; ++index) {
        if (!(MakeSectionValues(m_view.GetSection(List::kLap, index), LapSection(*lap, index)) ==
              held[index])) {
            return false;
        }
    }
    return true;
}

// Needs neither the lap nor the view's section list; the column bits in the values decide which
// cells are put, and an entry with columns 0 puts none.
void CBaseResultViewRow::PutLapSectionCells(const LapSectionValues& values, uint8_t speedAttribute,
                                            uint8_t timeAttribute) {
    for (const SectionValues& section : values) {
        if ((section.columns & 1) != 0) {
            PutSectionValueCell(section, true, speedAttribute, nullptr);
        }
        if ((section.columns & 2) != 0) {
            PutSectionValueCell(section, false, timeAttribute, nullptr);
        }
    }
}

void CBaseResultViewRow::PutPitSectionCells(const CPitResult* pitStop, uint8_t speedAttribute,
                                            uint8_t timeAttribute) {
    using List = CBaseResultView::SectionList;
    const size_t count = m_view.GetSectionCount(List::kPit);
    for (size_t index = 0; index < count; ++index) {
        if (const CBaseSection* section = m_view.GetSection(List::kPit, index)) {
            // A missing pit stop passes a null result for each section, which PutSectionValueCell
            // turns into placeholders.
            const CSectionResult* result =
                pitStop != nullptr ? pitStop->GetSection(index) : nullptr;
            PutSectionPair(*section, result, speedAttribute, timeAttribute, nullptr);
        }
    }
}
