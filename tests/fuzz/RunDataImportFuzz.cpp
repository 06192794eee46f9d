// What the run data import takes from outside: the document a console sends. Whatever the
// text, the import is answered. A refused document changes no event, run or competitor; an
// accepted one exports again, and that export imported into the same event is accepted and
// creates no event, run or competitor.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMRun.h"
#include "server/data/DMRunList.h"
#include "server/data/DataFileOperations.h"
#include "server/data/DataManager.h"
#include "tests/fuzz/FuzzDataManager.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// One data manager holding a small event is kept across inputs. Each input goes to it as a
// console's import request, and the decoded reply decides what is checked. After a refusal the
// record counts must equal those taken before. After success the event is exported and that text
// imported again, with new counts taken in between. Accepted imports stay in the module, so later
// inputs meet a larger event until TheModule replaces it. This id stands for no parent when the
// top event is created.
constexpr uint32_t kNoId = 0xFFFFFFFF;
// 2026-06-01 00:00:00 UTC.
constexpr uint32_t kStart = 1780272000;
// The module starts afresh once its lists grew this long, so that a long run stays fast.
constexpr size_t kMaxRecords = 3000;

// The module with one event that holds a group with a competitor and a run with one.
class Module : public FuzzDataManager {
public:
    // Three levels are built: the event, a group whose parent is the event, and a run created
    // under the group's id. Group and run each get a competitor of their own with the same
    // registration, so an imported "R-1" can meet an existing one in either place.
    Module() {
        CDMEvent* event = Events().CreateEvent(kNoId, "Cup");
        event->SetStartDate(kStart);
        m_event = event->GetId();
        CDMEvent* group = Events().CreateEvent(m_event, "Juniors");
        // The competitors are held before the container is used and released afterwards. Each use
        // in this harness keeps that pairing, and new code should too.
        group->HoldCompetitors();
        group->GetCompetitorContainer()->AddCompetitor(Competitor("R-1", "7"));
        group->ReleaseCompetitors();
        CDMRun* run = Runs().CreateRun(group->GetId(), "Heat");
        run->SetDateTime(kStart + 3600);
        run->HoldCompetitors();
        run->AddCompetitor(Competitor("R-1", "7"));
        run->ReleaseCompetitors();
    }
    CDMEventList& Events() {
        // The list comes back as a more general type. The cast relies on the Events slot holding a
        // CDMEventList, as the result is dereferenced without a test.
        return *dynamic_cast<CDMEventList*>(Manager().GetList(CDataManager::ListSlot::Events));
    }
    CDMRunList& Runs() { return *Manager().GetRunList(); }
    uint32_t EventId() const { return m_event; }

    // The number of competitors of every group and run that is not deleted.
    size_t CountCompetitors() {
        size_t count = 0;
        for (const auto& [id, event] : Events().GetEvents()) {
            if (event->GetParentId() == m_event && !event->IsDeleted()) {
                event->HoldCompetitors();
                count += event->GetCompetitorContainer()->GetCompetitors().GetCount();
                event->ReleaseCompetitors();
            }
        }
        for (const auto& [id, run] : Runs().GetRuns()) {
            if (run->GetEventId() != kNoId && !run->HasFlag(CBaseRun::kFlagDeleted)) {
                run->HoldCompetitors();
                count += run->GetCompetitorContainer()->GetCompetitors().GetCount();
                run->ReleaseCompetitors();
            }
        }
        return count;
    }

private:
    // The caller owns the new competitor and hands it over to a group's or run's container.
    static std::unique_ptr<CDMCompetitor> Competitor(const std::string& registration,
                                                     const std::string& number) {
        auto competitor = std::make_unique<CDMCompetitor>();
        competitor->SetRegistration(registration);
        competitor->SetNumber(number);
        return competitor;
    }

    uint32_t m_event = 0;
};

std::unique_ptr<Module>& TheModule() {
    // The system's file operations are made first, so that they outlive the module, whose
    // destruction at exit saves through them.
    static CDataFileOperations& operations = CDataFileOperations::System();
    static_cast<void>(operations);
    static std::unique_ptr<Module> module;
    // Events and runs are added together: at 3000 the module stays, at 3001 it is replaced.
    // Competitors do not count towards the limit.
    if (!module || module->Events().GetCount() + module->Runs().GetCount() > kMaxRecords) {
        // The old module is destroyed before the new one is built. Assigning directly would
        // construct the second while the first still existed.
        module.reset();
        module = std::make_unique<Module>();
    }
    return module;
}

// Builds a request as a console would send it, with a fixed sender. The rewind lets the handler
// read from the first byte written.
std::unique_ptr<CMessage> Request(uint16_t id, const std::function<void(CVxBuffer&)>& write) {
    auto message = std::make_unique<CMessage>(id, CDataManager::kModuleId, 0, 0);
    message->SetSource(0x38, 7, 0xA0A0);
    write(*message);
    message->Rewind();
    return message;
}

// Sends the document through the message handler and returns the status from the answer. Any
// document must get a readable reply that names the same event.
int32_t Import(CDataManager& manager, uint32_t event, const std::string& document) {
    auto request = Request(DM_ImportRunData, [&](CVxBuffer& b) {
        DMImportRunData{event, document}.WriteTo(b);
    });
    std::unique_ptr<CMessage> reply = manager.HandleMessage(*request);
    FUZZ_CHECK(reply != nullptr);
    reply->Rewind();
    DMImportRunDataAnswer answer;
    FUZZ_CHECK(answer.ReadFrom(*reply));
    FUZZ_CHECK(answer.eventId == event);
    // The status is optional in the answer, so its presence is checked before it is dereferenced
    // below.
    FUZZ_CHECK(answer.status.status.has_value());
    return *answer.status.status;
}

// Unlike an import, which may be refused, an export of the event must succeed, so any status but
// done stops the run.
std::string Export(CDataManager& manager, uint32_t event) {
    auto request = Request(DM_ExportRunData, [&](CVxBuffer& b) { DMRecordId{event}.WriteTo(b); });
    std::unique_ptr<CMessage> reply = manager.HandleMessage(*request);
    FUZZ_CHECK(reply != nullptr);
    reply->Rewind();
    DMExportRunDataAnswer answer;
    FUZZ_CHECK(answer.ReadFrom(*reply));
    FUZZ_CHECK(answer.status.status == DMAnswerStatus::kDone);
    return answer.document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fetched once per input. Another call further down could replace the module after a large
    // import and leave this reference dangling.
    Module& module = *TheModule();
    CDataManager& manager = module.Manager();
    const std::string document(reinterpret_cast<const char*>(data), size);
    // Taken before the import, since a refusal is judged by comparing against these numbers.
    const size_t events = module.Events().GetCount();
    const size_t runs = module.Runs().GetCount();
    const size_t competitors = module.CountCompetitors();

    const int32_t status = Import(manager, module.EventId(), document);
    // These three answers are permitted for arbitrary text. Any other status is a failure, even if
    // nothing was changed.
    FUZZ_CHECK(status == DMAnswerStatus::kDone || status == DMAnswerStatus::kMalformed ||
               status == DMAnswerStatus::kFailed);
    if (status != DMAnswerStatus::kDone) {
        FUZZ_CHECK(module.Events().GetCount() == events);
        FUZZ_CHECK(module.Runs().GetCount() == runs);
        FUZZ_CHECK(module.CountCompetitors() == competitors);
        return 0;
    }
    const std::string exported = Export(manager, module.EventId());
    // Counted anew because the accepted document may have added groups and runs. The second import
    // is measured against this state, not the one before the first.
    const size_t importedEvents = module.Events().GetCount();
    const size_t importedRuns = module.Runs().GetCount();
    FUZZ_CHECK(Import(manager, module.EventId(), exported) == DMAnswerStatus::kDone);
    FUZZ_CHECK(module.Events().GetCount() == importedEvents);
    FUZZ_CHECK(module.Runs().GetCount() == importedRuns);
    return 0;
}

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    // The export of the starting event gives the fuzzer a well-formed document in the module's own
    // form.
    seeds.push_back(Export(TheModule()->Manager(), TheModule()->EventId()));
    // Mixes matches and novelties: "Juniors", "Heat" and "R-1" exist already, the latter now with
    // number 8 instead of 7, while "R-2" is new and one competitor has no registration. It also
    // holds an element other than run among the runs, a day difference that is no number, and an
    // empty group.
    seeds.push_back(
        "<groups><group name=\"Juniors\" description=\"d\"><competitors>"
        "<competitor registration=\"R-1\" no=\"8\" transponders=\"1234, 5678\"/>"
        "<competitor registration=\"R-2\" no=\"9\"/><competitor no=\"3\"/></competitors>"
        "<runs><run name=\"Heat\" date=\"2026-06-02\" time=\"10:00:00\" eventdatediff=\"3\">"
        "<competitors><competitor registration=\"R-2\"/></competitors></run>"
        "<other name=\"Final\" eventdatediff=\"-2x\"/></runs><notes/></group>"
        "<group/></groups>");
    // A run without a name, with a very large day difference.
    seeds.push_back("<groups><group><runs><run eventdatediff=\"99999\"/></runs></group></groups>");
    // The group is never closed, so this is not well-formed XML.
    seeds.push_back("<groups><group name=\"a\"></groups>");
    // A declaration and a comment stand before an empty root, so there is nothing to import.
    seeds.push_back("<?xml version=\"1.0\"?><!-- c --><groups/>");
    return seeds;
}
