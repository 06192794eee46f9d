// Feeds a loaded data store a run of data-manager messages, as a server (or whatever claims to be
// one) could send them. Every record of the loaded set has observers, so that the open run, event
// and merge take their detail messages and the run follows its passings. The store must refuse
// what it cannot read, never crash or read past a message, and a single-record message it refuses
// as short or corrupt leaves the records it holds as they were.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/Data.h"
#include "core/comm/DataComm.h"
#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxBuffer.h"
#include "core/foundation/VxObject.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/AnnouncementsObserver.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/BaseRange.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/CompetitorsObserver.h"
#include "core/model/MergeRowsObserver.h"
#include "core/model/ModifySection.h"
#include "core/model/ModifyTimeline.h"
#include "tests/fakes/DataManagerForms.h"
#include "tests/fakes/FakeModule.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/fuzz/RoundTrip.h"

namespace {

// The same number is the store's own computer and the source of each message FromServer builds, so
// the pretended server runs on the client's machine. OnServerConnection must be given the same
// module, instance and computer as FromServer sets, or the messages would come from another sender
// than the one announced as connected.
constexpr uint64_t kComputer = 0xA0A0;
constexpr uint32_t kTrack = 1;
constexpr uint32_t kTimeline = 0x0101;
constexpr uint8_t kSection = 1;
// Event, run and merge ids differ in their top bits, and the new records in WellFormed keep the
// bits of their kind: 0x80000002, 0x40000002, 0x20000002. A payload such as an announcement's
// carries only the owner's id and no kind, so these three values must stay distinct.
constexpr uint32_t kEvent = 0x80000001;
constexpr uint32_t kRun = 0x40000001;
constexpr uint32_t kMerge = 0x20000001;
// LoadedSet assigns no tracks, merges, translations or championships, so kTrack, kMerge,
// kTranslation and kChampionship have to match what ServerForms::FullDataSet holds by default. If
// they drift apart, the modify and delete messages of WellFormed name records that were never
// loaded.
constexpr uint32_t kTranslation = 12;
constexpr uint32_t kChampionship = 3;
constexpr uint32_t kCompetitorFields = 3;

using Store = CDataComm<CTrack, Cevent, CRun, CMerge>;

// Every id the store reads.
constexpr uint16_t kIds[] = {
    DM_Connected,          DM_Disconnect,          DM_DataReset,          DM_ConnectAck,
    DM_CreateBackup,       DM_Progress,            DM_AddField,           DM_DeleteField,
    DM_ModifyField,        DM_TrackList,           DM_AddTrack,           DM_ModifyTrack,
    DM_AddTimeline,        DM_ModifyTimeline,      DM_DeleteTimeline,     DM_AddSection,
    DM_ModifySection,      DM_DeleteSection,       DM_AddTrackRecord,     DM_ModifyTrackRecord,
    DM_DeleteTrackRecord,  DM_EventList,           DM_AddEvent,           DM_ModifyEvent,
    DM_OpenEvent,          DM_CloseEvent,          DM_RunList,            DM_AddRun,
    DM_ModifyRun,          DM_AddRange,            DM_ModifyRange,        DM_DeleteRange,
    DM_AddAnnouncement,    DM_ModifyAnnouncement,  DM_DeleteAnnouncement, DM_OpenRun,
    DM_CloseRun,           DM_MergeList,           DM_AddMerge,           DM_ModifyMerge,
    DM_AddMergeRow,        DM_ModifyMergeRow,      DM_DeleteMergeRow,     DM_OpenMerge,
    DM_CloseMerge,         DM_AddCompetitor,       DM_ModifyCompetitor,   DM_DeleteCompetitor,
    DM_GetPassings,        DM_AddPassings,         DM_ModifyPassings,     DM_AddTxTranslation,
    DM_ModifyTxTranslation, DM_DeleteTxTranslation, DM_AddChampionship,   DM_ModifyChampionship,
    DM_DeleteChampionship, DM_SetSetting,          DM_SettingValue,       DM_DeleteSetting,
    DM_ImportRunData,      DM_ExportRunData,
};
// There are 62 ids, and Record stores an index in one byte, so the table must stay below 257
// entries. The order is part of the input format: moving an entry changes which message an already
// saved input sends.
constexpr size_t kIdCount = sizeof kIds / sizeof kIds[0];

// The messages about one record (or one setting) that the store reads whole or not at all. The
// lists, the passings and the rows of a merge keep what they read whole before a fault.
bool IsSingleRecord(uint16_t id) {
    // A true answer makes the fuzz loop take a Snapshot before the message and compare it after a
    // refusal. Announcements carry one record too but fall to the default, as do competitors and
    // merge rows: Snapshot has no loop for them. A new id in kIds goes unchecked until it is
    // listed here.
    switch (id) {
        case DM_AddField:
        case DM_DeleteField:
        case DM_ModifyField:
        case DM_AddTrack:
        case DM_ModifyTrack:
        case DM_AddTimeline:
        case DM_ModifyTimeline:
        case DM_DeleteTimeline:
        case DM_AddSection:
        case DM_ModifySection:
        case DM_DeleteSection:
        case DM_AddTrackRecord:
        case DM_ModifyTrackRecord:
        case DM_DeleteTrackRecord:
        case DM_AddEvent:
        case DM_ModifyEvent:
        case DM_AddRun:
        case DM_ModifyRun:
        case DM_AddRange:
        case DM_ModifyRange:
        case DM_DeleteRange:
        case DM_AddMerge:
        case DM_ModifyMerge:
        case DM_AddTxTranslation:
        case DM_ModifyTxTranslation:
        case DM_DeleteTxTranslation:
        case DM_AddChampionship:
        case DM_ModifyChampionship:
        case DM_DeleteChampionship:
        case DM_SetSetting:
        case DM_SettingValue:
        case DM_DeleteSetting:
            return true;
        default:
            return false;
    }
}

// Addresses the message to the fake module and marks it as sent by the data manager, instance 1.
// The payload goes in as it is, with no length or check added, so a cut payload reaches the store
// as a message that ends early.
std::unique_ptr<CMessage> FromServer(uint16_t id, const std::string& payload) {
    auto message = std::make_unique<CMessage>(id, FakeModule::kModuleId, 0, 0);
    message->SetSource(kDataManagerModule, 1, kComputer);
    message->PutBytes(payload.data(), payload.size());
    // Writing leaves the position behind the payload; without the rewind the store would start
    // reading at the end and find nothing.
    message->Rewind();
    return message;
}

// Replaces only the events, runs and settings of the default set. The run is marked as started,
// and its id and the event's are the ones that LoadedStore looks up and WellFormed addresses.
ServerForms::FullDataSet LoadedSet() {
    ServerForms::FullDataSet set;
    set.events = {{kEvent, "Race"}};
    set.runs = {{kRun, CBaseRun::kFlagStarted}};
    set.settings = {{"name", "Club race"}, {"transponderusage", "2"}};
    return set;
}

// The records the store holds and their children, written out.
std::string Snapshot(CData& data) {
    // The result is compared byte for byte, so the order of records counts as well as their
    // content. There are no loops for competitors, announcements, merge rows or passings; a
    // message that changes only those needs its own loop here before IsSingleRecord may list it.
    CVxBuffer buffer(1024);
    // GetNextTrack takes no argument, so the place in the walk is kept by the store and not by
    // this loop. Do not start a second walk over tracks inside it; the children are read by index
    // for that matter. The walks over the other kinds below work the same way.
    for (CTrack* track = data.GetFirstTrack(); track != nullptr; track = data.GetNextTrack()) {
        WriteVxObject(buffer, *track);
        for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i)
            WriteVxObject(buffer, *track->GetTimelines().GetAt(i));
        for (size_t i = 0; i < track->GetSections().GetCount(); ++i)
            WriteVxObject(buffer, *track->GetSections().GetAt(i));
        for (size_t i = 0; i < track->GetTrackRecords().GetCount(); ++i)
            WriteVxObject(buffer, *track->GetTrackRecords().GetAt(i));
    }
    for (Cevent* event = data.GetFirstEvent(); event != nullptr; event = data.GetNextEvent())
        WriteVxObject(buffer, *event);
    for (CRun* run = data.GetFirstRun(); run != nullptr; run = data.GetNextRun()) {
        WriteVxObject(buffer, *run);
        for (size_t i = 0; i < run->GetRanges().GetCount(); ++i)
            WriteVxObject(buffer, *run->GetRanges().GetAt(i));
    }
    for (CMerge* merge = data.GetFirstMerge(); merge != nullptr; merge = data.GetNextMerge())
        WriteVxObject(buffer, *merge);
    for (CBaseTxTranslation* translation = data.GetFirstTxTranslation(); translation != nullptr;
         translation = data.GetNextTxTranslation())
        WriteVxObject(buffer, *translation);
    for (CBaseChampionship* championship = data.GetFirstChampionship(); championship != nullptr;
         championship = data.GetNextChampionship())
        WriteVxObject(buffer, *championship);
    // Fields are kept in one list per kind, and each list is written in index order, so a field
    // that was added, dropped or moved within its list shows up as a difference.
    for (uint32_t kind = 0; kind < CData::kFieldListCount; ++kind) {
        for (size_t i = 0; i < data.GetFieldCount(kind); ++i)
            WriteVxObject(buffer, *data.GetField(kind, i));
    }
    CParameters settings;
    data.GetSettings(settings);
    WriteParameters(buffer, settings);
    return BufferBytes(buffer);
}

// Whether the messages sent since `from` hold a refusal of a short or corrupt message.
bool LoggedRefusal(const FakeModule& module, size_t from) {
    // Starts at an index and not at the first message, so a caller can skip what was sent earlier.
    // The fuzz loop clears the list before each message and passes 0.
    for (size_t i = from; i < module.m_sent.size(); ++i) {
        CMessage& sent = *module.m_sent[i];
        if (sent.GetId() != FakeModule::kLogItem)
            continue;
        CLogItem item;
        // The log item is read back from the message itself, so the position must return to the
        // start first. This moves the read position of a message the module still holds, even
        // though the module is passed as const.
        sent.Rewind();
        ReadVxObject(sent, item);
        // With a start position of 0, rfind can match only at the first character, which makes
        // this a test for a prefix. The words must equal those the store logs: if its text
        // changes, this returns false for every message and the comparison in the fuzz loop no
        // longer runs, without any failure to show it.
        if (item.GetText().rfind("Refused a short or corrupt", 0) == 0)
            return true;
    }
    return false;
}

// A loaded store whose run, event and merge are open and whose run follows its passings.
struct LoadedStore {
    // Plays the server's side of a connection in order: the link is announced, the greeting
    // answered, and then the full set delivered. Only after the set has been handled can the
    // records be found and observed.
    LoadedStore() {
        CData& data = store.GetData();
        data.SetOwnComputer(kComputer);
        data.Connect(kDataManagerModule, kDataManagerProtocol, 1);
        data.OnServerConnection(kDataManagerModule, 1, kComputer, true);
        CVxBuffer greeting(64);
        DMGreetingAnswer{"server"}.WriteTo(greeting);
        store.HandleMessage(*FromServer(DM_Connected, BufferBytes(greeting)));
        CVxBuffer set(1024);
        LoadedSet().WriteTo(set);
        store.HandleMessage(*FromServer(DM_ConnectAck, BufferBytes(set)));
        // Each lookup is guarded, so a set that did not load leaves the observers unattached
        // instead of dereferencing null. The input then still runs, but against a store with
        // nothing open.
        if (Cevent* event = data.FindEvent(kEvent))
            eventCompetitors.Attach(event);
        if (CRun* run = data.FindRun(kRun)) {
            runCompetitors.Attach(run);
            runAnnouncements.Attach(run);
            run->RequestPassings();
        }
        if (CMerge* merge = data.FindMerge(kMerge)) {
            mergeRows.Attach(merge);
            mergeAnnouncements.Attach(merge);
        }
        // Drops what the store sent while loading and opening, so that later looks at m_sent see
        // only what the fuzzed messages caused.
        module.ClearSent();
    }

    // The order of these members matters. The module comes first because the store is built with
    // its address, and the observers come last so that they are destroyed first, while the store
    // and its records still exist.
    FakeModule module;
    Store store{&module, nullptr};
    CCompetitorsObserver eventCompetitors;
    CCompetitorsObserver runCompetitors;
    CAnnouncementsObserver runAnnouncements;
    CMergeRowsObserver mergeRows;
    CAnnouncementsObserver mergeAnnouncements;
};

// One message of the input: which id (its place in kIds), a 16-bit length, the payload.
std::string Record(uint16_t id, const std::string& payload) {
    // The id must be in kIds. For one that is not, the search ends at 62, which the fuzz loop
    // takes modulo 62 and so reads as entry 0, DM_Connected.
    size_t index = 0;
    while (index < kIdCount && kIds[index] != id)
        ++index;
    std::string out(1, static_cast<char>(index));
    // The length is written low byte first: a payload of 300 bytes (0x012C) gives 2C 01. Only 16
    // bits are kept, so a payload must not exceed 65535 bytes, or the rest of it would be taken
    // for further messages.
    out += static_cast<char>(payload.size() & 0xFF);
    out += static_cast<char>(payload.size() >> 8);
    return out + payload;
}

// Hands the writer an empty buffer and returns the bytes it wrote. The writer runs before this
// returns, so the lambdas below may capture local records by reference.
template <typename Write>
std::string Payload(Write write) {
    CVxBuffer buffer(256);
    write(buffer);
    return BufferBytes(buffer);
}

// A well-formed payload for each id, addressed to the records of the loaded set.
std::vector<std::pair<uint16_t, std::string>> WellFormed() {
    using namespace ServerForms;
    auto id = [](uint32_t value) { return Payload([=](CVxBuffer& b) { DMRecordId{value}.WriteTo(b); }); };
    // Lays out the owner's id followed by one record, the form shared by the add and modify
    // messages for a track's timelines, sections and track records.
    auto owned = [](uint32_t owner, CVxObject& record) {
        return Payload([&](CVxBuffer& b) {
            b.PutUInt32(owner);
            WriteVxObject(b, record);
        });
    };
    auto ownedIndex = [](uint32_t owner, int32_t index) {
        return Payload([&](CVxBuffer& b) { b.PutUInt32(owner).PutInt32(index); });
    };

    CBaseField field;
    field.SetFieldName("Sponsor");
    // New and known records come in pairs: the adds use a timeline 0x0202 and a section 2 beside
    // the loaded ones, while the modifies use kTimeline and kSection.
    CModifyTimeline timeline;
    timeline.SetId(0x0202);
    CModifyTimeline knownTimeline;
    knownTimeline.SetId(kTimeline);
    CModifySection section;
    section.SetId(2);
    CModifySection knownSection;
    knownSection.SetId(kSection);
    CBaseTrackRecord trackRecord;
    trackRecord.SetId(7);
    trackRecord.SetClass("Pro");
    trackRecord.SetLapTime(61234567);
    CBaseRange range;
    range.SetFirst(1);
    range.SetLast(40);
    CBaseAnnouncement announcement;
    announcement.SetId(5);
    announcement.SetType(1);
    announcement.SetText("Safety car");
    CBaseCompetitor competitor;
    competitor.SetId(21);
    competitor.SetNumber("21");
    competitor.SetLastName("Berg");
    CBaseMergeRow row;
    row.SetRowKey(4);
    row.SetPosition(1);

    // Puts a signed 32-bit count between the owner's id and the records. The count therefore
    // starts at byte 4, which is where MakeFuzzSeeds overwrites it; keys and passings below keep
    // the same layout for that reason.
    auto counted = [](uint32_t owner, std::vector<CVxObject*> records) {
        return Payload([&](CVxBuffer& b) {
            b.PutUInt32(owner).PutInt32(static_cast<int32_t>(records.size()));
            for (CVxObject* record : records)
                WriteVxObject(b, *record);
        });
    };
    auto keys = [](uint32_t owner, std::vector<uint32_t> values) {
        return Payload([&](CVxBuffer& b) {
            b.PutUInt32(owner).PutInt32(static_cast<int32_t>(values.size()));
            for (uint32_t value : values)
                b.PutUInt32(value);
        });
    };
    auto passings = [](uint32_t owner, std::vector<uint32_t> ids) {
        return Payload([&](CVxBuffer& b) {
            b.PutUInt32(owner).PutInt32(static_cast<int32_t>(ids.size()));
            // The last argument differs for each passing, for example 1003 for passing 3, so the
            // passings of one message are not copies of each other.
            for (uint32_t passing : ids)
                PutPassing(b, passing, 1000 + passing);
        });
    };

    // The order here is also the order in which the joined seed sends the messages, so an add
    // stands before the modify and delete of the same record: track record 7 and merge row 4 are
    // added, changed and then removed. Keep one entry for each id in kIds, or that id has no seed.
    return {
        {DM_Connected, Payload([](CVxBuffer& b) { DMGreetingAnswer{"timing-pc"}.WriteTo(b); })},
        {DM_Disconnect, ""},
        {DM_DataReset, ""},
        {DM_ConnectAck, Payload([](CVxBuffer& b) { LoadedSet().WriteTo(b); })},
        {DM_CreateBackup, Payload([](CVxBuffer& b) {
             DMAnswerStatus{DMAnswerStatus::kFailed}.WriteTo(b);
         })},
        {DM_Progress, Payload([](CVxBuffer& b) { DMProgress{2}.WriteTo(b); })},
        {DM_AddField, Payload([&](CVxBuffer& b) {
             DMFieldPosition{kCompetitorFields, 0}.WriteTo(b, false);
             WriteVxObject(b, field);
         })},
        {DM_ModifyField, Payload([&](CVxBuffer& b) {
             DMFieldPosition{kCompetitorFields, 0}.WriteTo(b, true);
             WriteVxObject(b, field);
         })},
        {DM_DeleteField,
         Payload([](CVxBuffer& b) { DMFieldPosition{kCompetitorFields, 0}.WriteTo(b, true); })},
        {DM_TrackList, Payload([&](CVxBuffer& b) {
             // The track is followed by three lists, each with its own count: timelines, sections
             // and track records, in that order. A list without records still needs its zero
             // count, because the reader would otherwise take the next bytes for it.
             b.PutInt32(1);
             PutTrack(b, kTrack, "Circuit");
             b.PutInt32(1);
             WriteVxObject(b, knownTimeline);
             b.PutInt32(1);
             WriteVxObject(b, knownSection);
             b.PutInt32(1);
             WriteVxObject(b, trackRecord);
         })},
        {DM_AddTrack, Payload([](CVxBuffer& b) { PutTrack(b, 2, "Kart track"); })},
        {DM_ModifyTrack, Payload([](CVxBuffer& b) { PutTrack(b, kTrack, "Circuit", 1); })},
        {DM_AddTimeline, owned(kTrack, timeline)},
        {DM_ModifyTimeline, owned(kTrack, knownTimeline)},
        {DM_DeleteTimeline, Payload([](CVxBuffer& b) { b.PutUInt32(kTrack).PutUInt32(kTimeline); })},
        {DM_AddSection, owned(kTrack, section)},
        {DM_ModifySection, owned(kTrack, knownSection)},
        {DM_DeleteSection, Payload([](CVxBuffer& b) { b.PutUInt32(kTrack).PutUInt8(kSection); })},
        {DM_AddTrackRecord, owned(kTrack, trackRecord)},
        {DM_ModifyTrackRecord, owned(kTrack, trackRecord)},
        {DM_DeleteTrackRecord, Payload([](CVxBuffer& b) { b.PutUInt32(kTrack).PutUInt32(7); })},
        {DM_EventList, Payload([](CVxBuffer& b) {
             // The second event names the first as its last argument, and the first stands before
             // it in the same list.
             b.PutInt32(2);
             PutEvent(b, kEvent, "Race", 0xFFFFFFFF);
             PutEvent(b, 0x80000002, "Heats", kEvent);
         })},
        {DM_AddEvent, Payload([](CVxBuffer& b) { PutEvent(b, 0x80000003, "Finals", kEvent); })},
        {DM_ModifyEvent, Payload([](CVxBuffer& b) { PutEvent(b, kEvent, "Race day", 0xFFFFFFFF); })},
        {DM_OpenEvent, counted(kEvent, {&competitor})},
        {DM_CloseEvent, id(kEvent)},
        {DM_RunList, Payload([&](CVxBuffer& b) {
             b.PutInt32(1);
             PutRun(b, kRun, "Heat 1", CBaseRun::kFlagStarted);
             b.PutInt32(1);
             WriteVxObject(b, range);
         })},
        {DM_AddRun, Payload([](CVxBuffer& b) { PutRun(b, 0x40000002, "Heat 2", 0); })},
        {DM_ModifyRun, Payload([](CVxBuffer& b) {
             PutRun(b, kRun, "Heat 1", CBaseRun::kFlagStarted | CBaseRun::kFlagStopped);
         })},
        {DM_AddRange, owned(kRun, range)},
        {DM_ModifyRange, Payload([&](CVxBuffer& b) {
             // A range has no id in these messages; it is addressed by its index in the run,
             // written between the run's id and the record. DM_DeleteRange uses the same index
             // without a record.
             b.PutUInt32(kRun).PutInt32(0);
             WriteVxObject(b, range);
         })},
        {DM_DeleteRange, ownedIndex(kRun, 0)},
        {DM_AddAnnouncement, owned(kRun, announcement)},
        {DM_ModifyAnnouncement, owned(kMerge, announcement)},
        {DM_DeleteAnnouncement, Payload([](CVxBuffer& b) { b.PutUInt32(kRun).PutUInt32(5); })},
        {DM_OpenRun, Payload([&](CVxBuffer& b) {
             // Two counted lists follow the run's id: competitors, then announcements. The
             // oversized seed at byte 4 changes the first count only. DM_OpenMerge has the same
             // shape, with rows in place of competitors.
             b.PutUInt32(kRun).PutInt32(1);
             WriteVxObject(b, competitor);
             b.PutInt32(1);
             WriteVxObject(b, announcement);
         })},
        {DM_CloseRun, id(kRun)},
        {DM_MergeList, Payload([](CVxBuffer& b) {
             b.PutInt32(1);
             PutMerge(b, kMerge, "Finals");
         })},
        {DM_AddMerge, Payload([](CVxBuffer& b) { PutMerge(b, 0x20000002, "Season"); })},
        {DM_ModifyMerge, Payload([](CVxBuffer& b) { PutMerge(b, kMerge, "Final standings"); })},
        {DM_AddMergeRow, counted(kMerge, {&row})},
        {DM_ModifyMergeRow, counted(kMerge, {&row})},
        {DM_DeleteMergeRow, keys(kMerge, {4})},
        {DM_OpenMerge, Payload([&](CVxBuffer& b) {
             b.PutUInt32(kMerge).PutInt32(1);
             WriteVxObject(b, row);
             b.PutInt32(1);
             WriteVxObject(b, announcement);
         })},
        {DM_CloseMerge, id(kMerge)},
        {DM_AddCompetitor, counted(kRun, {&competitor})},
        {DM_ModifyCompetitor, counted(kEvent, {&competitor})},
        {DM_DeleteCompetitor, keys(kRun, {21})},
        {DM_GetPassings, passings(kRun, {1, 2})},
        {DM_AddPassings, passings(kRun, {3})},
        {DM_ModifyPassings, passings(kRun, {2})},
        {DM_AddTxTranslation, Payload([](CVxBuffer& b) { PutTxTranslation(b, 99, "Car 99"); })},
        {DM_ModifyTxTranslation,
         Payload([](CVxBuffer& b) { PutTxTranslation(b, kTranslation, "Kart 12"); })},
        {DM_DeleteTxTranslation, id(kTranslation)},
        {DM_AddChampionship, Payload([](CVxBuffer& b) { PutChampionship(b, 4, "<cup/>"); })},
        {DM_ModifyChampionship,
         Payload([](CVxBuffer& b) { PutChampionship(b, kChampionship, "<championship a='1'/>"); })},
        {DM_DeleteChampionship, id(kChampionship)},
        {DM_SetSetting, Payload([](CVxBuffer& b) { DMSetting{"limit", "5"}.WriteTo(b); })},
        {DM_SettingValue, Payload([](CVxBuffer& b) { DMSetting{"name", "Cup"}.WriteTo(b); })},
        {DM_DeleteSetting, Payload([](CVxBuffer& b) { DMSettingKey{"name"}.WriteTo(b); })},
        {DM_ImportRunData, Payload([](CVxBuffer& b) {
             DMImportRunDataAnswer{kEvent, {DMAnswerStatus::kMalformed}}.WriteTo(b);
         })},
        {DM_ExportRunData, Payload([](CVxBuffer& b) {
             DMExportRunDataAnswer{kEvent, "<runs/>", {}}.WriteTo(b);
         })},
    };
}

}  // namespace

// Builds three groups: each message alone, whole and cut; one long run of messages against the
// same store; and messages whose count is far too large. The fuzzer starts from these because
// random bytes would rarely form a record that reads whole.
std::vector<std::string> MakeFuzzSeeds() {
    std::vector<std::string> seeds;
    std::string all;
    for (const auto& [id, payload] : WellFormed()) {
        seeds.push_back(Record(id, payload));
        // Cut short by one byte and by half.
        if (!payload.empty()) {
            // Record writes the length of the cut payload, so it is the message that ends early
            // and not the input. A payload of one byte gives an empty message in both cuts.
            seeds.push_back(Record(id, payload.substr(0, payload.size() - 1)));
            seeds.push_back(Record(id, payload.substr(0, payload.size() / 2)));
        }
        // The joined seed works on the set LoadedStore has already delivered, so it leaves out the
        // message that carries a whole new set, and the disconnect. Both still have seeds of their
        // own.
        if (id != DM_Disconnect && id != DM_ConnectAck)
            all += Record(id, payload);
    }
    seeds.push_back(all);
    // Counts far beyond what the bytes hold: the set's first field list, a list message's count,
    // the rows, competitors and passings that follow an owner id.
    auto oversized = [](uint16_t id, const std::string& payload, size_t at) {
        std::string bytes = payload;
        // Read as a little-endian signed number these bytes are 2147483647, the largest positive
        // count, so a test for negative counts alone does not stop it. Four bytes replace four,
        // which keeps the payload's length; the payload must hold at least at + 4 bytes.
        bytes.replace(at, 4, std::string("\xFF\xFF\xFF\x7F", 4));
        return Record(id, bytes);
    };
    for (const auto& [id, payload] : WellFormed()) {
        switch (id) {
            case DM_ConnectAck:
            case DM_TrackList:
            case DM_EventList:
            case DM_RunList:
            case DM_MergeList:
                // These payloads open with a count and have no owner id before it, hence offset 0.
                seeds.push_back(oversized(id, payload, 0));
                break;
            case DM_OpenEvent:
            case DM_OpenRun:
            case DM_OpenMerge:
            case DM_AddMergeRow:
            case DM_DeleteMergeRow:
            case DM_AddCompetitor:
            case DM_DeleteCompetitor:
            case DM_GetPassings:
            case DM_AddPassings:
            case DM_ModifyPassings:
                // Here the four bytes of the owner's id are left intact, so the store can still
                // find the record before it meets the count.
                seeds.push_back(oversized(id, payload, 4));
                break;
            default:
                break;
        }
    }
    return seeds;
}

// Each input gets a freshly loaded store, so a failure depends on that input alone. Within one
// input the messages share the store, and a later one acts on whatever the earlier ones left
// behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    LoadedStore loaded;
    CData& store = loaded.store.GetData();
    while (!input.Empty()) {
        // The modulo turns any byte into a valid index: 3 and 65 both select DM_ConnectAck.
        const uint16_t id = kIds[input.Byte() % kIdCount];
        const size_t length = input.Byte() | (static_cast<size_t>(input.Byte()) << 8);
        auto message = FromServer(id, input.Bytes(length));
        const bool checked = IsSingleRecord(id);
        // Must be taken before the message is handled. Writing out the whole store is costly, so
        // it is skipped for ids whose messages may keep part of what they read.
        const std::string before = checked ? Snapshot(store) : std::string();
        // Clearing here lets LoggedRefusal search from 0 and still find only a refusal of this
        // message; an older one left in the list would demand an unchanged store from a message
        // that was accepted.
        loaded.module.ClearSent();
        loaded.store.HandleMessage(*message);
        // Only a logged refusal demands equal snapshots. A message the store accepted may change
        // its records freely, and nothing is compared then.
        if (checked && LoggedRefusal(loaded.module, 0))
            FUZZ_CHECK(Snapshot(store) == before);
        loaded.module.ClearSent();
    }
    return 0;
}
