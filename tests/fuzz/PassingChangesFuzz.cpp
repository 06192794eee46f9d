// A console's passing changes for a run whose passings a client follows: any payload after the
// run id. The changes never add or drop a stored passing, and what the followers are told of a
// passing the run holds is the run's own copy of it, competitor and all.
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/foundation/VxBuffer.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BasePassing.h"
#include "core/model/BaseRun.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMPassing.h"
#include "server/data/DMPassingList.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunList.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/RunPassingsMessage.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kConsole = 0x38;
constexpr uint64_t kComputer = 0xA0A0;
constexpr uint32_t kOperator = 31;  // has the run open, registers competitors
constexpr uint32_t kFollower = 32;  // follows the run's passings
constexpr uint32_t kTop = 0x80000001;
constexpr uint32_t kGroup = 0x80000002;
constexpr uint32_t kFinish = 1;
constexpr uint8_t kKindManual = 0x0C;

// The id given here is a filler. The seeds replace it with the id of the stored passing they mean
// to change.
CBasePassing MakePassing(uint32_t transponder, uint8_t bits) {
    CBasePassing passing(0xDEAD);
    passing.SetTransponderCode(transponder);
    passing.SetTimelineId(kFinish);
    passing.SetBits(bits);
    passing.SetHits(30);
    passing.SetStrength(200);
    passing.SetPassingBits(0x01);
    passing.SetRtcTime(1'000'000);
    return passing;
}

std::string Bytes(const CVxBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

// The data manager on its own folder for the whole run, with a started run of a group that a
// client follows, two competitors, and decoder and manual passings stored; what it sends is
// kept until the next message.
class Module {
public:
    // The order matters: the folder is named in the environment and the events file is written
    // before the manager is created and started, and both clients greet before they ask for
    // anything. The run, its competitors and the follower are then set up through messages, as
    // real clients would do it.
    Module() {
        setenv("TRAMOX_DATA", m_folder.Path().c_str(), 1);
        m_package = std::make_unique<CTestPackage>();
        CPackage::SetCurrent(m_package.get());
        WriteEvents();
        m_manager = std::make_unique<CDataManager>();
        CBaseModule::KernelHooks hooks;
        // Messages for clients are kept instead of delivered, so that the target can look through
        // what the follower was told.
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // Notes the module posts to itself are only collected here; Handle passes them back in
        // afterwards, so the module is not entered again in the middle of a message.
        hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
            message->SetSource(CDataManager::kModuleId, 0, 0);
            m_posted.push_back(std::move(message));
        };
        // Every setting is answered with its fallback and reported as not found, so the run does
        // not depend on any configuration.
        hooks.kernelGetSetting = [](const std::string&, std::string& value,
                                    const std::string& fallback) {
            value = fallback;
            return false;
        };
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CDataManager::kModuleId, std::move(hooks));
        m_manager->OnStart();
        // Nothing checked here depends on the sync, and without it each input runs faster.
        m_manager->GetPassingList()->SetSyncOnStore(false);
        for (uint32_t process : {kOperator, kFollower}) {
            Handle(DM_Connected, process, [](CVxBuffer& b) {
                DMGreeting{1, kDataManagerProtocol}.WriteTo(b);
            });
        }
        CBaseTimeline timeline;
        timeline.SetId(kFinish);
        timeline.SetFlags(CBaseTimeline::kLapCounter);
        timeline.SetName("Finish");
        Handle(DM_AddTimeline, kOperator, [&](CVxBuffer& b) {
            b.PutUInt32(0);
            WriteVxObject(b, timeline);
        });
        CBaseRun run;
        run.SetRunName("Final");
        run.SetEventId(kGroup);
        run.SetFlags(CBaseRun::kDefaultFlags | CBaseRun::kFlagStarted);
        // The reply carries the new run's id, which the later messages name. Without a reply m_run
        // stays 0.
        if (auto reply = Handle(DM_AddRun, kOperator, [&](CVxBuffer& b) { WriteVxObject(b, run); }))
            reply->GetUInt32(m_run);
        Handle(DM_OpenRun, kOperator, [&](CVxBuffer& b) { b.PutUInt32(m_run); });
        // Number 7 gets transponder 100 and number 8 gets 200, the codes of the two decoder
        // passings stored below. The manual passings carry 0xFFFFFFFF and so match neither.
        for (const auto& [number, transponder] : {std::pair{"7", 100u}, std::pair{"8", 200u}}) {
            CBaseCompetitor competitor;
            competitor.SetNumber(number);
            competitor.SetTransponders({transponder});
            Handle(DM_AddCompetitor, kOperator, [&](CVxBuffer& b) {
                b.PutUInt32(m_run).PutUInt32(1);
                competitor.Serialize(b, false);
            });
        }
        // Apart from its greeting, this is the only message the follower sends; it asks for the
        // run before any passing is stored.
        Handle(DM_GetPassings, kFollower, [&](CVxBuffer& b) { b.PutUInt32(m_run); });
        // Stored into an empty file, these four are passings 0 to 3: 0 and 2 from the decoder, 1
        // and 3 manual. The seeds rely on that order for their ids.
        m_manager->GetPassingList()->StorePassings(
            {MakePassing(100, 0), MakePassing(0xFFFFFFFF, kKindManual), MakePassing(200, 0),
             MakePassing(0xFFFFFFFF, kKindManual)});
        m_sent.clear();
    }

    uint32_t RunId() const { return m_run; }
    CDMPassingList& File() { return *m_manager->GetPassingList(); }
    CDMRun* Run() { return m_manager->GetRunList()->Find(m_run); }
    std::vector<std::unique_ptr<CMessage>>& Sent() { return m_sent; }

    // Sends one message as a client process would and returns the reply, rewound for reading, or
    // null if there is none. Posted notes are handled before it returns, so their effects are
    // already in m_sent.
    std::unique_ptr<CMessage> Handle(uint16_t id, uint32_t process,
                                     const std::function<void(CVxBuffer&)>& write) {
        CMessage message(id, CDataManager::kModuleId, 0, 0);
        message.SetSource(kConsole, process, kComputer);
        write(message);
        // Writing leaves the position at the end; the manager has to read from the start.
        message.Rewind();
        std::unique_ptr<CMessage> reply = m_manager->HandleMessage(message);
        if (reply)
            reply->Rewind();
        // What the module posted to itself, as its queue would hand it back.
        std::vector<std::unique_ptr<CMessage>> posted = std::move(m_posted);
        // The notes were moved out first because handling one may post another, which would grow
        // the vector being looped over. Such a later note waits for the next call.
        m_posted.clear();
        for (auto& note : posted) {
            note->Rewind();
            m_manager->HandleMessage(*note);
        }
        return reply;
    }

private:
    // The meeting on the default track and its group, which the run belongs to.
    void WriteEvents() const {
        CBaseEvent top;
        top.SetId(kTop);
        top.SetEventName("Meeting");
        top.SetTrackId(0);
        top.SetDetailLines({"", "", "", "", ""});
        CBaseEvent group;
        group.SetId(kGroup);
        group.SetParentId(kTop);
        group.SetTrackId(0xFFFFFFFF);
        group.SetEventName("Juniors");
        group.SetDetailLines({"", "", "", "", ""});
        CVxBuffer buffer(256);
        // The count after the version word must equal the number of events written below it.
        buffer.PutUInt32(kDataVersion).PutUInt32(2);
        WriteStored(buffer, top);
        WriteStored(buffer, group);
        const std::filesystem::path data = std::filesystem::path(m_folder.Path()) / "Data";
        // An ofstream does not create missing folders, so this comes before the file is opened.
        std::filesystem::create_directories(data);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete when the manager starts.
        std::ofstream(data / "Events.data", std::ios::binary) << Bytes(buffer);
    }

    // Declared first, so the folder exists before the constructor asks for its path and is
    // destroyed only after the manager and the package.
    TempDir m_folder;
    std::unique_ptr<CTestPackage> m_package;
    std::unique_ptr<CDataManager> m_manager;
    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::vector<std::unique_ptr<CMessage>> m_posted;
    uint32_t m_run = 0;
};

// Built on the first call and shared by every input in the process. Changes made by one input are
// still there for the next, so the target compares with the state just before its message and not
// with fixed values.
Module& TheModule() {
    static Module module;
    return module;
}

// Serialize needs an object it may modify, hence the copy. Copying to CBasePassing also brings a
// stored passing and one read from a message to the same form, so their bytes can be compared.
std::string Packed(const CBasePassing& passing) {
    CBasePassing copy = passing;
    CVxBuffer buffer(128);
    copy.Serialize(buffer, false);
    return Bytes(buffer);
}

// The passings after the run id: a count, then each passing.
std::string Changes(std::vector<CBasePassing> passings) {
    // The run id is left out because the target puts it in front of every payload.
    CVxBuffer buffer(512);
    buffer.PutUInt32(static_cast<uint32_t>(passings.size()));
    for (CBasePassing& passing : passings)
        passing.Serialize(buffer, false);
    return Bytes(buffer);
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    // The manual passing given the first competitor's transponder; a decoder passing's use
    // changed; the same passing twice.
    CBasePassing assigned = MakePassing(100, kKindManual);
    assigned.SetId(1);
    CBasePassing decoder = MakePassing(200, 0x02);
    decoder.SetId(2);
    CBasePassing other = MakePassing(200, kKindManual);
    other.SetId(3);
    CBasePassing again = MakePassing(0xFFFFFFFF, kKindManual);
    // The same id as the passing before it: the last seed first gives passing 3 transponder 200
    // and then, in the same message, sets it back to 0xFFFFFFFF.
    again.SetId(3);
    return {Changes({assigned}), Changes({decoder, other}), Changes({other, again})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Module& module = TheModule();
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const uint32_t before = module.File().GetCount();
    // Drops what earlier inputs caused to be sent, so that only answers to this message are
    // examined.
    module.Sent().clear();
    module.Handle(DM_ModifyPassings, kOperator, [&](CVxBuffer& b) {
        // The id is always that of the real run, so the input's bytes are spent on the count and
        // the passings.
        b.PutUInt32(module.RunId());
        b.PutBytes(payload.data(), payload.size());
    });
    FUZZ_CHECK(module.File().GetCount() == before);
    CDMRun* run = module.Run();
    FUZZ_CHECK(run != nullptr);
    // The last word the follower heard of each passing.
    std::map<uint32_t, std::string> told;
    for (const auto& message : module.Sent()) {
        if (message->GetId() != DM_ModifyPassings || message->GetDestinationProcess() != kFollower)
            continue;
        const RunPassingsMessage read = RunPassingsMessage::Read(*message);
        for (const CBasePassing& passing : read.passings) {
            // A later copy replaces an earlier one. A passing named twice may be told twice, and
            // only the last has to match what the run holds in the end.
            told[passing.GetId()] = Packed(passing);
        }
        FUZZ_CHECK(read.complete);
    }
    for (const auto& [id, packed] : told) {
        // Passings are numbered from 0, so with 4 stored only ids 0 to 3 may be told; a made-up id
        // must not reach the follower.
        FUZZ_CHECK(id < before);
        // A passing that the run does not hold has no copy to compare with, so only its id is
        // checked.
        if (const std::optional<CDMPassing> held = run->FindPassing(id))
            FUZZ_CHECK(packed == Packed(*held));
    }
    return 0;
}
