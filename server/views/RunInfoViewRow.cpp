/*
 * Fills the single row of run information from a result table, as a flat sequence of cells that
 * must match the view's columns one for one. FillCells clears the row and runs the Put methods in
 * column order; each puts the same number of cells whether its data exists or not, using zeros,
 * empty texts or kNoTime as blanks. The elapsed time and its reference, read with the identity
 * cells, are handed on for the countdown. Leader and best lap follow the class filter, while the
 * counts on track, in pits and stopped do not.
 */
#include "server/views/RunInfoViewRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseDataCommInterface.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTrack.h"
#include "core/model/CompetitorContainer.h"
#include "core/model/ConversionHelper.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/SectionResult.h"
#include "server/views/BaseResultView.h"

#include <utility>

namespace {

constexpr uint32_t kRunning = 0x02;
constexpr uint32_t kHasData = 0x04;
constexpr uint32_t kStaggered = 0x40;
constexpr uint8_t kCountUp = 1;
constexpr uint8_t kCountDown = 0;
constexpr uint8_t kWholeSeconds = 0;
constexpr uint32_t kOwnName = 255;
// The flag word of a lap row holds two fields of three bits: the colour in bits 16 to 18 and the
// kind in bits 19 to 21. A word of 0x000A0000 gives colour 2 and kind 1.
constexpr uint32_t kFlagColourShift = 16;
constexpr uint32_t kFlagKindShift = 19;
constexpr uint32_t kFlagFieldMask = 0x7;
constexpr uint32_t kGreen = 1;
constexpr uint32_t kYellow = 2;
constexpr uint32_t kRed = 4;
constexpr double kMicrosPerHour = 3'600'000'000.0;
constexpr int64_t kNoTime = CBaseViewRow::kNoTime;

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The number and the competitor's own name.
std::string NumberAndName(const CResultRow& row) {
    // Without a competitor only the separator remains, so the cell is not empty.
    const CBaseCompetitor* competitor = row.GetCompetitor();
    return competitor != nullptr
               ? competitor->GetNumber() + " - " + competitor->GetDriverDisplayName(kOwnName)
               : std::string(" - ");
}

// Folds a missing list and an empty one into null, which leaves callers a single case to test.
const CResultRow* FirstOf(const std::vector<CResultRow*>* rows) {
    return rows != nullptr && !rows->empty() ? rows->front() : nullptr;
}

}  // namespace

CRunInfoViewRow::CRunInfoViewRow(const CParameters& parameters, CResultTable* table,
                                 int32_t sectionPairCount, std::string classFilter)
    : CBaseViewRow(0, parameters),
      m_table(table),
      m_sectionPairCount(sectionPairCount),
      m_classFilter(std::move(classFilter)) {}

CRunInfoViewRow::~CRunInfoViewRow() = default;

const char* CRunInfoViewRow::RunTypeLetter(uint8_t type) {
    static constexpr const char* kLetters[] = {"P", "Q", "R", "N"};
    return type < std::size(kLetters) ? kLetters[type] : "";
}

// With a class filter, the front row is the leader or the fastest of that class, not of the run.
// The result may be null, so callers go through FirstOf before they use it.
const CRunInfoViewRow::RowList* CRunInfoViewRow::ChosenRows(int kind) const {
    return m_classFilter.empty() ? m_table->GetResultRows(kind)
                                 : m_table->GetClassRows(kind, m_classFilter);
}

void CRunInfoViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    int64_t elapsed = kNoTime;
    int64_t reference = kNoTime;
    // Has to run before PutRaceCells, which needs the elapsed time and reference set here, and the
    // cell order demands the same.
    PutIdentityCells(data, elapsed, reference);
    PutLeaderCells(ChosenRows(CBaseResultView::kRaceOrder));
    PutRaceCells(ChosenRows(CBaseResultView::kQualifyingOrder), elapsed, reference);
    PutFlagCells();
    PutCompetitorCountCells();
    PutSectionCells();
}

void CRunInfoViewRow::PutIdentityCells(CBaseDataCommInterface* data, int64_t& elapsed,
                                       int64_t& reference) {
    const CBaseTrack* track = m_table->GetTrack();
    PutStringCell(track != nullptr ? track->GetName() : std::string());
    PutDoubleCell(track != nullptr ? track->GetLength() : 0.0);
    PutIntegerCell(track != nullptr && track->IsMiles() ? 1 : 0);

    CBaseEvent* event = data != nullptr ? data->FindEvent(m_table->GetEventId()) : nullptr;
    // The data interface is used only once an event was found through it, so null data ends in
    // blanks: " - " for the top event and an empty text for the event itself.
    const CBaseEvent* top = event != nullptr ? data->GetTopEvent(event) : nullptr;
    PutStringCell(top != nullptr ? top->GetEventName() : std::string(" - "));
    PutStringCell(event != nullptr ? event->GetEventName() : std::string());

    PutStringCell(m_table->GetRunName());
    PutStringCell(RunTypeLetter(m_table->GetType()));
    PutDWordCell(m_table->GetId());
    PutDateTimeCell(m_table->GetDateTime());
    PutIntegerCell((m_table->GetFlags() & kRunning) != 0 ? 1 : 0);

    const int64_t now = GetCurrentTimeUs();
    // The time of day is its own reference: value and reference are the same instant, from which
    // the cell counts up.
    PutRunningTimeCell(now, now, kCountUp, 0, kWholeSeconds);
    // The table also sets the reference that belongs to this elapsed time. The two travel as a
    // pair, and PutRaceCells derives the time to go from them.
    elapsed = m_table->GetElapsedTime(&reference);
    PutRunningTimeCell(elapsed, reference, kCountUp, 0, kWholeSeconds);

    const double temperature = m_table->GetTrackTemperature();
    // Starts as an empty string, and the formatted text goes into the cell beside the plain
    // number.
    char text[64] = "";
    CConversionHelper::Instance()->FormatTemperature(text, sizeof text, temperature, true);
    PutDoubleCell(temperature, 0, text);
}

void CRunInfoViewRow::PutLeaderCells(const RowList* raceOrder) {
    const std::vector<CNewLeader>& changes = m_table->GetLeaderHistory();
    PutDWordCell(static_cast<uint32_t>(changes.size()));

    const CResultRow* leader =
        (m_table->GetFlags() & kHasData) != 0 ? FirstOf(raceOrder) : nullptr;
    if (leader == nullptr) {
        // Nine blanks for the nine cells that the path below puts. A cell added to one path needs
        // its counterpart in the other, or every later column shifts.
        PutDWordCell(0);
        PutStringCell("");
        PutStringCell("");
        PutIntegerCell(0);
        PutTimeCell(kNoTime);
        PutIntegerCell(0);
        PutDoubleCell(0.0);
        PutDoubleCell(0.0);
        PutDiffCell(kNoTime);
        return;
    }
    const CBaseCompetitor* competitor = leader->GetCompetitor();
    PutDWordCell(static_cast<uint32_t>(leader->GetCompetitorId()));
    PutStringCell(competitor != nullptr ? competitor->GetNumber() : std::string());
    PutStringCell(NumberAndName(*leader));
    // The newest entry of the leader history tells since which lap and time the lead is held; an
    // empty history gives 0 and no time.
    PutIntegerCell(changes.empty() ? 0 : static_cast<int32_t>(changes.back().laps));
    PutTimeCell(changes.empty() ? kNoTime : changes.back().lastPassingTime);
    PutIntegerCell(static_cast<int32_t>(leader->GetLaps()));
    const double distance = leader->GetLaps() * m_table->GetTrackLength();
    const int64_t total = leader->GetElapsedTime();
    // Average speed in track length units per hour. For 40 laps of 2.5 the distance is 100; over
    // 1,800,000,000 microseconds, half an hour, that makes 200. A missing or zero total gives 0
    // instead of a division by zero.
    PutDoubleCell(total != kNoTime && total != 0 ? distance / (total / kMicrosPerHour) : 0.0);
    PutDoubleCell(distance);
    // The list cannot be null here, as the leader came from it. The margin is the second row's
    // difference, and with one row alone there is none.
    const CResultRow* second = raceOrder->size() > 1 ? (*raceOrder)[1] : nullptr;
    PutDiffCell(second != nullptr ? second->GetDifferenceToLeader(CBaseResultView::kRaceOrder)
                                  : kNoTime);
}

void CRunInfoViewRow::PutRaceCells(const RowList* bestLapOrder, int64_t elapsed,
                                   int64_t reference) {
    const int32_t lapsToGo = m_table->GetLapsToGo();
    // A value of -1 stays in the cell as a number but is shown as an empty text.
    PutIntegerCell(lapsToGo, 0, lapsToGo == -1 ? "" : nullptr);
    const uint16_t distance = m_table->GetRaceDistance();
    PutIntegerCell(distance == CBaseRun::kNoDistance ? 0 : distance);
    // Works on a copy, which the table may replace with the reference that fits the countdown. The
    // caller's reference stays as it was.
    int64_t countdownReference = reference;
    const int64_t left = m_table->GetTimeToGo(elapsed, &countdownReference);
    PutRunningTimeCell(left, countdownReference, kCountDown, 0, kWholeSeconds);

    const CResultRow* best = FirstOf(bestLapOrder);
    // The front row may have no best lap yet, for instance before a lap is complete. It is treated
    // like an empty list, with four blanks for the four cells below.
    if (best == nullptr || best->GetBestLap() == kNoTime) {
        PutTimeCell(kNoTime);
        PutDoubleCell(0.0);
        PutStringCell("");
        PutIntegerCell(0);
        return;
    }
    PutTimeCell(best->GetBestLap());
    PutDoubleCell(best->GetBestSpeed());
    PutStringCell(NumberAndName(*best));
    PutIntegerCell(static_cast<int32_t>(best->GetBestLapNumber()));
}

void CRunInfoViewRow::PutFlagCells() {
    const CLapRow* flag = m_table->GetCurrentFlagRow();
    // Without a current flag the word is 0, so colour and kind both come out as 0.
    const uint32_t word = flag != nullptr ? flag->GetFlags() : 0;
    PutIntegerCell(static_cast<int32_t>((word >> kFlagColourShift) & kFlagFieldMask));
    PutIntegerCell(static_cast<int32_t>((word >> kFlagKindShift) & kFlagFieldMask));
    PutIntegerCell(flag != nullptr ? static_cast<int32_t>(flag->GetLapNumber()) : 0);
    PutTimeCell(flag != nullptr ? flag->GetElapsedTime() : kNoTime);
    const CLapRow* start = m_table->GetStartRow();
    PutTimeCell(start != nullptr ? start->GetPassingTime() : kNoTime, 0, kWholeSeconds);
    PutTimeCell(m_table->GetFlagDuration(kGreen), 0, kWholeSeconds);
    PutTimeCell(m_table->GetFlagDuration(kYellow), 0, kWholeSeconds);
    PutTimeCell(m_table->GetFlagDuration(kRed), 0, kWholeSeconds);
    PutIntegerCell(static_cast<int32_t>(m_table->GetFlagLaps(kGreen)));
    PutIntegerCell(static_cast<int32_t>(m_table->GetFlagLaps(kYellow)));
    PutIntegerCell(static_cast<int32_t>(m_table->GetFlagCount(kYellow)));
    PutDWordCell(static_cast<uint32_t>(m_table->GetFlagRows().size()));
}

void CRunInfoViewRow::PutCompetitorCountCells() {
    CCompetitorContainer* competitors = m_table->GetCompetitors();
    PutIntegerCell(competitors != nullptr
                       ? static_cast<int32_t>(competitors->GetCompetitors().GetCount())
                       : 0);
    PutStringCell(Text((m_table->GetFlags() & kStaggered) != 0 ? "lgLabel_Yes" : "lgLabel_No"));
    PutStringCell(m_table->GetClassificationText());
    PutTimeCell(m_table->GetClassificationThreshold());

    // Counted over the whole run, whatever the class filter.
    int32_t onTrack = 0;
    int32_t inPits = 0;
    int32_t stopped = 0;
    // Read once, so that all rows are judged overdue or not at the same instant.
    const int64_t now = GetCurrentTimeUs();
    if (const RowList* rows = m_table->GetResultRows(CBaseResultView::kRaceOrder)) {
        for (const CResultRow* row : *rows) {
            const CBaseCompetitor* competitor = row->GetCompetitor();
            // Rows without a competitor, or with the lowest hidden bit set, count nowhere. The
            // three counts can therefore add up to less than the number of competitors above.
            if (competitor == nullptr || (competitor->GetHidden() & 0x1) != 0) {
                continue;
            }
            // The pit test comes first, so a competitor standing in the pits is not also counted
            // as stopped. Of 20 rows with 1 hidden, 3 in the pits and 2 others overdue, 14 are on
            // track.
            if (row->IsInPit(false)) {
                ++inPits;
            } else if (row->IsOverdue(now)) {
                ++stopped;
            } else {
                ++onTrack;
            }
        }
    }
    PutIntegerCell(onTrack);
    PutIntegerCell(inPits);
    PutIntegerCell(stopped);
}

void CRunInfoViewRow::PutSectionCells() {
    CCompetitorContainer* competitors = m_table->GetCompetitors();
    int64_t bestPossible = 0;
    // Runs over the pairs the columns were made for, not over the track's present sections, which
    // keeps the cell count equal to the column count.
    for (int32_t pair = 0; pair < m_sectionPairCount; ++pair) {
        const size_t index = static_cast<size_t>(pair);
        // A track that lost sections since the columns were made leaves the rest without a best.
        const CSectionResult* best = index < m_table->GetSectionCount() &&
                                             m_table->GetSectionAt(index) != nullptr
                                         ? m_table->GetBestSection(index)
                                         : nullptr;
        if (best == nullptr) {
            PutStringCell("");
            PutTimeCell(kNoTime);
            // One section without a best makes the sum meaningless, so it turns to kNoTime and the
            // test below keeps later sections from adding to it. Bests of 21.5, 30 and 25.25
            // seconds give 76.75; with the second one missing there is no time at all.
            bestPossible = kNoTime;
            continue;
        }
        const CBaseCompetitor* holder =
            competitors != nullptr ? competitors->Lookup(best->GetCompetitorId()) : nullptr;
        // An unknown holder leaves only the name empty; the section time is still shown and added.
        PutStringCell(holder != nullptr ? holder->GetShortName() : std::string());
        PutTimeCell(best->GetSectionTime());
        if (bestPossible != kNoTime) {
            bestPossible += best->GetSectionTime();
        }
    }
    PutTimeCell(bestPossible);
}
