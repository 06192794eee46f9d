/*
 * Turns changes in a run's views, and passings at the decoders, into requests to the decoder
 * manager: onboard messages, competitor exports, the current flag and lap triggers. SetRun
 * attaches the views, whose callbacks resolve the columns and bring the rows. Result rows are
 * copied and held while a note to the connector's own module is under way; EndOnboardBatch then
 * offers them to FeedRow. A row whose message number is still in use waits in m_pacedRows for
 * SendDueRows. Message numbers and their send times are kept per transponder and outlast the run,
 * unlike the other row state.
 */
#include "server/appliance/J6DataConnector.h"

#include "core/comm/DMComm.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/comm/OnboardMessage.h"
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseTimeline.h"
#include "core/model/DMDecoder.h"
#include "core/model/Run.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

using namespace DecoderManagerMessageIds;

namespace {

// Which view a column belongs to and the language key of its name.
struct ColumnName {
    const char* view;
    const char* key;
};

constexpr const char* kResults = CJ6DataConnector::kResultsView;
constexpr const char* kRunInfo = CJ6DataConnector::kRunInfoView;
constexpr const char* kCompetitors = CJ6DataConnector::kCompetitorsView;

// An entry's position is its Column value: OnViewColumnsChanged fills m_columns by this index and
// Cell reads it by Column, so both orders must change together. The view is part of the entry
// because lgHeader_Car_Transponders occurs in two views.
constexpr std::array<ColumnName, CJ6DataConnector::kColumnCount> kColumnNames = {{
    {kResults, "lgHeader_LastTm"},
    {kResults, "lgHeader_PosInClass"},
    {kResults, "lgHeader_Laps"},
    {kResults, "lgHeader_Car_Transponders"},
    {kResults, "lgHeader_Marker"},
    {kResults, "lgHeader_LastPassingTimeline"},
    {kResults, "lgHeader_LastPassingTime"},
    {kResults, "lgHeader_Gap"},
    {kResults, "lgHeader_GapBehind"},
    {kResults, "lgHeader_NumberBehind"},
    {kResults, "lgHeader_Diff"},
    {kResults, "lgHeader_LastTmDiff"},
    {kResults, "lgHeader_PersBestDiff"},
    {kRunInfo, "lgHeader_Flag"},
    {kRunInfo, "lgHeader_FlagSpecial"},
    {kRunInfo, "lgHeader_LapsToGo"},
    {kRunInfo, "lgHeader_TimeToGo"},
    {kCompetitors, "lgHeader_First_Name"},
    {kCompetitors, "lgHeader_Car_Transponders"},
    {kCompetitors, "lgHeader_Main_Transponder"},
    {kCompetitors, "lgHeader_Last_Name"},
    {kCompetitors, "lgHeader_No"},
    {kCompetitors, "lgHeader_Class"},
    {kCompetitors, "lgHeader_Car_RegNumber"},
    {kCompetitors, "lgHeader_Driver_RegNumber"},
    {kCompetitors, "lgHeader_Points"},
    {kCompetitors, "lgHeader_CarAdditional0"},
    {kCompetitors, "lgHeader_CarAdditional1"},
    {kCompetitors, "lgHeader_CarAdditional2"},
    {kCompetitors, "lgHeader_CarAdditional3"},
    {kCompetitors, "lgHeader_CarAdditional4"},
    {kCompetitors, "lgHeader_CarAdditional5"},
    {kCompetitors, "lgHeader_CarAdditional6"},
    {kCompetitors, "lgHeader_CarAdditional7"},
    {kCompetitors, "lgHeader_Label"},
}};

constexpr int64_t kNoTime = OnboardMessage::kNoTime;
// Gap values carry a lap count in bits 48 to 63; this mask keeps the time below it.
constexpr uint64_t kLow48Bits = 0xFFFF'FFFF'FFFFULL;
// Passing bits 2 to 4 mark photocell and other passings that are no transponder's.
constexpr uint8_t kNotTransponderBits = 0x1C;
// The timeline flag of lap counters, whose passings count as onboard passing changes.
constexpr uint8_t kLapCounterTimeline = 0x02;
// Numbers run from 0 to 7 and start over at 0. They also index the lap and gap arrays of
// NumberTimes, which therefore need eight places.
constexpr uint8_t kLastSequence = 7;
// A message number that was never sent.
constexpr int64_t kNeverSent = std::numeric_limits<int64_t>::min();

// A steady clock, so that setting the computer's time neither frees a message number early nor
// holds it back. Only differences count.
int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether a counter may take the number for a new message now, given when a message was last
// sent under it and when the counter last took a number; otherwise when it may.
std::optional<int64_t> NumberFreesAt(int64_t lastSentUs, int64_t lastTakenUs, int64_t nowUs) {
    // Each limit can only move the time later, so the later of the two decides. A limit that falls
    // exactly on nowUs counts as free.
    int64_t frees = nowUs;
    if (lastSentUs != kNeverSent) {
        frees = std::max(frees, lastSentUs + CJ6DataConnector::kValidityUs);
    }
    if (lastTakenUs != kNeverSent) {
        frees = std::max(frees, lastTakenUs + CJ6DataConnector::kNumberSpacingUs);
    }
    return frees > nowUs ? std::optional<int64_t>(frees) : std::nullopt;
}

// The decimal number a text begins with, leading blanks skipped; 0 without digits. Digits beyond
// what 32 bits hold keep the largest value rather than wrap onto another transponder.
uint32_t LeadingDecimal(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    // 64 bits leave room for one digit more than 32 bits hold, so the clamp acts before anything
    // wraps: "4294967296" gives 4294967295. Reading stops at the first other character: "12a"
    // gives 12.
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), 0xFFFFFFFFULL);
    }
    return static_cast<uint32_t>(value);
}

std::string WithoutLeadingBlanks(const std::string& text) {
    // Text of blanks alone gives npos, which substr would answer with an exception; it becomes an
    // empty string instead.
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// A gap or difference as the displays take it: the magnitude within the 48 time bits; all 48
// bits set is no time.
int64_t TimeMagnitude(int64_t value) {
    // Negating the smallest 64-bit value would overflow, so one is added before the negation and
    // again, unsigned, after it: -5 becomes 4 and then 5.
    const uint64_t magnitude =
        value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    const uint64_t time = magnitude & kLow48Bits;
    return time == kLow48Bits ? kNoTime : static_cast<int64_t>(time);
}

// The lap count in the top 16 bits of a gap, with its sign.
uint16_t LapCount(int64_t value) {
    // A value with 2 in its top 16 bits and 1500 below gives 2 here and 1500 from TimeMagnitude.
    return static_cast<uint16_t>(static_cast<uint64_t>(value) >> 48);
}

uint8_t NextSequence(uint8_t sequence) {
    return sequence >= kLastSequence ? 0 : static_cast<uint8_t>(sequence + 1);
}

}  // namespace

CJ6DataConnector::CJ6DataConnector(CRMComm* resultComm, CDMComm* decoderComm, CBaseModule* module)
    : m_resultComm(resultComm),
      m_decoderComm(decoderComm),
      m_module(module),
      m_clock(SteadyMicroseconds) {
    // -1 stands for a column that is not resolved yet; OnViewColumnsChanged writes the real
    // indexes once a view reports its columns.
    m_columns.fill(-1);
    AttachComm(m_decoderComm);
    if (m_module != nullptr) {
        m_module->KernelGetSettingInt(kOnboardFeedKey, m_onboardFeed, 1);
        m_module->KernelGetSettingInt(kOnboardFeedAdvancedKey, m_onboardFeedAdvanced, 1);
        m_module->KernelGetSettingInt(kExportCompetitorsKey, m_exportCompetitors, 0);
        m_module->KernelGetSettingInt(kSendLapTriggersKey, m_sendLapTriggers, 1);
    }
    // Written back at once, so that the settings show the values in use, defaults included.
    SaveSettings();
    ResetState();
}

CJ6DataConnector::~CJ6DataConnector() {
    // The connector is registered with the comm and with the views; both must be undone before the
    // object goes, or they would call into a destroyed one.
    DetachComm(m_decoderComm);
    SaveSettings();
    DetachViews();
}

void CJ6DataConnector::SaveSettings() {
    if (m_module == nullptr) {
        return;
    }
    m_module->KernelSetSettingInt(kOnboardFeedKey, m_onboardFeed);
    m_module->KernelSetSettingInt(kOnboardFeedAdvancedKey, m_onboardFeedAdvanced);
    m_module->KernelSetSettingInt(kExportCompetitorsKey, m_exportCompetitors);
    m_module->KernelSetSettingInt(kSendLapTriggersKey, m_sendLapTriggers);
}

// Forgets what belongs to the run followed so far. Message numbers and send times stay, so a
// transponder that returns in the next run goes on from its last number instead of starting at 0.
void CJ6DataConnector::ResetState() {
    // Rows of a run that is no longer followed are not sent; a note on its way finds none.
    m_waitingRows.clear();
    m_pacedRows.clear();
    m_runInfoView = nullptr;
    m_currentRun = nullptr;
    m_lastFlag = 0;
    m_onboardState.clear();
}

void CJ6DataConnector::DetachViews() {
    // Detaching may empty a view; the list is taken first so that nothing walks a changing list.
    const std::vector<CVxView*> views = std::move(m_views);
    m_views.clear();
    for (CVxView* view : views) {
        DetachView(view);
    }
    // Comes last so that rows queued by callbacks during the detaching are dropped too.
    ResetState();
}

void CJ6DataConnector::SetRun(CRun* run) {
    // Done before the early return, so SetRun(nullptr) is how to stop following a run.
    DetachViews();
    if (run == nullptr || m_resultComm == nullptr) {
        return;
    }
    // Set before any view is attached, because rows that arrive need the run for their timeline
    // flags and run type.
    m_currentRun = run;
    const CParameters byRun("UniqueID", run->GetId());
    // Assigned before Attach, since OnViewRowsChanged recognises this view by its pointer. It is
    // attached ahead of the results because lap messages read the laps and time to go from it.
    m_runInfoView = m_resultComm->GetView(kRunInfoView, false, byRun, 0);
    Attach(m_runInfoView);
    Attach(m_resultComm->GetView(kCompetitorsView, false, byRun, 0));
    CParameters results = byRun;
    // Race results in class order, the others in class order by best time.
    results.SetInt("SortType", run->GetType() == 2 ? 2 : 3);
    results.SetInt("ShowMarkerAlways", 1);
    Attach(m_resultComm->GetView(kResultsView, false, results, 0));
}

void CJ6DataConnector::Attach(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    m_views.push_back(view);
    AttachView(view);
}

void CJ6DataConnector::OnViewDestroyed(CVxView* view) {
    // The connector holds bare pointers; one left behind here would be used by DetachViews or
    // FirstRunInfoRow after the view is gone.
    std::erase(m_views, view);
    if (view == m_runInfoView) {
        m_runInfoView = nullptr;
    }
}

void CJ6DataConnector::OnViewColumnsChanged(CVxView* view) {
    if (view == nullptr) {
        return;
    }
    for (size_t column = 0; column < kColumnCount; ++column) {
        // A view knows only its own columns, so the indexes that belong to other views are left as
        // they are.
        if (view->GetName() == kColumnNames[column].view) {
            m_columns[column] = view->FindColumnIndex(kColumnNames[column].key);
        }
    }
}

void CJ6DataConnector::OnViewRowsChanged(int32_t kind, CVxView* view) {
    if (view == nullptr) {
        return;
    }
    if (m_exportCompetitors != 0 && view->GetName() == kCompetitorsView) {
        ExportCompetitors(kind, *view);
    }
    if (m_onboardFeed != 0 && view->GetName() == kResultsView) {
        OnboardFeed(kind, *view);
    }
    // Compared by pointer rather than name, and not subject to the two settings tested above.
    if (view == m_runInfoView) {
        SendCurrentFlag();
    }
}

// Gives the rows a notice is about, with null entries and group rows removed so that callers can
// read each one unchecked. An all-rows notice without a list of changes means every visible row;
// for another kind an empty list stays empty.
std::vector<CVxViewRow*> CJ6DataConnector::UpdatedRows(int32_t kind, CVxView& view) {
    std::vector<CVxViewRow*> rows = view.GetChangedRows();
    if (rows.empty() && kind == kAllRows) {
        rows = view.GetVisibleRows();
    }
    std::erase_if(rows, [](const CVxViewRow* row) { return row == nullptr || row->IsGroupRow(); });
    return rows;
}

void CJ6DataConnector::ExportCompetitors(int32_t kind, CVxView& view) {
    for (const CVxViewRow* row : UpdatedRows(kind, view)) {
        J6CompetitorExport exported;
        exported.transponder = Number(*row, kMainTransponder);
        // Without a main transponder the number of the list's cell takes its place, and is then
        // the one left out of the others below.
        if (exported.transponder == 0) {
            exported.transponder = Number(*row, kCompetitorTransponders);
        }
        // The other transponders of the list, the main one left out.
        std::vector<std::string> others;
        const std::string list = Text(*row, kCompetitorTransponders);
        size_t start = 0;
        // Runs once more when start equals the size, so text after the last comma counts even when
        // empty. With main transponder 101, the list "101, 202,303" gives the others "202" and
        // "303".
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            const std::string piece = list.substr(start, end - start);
            if (LeadingDecimal(piece) != exported.transponder) {
                others.push_back(WithoutLeadingBlanks(piece));
            }
            start = end + 1;
        }
        // Guarantees the two entries read next, empty where the list is short; from the third on,
        // other transponders are not exported.
        others.resize(std::max<size_t>(others.size(), 2));
        exported.secondTransponder = others[0];
        exported.thirdTransponder = others[1];
        exported.number = Text(*row, kNo);
        exported.firstName = Text(*row, kFirstName);
        exported.lastName = Text(*row, kLastName);
        exported.className = Text(*row, kClass);
        exported.carRegistration = Text(*row, kCarRegNumber);
        exported.driverRegistration = Text(*row, kDriverRegNumber);
        exported.points = Text(*row, kPoints);
        for (size_t i = 0; i < exported.additional.size(); ++i) {
            // Relies on the additional columns following kCarAdditional0 one after another in
            // Column.
            exported.additional[i] = Text(*row, static_cast<Column>(kCarAdditional0 + i));
        }
        exported.label = Text(*row, kLabel);
        if (std::unique_ptr<CMessage> message = NewRequest(VDM_ExportCompetitor)) {
            exported.WriteTo(*message);
            Send(std::move(message));
        }
    }
}

void CJ6DataConnector::OnboardFeed(int32_t kind, CVxView& view) {
    for (CVxViewRow* row : UpdatedRows(kind, view)) {
        const uint32_t transponder = Number(*row, kResultTransponders);
        if (transponder == 0) {
            continue;  // a row without a transponder has no display; the rows after it have
        }
        // Without a note on its way nothing would call for the held rows, so the row is offered at
        // once.
        if (!PostBatchNote()) {
            OfferRow(*row, transponder);
            continue;
        }
        // The view may change or drop its row before the batch ends, so the connector keeps a copy
        // of its own.
        std::unique_ptr<CVxViewRow> copy = CopyRow(*row);
        const auto waiting = std::find_if(
            m_waitingRows.begin(), m_waitingRows.end(),
            [transponder](const WaitingRow& entry) { return entry.transponder == transponder; });
        // One entry per transponder: a newer row replaces the waiting one in place, so a burst of
        // changes ends in a single offer with the latest values.
        if (waiting != m_waitingRows.end()) {
            waiting->row = std::move(copy);
        } else {
            m_waitingRows.push_back({transponder, std::move(copy)});
        }
    }
}

// True when a note is under way, whether posted now or earlier. One note serves all rows that
// gather until EndOnboardBatch; a failed post leaves the mark unset, so the next row tries again.
bool CJ6DataConnector::PostBatchNote() {
    if (m_batchNotePosted) {
        return true;
    }
    if (m_module == nullptr) {
        return false;
    }
    auto note = std::make_unique<CMessage>(kOnboardBatchNote, m_module->GetModuleId(), 0, 0);
    m_batchNotePosted = m_module->ThreadSendMessage(note);
    return m_batchNotePosted;
}

void CJ6DataConnector::EndOnboardBatch() {
    // Cleared before the rows are offered, so that a row arriving meanwhile posts a note of its
    // own.
    m_batchNotePosted = false;
    // Taken out of the member so that new rows cannot change the list being walked.
    std::vector<WaitingRow> rows = std::move(m_waitingRows);
    m_waitingRows.clear();
    if (m_onboardFeed == 0) {
        return;  // switched off while the rows waited
    }
    for (const WaitingRow& waiting : rows) {
        OfferRow(*waiting.row, waiting.transponder);
    }
}

// Copies by writing the row to a buffer and reading it back into a new row that has the same id
// and cell types.
std::unique_ptr<CVxViewRow> CJ6DataConnector::CopyRow(CVxViewRow& row) {
    auto copy = std::make_unique<CVxViewRow>(row.GetId());
    copy->CopyCellTypes(row);
    CVxBuffer buffer(256);
    row.Serialize(buffer, false);
    buffer.Rewind();
    // The written form begins with the id, which the reading side does not expect; left in the
    // buffer, it would shift every cell that follows.
    int32_t id = 0;
    buffer.GetInt32(id);
    copy->Serialize(buffer, true);
    return copy;
}

void CJ6DataConnector::OfferRow(CVxViewRow& row, uint32_t transponder) {
    const auto paced = std::find_if(
        m_pacedRows.begin(), m_pacedRows.end(),
        [transponder](const PacedRow& entry) { return entry.transponder == transponder; });
    if (paced != m_pacedRows.end()) {
        // Only the row is replaced. The due time stays, so steady changes cannot push the send
        // further and further back.
        paced->row = CopyRow(row);  // the newest row goes when the number frees
        return;
    }
    // A returned time means nothing was sent; no value means the row was sent or held nothing new.
    if (const std::optional<int64_t> due = FeedRow(row, transponder)) {
        m_pacedRows.push_back({transponder, CopyRow(row), *due});
    }
}

void CJ6DataConnector::SendDueRows() {
    if (m_onboardFeed == 0) {
        m_pacedRows.clear();  // switched off while the rows waited
        return;
    }
    const int64_t now = m_clock();
    // The due rows leave the list before any is sent, because the loop below may put some of them
    // back.
    std::vector<PacedRow> due;
    for (auto it = m_pacedRows.begin(); it != m_pacedRows.end();) {
        if (it->dueUs <= now) {
            due.push_back(std::move(*it));
            it = m_pacedRows.erase(it);
        } else {
            ++it;
        }
    }
    for (PacedRow& entry : due) {
        // The row is compared again with what was last sent, so one that no longer differs is
        // dropped. It may also need a number that is still in use, and then waits for the new
        // time.
        if (const std::optional<int64_t> later = FeedRow(*entry.row, entry.transponder)) {
            entry.dueUs = *later;
            m_pacedRows.push_back(std::move(entry));
        }
    }
}

void CJ6DataConnector::SetClock(Clock clock) {
    // An empty function brings back the steady clock, so m_clock can be called without a check. A
    // replacement must count in microseconds too.
    m_clock = clock ? std::move(clock) : Clock(SteadyMicroseconds);
}

// Compares the row with the transponder's last sent state and sends the lap, gap and personal
// messages the differences call for. When a needed number is still in use it returns the time to
// try again and leaves record and counters untouched, so the retry finds the same differences.
std::optional<int64_t> CJ6DataConnector::FeedRow(const CVxViewRow& row, uint32_t transponder) {
    const bool advanced = m_onboardFeedAdvanced != 0;
    const int32_t laps = Integer(row, kLaps);
    const int32_t position = Integer(row, kPosInClass);
    const int64_t gapBehind = Time(row, kGapBehind);
    const int64_t lastLapTime = Time(row, kLastTm);
    const int64_t lastPassingTime = Time(row, kLastPassingTime);
    const uint32_t timeline = Number(row, kLastPassingTimeline);

    // operator[] leaves a null entry for a transponder not yet seen in this run; that null marks
    // the first row, which counts as changed and is sent.
    std::unique_ptr<J6OnboardState>& record = m_onboardState[transponder];
    const bool fresh = record == nullptr;
    const bool lapsChanged = fresh || laps != record->laps;
    const bool positionChanged = fresh || position != record->position;
    const bool gapChanged = fresh || gapBehind != record->gapBehind;
    const bool lapTimeChanged = fresh || lastLapTime != record->lastLapTime;
    const bool passingChanged =
        IsPassingTimeline(timeline) && (fresh || lastPassingTime != record->lastPassingTime);
    // The advanced feed reacts to a new position or gap at once. Otherwise both follow the lap
    // count, and a changed position or gap alone sends nothing.
    const bool a = advanced ? positionChanged : lapsChanged;
    const bool b = advanced ? gapChanged : lapsChanged;
    // If only the gap changes in the advanced feed, lap and a are false and b is true: one gap
    // message under a new number. If only the lap time changes, lap alone is true and all three
    // messages go out.
    const bool lap = lapsChanged || lapTimeChanged || passingChanged;
    if (!lap && !a && !b) {
        return std::nullopt;
    }
    const int64_t now = m_clock();
    auto times = m_numberTimes.find(transponder);
    if (times == m_numberTimes.end()) {
        NumberTimes never;
        never.lap.fill(kNeverSent);
        never.gap.fill(kNeverSent);
        never.lapTaken = kNeverSent;
        never.gapTaken = kNeverSent;
        times = m_numberTimes.emplace(transponder, never).first;
    }
    // A first row keeps the numbers as they stand; every later message takes the next one,
    // which must be free.
    if (!fresh) {
        std::optional<int64_t> frees;
        const NumberTimes& used = times->second;
        if (lap || a) {
            // Asks about the number that would be taken next, not the present one: with the
            // counter at 7, place 0 is tested.
            frees = NumberFreesAt(used.lap[NextSequence(GetSequence256(transponder))],
                                  used.lapTaken, now);
        }
        if (b) {
            if (const std::optional<int64_t> gapFrees = NumberFreesAt(
                    used.gap[NextSequence(GetSequence257(transponder))], used.gapTaken, now)) {
                // Both numbers must be free before either counter moves, so the later time counts:
                // lap free at 500 and gap at 800 gives 800.
                frees = std::max(frees.value_or(*gapFrees), *gapFrees);
            }
        }
        if (frees) {
            return frees;
        }
    }
    if (fresh) {
        record = std::make_unique<J6OnboardState>();
    } else {
        if (lap || a) {
            // A counter that does not exist yet starts at 0, so the first message after a fresh
            // row takes number 1.
            m_sequence256[transponder] = NextSequence(m_sequence256[transponder]);
            times->second.lapTaken = now;
        }
        if (b) {
            m_sequence257[transponder] = NextSequence(m_sequence257[transponder]);
            times->second.gapTaken = now;
        }
    }
    record->laps = laps;
    record->position = position;
    record->gapBehind = gapBehind;
    record->lastLapTime = lastLapTime;
    // Passings on other timelines leave the stored time alone, so the next lap-counter passing is
    // compared with the last one that counted.
    if (passingChanged) {
        record->lastPassingTime = lastPassingTime;
    }
    if (lap || a) {
        times->second.lap[GetSequence256(transponder)] = now;
        SendLapMessage(transponder, row);
    }
    if (lap || b) {
        // When lap is set without b, the gap message goes out again under its present number. That
        // renews the number's send time but not gapTaken, which is why the two are kept apart.
        times->second.gap[GetSequence257(transponder)] = now;
        SendGapMessage(transponder, row);
    }
    if (lap) {
        SendPersonalMessage(transponder, row);
    }
    return std::nullopt;
}

bool CJ6DataConnector::IsPassingTimeline(uint32_t timelineId) const {
    if (m_currentRun == nullptr) {
        return false;
    }
    const CBaseTimeline* timeline = m_currentRun->FindTimeline(timelineId);
    return timeline != nullptr && (timeline->GetFlags() & kLapCounterTimeline) != 0;
}

void CJ6DataConnector::SendCurrentFlag() {
    const CVxViewRow* row = FirstRunInfoRow();
    // Without a run-info row the flag is unknown, and the last one sent stands.
    if (row == nullptr) {
        return;
    }
    int32_t flag = 0;
    // A special flag outranks the ordinary one: 2 is sent as 5, another non-zero value as 0. With
    // no special flag, an ordinary 1 goes out as 2.
    if (const int32_t special = Integer(*row, kFlagSpecial); special != 0) {
        flag = special == 2 ? 5 : 0;
    } else {
        switch (Integer(*row, kFlag)) {
            case 0: flag = 1; break;
            case 1: flag = 2; break;
            case 2: flag = 3; break;
            case 4: flag = 4; break;
            default: flag = 0; break;
        }
    }
    // m_lastFlag is 0 after a reset, so a new run whose flag comes out as 0 sends nothing until
    // the flag changes.
    if (flag == m_lastFlag) {
        return;
    }
    if (std::unique_ptr<CMessage> message = NewRequest(VDM_CurrentFlag)) {
        message->PutInt32(flag);
        Send(std::move(message));
    }
    m_lastFlag = flag;
}

OnboardMessage CJ6DataConnector::NewOnboardMessage(uint16_t kind, uint32_t transponder,
                                                   uint8_t sequence) const {
    OnboardMessage message(0, kind);
    message.transponder = transponder;
    message.sequenceNumber = sequence;
    // The same span NumberFreesAt waits after the last send, so a new message does not take a
    // number whose earlier message is still valid.
    message.secondTime = kValidityUs;
    return message;
}

void CJ6DataConnector::SendLapMessage(uint32_t transponder, const CVxViewRow& row) {
    OnboardMessage message =
        NewOnboardMessage(OnboardMessage::kLap, transponder, GetSequence256(transponder));
    const uint8_t runType = m_currentRun != nullptr ? m_currentRun->GetType() : 3;
    // No run and run types above 2 both go out as 3.
    message.runType = runType <= 2 ? runType : 3;
    message.classBasedResults = 1;
    switch (Integer(row, kMarker)) {
        case 4: message.positionSign = 1; break;
        case 5: message.positionSign = 2; break;
        default: message.positionSign = 0; break;
    }
    // No position is 127; one beyond what the byte holds stays "too large" instead of wrapping
    // onto a small position.
    const int32_t position = Integer(row, kPosInClass);
    message.position = position <= 0 ? 127 : static_cast<uint8_t>(std::min(position, 254));
    // The trend comes from the style of the lap-time cell, not from its value.
    switch (State(row, kLastTm)) {
        case 3: message.trend = 2; break;
        case 4: message.trend = 3; break;
        case 5: message.trend = 1; break;
        default: message.trend = 0; break;
    }
    message.lapTime = Time(row, kLastTm);
    message.laps = static_cast<uint16_t>(Integer(row, kLaps));
    const CVxViewRow* runInfo = FirstRunInfoRow();
    // Laps and time to go count only while the flag column is not 0; otherwise both fields get
    // filler values.
    if (runInfo != nullptr && Integer(*runInfo, kFlag) != 0) {
        message.lapsToGo = static_cast<uint16_t>(Number(*runInfo, kLapsToGo));
        message.timeToGo = Time(*runInfo, kTimeToGo);
    } else {
        message.lapsToGo = 0xFFFF;
        message.timeToGo = kNoTime;
    }
    SendOnboardMessage(message);
}

void CJ6DataConnector::SendGapMessage(uint32_t transponder, const CVxViewRow& row) {
    OnboardMessage message =
        NewOnboardMessage(OnboardMessage::kGap, transponder, GetSequence257(transponder));
    // Gap ahead, gap behind, difference, each with the cell state that marks it as negative.
    const std::array<std::pair<Column, uint32_t>, 3> entries = {
        {{kGap, 5}, {kGapBehind, 6}, {kDiff, 5}}};
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [column, negativeState] = entries[i];
        const int64_t value = Time(row, column);
        // The sign travels apart from the amount, since TimeMagnitude drops it. The gap behind is
        // marked by state 6, the other two by 5.
        message.gaps[i].kind = State(row, column) == negativeState ? 1 : 0;
        message.gaps[i].laps = LapCount(value);
        message.gaps[i].time = TimeMagnitude(value);
    }
    // Only leading digits count: "27B" is sent as 27, and text without leading digits as 0.
    message.numberBehind = static_cast<uint16_t>(LeadingDecimal(Text(row, kNumberBehind)));
    SendOnboardMessage(message);
}

void CJ6DataConnector::SendPersonalMessage(uint32_t transponder, const CVxViewRow& row) {
    OnboardMessage message =
        NewOnboardMessage(OnboardMessage::kPersonal, transponder, GetSequence256(transponder));
    const auto isNegative = [](uint32_t state) { return state >= 3 && state <= 5 ? 1 : 0; };
    // The sign of the last-lap difference is read from the lap-time cell, while the amount comes
    // from the difference cell.
    message.lastLapSign = static_cast<uint8_t>(isNegative(State(row, kLastTm)));
    message.lastLapDifference = TimeMagnitude(Time(row, kLastTmDiff));
    message.bestSign = static_cast<uint8_t>(isNegative(State(row, kPersBestDiff)));
    message.bestDifference = TimeMagnitude(Time(row, kPersBestDiff));
    SendOnboardMessage(message);
}

void CJ6DataConnector::SendOnboardMessage(const OnboardMessage& message) {
    std::unique_ptr<CMessage> request = NewRequest(VDM_OnboardMessage);
    if (!request) {
        return;
    }
    switch (message.kind) {
        case OnboardMessage::kLap:
            message.WriteKind256(*request);
            break;
        case OnboardMessage::kGap:
            message.WriteKind257(*request);
            break;
        default:
            message.WriteKind258(*request);
            break;
    }
    Send(std::move(request));
}

// Works without a run or views: the passings are filtered by their bits and by the timeline of
// their decoder.
void CJ6DataConnector::OnPassings(const std::vector<CBasePassing>& passings) {
    if (m_sendLapTriggers == 0 || m_decoderComm == nullptr) {
        return;
    }
    for (const CBasePassing& passing : passings) {
        if ((passing.GetBits() & kNotTransponderBits) != 0) {
            continue;
        }
        const CDMDecoder* decoder = m_decoderComm->FindDecoder(passing.GetDecoderId());
        // An unknown decoder has no timeline to go by, so its passings give no trigger.
        if (decoder == nullptr || (decoder->GetTimelineId() != kStartFinishTimeline &&
                                   decoder->GetTimelineId() != kPitStartFinishTimeline)) {
            continue;
        }
        if (std::unique_ptr<CMessage> message = NewRequest(VDM_LapTrigger)) {
            message->PutUInt32(passing.GetTransponder())
                .PutInt64(passing.GetUtcTime())
                .PutUInt32(decoder->GetId());
            Send(std::move(message));
        }
    }
}

// Null without a decoder comm, so callers must test the result before they write to it.
std::unique_ptr<CMessage> CJ6DataConnector::NewRequest(uint16_t id) {
    return m_decoderComm != nullptr ? m_decoderComm->NewMessage(id) : nullptr;
}

bool CJ6DataConnector::Send(std::unique_ptr<CMessage> message) {
    return m_decoderComm != nullptr && m_decoderComm->SendMessage(std::move(message));
}

// May return null; each reader below then gives its own neutral value: 0, no time or empty text.
const CVxViewCell* CJ6DataConnector::Cell(const CVxViewRow& row, Column column) const {
    return row.GetCell(m_columns[column]);
}

uint32_t CJ6DataConnector::Number(const CVxViewRow& row, Column column) const {
    const CVxViewCell* cell = Cell(row, column);
    return cell != nullptr ? cell->GetDWord() : 0;
}

int32_t CJ6DataConnector::Integer(const CVxViewRow& row, Column column) const {
    // The cell's 32 bits are taken as signed, so 0xFFFFFFFF reads as -1.
    return static_cast<int32_t>(Number(row, column));
}

int64_t CJ6DataConnector::Time(const CVxViewRow& row, Column column) const {
    const CVxViewCell* cell = Cell(row, column);
    // A missing cell gives kNoTime rather than 0, which would pass for a real time.
    return cell != nullptr ? cell->GetInt64() : kNoTime;
}

std::string CJ6DataConnector::Text(const CVxViewRow& row, Column column) const {
    const CVxViewCell* cell = Cell(row, column);
    return cell != nullptr ? cell->GetText() : std::string();
}

uint32_t CJ6DataConnector::State(const CVxViewRow& row, Column column) const {
    const CVxViewCell* cell = Cell(row, column);
    return cell != nullptr ? cell->GetStyle() : 0;
}

const CVxViewRow* CJ6DataConnector::FirstRunInfoRow() const {
    if (m_runInfoView == nullptr) {
        return nullptr;
    }
    for (const CVxViewRow* row : m_runInfoView->GetVisibleRows()) {
        if (row != nullptr && !row->IsGroupRow()) {
            return row;
        }
    }
    return nullptr;
}

// Null until the transponder's first row in this run has been fed. The pointer is valid only until
// ResetState.
const J6OnboardState* CJ6DataConnector::FindOnboardState(uint32_t transponder) const {
    const auto found = m_onboardState.find(transponder);
    return found != m_onboardState.end() ? found->second.get() : nullptr;
}

uint8_t CJ6DataConnector::GetSequence256(uint32_t transponder) const {
    const auto found = m_sequence256.find(transponder);
    // A missing counter reads as 0, the value it would start from, and the lookup adds no entry.
    return found != m_sequence256.end() ? found->second : 0;
}

uint8_t CJ6DataConnector::GetSequence257(uint32_t transponder) const {
    const auto found = m_sequence257.find(transponder);
    return found != m_sequence257.end() ? found->second : 0;
}
