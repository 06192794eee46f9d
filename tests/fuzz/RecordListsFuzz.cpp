// What the data manager's record lists (field definitions, tracks, events, merges,
// translations, championships) and the competitor and announcement containers read from
// outside: client messages and the lists' files. No message crashes the module or leaves a
// merge or event id at or above the next one; timeline and section orders stay 0, 1, 2 ...,
// start/finish lists hold each timeline once, at most one event is active; with unique
// transponders no number is held by two competitors; a list file that loaded writes and loads
// back to the same full data set part.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Package.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseEvent.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMerge.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "server/data/DMChampionshipList.h"
#include "server/data/DMCompetitor.h"
#include "server/data/DMCompetitorContainer.h"
#include "server/data/DMEvent.h"
#include "server/data/DMEventList.h"
#include "server/data/DMField.h"
#include "server/data/DMFieldInfoList.h"
#include "server/data/DMMerge.h"
#include "server/data/DMMergeList.h"
#include "server/data/DMRecordClients.h"
#include "server/data/DMTrack.h"
#include "server/data/DMTrackList.h"
#include "server/data/DMTxTranslationList.h"
#include "server/data/DataManager.h"
#include "tests/fakes/TestPackage.h"
#include "tests/fuzz/FuzzDataManager.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/support/TempDir.h"

namespace {

// The first input byte modulo kKinds, which is 3, picks the check, so kKinds has to stay last.
// MakeFuzzSeeds writes these values as the first byte of each seed, and reordering them would send
// inputs already saved to a different check.
enum Kind : uint8_t { kListMessage, kCompetitorMessage, kListFile, kKinds };

// An input picks its message by position here, as byte modulo 36, and the seeds name positions as
// plain bytes: 0x0D is 13, DM_AddChampionship, and 0x16 is 22, DM_AddTimeline. Inserting or moving
// an entry shifts the positions after it, so the seeds' bytes have to move with it.
const uint16_t kIds[] = {
    DM_AddMerge,           DM_ModifyMerge,        DM_AddMergeRow,         DM_ModifyMergeRow,
    DM_DeleteMergeRow,     DM_OpenMerge,          DM_CloseMerge,          DM_AddAnnouncement,
    DM_ModifyAnnouncement, DM_DeleteAnnouncement, DM_AddTxTranslation,    DM_ModifyTxTranslation,
    DM_DeleteTxTranslation, DM_AddChampionship,   DM_ModifyChampionship, DM_DeleteChampionship,
    DM_Disconnect,         DM_AddField,           DM_DeleteField,         DM_ModifyField,
    DM_AddTrack,           DM_ModifyTrack,        DM_AddTimeline,         DM_ModifyTimeline,
    DM_DeleteTimeline,     DM_AddSection,         DM_ModifySection,       DM_DeleteSection,
    DM_AddTrackRecord,     DM_ModifyTrackRecord,  DM_DeleteTrackRecord,   DM_AddEvent,
    DM_ModifyEvent,        DM_OpenEvent,          DM_CloseEvent,          DM_AddCompetitor};

// The processes that list messages claim to come from. The third input byte modulo 2 chooses
// between them, so a seed ending its choices in \x01 speaks as process 8.
constexpr uint32_t kProcesses[] = {7, 8};

// One module for the whole run, both clients greeted.
class Module : public FuzzDataManager {
public:
    Module() {
        for (uint32_t process : kProcesses) {
            Greet(process);
        }
    }
    // Connects one process as a client would, by handing the module a DM_Connected message with
    // the protocol number. The source triple has to be the one CheckListMessage puts on its
    // messages, otherwise those would come from a process that was never greeted. It is called
    // again after a disconnect.
    void Greet(uint32_t process) {
        CMessage greeting(DM_Connected, CDataManager::kModuleId, 0, 0);
        greeting.SetSource(0x38, process, 0xA0A0);
        DMGreeting{1, kDataManagerProtocol}.WriteTo(greeting);
        greeting.Rewind();
        Manager().HandleMessage(greeting);
    }
};

// The module is built on the first call and then kept, so records added by one input are still
// there for the next. A failed check may therefore depend on the inputs that ran before it.
Module& TheModule() {
    static Module module;
    return module;
}

// Copies the pointers of a list so that it can be walked with a range for. The records still
// belong to the list, so the result is good only while the list is unchanged.
template <typename T>
std::vector<T*> Records(CObjectVector<T>& list) {
    std::vector<T*> records;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        records.push_back(list.GetAt(i));
    }
    return records;
}

// Tracks are found by trying each id below the next one; an id with no track is passed over.
void CheckTracks(CDMTrackList& tracks) {
    for (uint32_t id = 0; id < tracks.GetNextId(); ++id) {
        CDMTrack* track = tracks.Find(id);
        if (track == nullptr) {
            continue;
        }
        size_t order = 0;
        for (CBaseTimeline* timeline : Records(track->GetTimelines())) {
            // The expected order stops at 0xFF instead of wrapping: the timelines at positions
            // 255, 256 and 300 are all expected to hold 255.
            FUZZ_CHECK(timeline->GetOrder() == std::min<size_t>(order++, 0xFF));
        }
        order = 0;
        for (CBaseSection* section : Records(track->GetSections())) {
            // Unlike timelines, the expected section order wraps at a byte, so the section at
            // position 256 is expected to hold 0.
            FUZZ_CHECK(section->GetOrder() == static_cast<uint8_t>(order++));
        }
        for (const auto* list :
             {&track->GetStartFinishTimelines(), &track->GetPitStartFinishTimelines()}) {
            // A set drops repeats, so a list such as 4, 7, 4 gives 2 distinct ids against 3
            // entries and fails.
            const std::set<uint32_t> distinct(list->begin(), list->end());
            FUZZ_CHECK(distinct.size() == list->size());
        }
    }
}

// Checks the events through the data set a client would be sent: a count, then for each event its
// id and its body. Each body has to be read in full, because the next id starts where it ends; a
// body that reads too much or too little shows up as a failed buffer or a wrong id.
void CheckEvents(CDMEventList& events) {
    CVxBuffer full(256);
    events.WriteFullData(full);
    full.Rewind();
    uint32_t count = 0;
    full.GetUInt32(count);
    int active = 0;
    for (uint32_t i = 0; i < count; ++i) {
        CBaseEvent event;
        uint32_t eventId = 0;
        full.GetUInt32(eventId);
        event.Serialize(full, true);
        FUZZ_CHECK(!full.Failed());
        // The built-in competitor database has a fixed id outside the run of numbers given out, so
        // it is exempt from the bound.
        FUZZ_CHECK(eventId < events.GetNextId() || eventId == CBaseEvent::kCompetitorDatabaseId);
        active += (event.GetFlags() & CDMEventList::kFlagActive) != 0 ? 1 : 0;
    }
    FUZZ_CHECK(active <= 1);
    // The database event has to outlast every message, including those that modify or close
    // events.
    FUZZ_CHECK(events.Find(CBaseEvent::kCompetitorDatabaseId) != nullptr);
}

// Input after the kind byte: one byte for the message, one for the sender, and the rest as the
// payload, unaltered. The lists are checked after every message, whichever list it was meant for,
// so a side effect on another list is caught too.
void CheckListMessage(FuzzInput& input) {
    Module& module = TheModule();
    CDataManager& manager = module.Manager();
    const uint16_t id = kIds[input.Byte() % (sizeof kIds / sizeof kIds[0])];
    const uint32_t process = kProcesses[input.Byte() % 2];
    CMessage message(id, CDataManager::kModuleId, 0, 0);
    message.SetSource(0x38, process, 0xA0A0);
    const std::string payload = input.Rest();
    message.PutBytes(payload.data(), payload.size());
    message.Rewind();
    manager.HandleMessage(message);
    // Without a new greeting, later inputs from this process would reach the module as a client
    // that has disconnected.
    if (id == DM_Disconnect) {
        module.Greet(process);
    }
    // The cast is not checked at run time, so the slot named has to be the one holding this list
    // type; the same goes for the two casts below.
    auto& merges = static_cast<CDMMergeList&>(*manager.GetList(CDataManager::ListSlot::Merges));
    // The timer runs before the checks, so they also cover what it does to the lists.
    manager.OnTimer();
    CVxBuffer full(256);
    merges.WriteFullData(full);
    full.Rewind();
    uint32_t count = 0;
    full.GetUInt32(count);
    for (uint32_t i = 0; i < count; ++i) {
        CBaseMerge merge;
        uint32_t mergeId = 0;
        full.GetUInt32(mergeId);
        merge.Serialize(full, true);
        FUZZ_CHECK(!full.Failed());
        FUZZ_CHECK(mergeId < merges.GetNextId());
        // The data set and the lookup have to agree: a merge that is sent out can also be found by
        // its id.
        FUZZ_CHECK(merges.Find(mergeId) != nullptr);
    }
    CheckTracks(static_cast<CDMTrackList&>(*manager.GetList(CDataManager::ListSlot::Tracks)));
    CheckEvents(static_cast<CDMEventList&>(*manager.GetList(CDataManager::ListSlot::Events)));
}

// Sends messages straight to a competitor container instead of through the module. The clients and
// the container are static, so competitors pile up from input to input and a new one is compared
// with those added earlier. The clients are declared first because the container is built with
// them.
void CheckCompetitorMessage(FuzzInput& input) {
    CDataManager& manager = TheModule().Manager();
    static CDMRecordClients clients(manager);
    static CDMCompetitorContainer container(0x40000001, manager, clients, true);
    const uint16_t ids[] = {DM_AddCompetitor, DM_ModifyCompetitor, DM_DeleteCompetitor};
    CMessage message(ids[input.Byte() % 3], CDataManager::kModuleId, 0, 0);
    const std::string payload = input.Rest();
    message.PutBytes(payload.data(), payload.size());
    message.Rewind();
    container.HandleMessage(message);
    std::set<uint32_t> numbers;
    // GetNext takes no position, so the list itself keeps the place; a second walk of the same
    // list inside this loop would disturb it.
    for (CBaseCompetitor* c = container.GetCompetitors().GetFirst(); c != nullptr;
         c = container.GetCompetitors().GetNext()) {
        FUZZ_CHECK(c->GetId() < container.GetNextId());
        std::set<uint32_t> own;
        for (size_t i = 0; i < c->GetTransponders().size(); ++i) {
            const uint32_t code = c->GetTransponders()[i];
            const uint32_t number = c->GetTransponderAt(i);
            // Slots with code 0xFFFFFFFF or number 0 are skipped. A number goes into the shared
            // set only the first time this competitor shows it, so one competitor may hold 100
            // twice, while a second competitor with 100 fails the insert below.
            if (code != 0xFFFFFFFF && number != 0 && own.insert(number).second) {
                FUZZ_CHECK(numbers.insert(number).second);
            }
        }
    }
}

// Makes an empty list apart from the module's own, so loading a file into it leaves the module's
// records alone. A list type whose constructor needs more than the manager needs a specialization
// like the one below.
template <typename List>
std::unique_ptr<List> MakeList(CDataManager& manager) {
    return std::make_unique<List>(manager);
}

template <>
std::unique_ptr<CDMEventList> MakeList<CDMEventList>(CDataManager& manager) {
    return std::make_unique<CDMEventList>(manager, *manager.GetCompetitorFields());
}

// What a list sends of itself: its field definitions, then its part of the full data set.
template <typename List>
void Snapshot(List& list, CVxBuffer& buffer) {
    list.WriteFieldList(buffer);
    list.WriteFullData(buffer);
}

// The built-in competitor database is made anew at every load with the time of the moment.
void MatchDatabaseDates(CDMEventList& list, CDMEventList& again) {
    // Copies the dates of the first list's database event to the second's, so that two loads at
    // different moments still compare equal. Both lists must hold the event, since the pointers
    // are used without a test.
    CDMEvent* first = list.Find(CBaseEvent::kCompetitorDatabaseId);
    CDMEvent* second = again.Find(CBaseEvent::kCompetitorDatabaseId);
    second->SetStartDate(first->GetStartDate());
    second->SetEndDate(first->GetEndDate());
}
// Chosen for the other list types, which need no dates matched; for event lists the plain function
// above is the better match.
template <typename List>
void MatchDatabaseDates(List&, List&) {}

// The list's file written, loaded, and when it loaded, saved and loaded again.
template <typename List>
void RoundTripFile(const std::string& bytes) {
    CDataManager& manager = TheModule().Manager();
    CDataFolder& folder = manager.GetDataFolder();
    std::unique_ptr<List> made = MakeList<List>(manager);
    List& list = *made;
    const std::string path = folder.PathOf(list.GetFileForm().fileName);
    // The extra byte keeps the requested size above zero when the input has no bytes left.
    CVxBuffer content(static_cast<uint32_t>(bytes.size() + 1));
    content.PutBytes(bytes.data(), bytes.size());
    FUZZ_CHECK(folder.WriteWhole(path, content) == 0);
    // Refusing the bytes is a valid outcome; only a file that loaded has to survive the round
    // trip.
    if (!folder.LoadList(list)) {
        return;
    }
    // Clears the refused mark, so the save below is made with it off whatever the load left there.
    list.SetRefusedFile(false);
    FUZZ_CHECK(folder.SaveList(list, true));
    std::unique_ptr<List> loaded = MakeList<List>(manager);
    List& again = *loaded;
    FUZZ_CHECK(folder.LoadList(again));
    MatchDatabaseDates(list, again);
    CVxBuffer first(256);
    Snapshot(list, first);
    CVxBuffer second(256);
    Snapshot(again, second);
    // The lengths are compared first because std::equal reads as many bytes from the second buffer
    // as the first one holds.
    FUZZ_CHECK(first.GetLength() == second.GetLength());
    FUZZ_CHECK(std::equal(first.GetData(), first.GetData() + first.GetLength(), second.GetData()));
}

// The second byte modulo 6 picks the list type and the rest is the file's content. The seeds'
// bytes 0 to 5 follow the order of these branches.
void CheckListFile(FuzzInput& input) {
    const uint8_t list = input.Byte() % 6;
    const std::string bytes = input.Rest();
    if (list == 0) {
        RoundTripFile<CDMMergeList>(bytes);
    } else if (list == 1) {
        RoundTripFile<CDMTxTranslationList>(bytes);
    } else if (list == 2) {
        RoundTripFile<CDMChampionshipList>(bytes);
    } else if (list == 3) {
        RoundTripFile<CDMFieldInfoList>(bytes);
    } else if (list == 4) {
        RoundTripFile<CDMTrackList>(bytes);
    } else {
        RoundTripFile<CDMEventList>(bytes);
    }
}

// Lays out an input the way the checks take it apart: the kind, the choice bytes, then the body.
// List messages need two choice bytes, the other kinds one.
std::string Seed(Kind kind, const std::string& choices, const CVxBuffer& body) {
    return std::string(1, static_cast<char>(kind)) + choices +
           std::string(reinterpret_cast<const char*>(body.GetData()), body.GetLength());
}

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    CBaseMerge merge;
    merge.SetName("Final");
    merge.SetValue(1);
    CVxBuffer added(64);
    merge.Serialize(added, false);
    // The length is given because a string built from the literal alone would end at the first
    // zero byte and lose the choices.
    seeds.push_back(Seed(kListMessage, std::string("\x00\x00", 2), added));
    CVxBuffer open(16);
    open.PutUInt32(0x20000000);
    seeds.push_back(Seed(kListMessage, std::string("\x05\x01", 2), open));
    CVxBuffer rows(128);
    rows.PutUInt32(0x20000000).PutUInt32(1);
    CBaseMergeRow row;
    row.SetNumber("7");
    row.Serialize(rows, false);
    seeds.push_back(Seed(kListMessage, std::string("\x02\x00", 2), rows));
    CVxBuffer announcement(64);
    announcement.PutUInt32(0x20000000).PutUInt32(0).PutInt64(0).PutUInt8(1).PutString("Go");
    seeds.push_back(Seed(kListMessage, std::string("\x07\x00", 2), announcement));
    CVxBuffer championship(64);
    championship.PutUInt32(0).PutString("<c/>").PutString("Cup").PutString("");
    seeds.push_back(Seed(kListMessage, std::string("\x0D\x00", 2), championship));
    CVxBuffer translation(64);
    translation.PutUInt32(42).PutString("Car 42");
    seeds.push_back(Seed(kListMessage, std::string("\x0A\x01", 2), translation));

    CVxBuffer competitors(128);
    competitors.PutUInt32(2);
    // Both competitors carry transponder 100, so this seed starts on the rule that no two
    // competitors hold one number.
    for (uint32_t transponder : {100u, 100u}) {
        CDMCompetitor competitor;
        competitor.SetTransponders({transponder, 0x20000000 | transponder});
        competitor.Serialize(competitors, false);
    }
    seeds.push_back(Seed(kCompetitorMessage, std::string(1, 0), competitors));

    CVxBuffer mergesFile(128);
    mergesFile.PutUInt32(0x05090000).PutUInt32(0);
    seeds.push_back(Seed(kListFile, std::string(1, 0), mergesFile));
    CVxBuffer translationsFile(64);
    // The text ends in a lone byte 0xE9, which is not valid UTF-8, so the round trip starts from
    // text beyond plain ASCII.
    translationsFile.PutUInt32(0x04020000).PutUInt32(1).PutUInt32(5).PutString("caf\xE9");
    seeds.push_back(Seed(kListFile, std::string(1, 1), translationsFile));
    CVxBuffer championshipsFile(64);
    championshipsFile.PutUInt32(0x05090000).PutUInt32(1).PutUInt32(3).PutUInt8(0);
    championshipsFile.PutString("a").PutString("b").PutString("c");
    seeds.push_back(Seed(kListFile, std::string(1, 2), championshipsFile));

    CVxBuffer timeline(64);
    timeline.PutUInt32(0);
    CBaseTimeline line;
    line.SetId(4);
    // The order sent is deliberately out of step: as a track's first timeline this one must end up
    // with order 0, not 9, to pass CheckTracks.
    line.SetOrder(9);
    line.SetFlags(CBaseTimeline::kLapCounter);
    WriteVxObject(timeline, line);
    seeds.push_back(Seed(kListMessage, std::string("\x16\x00", 2), timeline));
    CVxBuffer section(64);
    section.PutUInt32(0);
    CBaseSection stretch;
    // Names the id given to the timeline in the seed before, so the two seeds can work together
    // when run in that order.
    stretch.SetEntryTimelineId(4);
    WriteVxObject(section, stretch);
    seeds.push_back(Seed(kListMessage, std::string("\x19\x00", 2), section));
    CVxBuffer event(64);
    CBaseEvent meeting;
    meeting.SetEventName("Meeting");
    // Sent as active, so the count of active events in CheckEvents has something to count.
    meeting.SetFlags(CDMEventList::kFlagActive);
    WriteVxObject(event, meeting);
    seeds.push_back(Seed(kListMessage, std::string("\x1F\x00", 2), event));
    CVxBuffer field(64);
    field.PutUInt32(3);
    CBaseField definition;
    definition.SetFieldName("Licence");
    WriteVxObject(field, definition);
    seeds.push_back(Seed(kListMessage, std::string("\x11\x01", 2), field));

    CVxBuffer fieldsFile(64);
    fieldsFile.PutUInt32(0x05090000).PutUInt32(1);
    CDMField stored("Team", "lgTeam", 50, 30, 1, 0);
    stored.AddChoice("Red");
    // The record writes itself after the hand-written head and count, so this seed follows changes
    // to the record's layout; the track and event files below do the same.
    stored.WriteToFile(fieldsFile);
    seeds.push_back(Seed(kListFile, std::string(1, 3), fieldsFile));
    CVxBuffer tracksFile(256);
    tracksFile.PutUInt32(0x05090000).PutUInt32(1);
    CDMTrack track(TheModule().Manager());
    track.SetName("Ring");
    track.WriteToFile(tracksFile);
    seeds.push_back(Seed(kListFile, std::string(1, 4), tracksFile));
    CVxBuffer eventsFile(256);
    eventsFile.PutUInt32(0x05090000).PutUInt32(1);
    CDMEvent group(TheModule().Manager(), *TheModule().Manager().GetCompetitorFields(), true);
    group.SetId(0x80000001);
    // The group names itself as its parent, so the file covers an event whose parent id is its
    // own.
    group.SetParentId(0x80000001);
    group.SetDetailLines({"", "", "", "13", ""});
    group.WriteToFile(eventsFile);
    seeds.push_back(Seed(kListFile, std::string(1, 5), eventsFile));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The remainder is always below kKinds, so the default branch stands for kListFile alone; a
    // new kind needs its own case or it would be read as a list file.
    switch (input.Byte() % kKinds) {
        case kListMessage:
            CheckListMessage(input);
            break;
        case kCompetitorMessage:
            CheckCompetitorMessage(input);
            break;
        default:
            CheckListFile(input);
            break;
    }
    return 0;
}
