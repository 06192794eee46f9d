#include "server/views/BaseResultViewRow.h"

#include "core/foundation/Parameters.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseSection.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"
#include "server/views/BaseResultView.h"

#include <charconv>
#include <string>

namespace {

constexpr int kSectionDecimals = 0;
constexpr int kSpeedDecimals = 1;
constexpr uint8_t kRunBest = 4;

std::string SpeedText(double speed, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, speed, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

}  // namespace

CBaseResultViewRow::CBaseResultViewRow(uint32_t rowId, CBaseResultView& view, CResultRow* resultRow)
    : CBaseViewRow(rowId, view.GetParameters()), m_view(view), m_resultRow(resultRow) {}

CBaseResultViewRow::~CBaseResultViewRow() = default;

void CBaseResultViewRow::PutSectionResultCell(const CSectionResult* result, bool speed,
                                              int decimals, uint8_t attribute, const char* text) {
    if (result == nullptr) {
        const char* placeholder = text != nullptr ? text : "";
        if (speed) {
            PutDoubleCell(0.0, kMissingSection, placeholder);
        } else {
            PutTimeCell(kNoTime, kMissingSection, kDefaultDecimals, placeholder);
        }
        return;
    }
    if (attribute == kOwnAttribute) {
        attribute = result->GetMarker();
    }
    if (text == nullptr && result->IsStopped()) {
        text = "STOP";
    }
    if (speed) {
        const std::string made =
            text != nullptr ? std::string(text) : SpeedText(result->GetSpeed(), decimals);
        PutDoubleCell(result->GetSpeed(), attribute, made.c_str());
        return;
    }
    PutTimeCell(result->GetSectionTime(), attribute, static_cast<uint8_t>(decimals), text);
}

void CBaseResultViewRow::PutSectionCells() {
    if (m_resultRow == nullptr) {
        return;
    }
    const size_t count = m_view.GetSectionCount();
    for (size_t index = 0; index < count; ++index) {
        const CBaseSection* section = m_view.GetSection(index);
        if (section == nullptr) {
            continue;
        }
        const CSectionResult* result = m_resultRow->GetSectionResult(section->GetOrder());
        if (CBaseResultView::ShowsSpeed(*section)) {
            PutSectionResultCell(result, true, m_view.GetDecimals(kSpeedDecimals), kOwnAttribute);
        }
        if (CBaseResultView::ShowsTime(*section)) {
            PutSectionResultCell(result, false, m_view.GetDecimals(kSectionDecimals),
                                 kOwnAttribute);
        }
    }
}

void CBaseResultViewRow::PutSectionCellsWithLaps() {
    if (m_resultRow == nullptr) {
        return;
    }
    const size_t count = m_view.GetSectionCount();
    for (size_t index = 0; index < count; ++index) {
        const CBaseSection* section = m_view.GetSection(index);
        if (section == nullptr) {
            continue;
        }
        const CSectionResult* result = m_resultRow->GetSectionResult(section->GetOrder());
        std::string text;
        const bool bestLapSection = (section->GetFlags() & CBaseSection::kBestLap) != 0;
        // A best-lap section shows the competitor's best time in it and the lap it was set in.
        if (const CSectionResult* best = m_resultRow->GetBestSectionResult(section->GetOrder());
            bestLapSection && best != nullptr) {
            const uint32_t lap = best->GetLap() != nullptr ? best->GetLap()->GetLapNumber() : 0;
            char time[64] = "";
            if (best->GetSectionTime() != kNoTime) {
                FormatTimeSpan(time, sizeof time, best->GetSectionTime(), 1, 1, true);
                text = std::string(time) + " L" + std::to_string(lap);
            } else {
                text = "L" + std::to_string(lap);
            }
        }
        const char* given = bestLapSection ? text.c_str() : nullptr;
        if (CBaseResultView::ShowsSpeed(*section)) {
            PutSectionResultCell(result, true, m_view.GetDecimals(kSpeedDecimals), kOwnAttribute,
                                 given);
        }
        if (CBaseResultView::ShowsTime(*section)) {
            PutSectionResultCell(result, false, m_view.GetDecimals(kSectionDecimals), kOwnAttribute,
                                 given);
        }
    }
}

void CBaseResultViewRow::PutBestSectionCells() {
    if (m_resultRow == nullptr) {
        return;
    }
    const CResultTable* table = m_view.GetTable();
    const size_t count = m_view.GetSectionCount();
    for (size_t index = 0; index < count; ++index) {
        const CBaseSection* section = m_view.GetSection(index);
        if (section == nullptr) {
            continue;
        }
        const CSectionResult* best = m_resultRow->GetBestSectionResult(section->GetOrder());
        const CSectionResult* runBest =
            table != nullptr ? table->GetBestSection(section->GetOrder()) : nullptr;
        const uint8_t attribute = best != nullptr && runBest != nullptr &&
                                          runBest->GetSectionTime() == best->GetSectionTime()
                                      ? kRunBest
                                      : 0;
        if (CBaseResultView::ShowsSpeed(*section)) {
            PutSectionResultCell(best, true, m_view.GetDecimals(kSpeedDecimals), attribute);
        }
        if (CBaseResultView::ShowsTime(*section)) {
            PutSectionResultCell(best, false, m_view.GetDecimals(kSectionDecimals), attribute);
        }
    }
}
