/*
 * Keeps the runs of the server in one map by id, loads and saves them, and answers client messages
 * that add or change them. A request goes through HandleMessage, either to the add and modify
 * steps here or through ToRun to the run itself. Those two steps settle flags, passing range and
 * active run first, then build the reply, broadcast it, send the run state and, where needed, save
 * at once. m_active and m_default point into the map and own nothing, so they must be dropped
 * before their run is destroyed. A deleted run is only flagged and stays in the map.
 */
#include "server/data/DMRunList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/UserNotices.h"
#include "core/kernel/Message.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMField.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRun.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <limits>
#include <utility>

const CDMList::FileForm CDMRunList::kFileForm = {
    "Runs.data", "Runs", "Error loading run data. ", false, false, nullptr, "RunSetup.dat",
};

namespace {

constexpr uint8_t kLevelWarning = 50;
// Flag bits of a run that only this list sets or clears.
constexpr uint32_t kFlagStartMark = 0x200;  // set whenever the run is started
constexpr uint32_t kFlagResults = 0x800;    // cleared with the run's results

// A run's own field values as the field definitions' owner sees them: the shared steps of the
// field messages add and remove values through it.
struct RunFieldValues {
    // Not owned; the run must outlive the shared step that uses this wrapper. The calls go to the
    // run's own values (AddRunFieldValue), not to AddFieldValue, which serves the competitor
    // fields.
    CDMRun* run;
    // Lets the wrapper, held by value, be used with the arrow syntax of a pointer.
    RunFieldValues* operator->() { return this; }
    void AddFieldValue(const std::string& text) { run->AddRunFieldValue(text); }
    void RemoveFieldValue(size_t index) { run->RemoveRunFieldValue(index); }
};

}  // namespace

CDMRunList::CDMRunList(CDataManager& manager, CDMFieldList& competitorFields)
    : CDMList(kFileForm),
      m_manager(manager),
      m_competitorFields(competitorFields),
      m_fields(CDMFieldList::kRuns, manager) {
    // Named with its class because virtual dispatch does not reach a derived class during
    // construction. It also creates the default field definitions, so a list that was never loaded
    // has them too.
    CDMRunList::Clear();
}

CDMRunList::~CDMRunList() = default;

void CDMRunList::Clear() {
    // Both pointers refer to runs owned by m_runs and are dropped before the map destroys them.
    m_active = nullptr;
    m_default = nullptr;
    m_runs.clear();
    m_nextId = kFirstId;
    m_stored.Clear();
    // The run field definitions live only in memory; every load starts from the defaults.
    CreateDefaultFields();
}

void CDMRunList::CreateDefaultFields() {
    // Cleared first, so that a repeated load does not add the same definitions twice.
    m_fields.Clear();
    CDMField* weather = m_fields.AddField("Weather", "lgHeader_Weather", 60, 20, 1, 0);
    weather->SetChoices({"None", "Sunny", "Cloudy", "Rainy", "Windy", "Foggy", "Snowy"});
}

// The new run belongs to the caller and is not in the list until Insert takes it, so a failed read
// can simply let it go.
std::unique_ptr<CDMRun> CDMRunList::MakeRun() {
    return std::make_unique<CDMRun>(m_manager, m_competitorFields);
}

CDMRun* CDMRunList::Find(uint32_t id) const {
    return FindRecord(m_runs, id);
}

// Takes ownership and files the run under the id it already carries, so SetId has to come first.
// The next free id stays above the ids inserted: with m_nextId at 5, a run with id 9 raises it to
// 10, while one with id 3 leaves it. The returned pointer stays valid until the run is replaced or
// the list is cleared.
CDMRun* CDMRunList::Insert(std::unique_ptr<CDMRun> run) {
    const uint32_t id = run->GetId();
    if (id >= m_nextId && id != kNoId) {
        m_nextId = id + 1;
    }
    // The index operator creates an empty slot for a new id, so a filled slot means that the id is
    // already taken.
    auto& slot = m_runs[id];
    if (slot) {
        m_manager.WriteLog("datamanager",
                           "Two runs hold the id " + std::to_string(id) + "; the run '" +
                               slot->GetRunName() + "' is replaced by '" + run->GetRunName() + "'.",
                           CDataManager::kLevelError, id);
        // The assignment below destroys the replaced run; a pointer left on it would dangle.
        if (m_active == slot.get()) {
            m_active = nullptr;
        }
        if (m_default == slot.get()) {
            m_default = nullptr;
        }
    }
    slot = std::move(run);
    return slot.get();
}

std::string CDMRunList::RunLine(const char* what, const CDMRun& run) {
    // The id takes 10 characters and the terminator one, so 16 are enough. Id 26 of a run named
    // Heat gives "Run 'Heat' [0x0000001A]" when `what` is "Run".
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", run.GetId());
    return std::string(what) + " '" + run.GetRunName() + "' [" + id + "]";
}

std::string CDMRunList::EventPart(const CDMRun& run) {
    // A run whose event is unknown names an empty event.
    const CDMEvent* event = run.GetRunEvent();
    return " - Event '" + (event != nullptr ? event->GetEventName() : std::string()) + "'";
}

// ---------------------------------------------------------------------------------------------
// File

bool CDMRunList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    uint32_t count = 0;
    block.GetUInt32(count);
    // A run takes at least one byte, so a count above the bytes left cannot be true: 500 runs with
    // 120 bytes to go is refused before any run is read.
    if (block.Failed() || count > block.GetLength() - block.GetPosition()) {
        reason = "File is damaged";
        return false;
    }
    StoredReading reading;
    reading.version = version;
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_fields.GetCount());
    uint32_t read = 0;
    bool whole = true;
    for (uint32_t i = 0; i < count; ++i) {
        // Read outside the list, so that a record that fails never becomes a run of it.
        auto run = MakeRun();
        if (!run->Read(block, reading)) {
            reason = reading.refusal;
            whole = false;
            break;
        }
        ++read;
        if (version < DataVersion::kUtf8Texts) {
            m_manager.LogConversionToUnicode("Run", version, run->GetId());
        }
        CDMRun* held = Insert(std::move(run));
        // A run saved while running becomes the active one again. If several carry the flag, the
        // last one read wins. The pointer is set directly, without SetActiveRun, so no sport is
        // sent during the load.
        if (held->HasFlag(CBaseRun::kFlagStarted)) {
            m_active = held;
        }
        // The default run is recognised by its name alone. Its event id is reset so that it counts
        // for no event, for instance in ListEventIds.
        if (held->GetRunName() == CBaseRun::kTemplateName) {
            held->SetEventId(kNoId);
            m_default = held;
        }
    }
    // The points schemes of a release before UTF-8 texts go with its runs.
    if (whole && version < DataVersion::kUtf8Texts) {
        m_manager.ConvertPointsSchemes();
    }
    // What was read stays: a damaged file costs the runs after the fault, not those before it.
    m_manager.WriteLog("datamanager", std::to_string(read) + " runs loaded",
                       CDataManager::kLevelInfo, 0);
    return whole;
}

void CDMRunList::OlderFileRead(uint32_t version) {
    m_manager.WriteLog("datamanager",
                       "Old run data has been converted (version: " +
                           FormatVersion(version, std::numeric_limits<uint64_t>::max()) + ")",
                       CDataManager::kLevelInfo, 0);
}

void CDMRunList::CompleteLoad(bool /*read*/) {
    // Covers a file without a default run as well as one that could not be read. It runs after the
    // reading, because the id of the new run must lie above those loaded.
    if (m_default == nullptr) {
        CreateDefaultRun();
    }
    SendRunState();
    SetModified(true);
}

void CDMRunList::WriteContent(CVxBuffer& block) {
    // Runs flagged as deleted are left out of the file, which is how they disappear for good: the
    // next load no longer finds them.
    const uint32_t count = WriteLiveRecords(
        block, m_runs, [](const CDMRun& run) { return run.HasFlag(CBaseRun::kFlagDeleted); },
        [](CVxBuffer& out, CDMRun& run) { run.Write(out); });
    m_manager.WriteLog("datamanager", std::to_string(count) + " runs saved",
                       CDataManager::kLevelInfo, 0);
}

void CDMRunList::SaveStoredObjects(bool all) {
    // SaveObject takes the opposite sense of `all`: a save of everything passes false.
    m_stored.Save(m_runs, [all](CDMRun& run) { return run.SaveObject(!all); });
}

void CDMRunList::ForgetStoredObjects() {
    m_stored.Forget(m_runs, [](CDMRun& run) { run.MarkChanged(); });
}

void CDMRunList::SaveNow() {
    // A run written before its event and track would be found without them after a crash
    // before their next timed save.
    m_manager.SaveListsOfRunOwners();
    m_manager.SaveListNow(*this);
}

// ---------------------------------------------------------------------------------------------
// Clients

void CDMRunList::WriteFullData(CVxBuffer& buffer) {
    // The count includes deleted runs because the loop below writes them too; skipping them in one
    // place only would make the reader lose its position.
    buffer.PutUInt32(static_cast<uint32_t>(m_runs.size()));
    for (const auto& [id, run] : m_runs) {
        run->WriteWithRanges(buffer);
    }
}

bool CDMRunList::WriteFieldList(CVxBuffer& buffer) {
    m_fields.WriteAll(buffer);
    return true;
}

// Sends 1 when no run is active or the active run carries the start mark, and 0 for an active run
// without it. It reads m_active, so callers settle the active run before calling it.
void CDMRunList::SendRunState() {
    m_manager.SendRunState(m_active == nullptr || m_active->HasFlag(kFlagStartMark)
                               ? 1
                               : 0);
}

std::unique_ptr<CMessage> CDMRunList::HandleMessage(CMessage& message) {
    switch (message.GetId()) {
        case DM_AddRun:
            SetModified(true);
            return OnAddRun(message);
        case DM_ModifyRun:
            SetModified(true);
            return OnModifyRun(message);
        case DM_AddRange:
        case DM_ModifyRange:
        case DM_DeleteRange: {
            // Range changes are saved at once, after the run has applied them; the messages of the
            // next group only mark the list as modified.
            SetModified(true);
            auto reply = ToRun(message);
            SaveNow();
            return reply;
        }
        case DM_AddAnnouncement:
        case DM_ModifyAnnouncement:
        case DM_DeleteAnnouncement:
        case DM_OpenRun:
        case DM_CloseRun:
        case DM_AddCompetitor:
        case DM_ModifyCompetitor:
        case DM_DeleteCompetitor:
        case DM_GetPassings:
        case DM_RefreshRun:
            SetModified(true);
            return ToRun(message);
        default:
            return nullptr;
    }
}

// Gives null both for a key that cannot be read and for an unknown id, but only the first is
// reported as a refused message.
std::unique_ptr<CMessage> CDMRunList::ToRun(CMessage& message) {
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "run");
        return nullptr;
    }
    CDMRun* run = Find(key.id);
    return run != nullptr ? run->HandleMessage(message) : nullptr;
}

// Only moves the pointer: a run that was active before keeps its started flag and its open range.
// Ending a run sets m_active to null directly.
void CDMRunList::SetActiveRun(CDMRun* run) {
    m_active = run;
    if (run != nullptr) {
        m_manager.SendActiveEventSport();
    }
}

std::unique_ptr<CMessage> CDMRunList::OnAddRun(CMessage& message) {
    DMRecordId sent;
    sent.ReadFrom(message);
    auto read = MakeRun();
    ReadVxObject(message, *read);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "run");
        return nullptr;
    }
    // The list gives the id, whatever the client sent; it is set after the reading, which may
    // bring another, and before Insert, which files by it. With m_nextId at 12 the run gets 12 and
    // the next one 13.
    read->SetId(m_nextId);
    read->AdjustFieldValues(m_fields);
    CDMRun* run = Insert(std::move(read));
    if (run->HasFlag(CBaseRun::kFlagStarted) && !CanStart(*run)) {
        run->SetFlag(CBaseRun::kFlagStarted, false);
    }
    const bool started = run->HasFlag(CBaseRun::kFlagStarted);
    if (started) {
        // The range begins with the next passing to arrive and ends at the count less one. Opened
        // at a count of 250 and closed at 300, it covers 250 to 299, which is 50 passings.
        run->OpenRange(m_manager.GetPassingCount());
        SetActiveRun(run);
    }
    run->MarkChanged();
    // Details stored under a reused id belong to nobody any more.
    run->DeleteObject();
    // Built after the id and flags are settled, so that clients see the assigned id and a refused
    // start. The sender is left out of the broadcast because it gets the same message as its
    // reply.
    auto reply = std::make_unique<CMessage>(DM_AddRun, message);
    WriteVxObject(*reply, *run);
    m_manager.BroadcastExceptSender(*reply, message);
    SendRunState();
    if (started) {
        SaveNow();
    }
    return reply;
}

std::unique_ptr<CMessage> CDMRunList::OnModifyRun(CMessage& message) {
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "run");
        return nullptr;
    }
    CDMRun* run = Find(key.id);
    if (run == nullptr) {
        return nullptr;
    }
    // Taken before the reading, which overwrites the run in place; the steps below compare old and
    // new flags to see what the client asked for.
    const uint32_t before = run->GetFlags();
    // The run's reader changes nothing of a record cut short.
    ReadVxObject(message, *run);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "run");
        return nullptr;
    }
    // The record read may carry another id; the run must keep the one it is filed under in the
    // map.
    run->SetId(key.id);
    run->AdjustFieldValues(m_fields);
    run->MarkChanged();
    if (run->GetRunName() == CBaseRun::kTemplateName) {
        // The default run cannot be deleted.
        run->SetFlag(CBaseRun::kFlagDeleted, false);
    }
    const bool wasRunning = (before & CBaseRun::kFlagStarted) != 0;
    // CanStart is asked last because its refusal shows a message box; a run that is already
    // running is not checked again.
    if (!wasRunning && run->HasFlag(CBaseRun::kFlagStarted) && !CanStart(*run)) {
        // The answer shows the console the run did not start.
        run->SetFlag(CBaseRun::kFlagStarted, false);
    }
    const bool running = run->HasFlag(CBaseRun::kFlagStarted);
    bool saveNow = false;
    if (wasRunning && !running) {
        // Another run started since keeps the passings: only the active run's end ends them.
        if (m_active == run) {
            m_active = nullptr;
        }
        // Set on the stop, so a message that ends the run and clears this flag as well does not
        // reach the clearing of results below. The start branch sets it for the same reason.
        run->SetFlag(CBaseRun::kFlagStopped, true);
        run->CloseRange(m_manager.GetPassingCount() - 1);
        saveNow = true;
    } else if (!wasRunning && running) {
        run->SetFlag(kFlagStartMark, true);
        run->OpenRange(m_manager.GetPassingCount());
        run->SetFlag(CBaseRun::kFlagStopped, true);
        SetActiveRun(run);
        saveNow = true;
    }
    if (wasRunning != running) {
        m_manager.WriteLog("runstatechange",
                           RunLine("Run", *run) + " is " + (running ? "started" : "stopped") +
                               EventPart(*run),
                           CDataManager::kLevelInfo, run->GetId());
    }
    // A client asks for the results to be cleared by taking the stopped flag away. This happens
    // only for a run that had the flag before and is not running now.
    if ((before & CBaseRun::kFlagStopped) != 0 && !run->HasFlag(CBaseRun::kFlagStopped)) {
        if (running) {
            // A running run keeps its results.
            run->SetFlag(CBaseRun::kFlagStopped, true);
        } else {
            ClearResults(*run);
            saveNow = true;
        }
    }
    // Comes after the start and stop steps, so a run that is still started when it is deleted gets
    // its range closed by DeleteRun.
    if (run->HasFlag(CBaseRun::kFlagDeleted)) {
        DeleteRun(*run);
        saveNow = true;
    }
    auto reply = std::make_unique<CMessage>(DM_ModifyRun, message);
    WriteVxObject(*reply, *run);
    m_manager.BroadcastExceptSender(*reply, message);
    SendRunState();
    if (saveNow) {
        SaveNow();
    }
    return reply;
}

// Besides answering, this may open the passing file, and on refusal it writes a log entry and
// posts a notice. A passing list that does not exist counts as not open.
bool CDMRunList::CanStart(const CDMRun& run) {
    // A file that could not be opened is tried again: the operator may have mended it.
    CDMPassingList* file = m_manager.GetPassingList();
    if (file != nullptr && file->OpenIfWaiting()) {
        return true;
    }
    // Without the passing file every passing of the run would be lost.
    const std::string text = RunLine("The run", run) +
                             " is not started: the passing file Passings.data is not open, so "
                             "its passings could not be stored.";
    m_manager.WriteLog("runstatechange", text, CDataManager::kLevelError, run.GetId());
    CUserNotices::PostMessageBox(text, "Run not started", 0);
    return false;
}

// Leaves the started and stopped flags alone; saving and telling the clients are up to the caller.
void CDMRunList::ClearResults(CDMRun& run) {
    run.ClearRanges(true);
    run.ClearPassings();
    run.SetFlag(kFlagResults, false);
    m_manager.WriteLog("runclearresults",
                       RunLine("Clear results of", run) + EventPart(run),
                       CDataManager::kLevelInfo, run.GetId());
}

// Flags the run but does not take it out of m_runs, so it may be called while looping over the
// map, and the caller can still send the run's last state. Marking the list as modified and saving
// are left to the caller.
void CDMRunList::DeleteRun(CDMRun& run) {
    run.SetFlag(CBaseRun::kFlagDeleted, true);
    m_manager.WriteLog("rundelete", RunLine("The run", run) + " is deleted" + EventPart(run),
                       CDataManager::kLevelInfo, run.GetId());
    if (run.HasFlag(CBaseRun::kFlagStarted)) {
        run.CloseRange(m_manager.GetPassingCount() - 1);
        run.SetFlag(CBaseRun::kFlagStarted, false);
        run.SetFlag(CBaseRun::kFlagStopped, true);
        if (m_active == &run) {
            m_active = nullptr;
        }
        m_manager.WriteLog("currentrundelete", "The current run is deleted", kLevelWarning, 0);
    }
    run.DeleteObject();
}

// ---------------------------------------------------------------------------------------------
// Runs made by the server

CDMRun* CDMRunList::CreateDefaultRun() {
    auto created = MakeRun();
    created->SetId(m_nextId);
    created->SetRunName(CBaseRun::kTemplateName);
    created->SetEventId(kNoId);
    created->AdjustFieldValues(m_fields);
    m_default = Insert(std::move(created));
    return m_default;
}

CDMRun* CDMRunList::CreateRun(uint32_t eventId, const std::string& name) {
    auto created = MakeRun();
    if (m_default != nullptr) {
        // The copy comes first because the setters below must replace the name, id, event and date
        // it may bring along.
        created->CopyFrom(*m_default);
    }
    created->SetRunName(name);
    created->SetId(m_nextId);
    created->SetEventId(eventId);
    created->SetDateTime(static_cast<uint32_t>(GetCurrentTimeSeconds()));
    created->AdjustFieldValues(m_fields);
    CDMRun* run = Insert(std::move(created));
    run->DeleteObject();
    CMessage message(DM_AddRun, 0, 0, 0);
    WriteVxObject(message, *run);
    // No client asked for this run by message, so it goes out to the clients instead of being
    // returned as a reply.
    m_manager.SendToClients(message);
    return run;
}

// Compares the name exactly and skips deleted runs, so a deleted run's name can be used again.
// Among runs of the same name in one event, the first met in the map is returned.
CDMRun* CDMRunList::FindRunByName(uint32_t eventId, const std::string& name) const {
    for (const auto& [id, run] : m_runs) {
        if (!run->HasFlag(CBaseRun::kFlagDeleted) && run->GetEventId() == eventId &&
            run->GetRunName() == name) {
            return run.get();
        }
    }
    return nullptr;
}

void CDMRunList::DeleteRunsOfEvent(uint32_t eventId) {
    bool deleted = false;
    for (auto& [id, run] : m_runs) {
        // Runs already deleted are skipped so that they are not logged and sent again, and the
        // default run must survive any event.
        if (run->GetEventId() != eventId || run->HasFlag(CBaseRun::kFlagDeleted) ||
            run->GetRunName() == CBaseRun::kTemplateName) {
            continue;
        }
        // A running run of a deleted event stops like any deleted run: no passing reaches it.
        DeleteRun(*run);
        run->MarkChanged();
        run->SendModified();
        deleted = true;
    }
    // One save after the loop covers all the deleted runs, and nothing is written when the event
    // had none.
    if (deleted) {
        // Left out of Runs.data at once, so that the runs do not come back.
        SetModified(true);
        SendRunState();
        SaveNow();
    }
}

// Appends without removing duplicates: an event with three live runs is listed three times.
void CDMRunList::ListEventIds(std::vector<uint32_t>& ids) const {
    for (const auto& [id, run] : m_runs) {
        if (!run->HasFlag(CBaseRun::kFlagDeleted) && run->GetEventId() != kNoId) {
            ids.push_back(run->GetEventId());
        }
    }
}

// Adds to what the vector already holds. One passing can belong to several runs, since a newly
// started run does not close the range of another. The runs stay owned by the list.
void CDMRunList::CollectRunsWithPassing(uint32_t passingId, std::vector<CDMRun*>& runs) const {
    for (const auto& [id, run] : m_runs) {
        if (run->IsInRanges(passingId)) {
            runs.push_back(run.get());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Fields

bool CDMRunList::HandleFieldMessage(CMessage& message) {
    // Every run is passed on, deleted ones included, so that the values of each stay in step with
    // the field definitions. On false the list is not marked as modified.
    std::vector<std::pair<uint32_t, RunFieldValues>> values;
    values.reserve(m_runs.size());
    for (auto& [id, run] : m_runs) {
        values.emplace_back(id, RunFieldValues{run.get()});
    }
    if (!m_fields.ApplyToRecords(message, values)) {
        return false;
    }
    SetModified(true);
    return true;
}

// Concerns the competitor field definitions, which belong to another list; its changes have to be
// followed here in every run, with an empty text as the value of a new field.
void CDMRunList::AddCompetitorFieldValue() {
    for (auto& [id, run] : m_runs) {
        run->AddFieldValue(std::string());
    }
}

void CDMRunList::RemoveCompetitorFieldValue(uint32_t index) {
    for (auto& [id, run] : m_runs) {
        run->RemoveFieldValue(index);
    }
}

void CDMRunList::ReleaseClient(uint16_t module, uint32_t process, uint64_t computer) {
    for (auto& [id, run] : m_runs) {
        run->ReleaseClient(module, process, computer);
    }
}
