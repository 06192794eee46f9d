/*
 * Sends the result, announcement, entry, invalid lap, passing and section records of one run, fed
 * by four row views and the lap view. Changed rows of the results, announcements and competitors
 * views only queue their ids; OnTick looks the rows up, builds their texts, sends those that
 * differ from the caches and then handles the repeats from the same caches. Lap view notifications
 * bypass the queues and send at once, as do announcement deletions. AttachRun must set the run id
 * before anything can be looked up, and column notifications must bind the column ids before the
 * cells can be read.
 */
#include "feeds/vandrel/VDResults.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/comm/RMComm.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/RMSectionResult.h"
#include "core/comm/RMTimelinePassing.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/TimeTexts.h"
#include "core/kernel/BaseModule.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrack.h"
#include "core/model/Run.h"
#include "feeds/stream/FeedText.h"
#include "feeds/vandrel/OutputStreamVDFeed.h"
#include "feeds/vandrel/VDViewCells.h"

namespace {

using Stream = COutputStreamVDFeed;

constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kSecondUs = 1'000'000;
constexpr uint8_t kRaceType = 2;
constexpr uint32_t kPitFlag = 0x800;
constexpr int kLapShift = 48;
// Keeps the low 48 bits, the time part of a packed difference; the bits above hold its lap count.
constexpr int64_t kTimePartMask = (int64_t{1} << kLapShift) - 1;
constexpr uint32_t kLapStateMask = 0x3;
constexpr uint32_t kLapStateInvalid = 0x2;
constexpr uint32_t kCompetitorFieldList = 3;
constexpr size_t kNumberCharacters = 4;
constexpr size_t kAnnouncementCharacters = 200;
constexpr int32_t kNoCompetitor = -1;
constexpr uint8_t kCollisionLevel = 20;

// The views whose missing columns are logged, once each.
enum ViewIndex { kResults, kAnnouncements, kCompetitors, kRunInfo };

// The letter of a timeline passing's kind (flag bits 2-4).
std::string PassingKindLetter(uint32_t flags) {
    // Shifting by 2 and masking with 7 leaves a kind from 0 to 7: flags 0x0C give 3 and so M,
    // flags 0x18 give 6 and so P. Kinds 4, 5 and 7 have no letter.
    switch ((flags >> 2) & 0x7) {
        case 0:
            return "A";
        case 1:
        case 2:
        case 6:
            return "P";
        case 3:
            return "M";
        default:
            return "";
    }
}

CBaseSection* FindSection(CBaseTrack& track, int32_t sectionId) {
    CObjectVector<CBaseSection>& sections = track.GetSections();
    for (size_t i = 0; i < sections.GetCount(); ++i) {
        CBaseSection* section = sections.GetAt(i);
        if (section != nullptr && section->GetId() == sectionId) {
            return section;
        }
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Waiting rows

void CVDResults::PendingRows::Add(int32_t rowId) {
    // The set tells whether the id is already waiting, and the vector keeps the order of arrival.
    // A row that changes three times before a tick therefore keeps its first place and is handled
    // once.
    if (held.insert(rowId).second) {
        order.push_back(rowId);
    }
}

void CVDResults::PendingRows::Remove(int32_t rowId) {
    if (held.erase(rowId) != 0) {
        // Both containers hold the same ids, so the search cannot miss here; code that changes one
        // must keep the other in step.
        order.erase(std::find(order.begin(), order.end(), rowId));
    }
}

void CVDResults::PendingRows::Clear() {
    order.clear();
    held.clear();
}

// ---------------------------------------------------------------------------------------------
// Run and views

CVDResults::CVDResults(CRMComm& rmComm, COutputStreamVDFeed& stream)
    : m_rmComm(rmComm), m_stream(stream) {}

CVDResults::~CVDResults() {
    for (CVxView* view : {m_resultsView, m_announcementsView, m_competitorsView, m_runInfoView}) {
        DetachView(view);
    }
    DetachLapView(m_lapView, true);
}

CRun* CVDResults::GetRun() const {
    return m_runId == kNoRun ? nullptr : m_rmComm.FindRun(m_runId);
}

void CVDResults::AttachRun(uint32_t runId) {
    if (runId == kNoRun) {
        return;
    }
    // These flags delay one full resend until the results, announcements and competitors views
    // have each reported since the attach.
    m_attached = true;
    m_resultsNotified = m_announcementsNotified = m_competitorsNotified = false;
    // Zero means that no start time is known yet, which makes BuildSectionText send 0 as the time
    // of day.
    m_runStartTime = 0;
    m_runId = runId;
    // GetRun reads the id stored just above, so the order matters. A run that is not found is
    // tolerated and gets sort type 1, as does any type but a race.
    const CRun* run = GetRun();
    CParameters results;
    results.SetUInt("UniqueID", runId);
    results.SetInt("SortType", run != nullptr && run->GetType() == kRaceType ? 0 : 1);
    CParameters others;
    others.SetUInt("UniqueID", runId);
    m_resultsView = m_rmComm.GetView(kResultsView, false, results, 0);
    AttachView(m_resultsView);
    m_announcementsView = m_rmComm.GetView(kAnnouncementsView, false, others, 0);
    AttachView(m_announcementsView);
    m_competitorsView = m_rmComm.GetView(kCompetitorsView, false, others, 0);
    AttachView(m_competitorsView);
    m_runInfoView = m_rmComm.GetView(kRunInfoView, false, others, 0);
    AttachView(m_runInfoView);
    m_lapView = m_rmComm.GetLapView(runId, 0);
    AttachLapView(m_lapView);
}

void CVDResults::DetachRun() {
    for (CVxView* view : {m_resultsView, m_announcementsView, m_competitorsView, m_runInfoView}) {
        DetachView(view);
    }
    // Clearing the pointers makes late notifications match no view, and the reset below keeps the
    // old run's texts from being repeated under the next run's name.
    m_resultsView = m_announcementsView = m_competitorsView = m_runInfoView = nullptr;
    DetachLapView(m_lapView, true);
    m_lapView = nullptr;
    m_runId = kNoRun;
    m_attached = false;
    Reset();
}

// Waiting ids and cached texts are dropped together. A text left in a cache would be repeated, and
// could turn the first record of a row with the same id from N into U.
void CVDResults::Reset() {
    m_pendingResults.Clear();
    m_pendingAnnouncements.Clear();
    m_pendingCompetitors.Clear();
    m_resultCache.clear();
    m_sectionCache.clear();
    m_announcementCache.clear();
    m_entryCache.clear();
    m_invalidLapCache.clear();
}

void CVDResults::OnViewDestroyed(CVxView* view) {
    // The result manager went away with its views.
    for (CVxView** held : {&m_resultsView, &m_announcementsView, &m_competitorsView,
                           &m_runInfoView}) {
        // Comparing through pointers to the members lets one loop clear whichever of the four held
        // this view, so that a later detach does not touch it.
        if (*held == view) {
            *held = nullptr;
        }
    }
}

void CVDResults::OnLapViewGone(CRMLapView* view) {
    if (view == m_lapView) {
        m_lapView = nullptr;
    }
}

void CVDResults::OnViewColumnsChanged(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    if (view == m_resultsView) {
        BindResultColumns(*view);
    } else if (view == m_announcementsView) {
        BindAnnouncementColumns(*view);
    } else if (view == m_competitorsView) {
        BindCompetitorColumns(*view);
    } else if (view == m_runInfoView) {
        BindRunInfoColumns(*view);
    }
}

void CVDResults::BindResultColumns(CVxView& view) {
    ResultColumns& c = m_resultColumns;
    std::string missing = FindVDColumns(view, {{&c.marker, "lgHeader_Marker"},
                                               {&c.pos, "lgHeader_Pos"},
                                               {&c.no, "lgHeader_No"},
                                               {&c.laps, "lgHeader_Laps"},
                                               {&c.totalTime, "lgHeader_TotalTm"},
                                               {&c.lastTime, "lgHeader_LastTm"},
                                               {&c.bestTime, "lgHeader_BestTm"},
                                               {&c.bestLap, "lgHeader_In_Lap"},
                                               {&c.diff, "lgHeader_Diff"},
                                               {&c.gap, "lgHeader_Gap"},
                                               {&c.flags, "lgHeader_RMFlags"},
                                               {&c.pitStops, "lgHeader_NoPitsStops"},
                                               {&c.lastPitLap, "lgHeader_LastPitLap"},
                                               {&c.startPos, "lgHeader_Start_Pos"},
                                               {&c.lapsLed, "lgHeader_LapsLed"},
                                               {&c.name, "lgHeader_Name"}});
    LogMissing(kResults, "results", missing);
}

void CVDResults::BindAnnouncementColumns(CVxView& view) {
    AnnouncementColumns& c = m_announcementColumns;
    LogMissing(kAnnouncements, "announcements",
               FindVDColumns(view, {{&c.uniqueId, "lgHeader_UniqueID"},
                                    {&c.time, "lgHeader_Time"},
                                    {&c.text, "lgHeader_Text"},
                                    {&c.priority, "lgHeader_Priority"}}));
}

void CVDResults::BindCompetitorColumns(CVxView& view) {
    CompetitorColumns& c = m_competitorColumns;
    std::string missing = FindVDColumns(view, {{&c.no, "lgHeader_No"},
                                               {&c.name, "lgHeader_Name"},
                                               {&c.startPos, "lgHeader_Start_Pos"},
                                               {&c.className, "lgHeader_Class"}});
    // The list is rebuilt on each column change and gets one entry per configured field, -1 for
    // one without a column, because BuildEntryText announces the number of fields and relies on
    // their positions.
    c.fields.clear();
    const size_t count = m_rmComm.GetFieldCount(kCompetitorFieldList);
    for (size_t i = 0; i < count; ++i) {
        const CBaseField* field = m_rmComm.GetField(kCompetitorFieldList, i);
        const int32_t index = field != nullptr ? view.FindColumnIndex(field->GetCaption()) : -1;
        if (index < 0 && field != nullptr) {
            missing += (missing.empty() ? "" : ", ") + field->GetCaption();
        }
        c.fields.push_back(index);
    }
    LogMissing(kCompetitors, "competitors", missing);
}

void CVDResults::BindRunInfoColumns(CVxView& view) {
    LogMissing(kRunInfo, "run information",
               FindVDColumns(view, {{&m_startTimeColumn, "lgHeader_StartTime"}}));
}

void CVDResults::LogMissing(int viewIndex, const char* viewText, const std::string& missing) {
    // The text is tested first so that a view with all its columns is not marked as logged; if a
    // later column change loses one, that can still be reported.
    if (!missing.empty() && m_loggedViews.insert(viewIndex).second) {
        LogMissingVDColumns(m_stream, viewText, missing);
    }
}

std::vector<CVxViewRow*> CVDResults::RowsOf(int32_t kind, const CVxView& view) {
    // Only a removal reads the removed rows; any other kind reads the changed ones. Working on a
    // copy allows nulls and group rows to be stripped without altering the view's own list.
    std::vector<CVxViewRow*> rows =
        kind == kRowsRemoved ? view.GetRemovedRows() : view.GetChangedRows();
    std::erase_if(rows, [](const CVxViewRow* row) { return row == nullptr || row->IsGroupRow(); });
    return rows;
}

void CVDResults::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view == nullptr) {
        return;
    }
    if (view == m_resultsView) {
        ResultRowsChanged(kind, RowsOf(kind, *view));
    } else if (view == m_announcementsView) {
        AnnouncementRowsChanged(kind, RowsOf(kind, *view));
    } else if (view == m_competitorsView) {
        CompetitorRowsChanged(kind, RowsOf(kind, *view));
    } else if (view == m_runInfoView) {
        RunInfoRowsChanged(*view);
    }
    if (m_attached && m_resultsNotified && m_announcementsNotified && m_competitorsNotified) {
        // The flags drop before the refresh, so it runs once per attach. It resends what the
        // caches hold at this moment; rows still waiting go out on the next tick as usual.
        m_attached = m_resultsNotified = m_announcementsNotified = m_competitorsNotified = false;
        Refresh();
    }
}

void CVDResults::ResultRowsChanged(int32_t kind, const std::vector<CVxViewRow*>& rows) {
    if (kind == kRowsRemoved) {
        for (const CVxViewRow* row : rows) {
            // A removed result sends no record. Forgetting its text means that the same row starts
            // again with N if it comes back.
            m_pendingResults.Remove(row->GetId());
            m_resultCache.erase(static_cast<uint32_t>(row->GetId()));
        }
        return;
    }
    // Set even when the list is empty, so a view without rows does not hold back the refresh.
    // Removals have returned by now and do not count.
    m_resultsNotified = true;
    for (const CVxViewRow* row : rows) {
        m_pendingResults.Add(row->GetId());
    }
}

void CVDResults::AnnouncementRowsChanged(int32_t kind, const std::vector<CVxViewRow*>& rows) {
    if (kind == kRowsRemoved) {
        // Clients must hear of a deletion even when the row never went out.
        for (const CVxViewRow* row : rows) {
            // The deletion goes out at once instead of waiting for a tick, flagged U with change
            // letter D. The id then leaves the queue and the cache, which ends its repeats.
            const auto id = static_cast<uint32_t>(row->GetId());
            Send('A', 'U', Stream::kPriorityLow, Stream::kTypeA, id, id,
                 BuildAnnouncementText(*row, 'D'));
            m_pendingAnnouncements.Remove(row->GetId());
            m_announcementCache.erase(id);
        }
        return;
    }
    m_announcementsNotified = true;
    for (const CVxViewRow* row : rows) {
        m_pendingAnnouncements.Add(row->GetId());
    }
}

void CVDResults::CompetitorRowsChanged(int32_t kind, const std::vector<CVxViewRow*>& rows) {
    if (kind == kRowsRemoved) {
        for (const CVxViewRow* row : rows) {
            // A removed competitor sends nothing; its queued id goes so that the next tick does
            // not look for it.
            m_pendingCompetitors.Remove(row->GetId());
            m_entryCache.erase(static_cast<uint32_t>(row->GetId()));
        }
        return;
    }
    m_competitorsNotified = true;
    for (const CVxViewRow* row : rows) {
        m_pendingCompetitors.Add(row->GetId());
    }
}

void CVDResults::RunInfoRowsChanged(const CVxView& view) {
    for (const CVxViewRow* row : view.GetVisibleRows()) {
        if (row != nullptr && !row->IsGroupRow()) {
            // The first row that is not a group row supplies the start time; with no such row the
            // former value stays.
            m_runStartTime = CellTime(*row, m_startTimeColumn);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tick, repeats and refresh

void CVDResults::OnTick(int32_t tickMs) {
    // New texts go before the repeats, so a repeat due on the same tick already carries them.
    // However often a row changed since the last tick, it is read once, in its present state.
    SendWaitingResults();
    SendWaitingTexts(m_pendingAnnouncements, m_announcementsView, m_announcementCache, 'A', true);
    SendWaitingTexts(m_pendingCompetitors, m_competitorsView, m_entryCache, 'E', false);
    SendRepeats(tickMs);
}

void CVDResults::SendWaitingResults() {
    for (const int32_t rowId : m_pendingResults.order) {
        // The row is looked up by id at sending time, since it may have left the view after it was
        // queued; a missing one is skipped.
        const CVxViewRow* row = m_resultsView != nullptr ? m_resultsView->FindRow(rowId) : nullptr;
        if (row == nullptr) {
            continue;
        }
        ResultEntry entry{BuildResultText(*row), static_cast<uint32_t>(rowId),
                          CellInteger(*row, m_resultColumns.laps)};
        // For a row not sent before, the subscript creates an entry with an empty text, which the
        // tests below read as unknown.
        ResultEntry& cached = m_resultCache[entry.rowId];
        if (!cached.text.empty() && cached.text == entry.text) {
            continue;
        }
        // The lap count is part of the record's key, so U applies only while it stays the same:
        // row 7 going from 12 to 13 laps moves from key 458764 to 458765 and is sent as N. This
        // must be worked out before the cached entry is overwritten.
        const bool sameKey =
            !cached.text.empty() && cached.rowId == entry.rowId && cached.laps == entry.laps;
        cached = std::move(entry);
        SendResult(cached, sameKey ? 'U' : 'N');
    }
    // The queue is emptied after the loop, because clearing it inside would invalidate the
    // iteration.
    m_pendingResults.Clear();
}

void CVDResults::SendWaitingTexts(PendingRows& pending, CVxView* view,
                                  std::map<uint32_t, std::string>& cache, char letter,
                                  bool announcements) {
    for (const int32_t rowId : pending.order) {
        const CVxViewRow* row = view != nullptr ? view->FindRow(rowId) : nullptr;
        if (row == nullptr) {
            continue;
        }
        const auto id = static_cast<uint32_t>(rowId);
        std::string& cached = cache[id];
        // An empty cached text means that the row has not been sent. For an announcement this also
        // picks the change letter, A at first and M afterwards, which becomes part of the stored
        // text and so of its repeats.
        const bool known = !cached.empty();
        std::string text = announcements ? BuildAnnouncementText(*row, known ? 'M' : 'A')
                                         : BuildEntryText(*row);
        if (known && cached == text) {
            continue;
        }
        cached = std::move(text);
        Send(letter, known ? 'U' : 'N', Stream::kPriorityLow,
             announcements ? Stream::kTypeA : Stream::kTypeE, id, id, cached);
    }
    pending.Clear();
}

void CVDResults::SendRepeats(int32_t tickMs) {
    // The five counters are ticked on every call, whether or not their caches hold anything. The
    // repeats resend stored texts and read no view.
    if (m_resultRepeat.Tick(m_stream.GetRepeatRate(Stream::kRateC), tickMs)) {
        for (const auto& [rowId, entry] : m_resultCache) {
            SendResult(entry, 'R');
        }
    }
    if (m_announcementRepeat.Tick(m_stream.GetRepeatRate(Stream::kRateA), tickMs)) {
        SendCache(m_announcementCache, 'A', Stream::kPriorityLow, Stream::kTypeA);
    }
    if (m_entryRepeat.Tick(m_stream.GetRepeatRate(Stream::kRateE), tickMs)) {
        SendCache(m_entryCache, 'E', Stream::kPriorityLow, Stream::kTypeE);
    }
    if (m_invalidLapRepeat.Tick(m_stream.GetRepeatRate(Stream::kRateI), tickMs)) {
        SendCache(m_invalidLapCache, 'I', Stream::kPriorityResent, Stream::kTypeI);
    }
    if (m_sectionRepeat.Tick(m_stream.GetRepeatRate(Stream::kRateS), tickMs)) {
        SendCache(m_sectionCache, 'S', Stream::kPriorityChanged, Stream::kTypeS);
    }
}

// Resends in the order C, A, E, I, S and leaves the repeat counters alone, so a regular repeat may
// follow soon after.
void CVDResults::Refresh() {
    for (const auto& [rowId, entry] : m_resultCache) {
        SendResult(entry, 'R');
    }
    SendCache(m_announcementCache, 'A', Stream::kPriorityLow, Stream::kTypeA);
    SendCache(m_entryCache, 'E', Stream::kPriorityLow, Stream::kTypeE);
    SendCache(m_invalidLapCache, 'I', Stream::kPriorityResent, Stream::kTypeI);
    SendCache(m_sectionCache, 'S', Stream::kPriorityChanged, Stream::kTypeS);
}

void CVDResults::SendCache(const std::map<uint32_t, std::string>& cache, char letter,
                           uint32_t priority, uint32_t typeIndex) {
    // The map yields its keys in rising order, and each key serves as both the record's id and its
    // item.
    for (const auto& [key, text] : cache) {
        if (!text.empty()) {
            Send(letter, 'R', priority, typeIndex, key, key, text);
        }
    }
}

void CVDResults::SendResult(const ResultEntry& entry, char flag) {
    NoteKeyCollision(entry.rowId);
    // On the serial line a competitor's newer standing replaces its older one still waiting.
    Send('C', flag, flag == 'R' ? Stream::kPriorityResent : Stream::kPriorityChanged,
         Stream::kTypeC, ResultKey(entry.rowId, entry.laps), entry.rowId, entry.text);
}

void CVDResults::Send(char letter, char flag, uint32_t priority, uint32_t typeIndex, uint32_t key,
                      uint32_t item, const std::string& text) {
    // A run that cannot be found leaves the name field empty; the record still goes out.
    const CRun* run = GetRun();
    m_stream.SendRecord(
        priority, typeIndex, item,
        m_stream.FrameRecord(letter, flag, FormatHex(static_cast<int32_t>(key)),
                             run != nullptr ? run->GetShortName() : std::string(), text));
}

void CVDResults::NoteKeyCollision(uint32_t rowId) {
    // Ids up to 65535 fit the upper half of the key. A larger one is reported once: 65543, for
    // example, keeps only 65543 & 0xFFFF = 7 and so lands on the keys of competitor 7.
    if (rowId <= 0xFFFF || !m_loggedCollisions.insert(rowId).second) {
        return;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "Competitor %u has an id above 65535: its result records go under the keys of "
                  "id %u, which they may share with another competitor",
                  rowId, rowId & 0xFFFF);
    m_stream.GetOwner().WriteLog("datafeed", "[" + m_stream.GetSecondName() + "] " + text,
                                 kCollisionLevel, 0);
}

// The row id fills the upper 16 bits and the lap count the lower 16, so row 7 with 12 laps gives
// 0x7000C. The mask stops a negative lap count from overwriting the id.
uint32_t CVDResults::ResultKey(uint32_t rowId, int32_t laps) {
    return (rowId << 16) | (static_cast<uint32_t>(laps) & 0xFFFF);
}

// ---------------------------------------------------------------------------------------------
// Texts of the views' rows

std::string CVDResults::Hex(const CVxViewRow& row, int32_t column) const {
    return FormatHex(CellInteger(row, column));
}

std::string CVDResults::Time(const CVxViewRow& row, int32_t column) const {
    return Time(CellTime(row, column));
}

std::string CVDResults::Time(int64_t timeUs) const {
    return FormatHexTime(timeUs, m_stream.GetUseMilliseconds());
}

std::string CVDResults::Text(const CVxViewRow& row, int32_t column) const {
    return m_stream.FormatText(CellText(row, column));
}

std::string CVDResults::WithSeparator(const std::string& text) const {
    return text + m_stream.GetSeparator();
}

// Adds exactly two fields, time and lap count, in either branch, so that the fields after them
// keep their places. A value of 2 * 2^48 + 1,500,000 gives 1.5 seconds and 2 laps.
void CVDResults::AppendDifference(std::vector<std::string>& fields, const CVxViewRow& row,
                                  int32_t column) const {
    const int64_t value = CellTime(row, column);
    // The lap count lives in the top 16 bits only of a set, non-negative difference.
    if (value == kNoTime || value < 0) {
        fields.emplace_back("0");
        fields.emplace_back("0");
        return;
    }
    // The unset value has to be ruled out before this split, since its top bits would read as
    // 32767 laps.
    fields.push_back(Time(value & kTimePartMask));
    fields.push_back(FormatHex(static_cast<int32_t>(value >> kLapShift)));
}

const char* CVDResults::StatusText(int32_t marker) {
    // Markers 1 to 13 each have a text here; other values, 0 among them, give Unknown.
    switch (marker) {
        case 1:
        case 4:
        case 5:
        case 6:
        case 12:
            return "Active";
        case 2:
            return "MissedOneLap";
        case 3:
            return "MissedSeveralLaps";
        case 7:
        case 11:
            return "In Pit";
        case 8:
            return "DNS";
        case 9:
            return "DNF";
        case 10:
            return "DQ";
        case 13:
            return "Garage";
        default:
            return "Unknown";
    }
}

std::string CVDResults::BuildResultText(const CVxViewRow& row) const {
    const ResultColumns& c = m_resultColumns;
    const auto flags = static_cast<uint32_t>(CellInteger(row, c.flags));
    const CRun* run = GetRun();
    const bool race = run != nullptr && run->GetType() == kRaceType;
    std::vector<std::string> fields;
    // Twenty-one fields are fixed; the name is the optional twenty-second and stands last so that
    // it shifts no other.
    fields.reserve(22);
    fields.push_back(Hex(row, c.pos));
    // The cut comes before FormatText, so the limit of 4 applies to the raw cell text.
    fields.push_back(m_stream.FormatText(Utf8Head(CellText(row, c.no), kNumberCharacters)));
    fields.push_back(FormatHex(row.GetId()));
    fields.push_back(Hex(row, c.laps));
    fields.push_back(Time(row, c.totalTime));
    fields.push_back(Time(row, c.lastTime));
    fields.emplace_back((flags & kPitFlag) != 0 ? "P" : "T");
    fields.push_back(Time(row, c.bestTime));
    fields.push_back(Hex(row, c.bestLap));
    AppendDifference(fields, row, c.diff);
    AppendDifference(fields, row, c.gap);
    // Position and best time are entered a second time, as fields 14 and 15; dropping them would
    // move everything that follows.
    fields.push_back(Hex(row, c.pos));
    fields.push_back(Time(row, c.bestTime));
    fields.emplace_back(StatusText(CellInteger(row, c.marker)));
    // The count of 1 picks the string constructor that repeats a character, which gives a
    // one-letter string.
    fields.emplace_back(1, GetFlagLetterFromWord(flags));
    fields.push_back(Hex(row, c.pitStops));
    fields.push_back(Hex(row, c.lastPitLap));
    fields.push_back(Hex(row, c.startPos));
    // Laps led are read only for a race; for other types, or when the run is not found, 0 holds
    // the place.
    fields.push_back(race ? Hex(row, c.lapsLed) : "0");
    if (m_stream.GetSendDriverID()) {
        fields.push_back(Text(row, c.name));
    }
    std::string text = fields.front();
    for (size_t i = 1; i < fields.size(); ++i) {
        text += m_stream.GetSeparator();
        text += fields[i];
    }
    return text;
}

std::string CVDResults::BuildAnnouncementText(const CVxViewRow& row, char change) const {
    const AnnouncementColumns& c = m_announcementColumns;
    // The division drops the fraction before the bias is subtracted: 36,000,500,000 us with a bias
    // of 3600 gives 36000 - 3600 = 32400.
    const int64_t seconds = CellTime(row, c.time) / kSecondUs - GetTimeZoneBiasSeconds();
    const std::string text =
        m_stream.FormatText(Utf8Head(CellText(row, c.text), kAnnouncementCharacters));
    return WithSeparator(m_stream.JoinFields({Hex(row, c.uniqueId), std::string(1, change),
                                              CellInteger(row, c.priority) == 0 ? "H" : "N",
                                              FormatHex(static_cast<int32_t>(seconds)), text}));
}

std::string CVDResults::BuildEntryText(const CVxViewRow& row) const {
    const CompetitorColumns& c = m_competitorColumns;
    const std::string rowId = FormatHex(row.GetId());
    // The announced count is one more than the configured fields because the row id is added again
    // at the end: three configured fields announce 4 and are followed by three texts and the id.
    std::string text = WithSeparator(m_stream.JoinFields(
        {Text(row, c.no), rowId, Text(row, c.name), Hex(row, c.startPos),
         FormatHex(static_cast<int32_t>(c.fields.size() + 1)), Text(row, c.className)}));
    for (const int32_t field : c.fields) {
        text += WithSeparator(Text(row, field));
    }
    return text + WithSeparator(rowId);
}

// ---------------------------------------------------------------------------------------------
// Lap view: invalid laps, passings and sections

void CVDResults::OnRowsAdded(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& rows) {
    UpdateInvalidLaps(rows);
}

void CVDResults::OnRowsChanged(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& rows) {
    UpdateInvalidLaps(rows);
    if (rows.empty() || rows.back() == nullptr) {
        return;
    }
    // Only the last row of the list can yield a passing, and only when it is manual or photocell,
    // has a value2 of 0 and names a competitor. Earlier rows serve the invalid laps alone.
    const CRMLapViewRow& row = *rows.back();
    if ((row.IsManual() || row.IsPhotocell()) && row.GetFields().value2 == 0 &&
        row.GetCompetitorId() != kNoCompetitor) {
        Send('L', 'N', Stream::kPriorityChanged, Stream::kTypeL, row.GetId(), row.GetId(),
             BuildPassingText(row));
    }
}

void CVDResults::OnRowsRemoved(CRMLapView* /*view*/, const std::vector<CRMLapViewRow*>& rows) {
    for (const CRMLapViewRow* row : rows) {
        if (row != nullptr) {
            // A deleted lap sends no record; it just stops being repeated.
            m_invalidLapCache.erase(row->GetId());
        }
    }
}

void CVDResults::OnViewCleared(CRMLapView* /*view*/) {
    // This also drops the waiting rows and cached texts that came from the other views, not just
    // the invalid laps and sections.
    Reset();
}

void CVDResults::UpdateInvalidLaps(const std::vector<CRMLapViewRow*>& rows) {
    for (const CRMLapViewRow* row : rows) {
        if (row == nullptr) {
            return;
        }
        // Only the low two bits decide: 0x806 & 3 = 2 means invalid. A lap that is no longer
        // invalid leaves the cache without a record, so its repeats stop, and if it becomes
        // invalid again it starts with N.
        if ((row->GetFlags() & kLapStateMask) != kLapStateInvalid) {
            m_invalidLapCache.erase(row->GetId());
            continue;
        }
        std::string text = BuildInvalidLapText(*row);
        const auto cached = m_invalidLapCache.find(row->GetId());
        const char flag = cached == m_invalidLapCache.end() ? 'N'
                          : cached->second == text          ? 'U'
                                                            : 'R';
        Send('I', flag, flag == 'R' ? Stream::kPriorityResent : Stream::kPriorityChanged,
             Stream::kTypeI, row->GetId(), row->GetId(), text);
        m_invalidLapCache[row->GetId()] = std::move(text);
    }
}

void CVDResults::OnTimelinePassing(CRMLapView* /*view*/, const CRMTimelinePassing& passing) {
    CRun* run = GetRun();
    const CBaseTimeline* timeline =
        run != nullptr ? run->FindTimeline(static_cast<uint32_t>(passing.timelineId)) : nullptr;
    // Passings at a timeline that the run does not know, or that lacks the feed flag, are dropped.
    // The others are sent but not cached, so L records have no repeats.
    if (timeline == nullptr || !timeline->HasFlag(CBaseTimeline::kSendToFeed)) {
        return;
    }
    const auto id = static_cast<uint32_t>(passing.passingId);
    Send('L', 'N', Stream::kPriorityChanged, Stream::kTypeL, id, id, BuildPassingText(passing));
}

void CVDResults::OnSectionResultAdded(CRMLapView* /*view*/, CRMSectionResult* result) {
    CRun* run = GetRun();
    if (result == nullptr || run == nullptr || run->GetTrack() == nullptr) {
        return;
    }
    const CBaseSection* section = FindSection(*run->GetTrack(), result->sectionId);
    if (section == nullptr || (section->GetFlags() & CBaseSection::kSendToFeed) == 0) {
        return;
    }
    // Each half keeps 16 bits: section key 5 with section id 3 gives 0x50003. The cache uses the
    // same key, so a further result for this pair goes out as U, whether its text changed or not.
    const uint32_t key =
        (GetSectionKey(*result) << 16) | (static_cast<uint32_t>(result->sectionId) & 0xFFFF);
    std::string text = BuildSectionText(*result, *section);
    const char flag = m_sectionCache.count(key) != 0 ? 'U' : 'N';
    Send('S', flag, Stream::kPriorityChanged, Stream::kTypeS, key, key, text);
    m_sectionCache[key] = std::move(text);
}

uint32_t CVDResults::GetSectionKey(const CRMSectionResult& result) const {
    return static_cast<uint32_t>(result.uniqueId);
}

std::string CVDResults::CompetitorNumber(int32_t competitorId) const {
    // Competitor id -1 and ids that the run does not know give an empty number, so the field stays
    // in its place but blank.
    const CRun* run = GetRun();
    const CBaseCompetitor* competitor =
        run != nullptr && competitorId != kNoCompetitor
            ? run->FindCompetitor(static_cast<uint32_t>(competitorId))
            : nullptr;
    return competitor != nullptr ? m_stream.FormatText(competitor->GetNumber()) : std::string();
}

std::string CVDResults::BuildInvalidLapText(const CRMLapViewRow& row) const {
    return WithSeparator(m_stream.JoinFields({m_stream.FormatText(row.GetCompetitorNumber()),
                                              FormatHex(static_cast<int32_t>(row.GetId())),
                                              Time(row.GetFields().elapsedTime)}));
}

std::string CVDResults::BuildPassingText(const CRMLapViewRow& row) const {
    // Manual is tested first, so a row that is both goes out as M.
    const std::string kind = row.IsManual() ? "M" : row.IsPhotocell() ? "P" : "";
    // The row's value field serves as the timeline id. Lap rows and timeline passings share one
    // builder from here on, so both give L records with the same fields.
    return BuildPassingText(row.GetCompetitorId(), static_cast<int32_t>(row.GetFields().value),
                            kind, row.GetFields().elapsedTime, row.GetFlags());
}

std::string CVDResults::BuildPassingText(const CRMTimelinePassing& passing) const {
    // One flag word supplies two fields: its bits 2 to 4 give the kind here, and the shared
    // builder takes the flag letter from the same word.
    const auto flags = static_cast<uint32_t>(passing.flags);
    return BuildPassingText(passing.competitorId, passing.timelineId, PassingKindLetter(flags),
                            passing.elapsedTime, flags);
}

std::string CVDResults::BuildPassingText(int32_t competitorId, int32_t timelineId,
                                         const std::string& kind, int64_t elapsedTime,
                                         uint32_t flags) const {
    CRun* run = GetRun();
    const CBaseTimeline* timeline =
        run != nullptr ? run->FindTimeline(static_cast<uint32_t>(timelineId)) : nullptr;
    // An unknown timeline still gives a full record, with an empty name and T in the last field.
    return m_stream.JoinFields(
        {CompetitorNumber(competitorId), FormatHex(competitorId),
         timeline != nullptr ? m_stream.FormatText(timeline->GetShortName()) : std::string(), kind,
         Time(elapsedTime), std::string(1, GetFlagLetterFromWord(flags)),
         timeline != nullptr && timeline->HasFlag(CBaseTimeline::kPitLane) ? "P" : "T"});
}

std::string CVDResults::BuildSectionText(const CRMSectionResult& result,
                                         const CBaseSection& section) const {
    // An unset start or elapsed time has no time of day to add up to.
    const bool timeOfDay =
        m_runStartTime > 0 && m_runStartTime != kNoTime && result.elapsedTime != kNoTime;
    // Start and elapsed time are added only when both are set: 36,000,000,000 + 90,000,000 us
    // gives 36,090,000,000. The unset value is the largest 64-bit number, so adding a positive
    // start time to it would overflow.
    return m_stream.JoinFields({CompetitorNumber(result.competitorId),
                                FormatHex(static_cast<int32_t>(GetSectionKey(result))),
                                m_stream.FormatText(section.GetShortName()),
                                timeOfDay ? Time(result.elapsedTime + m_runStartTime) : "0",
                                Time(result.sectionTime), FormatHex(result.lap)});
}
