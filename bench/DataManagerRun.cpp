/*
 * Runs a CDataManager in process, with hooks in place of the kernel, and feeds it the messages
 * that other modules would send. The constructor starts the module, then adds a timeline, an
 * event, a started run and its competitors in that order, since the run needs the event's id and
 * the competitors the run's. Store then delivers passings for those competitors, while StopRun and
 * AddRuns change the runs. All of them go through Send, which handles the message and then the
 * notes it caused before returning.
 */
#include "bench/DataManagerRun.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMPassingList.h"
#include "server/data/DataManager.h"

#include <algorithm>

namespace {

constexpr uint32_t kProcess = 7;
constexpr uint64_t kComputer = 0xA0A0;
// The largest number of passings put in one message.
constexpr uint32_t kBatch = 1'000;

}  // namespace

DataManagerRun::DataManagerRun(const std::string& name, uint32_t competitors)
    : m_competitors(competitors) {
    m_manager = std::make_unique<CDataManager>();
    CBaseModule::KernelHooks hooks;
    // Messages for the kernel are dropped and reported with 1.
    hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
    // The notes the module posts to itself come after the message at hand, as on its thread.
    hooks.threadSendMessage = [this](std::unique_ptr<CMessage> note) {
        note->SetSource(CDataManager::kModuleId, kProcess, kComputer);
        m_notes.push_back(std::move(note));
    };
    hooks.kernelGetSetting = [](const std::string& key, std::string& value,
                                const std::string& fallback) {
        // Only the sync setting is answered, with "0"; for other keys the fallback is filled in
        // and false returned.
        value = key == CDMPassingList::kSyncSetting ? "0" : fallback;
        return key == CDMPassingList::kSyncSetting;
    };
    m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()), CDataManager::kModuleId,
                    std::move(hooks));
    m_manager->OnStart();
    Send(DM_Connected, [](CVxBuffer& b) { DMGreeting{1, kDataManagerProtocol}.WriteTo(b); });
    // The default track (id 0) takes the timeline.
    CBaseTimeline timeline;
    timeline.SetId(kTimeline);
    timeline.SetFlags(CBaseTimeline::kLapCounter);
    Send(DM_AddTimeline, [&](CVxBuffer& b) {
        b.PutUInt32(0);
        WriteVxObject(b, timeline);
    });
    CBaseEvent event;
    event.SetEventName(name);
    event.SetTrackId(0);
    // The answer starts with the new event's id, which the run below has to carry.
    auto added = Send(DM_AddEvent, [&](CVxBuffer& b) { WriteVxObject(b, event); });
    uint32_t eventId = 0;
    added->Rewind();
    added->GetUInt32(eventId);
    CBaseRun run;
    run.SetRunName(name);
    run.SetEventId(eventId);
    run.SetFlags(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
    auto reply = Send(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
    // The run's id, then the rest of it.
    reply->Rewind();
    reply->GetUInt32(m_runId);
    ReadVxObject(*reply, m_run);
    // The id was read separately, ahead of the object, so it is put back into the copy that
    // StopRun later sends whole.
    m_run.SetId(m_runId);
    Send(DM_OpenRun, [&](CVxBuffer& b) { b.PutUInt32(m_runId); });
    for (uint32_t i = 0; i < competitors; ++i) {
        CBaseCompetitor competitor;
        competitor.SetNumber(std::to_string(i + 1));
        // Transponder codes are consecutive, which lets Store work out a competitor's code from an
        // index alone.
        competitor.SetTransponders({kFirstTransponder + i});
        Send(DM_AddCompetitor, [&](CVxBuffer& b) {
            b.PutUInt32(m_runId).PutUInt32(1);
            competitor.Serialize(b, false);
        });
    }
    Send(DM_CloseRun, [&](CVxBuffer& b) { b.PutUInt32(m_runId); });
}

DataManagerRun::~DataManagerRun() = default;

// Returns the module's answer to this message; the answers to the notes are discarded.
std::unique_ptr<CMessage> DataManagerRun::Send(uint16_t id,
                                               const std::function<void(CVxBuffer&)>& write,
                                               uint16_t module) {
    CMessage message(id, CDataManager::kModuleId, 0, 0);
    message.SetSource(module, module == kConsole ? 100 : kProcess, kComputer);
    write(message);
    // Writing left the position at the end, and the module reads from the start.
    message.Rewind();
    std::unique_ptr<CMessage> answer = m_manager->HandleMessage(message);
    while (!m_notes.empty()) {
        // The note is taken off the queue before it is handled, because handling it may append
        // further notes; the loop runs until none are left.
        std::unique_ptr<CMessage> note = std::move(m_notes.front());
        m_notes.pop_front();
        note->Rewind();
        m_manager->HandleMessage(*note);
    }
    return answer;
}

// Splits the passings into batches: a count of 2,500 goes out as 1,000, 1,000 and 500. The index i
// runs on across batches, so the times stay evenly spaced. The number of competitors must not be
// zero, as it is the divisor that picks the transponder.
bool DataManagerRun::Store(uint32_t count, int64_t firstUs, int64_t spacingUs) {
    for (uint32_t first = 0; first < count; first += kBatch) {
        const uint32_t batch = std::min(kBatch, count - first);
        Send(
            DecoderManagerMessageIds::VDM_Passings,
            [&](CVxBuffer& b) {
                b.PutUInt32(0xFFFFFFFF).PutUInt32(batch);
                for (uint32_t i = first; i < first + batch; ++i) {
                    const int64_t time = firstUs + int64_t{i} * spacingUs;
                    CBasePassing passing(0);
                    // Competitors pass in turn: with 100 of them, passing 250 gets the code
                    // kFirstTransponder + 50.
                    passing.SetTransponderCode(kFirstTransponder + i % m_competitors);
                    passing.SetTimelineId(kTimeline);
                    passing.SetRtcTime(time);
                    passing.SetUtcTime(time);
                    passing.SetHits(20);
                    passing.SetStrength(120);
                    passing.Serialize(b, false);
                }
            },
            kDecoderManager);
    }
    // Compares the total held by the list, not just what this call added.
    return m_manager->GetPassingList()->GetCount() >= count;
}

void DataManagerRun::StopRun() {
    m_run.SetFlag(CBaseRun::kFlagStarted, false);
    Send(DM_ModifyRun, [&](CVxBuffer& b) { WriteVxObject(b, m_run); });
}

// The new runs share the first run's event but are not started, and m_run stays the current run.
// Numbering begins at 2 in each call: three runs added to "Race" become "Race 2", "Race 3" and
// "Race 4".
void DataManagerRun::AddRuns(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        CBaseRun run;
        run.SetRunName(m_run.GetRunName() + " " + std::to_string(i + 2));
        run.SetEventId(m_run.GetEventId());
        run.SetFlags(CBaseRun::kDefaultFlags);
        Send(DM_AddRun, [&](CVxBuffer& b) { WriteVxObject(b, run); });
    }
}
