/*
 * Shows the lap rows of every competitor of a run as one flat list. DefineColumns lays out the
 * fixed columns, one per timeline, then the time and speed columns of the lap sections, and starts
 * the first build. Rebuild walks the result rows in order and appends one row per lap, reusing
 * rows where it can. The memo of lap values, when there is one, is handed to each row, which then
 * reads its times from there. The column order must match the order in which
 * CDebugLapViewRow::PutCells writes its cells.
 */
#include "server/views/DebugLapView.h"

#include "core/foundation/Languages.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTrack.h"
#include "core/model/Timeline.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/DebugLapViewRow.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr uint8_t kRight = 1;

// The timeline's name with its id, as the timeline itself shows it.
std::string TimelineKey(CBaseTimeline& timeline) {
    if (const auto* named = dynamic_cast<const CTimeline*>(&timeline)) {
        return named->GetDisplayName(true);
    }
    // A timeline of another type gets its key by hand: the name "Finish" with id 3 gives "Finish",
    // five spaces and "(3)". The id keeps two timelines of one name apart.
    return timeline.GetName() + "     (" + std::to_string(timeline.GetId()) + ")";
}

}  // namespace

CDebugLapView::CDebugLapView(CBaseModule* owner, CBaseDataCommInterface* data)
    : CSnapshotResultView(owner, data) {
    // Every row comes from AddReusedRow or AddReusedRowWithNaturalId.
    KeepRowIdsBetweenBuilds();
}

CDebugLapView::~CDebugLapView() = default;

bool CDebugLapView::DefineColumns() {
    if (!CBaseResultView::DefineColumns()) {
        return false;
    }
    AddColumn(CBaseViewRow::kTypeDWord, "PassingID", 60, kRight, true);
    AddColumn(CBaseViewRow::kTypeString, "No.", 40, kRight, true);
    AddColumn(CBaseViewRow::kTypeInteger, "Lap", 40, kRight, true);
    AddColumn(CBaseViewRow::kTypeInteger, "Lead", 40, kRight, true);
    AddColumn(CBaseViewRow::kTypeTime, "Tx TOD", 80, kRight, true);
    AddColumn(CBaseViewRow::kTypeTime, "Elap. Time", 80, kRight, true);
    AddColumn(CBaseViewRow::kTypeTime, "Ph Time", 80, kRight, true);
    AddColumn(CBaseViewRow::kTypeTime, "Laptime", 70, kRight, true);
    AddColumn(CBaseViewRow::kTypeString, "ID", 60, kRight, false);
    if (CBaseTrack* track = GetTable()->GetTrack()) {
        CObjectVector<CBaseTimeline>& timelines = track->GetTimelines();
        for (size_t index = 0; index < timelines.GetCount(); ++index) {
            if (CBaseTimeline* timeline = timelines.GetAt(index)) {
                const std::string key = TimelineKey(*timeline);
                AddColumn(CBaseViewRow::kTypeTime, key, 80, kRight, false, false,
                          CLanguages::CurrentText(key.c_str()));
            }
        }
    }
    // The time columns add this text to the section name, so section "S1" with the text "Time"
    // gets the key "S1 Time", apart from the speed column's key "S1".
    const std::string timeText = " " + CLanguages::CurrentText("lgHeader_Tm");
    const size_t sections = GetSectionCount(SectionList::kLap);
    for (size_t index = 0; index < sections; ++index) {
        if (const CBaseSection* section = GetSection(SectionList::kLap, index)) {
            const std::string key = section->GetName() + timeText;
            AddColumn(CBaseViewRow::kTypeTime, key, 80, kRight, false, false,
                      CLanguages::CurrentText(key.c_str()));
        }
    }
    // A second pass, because the rows write all section times before the first speed.
    for (size_t index = 0; index < sections; ++index) {
        if (const CBaseSection* section = GetSection(SectionList::kLap, index)) {
            AddColumn(CBaseViewRow::kTypeDouble, section->GetName(), 80, kRight, false, false,
                      CLanguages::CurrentText(section->GetName().c_str()));
        }
    }
    BuildFirstRows();
    return true;
}

void CDebugLapView::AppendBuildKey(std::string& key) const {
    CSnapshotResultView::AppendBuildKey(key);
    CBaseTrack* track = GetTable() != nullptr ? GetTable()->GetTrack() : nullptr;
    AppendKey(key, track);
    AppendKey(key, track != nullptr ? track->GetTrackSections().GetCount() : size_t{0});
}

bool CDebugLapView::Rebuild() {
    const CResultTable::RowList* list = GetTable()->GetResultRows(GetOrderKind());
    CBaseTrack* track = GetTable()->GetTrack();
    // These checks come before ClearRows, so that a rebuild without data leaves the old rows
    // standing.
    if (list == nullptr || list->empty() || track == nullptr) {
        return false;
    }
    ClearRows();
    for (CResultRow* resultRow : *list) {
        const CLapValuesMemo::Laps* memo = GetLapMemo(*resultRow);
        // The rows show the competitor's number beside its laps.
        const CBaseCompetitor* competitor = resultRow->GetCompetitor();
        const bool keep =
            BeginCompetitor(resultRow->GetCompetitorId(), memo,
                            competitor != nullptr ? competitor->GetNumber() : std::string_view());
        // When the laps are unchanged and the held rows can be taken over, the laps of this
        // competitor need no visit. Otherwise each lap is gone through, and keep still lets single
        // rows skip their fill.
        if (keep && TakeHeldRows()) {
            continue;
        }
        const CLapRowStore& laps = resultRow->GetLapRows();
        for (size_t index = 0; index < laps.size(); ++index) {
            // The memo has the lap's fields at hand; the lap itself lies far away.
            const CLapRow& lap = laps[index];
            const int32_t passingId =
                memo != nullptr ? memo->GetLapFields(index).GetPassingId() : lap.GetPassingId();
            CDebugLapViewRow& row =
                AddReusedRowWithNaturalId<CDebugLapViewRow>(*this, passingId, resultRow, lap);
            // The memo must be set before KeepOrFill, since a fill reads the timeline and section
            // times through it. With a null memo the row reads the lap itself.
            row.SetLapMemo(memo, index);
            row.KeepOrFill(*track, resultRow->GetBestLap(), keep);
        }
    }
    return true;
}
