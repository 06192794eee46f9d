#include "server/views/LapsOfCompetitorViewExRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeSpan.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseSection.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/SectionResult.h"
#include "server/views/BaseResultView.h"
#include "server/views/LapsOfCompetitorViewRow.h"

#include <string>

namespace {

constexpr uint8_t kHeading = 12;
constexpr int kShortForm = 1;
constexpr int kFixedDecimals = 6;
constexpr int kSectionDecimals = 0;
constexpr int kSpeedDecimals = 1;

using Texts = CLapsOfCompetitorViewRow;

}  // namespace

CLapsOfCompetitorViewExRow::CLapsOfCompetitorViewExRow(uint32_t rowId, CBaseResultView& view,
                                                       CResultRow* resultRow, Kind kind,
                                                       uint32_t groupKey, const CLapRow* lap,
                                                       const CLapRow* previous, uint8_t driver)
    : CBaseResultViewRow(rowId, view, resultRow),
      m_kind(kind),
      m_lap(lap),
      m_previous(previous),
      m_driver(driver) {
    SetCaptionKey(groupKey);
}

CLapsOfCompetitorViewExRow::~CLapsOfCompetitorViewExRow() = default;

void CLapsOfCompetitorViewExRow::Reset(uint32_t rowId, CResultRow* resultRow, Kind kind,
                                       uint32_t groupKey, const CLapRow* lap,
                                       const CLapRow* previous, uint8_t driver) {
    Renew(rowId, resultRow);
    SetCaptionKey(groupKey);
    m_kind = kind;
    m_lap = lap;
    m_previous = previous;
    m_driver = driver;
}

void CLapsOfCompetitorViewExRow::FillCells(CBaseDataCommInterface* /*data*/) {
    ClearCells();
    const CResultRow* resultRow = GetResultRow();
    const CBaseCompetitor* competitor = resultRow != nullptr ? resultRow->GetCompetitor() : nullptr;
    const std::string empty;
    if (m_kind == Kind::kLap && m_lap != nullptr && resultRow != nullptr) {
        PutStringCell(Texts::LapText(*m_lap));
        PutStringCell(empty);
        PutStringCell(Texts::TimeText(m_lap->GetLapTime()),
                      Texts::LapTimeAttribute(*m_lap, *resultRow));
        PutStringCell(Texts::DiffText(*m_lap, *resultRow));
        PutStringCell(Texts::GapText(*m_lap, m_previous));
        PutStringCell(Texts::TimeText(m_lap->GetPassingTime()));
        PutStringCell(FormatFixed(m_lap->GetSpeed(), kFixedDecimals));
        PutStringCell(GetRunFlagText(m_lap->GetFlagKind()));
        PutSectionTexts(m_lap);
        return;
    }
    PutStringCell(empty);
    if (m_kind == Kind::kDriverHeader) {
        PutStringCell(competitor != nullptr ? competitor->GetDriverName(m_driver) : empty,
                      kHeading);
    } else if (m_kind == Kind::kBestLap) {
        const std::string time =
            m_lap != nullptr ? Texts::TimeText(m_lap->GetLapTime()) : std::string();
        PutStringCell(CLanguages::CurrentText("lgHeader_BestTm") + ": " + time, kHeading);
    } else {
        PutStringCell(empty);
    }
    for (int cell = 0; cell < 6; ++cell) {
        PutStringCell(empty);
    }
    PutSectionTexts(nullptr);
}

void CLapsOfCompetitorViewExRow::PutSectionTexts(const CLapRow* lap) {
    using List = CBaseResultView::SectionList;
    const CBaseResultView& view = GetView();
    const size_t count = view.GetSectionCount(List::kResult);
    for (size_t index = 0; index < count; ++index) {
        const CBaseSection* section = view.GetSection(List::kResult, index);
        if (section == nullptr) {
            continue;
        }
        // A lap keeps its results by the section's place among the sections of the lap.
        const uint8_t lapIndex = section->GetTrackSectionIndex();
        const CSectionResult* result = lap != nullptr && lapIndex != CBaseSection::kNoIndex
                                           ? lap->GetSectionResult(lapIndex)
                                           : nullptr;
        const auto text = [result](bool speed, int decimals) -> std::string {
            if (result == nullptr) {
                return std::string();
            }
            if (result->IsStopped()) {
                return "STOP";
            }
            if (speed) {
                return FormatFixed(result->GetSpeed(), decimals);
            }
            char time[64] = "";
            FormatTimeSpan(time, sizeof time, result->GetSectionTime(), kShortForm,
                           static_cast<unsigned>(decimals), false);
            return time;
        };
        if (CBaseResultView::ShowsSpeed(*section)) {
            PutStringCell(text(true, view.GetDecimals(kSpeedDecimals)));
        }
        if (CBaseResultView::ShowsTime(*section)) {
            PutStringCell(text(false, view.GetDecimals(kSectionDecimals)));
        }
    }
}
