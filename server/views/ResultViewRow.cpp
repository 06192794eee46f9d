/*
 * Turns one competitor's result row into the cells of the standings: position, competitor, lap
 * times, last lap, results, pit stops, sections and drivers. FillCells does the work in one pass,
 * first deriving the marker, texts and attributes from the run's flags, the competitor's status
 * and the order kind, then writing the cells strictly in the order CResultView::DefineColumns lays
 * out the columns. The helpers for lap times, drivers and pit stops each write one block of that
 * sequence. The view calls it for a new row and again whenever the result row changes.
 */
#include "server/views/ResultViewRow.h"

#include "core/foundation/Languages.h"
#include "core/foundation/TimeTexts.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "core/model/CompetitorStatusText.h"
#include "server/results/DriverResult.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/results/TrackResult.h"
#include "server/views/ResultView.h"

#include <string>

namespace {

// Bits tested in the result table's flags.
constexpr uint32_t kRunLive = 0x02;
constexpr uint32_t kRunStarted = 0x04;
// Two separate sets of numbers follow: cell attributes, and the kMarker values that go into the
// marker cell. The same number can occur in both, as 4 does for a best lap of the run and for a
// gained position, so the constants are not interchangeable.
constexpr uint8_t kPlain = 15;
constexpr uint8_t kNeutral = 16;
constexpr uint8_t kPositionDefault = 20;
constexpr uint8_t kBetter = 5;
constexpr uint8_t kWorse = 6;
constexpr uint8_t kRunBestLap = 4;
constexpr uint8_t kMarkerGained = 4;
constexpr uint8_t kMarkerSame = 1;
constexpr uint8_t kMarkerNotStarted = 8;
constexpr uint8_t kMarkerNotFinished = 9;
constexpr uint8_t kMarkerDisqualified = 10;
constexpr uint8_t kMarkerPitOut = 12;
constexpr uint8_t kPitIn = 11;
constexpr uint8_t kPitOut = 18;
constexpr uint8_t kLapAttributeMasked = 19;
// Each driver takes four cells, so a row with drivers always writes 6 x 4 = 24 of them.
constexpr int kDrivers = 6;
constexpr int64_t kNoTime = CBaseViewRow::kNoTime;
constexpr uint32_t kNoTimeline = 0xFFFFFFFF;

bool IsRaceOrder(int kind) {
    return kind == CBaseResultView::kRaceOrder || kind == CBaseResultView::kRaceOrderByClass;
}

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The last lap times compared: 5 when `row` is faster, 6 slower, `same` when equal or without
// the other row.
uint8_t Compare(const CResultRow& row, const CResultRow* other, uint8_t same) {
    if (other == nullptr || row.GetLastLap() == other->GetLastLap()) {
        return same;
    }
    return row.GetLastLap() < other->GetLastLap() ? kBetter : kWorse;
}

// Yields a shared blank competitor when the row has none, so callers can hold a reference and
// still write every cell.
const CBaseCompetitor& CompetitorOf(const CResultRow& row) {
    static const CBaseCompetitor kNone;
    return row.GetCompetitor() != nullptr ? *row.GetCompetitor() : kNone;
}

}  // namespace

// The row id is the competitor id, by which the view finds the row again, so the result row must
// not be null here. The view's settings are copied once and stay fixed for the life of the row.
CResultViewRow::CResultViewRow(CResultView& view, CResultRow* resultRow)
    : CBaseResultViewRow(static_cast<uint32_t>(resultRow->GetCompetitorId()), view, resultRow),
      m_resultView(view),
      m_orderKind(view.GetOrderKind()),
      m_showDnf(view.GetShowDnf()),
      m_drivers(view.HasDrivers()),
      m_showMarkerAlways(view.GetShowMarkerAlways()) {}

CResultViewRow::~CResultViewRow() = default;

// Rebuilds all cells from scratch. It needs a result row and a table; a missing competitor is
// covered by the blank one.
void CResultViewRow::FillCells(CBaseDataCommInterface* data) {
    ClearCells();
    CResultRow& row = *GetResultRow();
    const CResultTable& table = *m_resultView.GetTable();
    const CBaseCompetitor& competitor = CompetitorOf(row);
    const uint32_t runFlags = table.GetFlags();
    const bool live = (runFlags & kRunLive) != 0;
    const bool race = IsRaceOrder(m_orderKind);
    const bool byClass = m_orderKind >= CBaseResultView::kRaceOrderByClass;
    // The class position is shown in overall orders too, taken from the by-class order of the same
    // sort, race or qualifying.
    const int classKind =
        race ? CBaseResultView::kRaceOrderByClass : CBaseResultView::kQualifyingOrderByClass;
    const uint16_t position = row.GetPosition(m_orderKind);
    const uint16_t classPosition = row.GetPosition(classKind);
    // The view sorts its rows by this position once the cells are filled.
    SetPosition(static_cast<int16_t>(position));
    // Provisional: UpdateCaption and UpdateClassGroups set the final key after all rows are
    // filled.
    SetCaptionKey(1);

    // Marker, texts and attributes of the position cells.
    uint8_t marker = row.GetMarker(m_orderKind);
    // Expiry is applied before the status, so a marker that comes from the competitor's status
    // stays visible even when the row's own marker has expired.
    if (row.IsMarkerExpired() && !m_showMarkerAlways) {
        marker = 0;
    }
    if (const uint8_t override = CompetitorStatusMarker(competitor.GetStatus()); override != 0) {
        marker = override;
    }
    // A status text takes the place of both position numbers. Without one, a classified row shows
    // its numbers and an unclassified row shows blanks.
    const std::string status = CompetitorStatusText(competitor.GetStatus(), true);
    std::string positionText = status;
    std::string classText = status;
    if (status.empty() && row.IsClassified()) {
        positionText = std::to_string(position);
        classText = std::to_string(classPosition);
    } else if (status.empty()) {
        positionText.clear();
        classText.clear();
    }
    const uint16_t classNumber = m_resultView.GetTable()->GetClassNumber(competitor.GetClass());
    // The class key goes into the upper half of the position cell and so puts the class ahead of
    // the position in its value. It is normally the class number; once the run has started and is
    // no longer live, it becomes the overall position of the class's first row, so the classes
    // rank by their best competitor.
    uint32_t classKey = byClass ? classNumber : 0;
    if (byClass && (runFlags & kRunStarted) != 0 && !live) {
        const int overall = table.GetType() == CBaseRun::kTypeRace ? CResultRow::kOverall
                                                                   : CResultRow::kOverallBestLap;
        const CResultTable::RowList* rows = table.GetClassRows(m_orderKind, competitor.GetClass());
        classKey = rows != nullptr && !rows->empty() ? rows->front()->GetPosition(overall) : 0;
    }
    const uint8_t positionAttribute = marker == kMarkerGained && live ? kBetter : kPositionDefault;

    uint8_t competitorAttribute = kPlain;
    const CLapRow* flag = table.GetCurrentFlagRow();
    const uint32_t flagColour = flag != nullptr ? flag->GetFlagKind() : 0;
    const uint32_t flagKind = flag != nullptr ? flag->GetFinishKind() : 0;
    // With a flag kind set, a race row gets its pit marker while in the pit and 16 otherwise,
    // falling to 15 unless its marker is 1 or 4 or the pit marker is 11 or 18. In other orders 11
    // is kept, and the rest follow classification. A last lap that is the run's best overrides all
    // of this with 4.
    if (flagColour != 0) {
        uint8_t r = row.IsInPit(false) ? row.GetPitMarker() : kNeutral;
        if (race) {
            if (marker != kMarkerSame && marker != kMarkerGained && r != kPitIn && r != kPitOut) {
                r = kPlain;
            }
        } else if (r != kPitIn) {
            r = row.IsClassified() ? kNeutral : kPlain;
        }
        competitorAttribute = row.GetLapMarker() == kRunBestLap ? kRunBestLap : r;
    }
    const uint8_t lapAttribute =
        race ? competitorAttribute : (row.IsClassified() ? kNeutral : kPlain);

    // Key and position share one integer: class key 4 and position 2 give 4 x 65536 + 2 = 262146.
    // The text beside it is what carries the plain number or the status.
    PutIntegerCell(static_cast<int32_t>((classKey << 16) | position), positionAttribute,
                   positionText.c_str());
    PutIntegerCell(static_cast<int32_t>((uint32_t{classNumber} << 16) | classPosition), 0,
                   classText.c_str());
    PutIntegerCell(marker);
    PutCompetitorCells(data, competitor, true, live ? row.GetLastDriver() : 255,
                       competitorAttribute, GetNamesInUppercase());
    // Stands between the competitor and last-lap cells because AddLaptimeColumns is called between
    // those column groups.
    PutLaptimeCells(lapAttribute);

    // The last lap.
    const bool inPit = row.IsInPit(false);
    // Without a last lap, the cell shows the grid comment until a flag or finish kind is set, then
    // a blank, or the retired label for a competitor that did not finish. With a lap, retirement
    // outranks being in the pit, and the pit outranks the plain lap time.
    if (row.GetLastLap() == kNoTime) {
        if (flagColour != 0 || flagKind != 0) {
            if (marker == kMarkerNotFinished) {
                PutTimeCell(kNoTime, kPlain, kDefaultDecimals, Text("lgLabel_Retired").c_str());
            } else {
                PutTimeCell(kNoTime, lapAttribute, kDefaultDecimals, "");
            }
        } else {
            PutTimeCell(kNoTime, lapAttribute, kDefaultDecimals,
                        competitor.GetGridComment().c_str());
        }
    } else if (marker == kMarkerNotFinished) {
        PutTimeCell(row.GetLastLap(), kPlain, kDefaultDecimals, Text("lgLabel_Retired").c_str());
    } else if (inPit) {
        PutTimeCell(row.GetLastLap(), row.GetPitMarker(), kDefaultDecimals,
                    Text(marker == kMarkerPitOut ? "lgLabel_OUT" : "lgLabel_IN_PIT").c_str());
    } else {
        PutTimeCell(row.GetLastLap(), row.GetLapMarker());
    }
    PutDoubleCell(row.GetLastSpeed());
    // Zero laps show as an empty text, while the value in the cell stays 0.
    PutIntegerCell(static_cast<int32_t>(row.GetLaps()), kNeutral,
                   row.GetLaps() == 0 ? "" : nullptr);
    PutTimeCell(row.GetPreviousLap());
    PutTimeCell(row.GetLapBeforePrevious());
    PutTimeCell(row.GetAverageLapTime());
    PutTimeCell(row.GetPace());

    // Results.
    const int64_t total = row.GetElapsedTime();
    PutTimeCell(total);
    PutDoubleCell(row.GetDistance());
    // Times are in microseconds, so 3.6e9 make an hour. A total of 1.8e9 is 0.5 h, and 20 laps of
    // length 4.0 then average 20 x 4.0 / 0.5 = 160. No time or zero time gives 0, which avoids a
    // division by zero.
    const double hours = total == kNoTime || total == 0 ? 0.0 : static_cast<double>(total) / 3.6e9;
    PutDoubleCell(hours > 0.0 ? row.GetLaps() * table.GetTrackLength() / hours : 0.0);

    const uint8_t same = race ? kPlain : kNeutral;
    const CResultRow* ahead = nullptr;
    const CResultRow* behind = nullptr;
    const CResultRow* leader = nullptr;
    // Under class headings the neighbours come from the competitor's own class list. Positions
    // count from 1 and the list from 0, so position 3 finds the row ahead at index 1 and the one
    // behind at index 3.
    if (m_resultView.HasClassGrouping()) {
        const std::vector<CResultRow*>* list =
            race ? row.GetClassRaceRows() : row.GetClassBestLapRows();
        if (list != nullptr && !list->empty()) {
            leader = list->front();
            if (position >= 2 && position - 2u < list->size()) {
                ahead = (*list)[position - 2u];
            }
            if (position != CResultRow::kNoPosition && position < list->size()) {
                behind = (*list)[position];
            }
        }
    } else {
        ahead = table.GetRowAtPosition(m_orderKind, static_cast<int>(position) - 1);
        behind = table.GetRowAtPosition(m_orderKind, static_cast<int>(position) + 1);
        leader = table.GetRowAtPosition(CResultRow::kOverallBestLap, 1);
    }
    const auto diffDecimals = static_cast<uint8_t>(m_resultView.GetDecimals(2));
    // Must stay alive until the difference cell is written, because diffGiven points into its
    // buffer.
    std::string diffText;
    const char* diffGiven = nullptr;
    // In a race order, a competitor that did not start, did not finish or was disqualified shows
    // that word in place of the difference, unless the view's ShowDNF setting is 0.
    if (race && m_showDnf != 0) {
        const char* key = marker == kMarkerNotStarted     ? "lgLabel_DNS"
                          : marker == kMarkerNotFinished  ? "lgLabel_DNF"
                          : marker == kMarkerDisqualified ? "lgLabel_DQ"
                                                          : nullptr;
        if (key != nullptr) {
            diffText = Text(key);
            diffGiven = diffText.c_str();
        }
    }
    PutDiffCell(row.GetDifferenceToLeader(m_orderKind), race ? Compare(row, leader, same) : same,
                diffDecimals, diffGiven);
    // Value and attribute say different things: the value is the gap, while the attribute in a
    // race compares last laps. A competitor 3 s behind with a last lap of 61.2 s against 61.5 s
    // ahead gets 5, as it is closing in.
    PutDiffCell(row.GetDifferenceToAhead(m_orderKind), race ? Compare(row, ahead, same) : same,
                diffDecimals);
    const bool lastTmDiff = row.GetBestLap() != kNoTime && row.GetPreviousLap() != kNoTime &&
                            row.GetLastLap() != kNoTime;
    // Negative when the last lap was the faster one: 60.8 s after 61.0 s gives -0.2 s.
    PutDiffCell(lastTmDiff ? row.GetLastLap() - row.GetPreviousLap() : kNoTime, same, diffDecimals);
    PutTimeCell(row.GetLastTimedPassing());
    const CLapRow* lastLap = row.GetCurrentLap();
    const uint32_t timelineId = lastLap != nullptr ? lastLap->GetTimelineId() : kNoTimeline;
    const CBaseTimeline* timeline =
        lastLap != nullptr ? table.FindTrackTimeline(timelineId) : nullptr;
    PutDWordCell(timelineId, 0, timeline != nullptr ? timeline->GetName().c_str() : "");
    PutTimeCell(lastLap != nullptr ? lastLap->GetPassingTime() : kNoTime);
    PutDiffCell(row.GetDifferenceToBehind(m_orderKind), race ? Compare(row, behind, same) : same,
                diffDecimals);
    PutStringCell(behind != nullptr && behind->GetCompetitor() != nullptr
                      ? behind->GetCompetitor()->GetNumber()
                      : std::string());
    // A last lap that is also the best is measured against the second best, which shows the
    // improvement: 60.0 s with a second best of 60.4 s gives -0.4 s, marked better. Any other lap
    // is measured against the best, so 61.0 s gives +1.0 s. A first timed lap has no second best
    // and gives 0.
    if (row.GetBestLap() == kNoTime) {
        PutDiffCell(kNoTime, 0, diffDecimals);
    } else if (row.GetLastLap() == row.GetBestLap() && row.GetSecondBestLap() != kNoTime) {
        PutDiffCell(row.GetLastLap() - row.GetSecondBestLap(), kBetter, diffDecimals);
    } else {
        PutDiffCell(row.GetLastLap() == kNoTime ? kNoTime : row.GetLastLap() - row.GetBestLap(), 0,
                    diffDecimals);
    }
    PutDWordCell(row.GetLastFlags());
    PutIntegerCell(static_cast<int32_t>(row.GetLapsLed()));
    // A single lap row does not count as having passings; it takes two.
    PutIntegerCell(row.GetLapRows().size() >= 2 ? 1 : 0);
    PutIntegerCell(row.GetManualPassings() != 0 || row.GetPhotocellPassings() != 0 ? 1 : 0);
    PutDWordCell(static_cast<uint32_t>(competitor.GetHasCorrections()));
    PutDWordCell(row.IsFinished() ? 1 : 0);

    PutPitCells();
    // Each branch fills the same section columns. The best sections can therefore appear twice,
    // here in place of the current ones and again in their own columns below.
    if (inPit && race) {
        PutSectionCellsWithLaps();
    } else if (inPit && row.GetPitMarker() == kPlain) {
        PutBestSectionCells();
    } else {
        PutSectionCells();
    }
    PutBestSectionCells();
    if (m_drivers) {
        PutDriverCells();
    }
    // Comes after the optional driver cells, just as its column is added last.
    PutTimeCell(row.GetFinishCorrection());
}

// Writes the seven best and second-best lap cells. The masked attribute applies to the best lap
// time alone and is reset to 0 for the six cells after it.
void CResultViewRow::PutLaptimeCells(uint8_t attribute) {
    const CResultRow* row = GetResultRow();
    if (row == nullptr) {
        return;
    }
    PutTimeCell(row->GetBestLap(), attribute);
    if (attribute == kLapAttributeMasked) {
        attribute = 0;
    }
    PutDoubleCell(row->GetBestSpeed(), attribute);
    PutIntegerCell(static_cast<int32_t>(row->GetBestLapNumber()), attribute);
    PutTimeCell(row->GetBestLapTimeOfDay(), attribute);
    PutTimeCell(row->GetSecondBestLap(), attribute);
    PutDoubleCell(row->GetSecondBestSpeed(), attribute);
    PutIntegerCell(static_cast<int32_t>(row->GetSecondBestLapNumber()), attribute);
}

void CResultViewRow::PutDriverCells() {
    const CResultRow* row = GetResultRow();
    if (row == nullptr) {
        return;
    }
    const CBaseCompetitor& competitor = CompetitorOf(*row);
    for (int n = 0; n < kDrivers; ++n) {
        if (const CDriverResult* driver = row->FindDriverResult(static_cast<uint8_t>(n))) {
            PutStringCell(competitor.GetDriverName(static_cast<uint32_t>(n)));
            PutTimeCell(driver->GetBestLapTime());
            PutIntegerCell(static_cast<int32_t>(driver->GetBestLapNumber()));
            PutIntegerCell(static_cast<int32_t>(driver->GetLaps()));
        } else {
            // A driver number without a result still takes its four cells, which keeps the
            // following drivers and the finish correction in their columns.
            PutStringCell("");
            PutTimeCell(kNoTime);
            PutIntegerCell(0);
            PutIntegerCell(0);
        }
    }
}

void CResultViewRow::PutPitCells() {
    const CResultRow* row = GetResultRow();
    if (row == nullptr) {
        return;
    }
    const uint16_t stops = row->GetPitStops();
    PutIntegerCell(stops, 0, stops == 0 ? "" : nullptr);
    PutIntegerCell(static_cast<int32_t>(row->GetLastPitLap()));
    // Laps since the last stop: 20 laps with the last stop on lap 12 give 8.
    PutIntegerCell(static_cast<int32_t>(row->GetLaps() - row->GetLastPitLap()));
    const bool live = (m_resultView.GetTable()->GetFlags() & kRunLive) != 0;
    int64_t current = kNoTime;
    int64_t total = kNoTime;
    int64_t reference = kNoTime;
    // Stint times are given only while the run is live. Both are measured at the same instant,
    // which also serves as the reference, so the two counters run on in step.
    if (live) {
        const int64_t now = GetCurrentTimeUs();
        current = row->GetCurrentStintTime(now);
        total = row->GetTotalStintTime(now);
        const auto& stints = row->GetStints();
        // A stint still running is counted on by the receiver from the time it was measured.
        if (!stints.empty() && stints.back()->IsOpen()) {
            reference = now;
        }
    }
    // With no reference time, as for a closed stint, the cell holds a fixed value.
    PutRunningTimeCell(current, reference, 1, 0, 0);
    PutRunningTimeCell(total, reference, 1, 0, 0);
}
