/*
 * Runs module 19 without a kernel: messages are handed straight to its handler, and what it sends,
 * posts to itself, reads as settings or saves passes through hooks into containers of the kit. A
 * message goes in through FromConsole or FromModule, which hand back the direct answer after
 * working off the notes the module posted meanwhile, unless notes are held. Start comes first,
 * then the links of consoles or managers, then their reports. Sent messages and log lines pile up
 * until Clear.
 */
#include "tests/server/appliance/J6ModuleKit.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseRun.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTimeline.h"
#include "server/appliance/J6DataConnector.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/DecoderRecords.h"

#include <gtest/gtest.h>

#include <utility>

using namespace DecoderManagerMessageIds;

namespace {

// The send hook drops messages of this id, so that log traffic does not disturb tests that count
// what was sent.
constexpr uint16_t kLogItem = 0x3A;

}  // namespace

// Nothing but position tells the parts apart: each list is its count followed by that many items.
// A count that does not match its items would shift everything read after it.
void WriteJ6DataSet(CVxBuffer& buffer, uint8_t runType) {
    for (int kind = 0; kind < 4; ++kind) {
        buffer.PutInt32(0);  // no field definitions
    }
    buffer.PutInt32(1);
    ServerForms::PutTrack(buffer, 1, "Club circuit");
    buffer.PutInt32(2);
    for (const auto& [id, flags] : {std::pair<uint32_t, uint8_t>{J6ModuleKit::kLapTimeline, 0x02},
                                    {J6ModuleKit::kSplitTimeline, 0x00}}) {
        CModifyTimeline timeline;
        timeline.SetId(id);
        timeline.SetFlags(flags);
        WriteVxObject(buffer, timeline);
    }
    buffer.PutInt32(0);  // sections
    buffer.PutInt32(0);  // track records
    buffer.PutInt32(1);
    CModifyEvent event;
    event.SetId(J6ModuleKit::kEvent);
    event.SetEventName("Club race");
    event.SetParentId(0xFFFFFFFF);
    // The id under which the track was written above.
    event.SetTrackId(1);
    WriteVxObject(buffer, event);
    // Three runs: the default properties and the two of the loop below.
    buffer.PutInt32(3);
    ServerForms::PutRun(buffer, 0x40000000, "Def@ult Run Properties", 0);
    // Each run is followed by its own count of ranges, the default one included.
    buffer.PutInt32(0);
    for (const auto& [id, flags] :
         {std::pair<uint32_t, uint32_t>{J6ModuleKit::kRun, CBaseRun::kFlagStarted},
          {J6ModuleKit::kOtherRun, CBaseRun::kFlagStopped}}) {
        CModifyRun run;
        run.SetId(id);
        run.SetRunName("Heat");
        run.SetFlags(flags);
        run.SetEventId(J6ModuleKit::kEvent);
        run.SetType(runType);
        WriteVxObject(buffer, run);
        buffer.PutInt32(0);  // ranges
    }
    buffer.PutInt32(0);   // merges
    buffer.PutInt32(0);   // translations
    buffer.PutInt32(0);   // championships
    buffer.PutUInt32(0);  // settings
}

// Module 19 that keeps its log lines.
class J6ModuleKit::RecordingModule : public CJ6DataManager {
public:
    // Does not call the base's version, so a line ends in the vector and goes no further.
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override {
        lines.push_back({category, text, level, context});
    }
    std::vector<RecordingLogWriter::Line> lines;
};

// The environment is made before the module and, being declared first, is destroyed after it. With
// kShared the pointer stays null, and the test's own environment has to outlive the kit.
J6ModuleKit::J6ModuleKit(Environment environment)
    : m_environment(environment == Environment::kOwn ? std::make_unique<CKernelTestEnvironment>()
                                                     : nullptr),
      m_module(std::make_unique<RecordingModule>()) {
    // The hooks hold the kit's address, so the kit must stay where it is for as long as the module
    // lives.
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
        if (message->GetId() != kLogItem) {
            m_sent.push_back(std::move(message));
        }
        // Log items get the same result, so the module cannot tell that they were dropped.
        return 1u;
    };
    hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
        // A note comes from the module and goes to it, so both ends are stamped with its own
        // address before it is handled like any other message.
        message->SetSource(CJ6DataManager::kModuleId, kServerProcess, kServerComputer);
        message->SetDestination(CJ6DataManager::kModuleId, kServerProcess, kServerComputer);
        // Only queued: handling it here would enter the handler again while it is still busy with
        // the message that posted the note.
        m_notes.push_back(std::move(message));
    };
    hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                    const std::string&) {
        const auto it = settings.find(key);
        if (it == settings.end()) {
            // An absent key leaves the value untouched; the false is what makes the module fall
            // back on its default.
            return false;
        }
        value = it->second;
        return true;
    };
    hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
        settings[key] = value;
        return true;
    };
    m_module->Bind(reinterpret_cast<CModuleContainer*>(m_module.get()), CJ6DataManager::kModuleId,
                   std::move(hooks));
}

J6ModuleKit::~J6ModuleKit() {
    // The module says goodbye to its views as it goes; the kit still takes what it sends.
    m_module.reset();
}

void J6ModuleKit::Start() {
    m_module->OnStart();
    // The clock is set once the module has started, and it reads nowUs at each call, so a test
    // moves the time by changing the member.
    m_module->GetConnector()->SetClock([this] { return nowUs; });
}

CJ6DataManager& J6ModuleKit::Module() {
    return *m_module;
}

CJ6DataConnector& J6ModuleKit::Connector() {
    return *m_module->GetConnector();
}

void J6ModuleKit::ConsoleLink(uint32_t process, bool up) {
    m_module->OnModuleInfo(kConsoleModule, process, kConsoleComputer, up ? 1 : 0);
}

std::unique_ptr<CMessage> J6ModuleKit::FromConsole(uint32_t process, uint16_t id,
                                                   const Bytes& payload) {
    CMessage message(id, CJ6DataManager::kModuleId, 0, 0);
    message.SetSource(kConsoleModule, process, kConsoleComputer);
    // A console runs in another process, so its messages arrive over a link; FromModule leaves
    // this to the caller.
    message.SetFromLink(true);
    message.PutRawVector(payload);
    // Back to the start of the payload, where the handler begins to read.
    message.Rewind();
    // Kept before the notes run, so the caller gets the answer to its own message; whatever a note
    // is answered with is dropped.
    std::unique_ptr<CMessage> answer = m_module->HandleMessage(message);
    DeliverNotes();
    return answer;
}

std::unique_ptr<CMessage> J6ModuleKit::FromModule(uint16_t module, uint16_t id,
                                                  const Bytes& payload, bool fromLink) {
    CMessage message(id, CJ6DataManager::kModuleId, 0, 0);
    // The same process and computer as the module's own, which is what a manager of the same
    // server has.
    message.SetSource(module, kServerProcess, kServerComputer);
    message.SetFromLink(fromLink);
    message.PutRawVector(payload);
    message.Rewind();
    std::unique_ptr<CMessage> answer = m_module->HandleMessage(message);
    DeliverNotes();
    return answer;
}

void J6ModuleKit::DeliverNotes() {
    if (m_holdNotes) {
        return;
    }
    EndBatch();
}

// Does not lift the hold: notes posted by later messages wait again until the next call.
void J6ModuleKit::EndBatch() {
    // A note may post another: the queue is taken until none is left.
    while (!m_notes.empty()) {
        // Taken out first, because a note handled below may post to m_notes while this loop runs.
        // A note that posts one more thus takes two rounds.
        std::vector<std::unique_ptr<CMessage>> notes = std::move(m_notes);
        // A moved-from vector has no promised content; this makes sure it is empty.
        m_notes.clear();
        for (std::unique_ptr<CMessage>& note : notes) {
            note->Rewind();
            m_module->HandleMessage(*note);
        }
    }
}

void J6ModuleKit::ConnectDecoderManager() {
    // The link must be up before the answer to the greeting can arrive.
    m_module->OnModuleInfo(CJ6DataManager::kDecoderManager, kServerProcess, kServerComputer, 1);
    FromModule(CJ6DataManager::kDecoderManager, VDM_Connect,
               WireBytes().U32(0).Text("timing-server").Get());
}

void J6ModuleKit::ConnectResultManager(uint8_t runType) {
    m_module->OnModuleInfo(CJ6DataManager::kResultManager, kServerProcess, kServerComputer, 1);
    // A scratch message used as a buffer: only its bytes are taken, so its zero ids do not matter,
    // and FromModule builds the message that is delivered.
    CMessage greeting(0, 0, 0, 0);
    DMGreetingAnswer{"timing-server"}.WriteTo(greeting);
    FromModule(CJ6DataManager::kResultManager, DM_Connected, Content(greeting));
    CMessage data(0, 0, 0, 0);
    WriteJ6DataSet(data, runType);
    FromModule(CJ6DataManager::kResultManager, DM_ConnectAck, Content(data));
}

void J6ModuleKit::ReportDecoder(uint32_t decoderId, uint32_t timelineId) {
    DecoderRecordValues values;
    values.state = 1;
    values.timelineId = timelineId;
    FromModule(CJ6DataManager::kDecoderManager, VDM_DecoderAdded,
               WireBytes().U32(decoderId).Append(DecoderRecord(values)).Get());
}

// Looks through the views attached at this moment, so the same name may give null before a view is
// made or after it is gone. The first match wins.
CVxView* J6ModuleKit::View(const std::string& name) {
    for (CVxView* view : Connector().GetAttachedViews()) {
        if (view->GetName() == name) {
            return view;
        }
    }
    return nullptr;
}

void J6ModuleKit::Columns(const std::string& name,
                          const std::vector<ViewMessages::Column>& columns) {
    CVxView* view = View(name);
    // Ends this helper only, not the test that called it, which goes on with the failure recorded.
    // The check needs a function that returns nothing.
    ASSERT_NE(view, nullptr) << name;
    FromModule(CJ6DataManager::kResultManager, RM_ViewSubscribe,
               WireBytes().I32(view->GetId()).Append(ViewMessages::ColumnBlock({}, columns)).Get());
}

void J6ModuleKit::AllRows(const std::string& name, const std::vector<Bytes>& rows) {
    CVxView* view = View(name);
    ASSERT_NE(view, nullptr) << name;
    FromModule(CJ6DataManager::kResultManager, RM_ViewAllRows,
               WireBytes().I32(view->GetId()).Append(ViewMessages::Update({}, rows)).Get());
}

// Builds the same bytes as AllRows; the message id alone says that these rows change a view
// instead of filling it.
void J6ModuleKit::ModifiedRows(const std::string& name, const std::vector<Bytes>& rows) {
    CVxView* view = View(name);
    ASSERT_NE(view, nullptr) << name;
    FromModule(CJ6DataManager::kResultManager, RM_ViewRowsModified,
               WireBytes().I32(view->GetId()).Append(ViewMessages::Update({}, rows)).Get());
}

// The pointers belong to m_sent and are good until Clear.
std::vector<CMessage*> J6ModuleKit::SentTo(uint16_t module) const {
    std::vector<CMessage*> sent;
    for (const auto& message : m_sent) {
        if (message->GetDestinationModule() == module) {
            sent.push_back(message.get());
        }
    }
    return sent;
}

std::vector<uint16_t> J6ModuleKit::SentIdsTo(uint16_t module) const {
    std::vector<uint16_t> ids;
    for (const CMessage* message : SentTo(module)) {
        ids.push_back(message->GetId());
    }
    return ids;
}

// Forgets what was recorded and nothing else: settings, waiting notes and the module's own state
// stay as they are.
void J6ModuleKit::Clear() {
    m_sent.clear();
    m_module->lines.clear();
}

// A copy, so lines fetched earlier outlast a Clear.
std::vector<RecordingLogWriter::Line> J6ModuleKit::Lines() const {
    return m_module->lines;
}

// The whole text has to match; category, level and context are not looked at.
bool J6ModuleKit::Logged(const std::string& text) const {
    for (const auto& line : m_module->lines) {
        if (line.text == text) {
            return true;
        }
    }
    return false;
}

Bytes Payload(const CMessage& message) {
    return Content(message);
}
