/*
 * Turns text commands into the work of a race operator at the result and decoder servers, and
 * writes what comes back as lines to a sink. HandleMessage is the way in: a text goes to Execute,
 * which mostly queues steps, while a server's message goes to its comm and may then let waiting
 * steps run. Steps run in order, and one whose data has not arrived stays at the front until a
 * later message. Objects made by one step are found again by the shared name in m_names, and the
 * observer callbacks set the flags that steps wait for.
 */
#include "tests/integration/RaceConsoleModule.h"

#include "core/comm/DMComm.h"
#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMData.h"
#include "core/comm/RMLapView.h"
#include "core/comm/RMLapViewRow.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTimeline.h"
#include "core/model/ChangeKinds.h"
#include "core/model/ModifyCompetitor.h"
#include "core/model/ModifyDecoder.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "core/model/ModifyTrack.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "server/replay/RaceCaseReader.h"
#include "server/results/MergeCellFields.h"
#include "tests/integration/RecordingModule.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

namespace {

// HandleMessage chooses the comm by these source modules; a message from another module reaches
// neither comm.
constexpr uint16_t kDecoderModule = 3;
constexpr uint16_t kResultModule = 5;
constexpr int32_t kConsoleClient = 0;
constexpr int32_t kGreetingFlag = 1;
// A merge that ranks its rows as a race, and the flag its published calculation carries.
constexpr uint8_t kRaceMerge = 2;
constexpr uint8_t kMergeCalculated = 0x04;

// The width is the least number of digits, filled with zeros: 0x1A at width 8 gives 0x0000001A.
// Merge relies on the two leading characters when it cuts them off.
std::string Hex(uint32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", width, value);
    return text;
}

// Splits at white space, and there is no quoting, so neither a file path nor a view parameter in a
// command may hold a space.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// True only when the whole text is a number that fits T: an empty text, "12x", a leading plus, a
// minus for an unsigned T and an overflow all fail. The value may be written even so: "12x" leaves
// 12 in it.
template <typename T>
bool Number(const std::string& text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Microseconds of the system clock rather than a steady one, so that the times in the lines can be
// compared with those of other processes.
int64_t NowUtc() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CRaceConsoleModule::CRaceConsoleModule(LineSink sink) : m_sink(std::move(sink)) {}

CRaceConsoleModule::~CRaceConsoleModule() {
    // The printers leave their views while the client that owns them is still there.
    m_watchedViews.clear();
    if (m_lapView != nullptr) {
        DetachLapView(m_lapView, false);
    }
    // The run is looked up by its id again, since it may have left the store since OpenRun
    // attached to it.
    if (m_runId != 0 && m_rm) {
        if (CRun* run = m_rm->FindRun(m_runId)) {
            CCompetitorsObserver::Detach(run);
        }
    }
    // Both observers leave their comms before the comms are freed; after the resets there would be
    // nothing to detach from.
    CDMCommObserver::DetachComm(m_dm.get());
    CRMCommObserver::DetachComm(m_rm.get());
    m_dm.reset();
    m_rm.reset();
}

// The comms are made here and not in the constructor, so m_rm is null until the module starts.
// Both are made together, which is why the other methods test m_rm alone before they use either.
void CRaceConsoleModule::OnStart() {
    m_rm = std::make_unique<CRMComm>(this, kGreetingFlag);
    m_dm = std::make_unique<CDMComm>(this, kConsoleClient);
    CRMCommObserver::AttachComm(m_rm.get());
    CDMCommObserver::AttachComm(m_dm.get());
    m_sink("console-started");
}

// Both comms hear of each module's coming and going and pick out what concerns them. Reports that
// come before OnStart are dropped. The line about a lost server follows the comm's own handling,
// so lines written by that handling come first.
void CRaceConsoleModule::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                      uint32_t active) {
    if (!m_rm) {
        return;
    }
    m_rm->OnServerConnection(moduleId, processId, computerId, active != 0);
    m_dm->OnServerConnection(moduleId, processId, computerId, active != 0);
    if (moduleId == kResultModule && active == 0) {
        m_sink("server-lost");
    }
}

// Gives no answer to any message. A command text is dealt with first and returns at once; the
// steps it may run are started by Execute itself.
std::unique_ptr<CMessage> CRaceConsoleModule::HandleMessage(CMessage& message) {
    message.Rewind();
    if (message.GetId() == CRecordingModule::kText) {
        std::string command;
        if (!message.GetString(command).Failed()) {
            Execute(command);
        }
        return nullptr;
    }
    if (!m_rm) {
        return nullptr;
    }
    if (message.GetSourceModule() == kResultModule) {
        // The message is written before the comm takes it, so its line stands ahead of the row
        // lines that the handling causes. Writing moves the read position, hence the rewind before
        // the comm reads the same bytes.
        if ((message.GetId() >= RM_LapRows && message.GetId() <= RM_LapRowsUpdate) ||
            message.GetId() == RM_LapRowsPiece) {
            WriteLapMessage(message);
            message.Rewind();
        }
        m_rm->HandleMessage(message);
        ReopenLapView();
    } else if (message.GetSourceModule() == kDecoderModule) {
        m_dm->HandleMessage(message);
    }
    // The full data set is what the operator works on; the view list that would also tell
    // OnDataReady does not come from a server without table views.
    if (!m_dataReady && m_rm->GetBridge().IsComplete()) {
        OnDataReady();
    }
    // Runs after a message of either server, because a step may wait for race data, for decoder
    // data or for both. The awaited row count is looked at last, when the view holds the new rows.
    Advance();
    CheckAwaitedRows();
    return nullptr;
}

void CRaceConsoleModule::NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) {}

// Writes one line with the message id, the run, the row ids and the time of receipt, and adds the
// ids to m_receivedRows, which stays sorted and without duplicates for DumpHeld. The ids are gone
// through twice: once to measure the line and once to fill it.
void CRaceConsoleModule::WriteLapMessage(CMessage& message) {
    // Its receipt, before the rows are read: a message of many rows takes a while to read.
    const int64_t received = NowUtc();
    uint32_t runId = 0;
    message.GetUInt32(runId);
    const std::string head =
        "message " + Hex(message.GetId(), 4) + " run " + Hex(runId, 8) + " rows";
    // Stays 1 for RM_LapRowAdded, which carries one row and no count.
    uint32_t count = 1;
    if (message.GetId() == RM_LapRowsPiece) {
        // A piece of a whole list: its rows' ids, as a whole list's line would have them.
        uint32_t total = 0;
        // The total and the first index are read only to bring the position to the count behind
        // them.
        uint32_t first = 0;
        message.GetUInt32(total).GetUInt32(first).GetUInt32(count);
    } else if (message.GetId() != RM_LapRowAdded) {
        message.GetUInt32(count);
    }
    // Only the row ids are written: each is read where its entry starts, and an entry counts
    // when all of its bytes are there. The console's own view reads the rows; a long run's list
    // of a million ids costs the line no more than its writing.
    const uint32_t entry = RMLapRow::EntrySize(LapRowForm::kToClient);
    const uint32_t at = message.GetPosition();
    // The count is cut to the entries that are really there: with entries of 40 bytes and 100
    // bytes left, a count of 5 becomes 2. A failed read gives 0, and the line then has no ids.
    count = message.Failed() ? 0 : std::min(count, (message.GetLength() - at) / entry);
    const std::string tail = " at " + std::to_string(received);
    const auto rowIdAt = [&message, entry, at](uint32_t index) {
        uint32_t rowId = 0;
        // Copied byte by byte because an entry need not be aligned for a 32-bit read. The index is
        // widened first, so the product cannot wrap in 32 bits.
        std::memcpy(&rowId, message.GetData() + at + size_t{index} * entry, sizeof rowId);
        return rowId;
    };
    // The line's length first, so that its memory is had once and no more of it than it takes.
    constexpr size_t kIdText = 11;  // a space and up to ten digits
    char scratch[kIdText];
    size_t length = head.size() + tail.size();
    for (uint32_t i = 0; i < count; ++i) {
        // One space and the digits: the id 1234 adds 5. This must match what the second loop
        // writes, as the buffer is sized by it.
        length += 1 + static_cast<size_t>(
                          std::to_chars(scratch, scratch + kIdText, rowIdAt(i)).ptr - scratch);
    }
    // The buffer is a member, so the memory of a long line serves the next message too.
    m_lapLine.resize(length);
    char* text = std::copy(head.begin(), head.end(), m_lapLine.data());
    char* const end = m_lapLine.data() + length;
    // Grows to at least double, since reserving the exact size could move the whole list for each
    // message. With room for 1000, 990 held and 20 coming, it makes room for 2000 and not 1010.
    if (m_receivedRows.size() + count > m_receivedRows.capacity()) {
        m_receivedRows.reserve(
            std::max(2 * m_receivedRows.capacity(), m_receivedRows.size() + count));
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rowId = rowIdAt(i);
        *text++ = ' ';
        text = std::to_chars(text, end, rowId).ptr;
        // The ids mostly come in order: each goes in at the end without a search.
        if (m_receivedRows.empty() || m_receivedRows.back() < rowId) {
            m_receivedRows.push_back(rowId);
        } else if (const auto place =
                       std::lower_bound(m_receivedRows.begin(), m_receivedRows.end(), rowId);
                   *place != rowId) {
            // The last id is not below this one here, so the search cannot end past the list and
            // its result may be read. With 3, 5 and 9 held, 7 goes in before 9, while a second 5
            // is left out.
            m_receivedRows.insert(place, rowId);
        }
    }
    // The tail fills exactly what the measured length left over.
    std::copy(tail.begin(), tail.end(), text);
    m_sink(std::string_view(m_lapLine.data(), length));
}

// Commands.

void CRaceConsoleModule::Execute(const std::string& command) {
    // A verb counts only together with its number of words and the form of its numbers, so a known
    // verb with a bad argument ends in the same error line as an unknown one.
    const std::vector<std::string> words = Words(command);
    if (words.empty()) {
        return;
    }
    const std::string& verb = words[0];
    int64_t time = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    // The word count is tested before a word is read, here and below; the order of these
    // conditions keeps the index within the list.
    if ((verb == "setup" || verb == "resume") && words.size() == 3 && Number(words[2], time)) {
        Setup(words[1], time, verb == "resume");
    } else if (verb == "appliance" && words.size() >= 2) {
        ConnectAppliance(std::vector<std::string>(words.begin() + 1, words.end()));
    } else if ((verb == "start" || verb == "stop") && words.size() == 1) {
        StartOrStop(verb == "start");
    } else if (verb == "flag" && words.size() == 4 && Number(words[1], time) &&
               Number(words[2], a) && Number(words[3], b)) {
        SendFlag(time, a, b);
    } else if (verb == "manual" && words.size() == 3 && Number(words[1], time) &&
               Number(words[2], a)) {
        SendManual(time, a);
    } else if (verb == "restore" && words.size() == 1) {
        Restore();
    } else if (verb == "dump" && words.size() == 1) {
        Dump();
    } else if (verb == "rows" && words.size() == 2 && Number(words[1], a)) {
        // This wait is not a step: it holds nothing up, and a second "rows" replaces the count of
        // the first. The check at once serves a view that already has enough rows.
        m_awaitedRows = a;
        CheckAwaitedRows();
    } else if (verb == "held" && words.size() == 1) {
        DumpHeld();
    } else if (verb == "merge" && words.size() == 1) {
        Merge();
    } else if (verb == "competitors" && words.size() == 1) {
        Competitors();
    } else if (verb == "view" && (words.size() == 2 || words.size() == 3)) {
        WatchView(words[1], words.size() == 3 ? words[2] : std::string());
    } else if (verb == "unview" && words.size() == 2) {
        UnwatchView(words[1]);
    } else if (verb == "recalculate" && words.size() == 1) {
        RecalculateAll();
    } else {
        m_sink("error bad command: " + command);
        return;
    }
    // A step whose condition already holds runs now, without waiting for another message to
    // arrive.
    Advance();
}

// A step returns true when it is finished and false to be run again from its beginning. It must
// therefore make sure that all it needs is there before it changes anything, or the change would
// be made again at each try.
void CRaceConsoleModule::Queue(const std::string& command, std::function<bool()> run) {
    m_steps.push_back({command, std::move(run)});
}

// Runs steps from the front until one has to wait or none is left. The running step stays at the
// front and is removed afterwards; Queue adds at the back, so the one removed is the one that ran,
// even if it queued another.
void CRaceConsoleModule::Advance() {
    while (!m_steps.empty()) {
        // A step may queue more; it is taken off first.
        Step step = m_steps.front();
        // A waiting step holds back all those behind it, which keeps the commands in the order
        // they were told.
        if (!step.run()) {
            return;
        }
        m_steps.pop_front();
    }
}

// Only writes the line. A step that fails returns true after it, so that the queue moves on.
void CRaceConsoleModule::Fail(const std::string& command, const std::string& why) {
    m_sink(command + "-failed " + why);
}

// Moves a time of the case's clock to the server's. With a clock start of 1000 and a start at
// 5000000, the case time 3500 becomes 5002500.
int64_t CRaceConsoleModule::ServerTime(int64_t caseTime) const {
    return m_startUtc + (caseTime - m_case.clockStart);
}

// The reverse of ServerTime: with the same figures 5002500 gives 3500 again. The mark for no time
// is tested first, since the subtraction would turn it into an ordinary number.
std::string CRaceConsoleModule::CaseTime(int64_t serverTime) const {
    if (serverTime == RMLapRow::kNoTime) {
        return "-";
    }
    return std::to_string(serverTime - m_startUtc + m_case.clockStart);
}

// The track, event, run and merge of a race all bear the name m_names, and the first match counts.
// 0 means that the object is not in the store, which the steps take as a reason to wait.
uint32_t CRaceConsoleModule::FindTrackId() const {
    for (CTrack* track = m_rm->GetFirstTrack(); track != nullptr; track = m_rm->GetNextTrack()) {
        if (track->GetName() == m_names) {
            return track->GetId();
        }
    }
    return 0;
}

uint32_t CRaceConsoleModule::FindEventId() const {
    for (Cevent* event = m_rm->GetFirstEvent(); event != nullptr; event = m_rm->GetNextEvent()) {
        if (event->GetEventName() == m_names) {
            return event->GetId();
        }
    }
    return 0;
}

// Resuming rests on this search: the name is built from the case file again, so a run made by an
// earlier console is found without its id being passed on.
uint32_t CRaceConsoleModule::FindRunId() const {
    for (CRun* run = m_rm->GetFirstRun(); run != nullptr; run = m_rm->GetNextRun()) {
        if (run->GetRunName() == m_names) {
            return run->GetId();
        }
    }
    return 0;
}

// Queues the race piece by piece: track, timelines and sections, event, run, competitors. Each
// step commits its piece, and the next waits until the store shows it, because it needs the id or
// the content that comes back.
void CRaceConsoleModule::Setup(const std::string& caseFile, int64_t startUtc, bool resume) {
    const std::string command = resume ? "resume" : "setup";
    std::string error;
    // The case is read at once, but the queued steps read m_case when they run. A new setup should
    // therefore be told only after the last one has reported that it is done.
    if (!CRaceCaseReader::ReadFile(caseFile, m_case, error)) {
        Fail(command, error);
        return;
    }
    m_startUtc = startUtc;
    m_names = "Race " + m_case.name;
    if (resume) {
        // The race set up before: its run's lap view and competitors are opened again.
        Queue(command, [this] { return m_dataReady && OpenRun(); });
        Queue(command, [this] {
            // Set by OnCompetitorsChanged once the list of the opened run has arrived.
            if (!m_competitorsLoaded) {
                return false;
            }
            m_sink("resume-done run " + Hex(m_runId, 8));
            return true;
        });
        return;
    }

    // The track and its timelines and sections, once the server's data has arrived.
    Queue("setup", [this] {
        if (!m_dataReady) {
            return false;
        }
        CModifyTrack* track = m_rm->NewTrack();
        track->SetName(m_names);
        track->SetLength(m_case.track.length);
        track->SetPhotocellSeparation(m_case.track.photocellSeparationMs);
        track->SetPhotocellTimeout(m_case.track.photocellTimeoutMs);
        m_rm->CommitChanges(1, 0);
        return true;
    });
    Queue("setup", [this] {
        // Timelines and sections are made under the track's id, so they wait until the track is
        // found in the store.
        const uint32_t trackId = FindTrackId();
        if (trackId == 0) {
            return false;
        }
        for (const RaceCaseTimeline& line : m_case.track.timelines) {
            CModifyTimeline* timeline = m_rm->NewTimeline(trackId);
            // The case's own ids are kept, since the sections below name their entry and exit
            // timelines by them, and so do the run's ignored timelines.
            timeline->SetId(line.id);
            // A timeline without a name is called by its id: number 3 becomes "3".
            timeline->SetName(line.name.empty() ? std::to_string(line.id) : line.name);
            timeline->SetShortName(line.shortName);
            timeline->SetFlags(line.flags);
            timeline->SetOrder(line.order);
            timeline->SetDistanceFromSf(line.distance);
        }
        for (const RaceCaseSection& part : m_case.track.sections) {
            CModifySection* section = m_rm->NewSection(trackId);
            section->SetId(part.id);
            section->SetName(part.name);
            section->SetEntryTimelineId(part.entry);
            section->SetExitTimelineId(part.exit);
            section->SetFlags(part.flags);
            section->SetLength(part.length);
            // Values the case leaves out are not set at all, here and in the run below, so the new
            // object keeps its own default.
            if (part.stopTimeout) {
                section->SetStopTimeout(*part.stopTimeout);
            }
            section->SetOrder(part.order);
        }
        m_rm->CommitChanges(2, 0);
        return true;
    });
    // The event on the track, once the track holds every timeline and section.
    Queue("setup", [this] {
        CTrack* track = m_rm->FindTrack(FindTrackId());
        // The commit's content need not be there as soon as the track is, so the counts are
        // compared and not just the track's presence.
        if (track == nullptr || track->GetTimelines().GetCount() < m_case.track.timelines.size() ||
            track->GetSections().GetCount() < m_case.track.sections.size()) {
            return false;
        }
        CModifyEvent* event = m_rm->NewEvent();
        event->SetEventName(m_names);
        event->SetTrackId(track->GetId());
        // The settings go out in the same commit as the event, and so before the run is made.
        for (const auto& [key, value] : m_case.settings) {
            m_rm->SetSetting(key, value);
        }
        m_rm->CommitChanges(3, 0);
        return true;
    });
    // The run of the event, not started yet.
    Queue("setup", [this] {
        const uint32_t eventId = FindEventId();
        if (eventId == 0) {
            return false;
        }
        CModifyRun* run = m_rm->NewRun();
        run->SetRunName(m_names);
        run->SetEventId(eventId);
        run->SetType(m_case.run.type);
        // The other flags of the case are passed on; only the started flag is held back, and the
        // "start" command sets it later.
        run->SetFlags(m_case.run.flags & ~CBaseRun::kFlagStarted);
        run->SetFinishMethod(m_case.run.finishMethod);
        if (m_case.run.raceDistance) {
            run->SetRaceDistance(*m_case.run.raceDistance);
        }
        if (m_case.run.raceTime) {
            run->SetRaceTime(*m_case.run.raceTime);
        }
        if (m_case.run.minimumLapTime) {
            run->SetMinimumLapTime(*m_case.run.minimumLapTime);
        }
        run->SetQualificationType(m_case.run.qualificationType);
        run->SetQualificationValue(m_case.run.qualificationValue);
        run->SetIgnoredTimelines(m_case.run.ignoredTimelines);
        m_rm->CommitChanges(4, 0);
        return true;
    });
    // Tried again until the run is in the store; OpenRun changes nothing while it is missing.
    Queue("setup", [this] { return OpenRun(); });
    Queue("setup", [this] {
        // The run's own list has to be loaded before entries are added to it.
        if (!m_competitorsLoaded) {
            return false;
        }
        for (const RaceCaseCompetitor& entry : m_case.competitors) {
            CModifyCompetitor* competitor = m_rm->NewCompetitor(m_runId);
            // No entry can be made without the run's list; the step then ends without a commit,
            // and the failure line tells why.
            if (competitor == nullptr) {
                Fail("setup", "the run's competitors cannot be added");
                return true;
            }
            competitor->SetNumber(entry.number);
            competitor->SetClass(entry.className);
            competitor->SetFirstName(entry.firstName);
            competitor->SetLastName(entry.lastName);
            competitor->SetRegistration(entry.registration);
            competitor->SetTransponders(entry.transponders);
            competitor->SetSelectedTransponderIndex(entry.selectedTransponder);
            competitor->SetDriverNames(entry.drivers);
            competitor->SetStatus(entry.status);
            // A competitor without a start position in the case is sent with 0.
            competitor->SetStartPosition(entry.startPosition.value_or(0));
            competitor->SetPoints(entry.points);
        }
        m_rm->CommitChanges(5, 0);
        return true;
    });
    Queue("setup", [this] {
        // Waits for the entries to come back from the server, as their ids are written next. Each
        // pair in the line joins a start number of the case to the id that the row lines use.
        if (m_rm->GetCompetitorCount(m_runId) < m_case.competitors.size()) {
            return false;
        }
        std::string line = "setup-done run " + Hex(m_runId, 8) + " competitors";
        for (CBaseCompetitor* competitor = m_rm->GetFirstCompetitor(m_runId); competitor != nullptr;
             competitor = m_rm->GetNextCompetitor(m_runId)) {
            line += " " + competitor->GetNumber() + "=" + std::to_string(competitor->GetId());
        }
        m_sink(line);
        return true;
    });
}

// Opens the lap view of the race's run and observes its rows and competitors. Returns false, with
// nothing changed, while the run is not in the store, so a step can repeat it. ReopenLapView uses
// it as well.
bool CRaceConsoleModule::OpenRun() {
    const uint32_t runId = FindRunId();
    CRun* run = runId != 0 ? m_rm->FindRun(runId) : nullptr;
    if (run == nullptr) {
        return false;
    }
    // Opening the same run again, after its view has gone, skips LeaveRun, so m_competitorsLoaded
    // stays as it is. Another run has to load its own competitors first.
    if (runId != m_runId) {
        LeaveRun();
        m_runId = runId;
    }
    // The lap view opens the run's competitors too.
    m_lapView = m_rm->GetLapView(m_runId, 0);
    AttachLapView(m_lapView);
    CCompetitorsObserver::Attach(run);
    return true;
}

// Undoes OpenRun. The run id is cleared last, because finding the run to detach from still needs
// it.
void CRaceConsoleModule::LeaveRun() {
    if (m_lapView != nullptr) {
        DetachLapView(m_lapView, true);
        m_lapView = nullptr;
    }
    if (m_runId != 0) {
        if (CRun* run = m_rm->FindRun(m_runId)) {
            CCompetitorsObserver::Detach(run);
        }
    }
    // The next run's competitors have to arrive before its entries can be added.
    m_competitorsLoaded = false;
    m_runId = 0;
}

// A run id without a lap view marks a view that went away by itself: OnLapViewGone clears only the
// view, while LeaveRun clears both. The test is made after each message of the result manager, so
// a run that is still missing is simply tried again later.
void CRaceConsoleModule::ReopenLapView() {
    // Not from OnLapViewGone itself: the comm is dropping its views when it tells.
    if (m_lapView == nullptr && m_runId != 0 && m_rm->FindRun(m_runId) != nullptr) {
        OpenRun();
    }
}

// Each mapping is "loop:timeline" or "loop:timeline:input": "12:1:2" puts loop 12 on timeline 1
// with photocell input 2, and "12:1" leaves the input at 0. All are read before the first step is
// queued, so a bad one leaves nothing half done.
void CRaceConsoleModule::ConnectAppliance(const std::vector<std::string>& mappings) {
    struct Mapping {
        uint32_t loop = 0;
        uint32_t timeline = 0;
        uint32_t photocellInput = 0;
    };
    // The steps run after this method has returned, and each holds the same list through the
    // shared pointer.
    auto parsed = std::make_shared<std::vector<Mapping>>();
    for (const std::string& text : mappings) {
        Mapping mapping;
        const size_t first = text.find(':');
        // Without a first colon the start wraps round to 0 and nothing is found either; the test
        // below then stops at its first condition.
        const size_t second = text.find(':', first + 1);
        // Without a second colon the length in the middle part is huge, and substr cuts it at the
        // end of the text: "12:1" gives "1".
        if (first == std::string::npos || !Number(text.substr(0, first), mapping.loop) ||
            !Number(text.substr(first + 1, second - first - 1), mapping.timeline) ||
            (second != std::string::npos &&
             !Number(text.substr(second + 1), mapping.photocellInput))) {
            Fail("appliance", "bad loop mapping " + text);
            return;
        }
        parsed->push_back(mapping);
    }
    Queue("appliance", [this] {
        if (!m_dm->IsConnected()) {
            return false;
        }
        VdmConnectAppliance request;
        request.hostName = "localhost";
        request.hostAddress = "127.0.0.1";
        request.userName = "tramox";
        request.password = "quarp";
        request.masterClaim = VdmConnectAppliance::kClaimMaster;
        m_dm->ConnectAppliance(request);
        return true;
    });
    // Each loop's decoder is reached through a port of its own, opened to its address as the
    // decoder connection window opens it, once the appliance has reported it: the timeline lists
    // show only decoders on a port, and the server copies the port into the decoder's settings
    // when the timeline follows.
    Queue("appliance", [this, parsed] {
        // All decoders are looked for before the first port is opened, so a step that has to wait
        // has opened none.
        for (const Mapping& mapping : *parsed) {
            if (m_dm->FindDecoder(mapping.loop) == nullptr) {
                return false;
            }
        }
        for (const Mapping& mapping : *parsed) {
            const CDMDecoder* decoder = m_dm->FindDecoder(mapping.loop);
            // Port -1 means that the decoder has none; a decoder that has a port keeps it.
            if (decoder->GetPort() == -1 && !m_dm->OpenDecoderPort(mapping.loop)) {
                Fail("appliance", "no port opened for loop " + std::to_string(mapping.loop));
                return true;
            }
        }
        return true;
    });
    // Then each goes on its timeline.
    Queue("appliance", [this, parsed] {
        // Opening a port is only a request: this step waits until the decoders themselves show
        // one.
        for (const Mapping& mapping : *parsed) {
            const CDMDecoder* decoder = m_dm->FindDecoder(mapping.loop);
            if (decoder == nullptr || decoder->GetPort() == -1) {
                return false;
            }
        }
        for (const Mapping& mapping : *parsed) {
            // The changes of all loops are collected and go out in the one commit below.
            CModifyDecoder* decoder = m_dm->ModifyDecoder(mapping.loop);
            decoder->SetTimelineId(mapping.timeline);
            decoder->SetPhotocell1Input(mapping.photocellInput);
            decoder->SetPhotocell2Input(0);
            decoder->SetStartPulseInput(0);
        }
        m_dm->CommitChanges();
        return true;
    });
    Queue("appliance", [this, parsed] {
        // The line is written only when each decoder shows the wanted timeline and still has its
        // port, so the caller may rely on the loops being in place.
        for (const Mapping& mapping : *parsed) {
            const CDMDecoder* decoder = m_dm->FindDecoder(mapping.loop);
            if (decoder == nullptr || decoder->GetTimelineId() != mapping.timeline ||
                decoder->GetPort() == -1) {
                return false;
            }
        }
        m_sink("appliance-done state " + std::to_string(m_connectionState));
        return true;
    });
}

void CRaceConsoleModule::StartOrStop(bool start) {
    const std::string command = start ? "start" : "stop";
    // Two steps: this one sends the change, and the one it queues waits for the answer. The second
    // goes to the end of the queue, so it runs after commands that were queued in the meantime.
    Queue(command, [this, start, command] {
        CModifyRun* run = m_runId != 0 ? m_rm->ModifyRun(m_runId) : nullptr;
        if (run == nullptr) {
            Fail(command, "no run set up");
            return true;
        }
        run->SetFlag(CBaseRun::kFlagStarted, start);
        m_rm->CommitChanges(6, 0);
        // The answer of the data manager tells whether it took the change.
        Queue(command, [this, start, command] {
            // The run in the store is compared with the wanted state, so a "start" for a run that
            // is started already is done at once.
            CRun* held = m_rm->FindRun(m_runId);
            if (held == nullptr || held->HasFlag(CBaseRun::kFlagStarted) != start) {
                return false;
            }
            m_sink(command + "-done run " + Hex(m_runId, 8));
            return true;
        });
        return true;
    });
}

// The flag travels as a new row of the lap view, with its time moved from the case's clock to the
// server's. "flag-done" tells that the commit was sent, not that the server has taken the flag.
void CRaceConsoleModule::SendFlag(int64_t caseTime, uint32_t flag, uint32_t finish) {
    Queue("flag", [this, caseTime, flag, finish] {
        CRMLapViewRow* row = m_runId != 0 ? m_rm->NewLapViewRow(m_runId) : nullptr;
        if (row == nullptr) {
            Fail("flag", "no lap view");
            return true;
        }
        row->MakeFlag();
        row->SetFlag(flag, finish);
        row->GetFields().passingTime = ServerTime(caseTime);
        m_sink(m_rm->CommitChanges(7, 0) ? "flag-done" : "flag-failed not sent");
        return true;
    });
}

// Goes the same way as SendFlag; the timeline is carried in the row's value.
void CRaceConsoleModule::SendManual(int64_t caseTime, uint32_t timeline) {
    Queue("manual", [this, caseTime, timeline] {
        CRMLapViewRow* row = m_runId != 0 ? m_rm->NewLapViewRow(m_runId) : nullptr;
        if (row == nullptr) {
            Fail("manual", "no lap view");
            return true;
        }
        row->MakeManual();
        row->GetFields().value = timeline;
        row->GetFields().passingTime = ServerTime(caseTime);
        m_sink(m_rm->CommitChanges(8, 0) ? "manual-done" : "manual-failed not sent");
        return true;
    });
}

void CRaceConsoleModule::Restore() {
    // The held passings come when the appliance's history has been read; those the run lacks
    // (no row of the transponder at that time) are the ones no server took.
    Queue("restore", [this] {
        if (!m_historicalArrived || m_lapView == nullptr || !m_lapView->IsLoaded()) {
            return false;
        }
        std::set<std::pair<uint32_t, int64_t>> held;
        for (const CRMLapViewRow* row : m_lapView->GetSortedRows()) {
            held.emplace(row->GetTransponderNumber(), row->GetPassingTime());
        }
        // Chosen passings leave the held list: they are picked before any is chosen.
        std::vector<const CBasePassing*> chosen;
        for (const auto& passing : m_dm->GetHistoricalPassings()) {
            // The time is cut down to the timing resolution before it is compared, or a passing
            // would miss its own row by the remainder. With a resolution of 1000, the time 1234567
            // is looked up as 1234000.
            const int64_t time =
                passing->GetRtcTime() - passing->GetRtcTime() % CBasePassing::kTimingResolutionUs;
            if (held.count({passing->GetTransponder(), time}) == 0) {
                chosen.push_back(passing.get());
            }
        }
        // Counted before the choosing, which shortens the list; the line would otherwise report
        // too small a total.
        const size_t count = m_dm->GetHistoricalPassings().size();
        for (const CBasePassing* passing : chosen) {
            m_dm->ChooseHistoricalPassing(passing);
        }
        m_dm->CommitChanges();
        m_sink("restore-done " + std::to_string(chosen.size()) + " of " + std::to_string(count));
        return true;
    });
}

// Writes the rows in the view's sorted order, each with its index from 0. As a step it comes after
// the commands told before it, but it fails rather than waits when there is no view.
void CRaceConsoleModule::Dump() {
    Queue("dump", [this] {
        if (m_lapView == nullptr) {
            Fail("dump", "no lap view");
            return true;
        }
        size_t index = 0;
        for (const CRMLapViewRow* row : m_lapView->GetSortedRows()) {
            m_sink("row dump " + std::to_string(index++) + " " + RowLine(row->GetFields()));
        }
        m_sink("dump-done " + std::to_string(index));
        return true;
    });
}

// Reports once and then forgets the count. Reaching it or going past it both count, since one
// message may bring several rows: with 10 awaited, a jump from 8 to 14 writes 14.
void CRaceConsoleModule::CheckAwaitedRows() {
    if (m_awaitedRows && m_lapView != nullptr &&
        m_lapView->GetSortedRows().size() >= *m_awaitedRows) {
        m_sink("rows-done " + std::to_string(m_lapView->GetSortedRows().size()));
        m_awaitedRows.reset();
    }
}

// Goes through the ids of all rows received and not through the sorted list, and writes those
// without a passing time. Ids the view does not hold are passed over, and the index counts only
// the rows written.
void CRaceConsoleModule::DumpHeld() {
    Queue("held", [this] {
        if (m_lapView == nullptr) {
            Fail("held", "no lap view");
            return true;
        }
        size_t index = 0;
        for (const uint32_t id : m_receivedRows) {
            const CRMLapViewRow* row = m_lapView->FindRow(id);
            if (row != nullptr && !row->HasPassingTime()) {
                m_sink("row held " + std::to_string(index++) + " " + RowLine(row->GetFields()));
            }
        }
        m_sink("held-done " + std::to_string(index));
        return true;
    });
}

void CRaceConsoleModule::Competitors() {
    Queue("competitors", [this] {
        // Waits for the list where other commands would fail, so the command may be told right
        // after a setup or resume.
        if (m_runId == 0 || !m_competitorsLoaded) {
            return false;
        }
        const CRun* run = m_rm->FindRun(m_runId);
        // The run's flags come first, in decimal, or 0 when the run is not in the store; then
        // follows one id=status pair for each competitor.
        std::string line =
            "competitors-done run " + std::to_string(run != nullptr ? run->GetFlags() : 0);
        for (CBaseCompetitor* competitor = m_rm->GetFirstCompetitor(m_runId); competitor != nullptr;
             competitor = m_rm->GetNextCompetitor(m_runId)) {
            line += " " + std::to_string(competitor->GetId()) + "=" +
                    std::to_string(competitor->GetStatus());
        }
        m_sink(line);
        return true;
    });
}

uint32_t CRaceConsoleModule::FindMergeId() const {
    for (CMerge* merge = m_rm->GetFirstMerge(); merge != nullptr; merge = m_rm->GetNextMerge()) {
        if (merge->GetName() == m_names) {
            return merge->GetId();
        }
    }
    return 0;
}

// Works in three steps: ask for the calculation, observe the merge, then wait for its result and
// write it. A merge of this name that is already there is calculated again instead of making a
// second one.
void CRaceConsoleModule::Merge() {
    Queue("merge", [this] {
        if (m_runId == 0) {
            Fail("merge", "no run set up");
            return true;
        }
        // Cleared before the request, so that rows which came for an earlier calculation do not
        // satisfy the wait in the last step.
        m_mergeRowsArrived = false;
        if (const uint32_t id = FindMergeId()) {
            CModifyMerge* merge = m_rm->ModifyMerge(id);
            // Takes the calculated mark away and asks anew, while the other flags stay: of 0x06
            // only 0x02 is kept before the request is added.
            merge->SetFlags(static_cast<uint8_t>((merge->GetFlags() & ~kMergeCalculated) |
                                                 CBaseMerge::kCalculate));
        } else {
            CModifyMerge* merge = m_rm->NewMerge();
            merge->SetName(m_names);
            merge->SetEventId(FindEventId());
            merge->SetType(kRaceMerge);
            merge->SetFlags(CBaseMerge::kCalculate);
            // The run's id is written as eight hex digits without the prefix: 0x0000001A becomes
            // 0000001A.
            merge->GetParameters().SetString(
                "XML",
                "<MERGE><RESULTS id=\"" + Hex(m_runId, 8).substr(2) + "\"/><COLLECTOR/></MERGE>");
        }
        m_rm->CommitChanges(9, 0);
        return true;
    });
    // Observing the merge opens it at the server, which answers with its rows and sends the
    // rows of every calculation after.
    Queue("merge", [this] {
        CMerge* merge = m_rm->FindMerge(FindMergeId());
        if (merge == nullptr) {
            return false;
        }
        CMergeRowsObserver::Attach(merge);
        return true;
    });
    Queue("merge", [this] {
        CMerge* merge = m_rm->FindMerge(FindMergeId());
        // The result counts when the request is gone, the calculated mark is set, rows have come
        // since the request, and there is at least a row for each competitor. The flags and the
        // rows need not arrive together, so one of them alone is not enough.
        if (merge == nullptr || (merge->GetFlags() & CBaseMerge::kCalculate) != 0 ||
            (merge->GetFlags() & kMergeCalculated) == 0 || !m_mergeRowsArrived ||
            merge->GetRowCount() < m_rm->GetCompetitorCount(m_runId)) {
            return false;
        }
        using namespace MergeCellFields;
        CObjectVector<CBaseMergeRow>& order = merge->GetRowOrder();
        for (size_t i = 0; i < order.GetCount(); ++i) {
            CBaseMergeRow& row = *order.GetAt(i);
            const CBaseMergeCell& cell = row.GetMainCell();
            // In this order: index, position, competitor id, laps, elapsed time and best lap.
            m_sink("merge-row " + std::to_string(i) + " " + std::to_string(RowPosition(row)) + " " +
                   std::to_string(CompetitorId(cell)) + " " + std::to_string(Laps(cell)) + " " +
                   std::to_string(ElapsedTime(cell)) + " " + std::to_string(BestLap(cell)));
        }
        m_sink("merge-done " + std::to_string(order.GetCount()));
        return true;
    });
}

// A change of any kind counts as an arrival; the last step of Merge checks whether the rows are
// enough.
void CRaceConsoleModule::OnMergeRowsChanged(int32_t /*kind*/, CMergeRowsSubject* /*subject*/,
                                            int64_t /*requestNumber*/) {
    m_mergeRowsArrived = true;
}

// What the servers tell.

void CRaceConsoleModule::OnDataReady() {
    // HandleMessage and the comm may both report the data, and the line is to be written once.
    if (m_dataReady) {
        return;
    }
    m_dataReady = true;
    m_sink("data-ready");
}

void CRaceConsoleModule::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* /*subject*/,
                                              int64_t /*requestNumber*/) {
    // Only a reload says that the whole list is there, and the steps that add or list competitors
    // wait for that.
    if (kind == kChangeReloaded) {
        m_competitorsLoaded = true;
    }
    if (kind == kChangeModified) {
        // All competitors of the run are written and not just the changed one, because the kind
        // does not tell which it was.
        for (CBaseCompetitor* competitor = m_rm->GetFirstCompetitor(m_runId); competitor != nullptr;
             competitor = m_rm->GetNextCompetitor(m_runId)) {
            m_sink("competitor " + std::to_string(competitor->GetId()) + " " +
                   competitor->GetNumber() + " status " + std::to_string(competitor->GetStatus()) +
                   " position " + std::to_string(competitor->GetStartPosition()) + " points " +
                   std::to_string(competitor->GetPoints()));
        }
    }
}

void CRaceConsoleModule::OnHistoricalPassings() {
    // An empty report says only that nothing is held; the restore waits for the held passings.
    if (!m_dm->GetHistoricalPassings().empty()) {
        m_historicalArrived = true;
    }
    m_sink("historical " + std::to_string(m_dm->GetHistoricalPassings().size()));
}

void CRaceConsoleModule::OnPassings(const std::vector<CBasePassing>& passings) {
    // Taken once, so all passings of one report carry the same time of receipt.
    const std::string at = " at " + std::to_string(NowUtc());
    for (const CBasePassing& passing : passings) {
        m_sink("live " + std::to_string(passing.GetTransponder()) + " " +
               CaseTime(passing.GetRtcTime()) + at);
    }
}

void CRaceConsoleModule::OnConnectionState(uint32_t state) {
    // Kept only for the line that ends the "appliance" command.
    m_connectionState = state;
}

void CRaceConsoleModule::OnRowsRefreshed(CRMLapView* view) {
    m_sink("rows-refreshed " + std::to_string(view->GetSortedRows().size()));
}

void CRaceConsoleModule::OnLapViewGone(CRMLapView* view) {
    // The pointer is dropped here so that no step uses a view that has gone. The run id stays,
    // which lets ReopenLapView open the view again.
    if (view == m_lapView) {
        m_lapView = nullptr;
        m_sink("lap-view-gone");
    }
}

void CRaceConsoleModule::OnRowsAdded(CRMLapView* /*view*/,
                                     const std::vector<CRMLapViewRow*>& rows) {
    WriteRows("added", rows);
}

void CRaceConsoleModule::OnRowsChanged(CRMLapView* /*view*/,
                                       const std::vector<CRMLapViewRow*>& rows) {
    WriteRows("changed", rows);
}

void CRaceConsoleModule::OnRowsRemoved(CRMLapView* /*view*/,
                                       const std::vector<CRMLapViewRow*>& rows) {
    WriteRows("removed", rows);
}

void CRaceConsoleModule::WriteRows(const char* what, const std::vector<CRMLapViewRow*>& rows) {
    for (const CRMLapViewRow* row : rows) {
        m_sink(std::string("row ") + what + " " + RowLine(row->GetFields()));
    }
}

// Gives twelve words in a fixed order: row, competitor, transponder, kind, lap, lead laps, lap
// time, passing time, elapsed time, flags, value and photocell time. Missing figures become "-" or
// "-1" and not nothing, so a reader that splits at spaces finds each at its place. The passing and
// photocell times are moved to the case's clock; lap and elapsed times are durations and stay as
// they are.
std::string CRaceConsoleModule::RowLine(const RMLapRow& row) const {
    // The whole value is compared with the mark for none before it is cut to its lower 29 bits:
    // 0x20000005 is written as 5.
    const auto transponder = row.transponder == CRMLapViewRow::kNoTransponder
                                 ? std::string("-1")
                                 : std::to_string(row.transponder & 0x1FFFFFFF);
    return std::to_string(row.rowId) + " " + std::to_string(row.competitorId) + " " + transponder +
           " " +
           std::to_string((row.flags & CRMLapViewRow::kKindMask) >> CRMLapViewRow::kKindShift) +
           " " + std::to_string(row.lap) + " " + std::to_string(row.leadLaps) + " " +
           (row.lapTime == RMLapRow::kNoTime ? std::string("-") : std::to_string(row.lapTime)) +
           " " + CaseTime(row.passingTime) + " " +
           (row.elapsedTime == RMLapRow::kNoTime ? std::string("-")
                                                 : std::to_string(row.elapsedTime)) +
           " " + Hex(row.flags, 8) + " " + std::to_string(row.value) + " " +
           CaseTime(row.photocellTime);
}

// The parameters are "key=value" pairs with commas between them, and an empty text gives none.
// Only the first equals sign divides a pair, so "a=b=c" sets a to "b=c"; a value cannot hold a
// comma.
void CRaceConsoleModule::WatchView(const std::string& name, const std::string& parameters) {
    Queue("view", [this, name, parameters] {
        if (!m_dataReady) {
            return false;
        }
        // The map holds one printer for each name, so a second watch of the same name is refused
        // instead of replacing the first.
        if (m_watchedViews.count(name) != 0) {
            Fail("view", name + " is watched already");
            return true;
        }
        CParameters set;
        std::istringstream pairs(parameters);
        for (std::string pair; std::getline(pairs, pair, ',');) {
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) {
                Fail("view", "the parameter " + pair + " is no key=value");
                return true;
            }
            set.SetString(pair.substr(0, equals), pair.substr(equals + 1));
        }
        CVxView* view = m_rm->GetView(name, false, set, 0);
        if (view == nullptr) {
            Fail("view", "no view " + name);
            return true;
        }
        auto printer = std::make_unique<ViewPrinter>(name, m_sink);
        printer->AttachView(view);
        m_sink("view-done " + name + " " + std::to_string(view->GetId()));
        // The map owns the printer from here on, so the watching lasts until the entry is erased
        // or the module ends. The id is kept beside it because UnwatchView deletes the view by id.
        m_watchedViews[name] = {view->GetId(), std::move(printer)};
        return true;
    });
}

void CRaceConsoleModule::RecalculateAll() {
    Queue("recalculate", [this] {
        if (!m_dataReady) {
            return false;
        }
        CData& store = m_rm->GetStore();
        // Read before the message is sent, so that a time measured from it includes the sending.
        const int64_t sent = NowUtc();
        if (!store.SendMessage(store.NewMessage(RM_RecalculateAll))) {
            Fail("recalculate", "the result manager is not connected");
            return true;
        }
        m_sink("recalculate-done at " + std::to_string(sent));
        return true;
    });
}

void CRaceConsoleModule::UnwatchView(const std::string& name) {
    Queue("unview", [this, name] {
        const auto watched = m_watchedViews.find(name);
        if (watched == m_watchedViews.end()) {
            Fail("unview", name + " is not watched");
            return true;
        }
        // Copied first, because the entry it is read from is gone after the erase.
        const int32_t id = watched->second.first;
        // The printer's end detaches it; the view's last observer gone, the server hears so.
        m_watchedViews.erase(watched);
        m_rm->DeleteView(id);
        m_sink("unview-done " + name);
        return true;
    });
}
