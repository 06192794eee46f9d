/*
 * Copies a server's data set out as text lines, driven by the messages the module receives rather
 * than by blocking. OnStart makes the result manager client and OnModuleInfo tells it of
 * connections; HandleMessage feeds it the result module's messages and notes the read command.
 * Once the data set is complete, OpenLists attaches to the competitor and announcement lists and
 * puts them in m_awaited, and the two change callbacks take them out as they arrive. When that set
 * is empty, WriteAll walks the client's records and sends their fields through Field to the sink,
 * ending with the record count.
 */
#include "tests/integration/StoredDataModule.h"

#include "core/comm/Data.h"
#include "core/comm/RMComm.h"
#include "core/comm/RMData.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/BaseAnnouncement.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseField.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/BaseTxTranslation.h"
#include "core/model/ChangeKinds.h"
#include "core/model/Merge.h"
#include "core/model/Run.h"
#include "core/model/Track.h"
#include "core/model/event.h"
#include "tests/integration/RecordingModule.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

constexpr uint16_t kResultModule = 5;
constexpr int32_t kGreetingFlag = 1;

// 17 significant digits are enough for a double to be read back unchanged, at the price of texts
// such as 0.10000000000000001 for 0.1. A one-byte integer would be streamed as a character, 65 as
// "A"; the int{...} at many calls prevents that, and its braces refuse a type that might not fit.
template <typename T>
std::string Text(T value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

std::string Join(const std::vector<uint32_t>& values) {
    std::string text;
    for (const uint32_t value : values) {
        // The empty text can stand for "first value" here because a number never turns into an
        // empty string: 4 and 9 give "4,9".
        text += (text.empty() ? "" : ",") + std::to_string(value);
    }
    return text;
}

std::string Join(const std::vector<std::string>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        // The index decides on the separator, not the text so far, because the first values may be
        // empty: "" and "a" must give "|a", so that "a" is still seen to be the second entry.
        text += (i == 0 ? "" : "|") + values[i];
    }
    return text;
}

}  // namespace

CStoredDataModule::CStoredDataModule(LineSink sink) : m_sink(std::move(sink)) {}

CStoredDataModule::~CStoredDataModule() {
    // The lists belong to events and runs reached through the client, and DetachComm takes the
    // pointer m_rm still holds, so all detaching comes before the reset.
    CCompetitorsObserver::DetachFromAll();
    CAnnouncementsObserver::DetachFromAll();
    CRMCommObserver::DetachComm(m_rm.get());
    m_rm.reset();
}

// The client exists before "reader-started" goes out. StoredDataReader::Read waits for that line
// before it asks for the connection, so OnModuleInfo and HandleMessage find m_rm set by then.
void CStoredDataModule::OnStart() {
    m_rm = std::make_unique<CRMComm>(this, kGreetingFlag);
    CRMCommObserver::AttachComm(m_rm.get());
    m_sink("reader-started");
}

void CStoredDataModule::OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                                     uint32_t active) {
    // Module news that comes before OnStart has no client to go to and is dropped.
    if (m_rm) {
        m_rm->OnServerConnection(moduleId, processId, computerId, active != 0);
    }
}

void CStoredDataModule::NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) {}

// The read command only sets flags; the work is done by the check at the end, which runs after
// every message. So the message that completes the data set, or brings the last awaited list, is
// also the one that sets off the next step. No reply message is returned; answers go out through
// the sink.
std::unique_ptr<CMessage> CStoredDataModule::HandleMessage(CMessage& message) {
    message.Rewind();
    if (message.GetId() == CRecordingModule::kText) {
        std::string command;
        if (!message.GetString(command).Failed()) {
            if (command == "read") {
                m_reading = true;
                // Clearing this makes the check below go through OpenLists again for the new read.
                m_opened = false;
            } else {
                // The answer is named after the command: "stop" gives "stop-failed unknown
                // command".
                m_sink(command + "-failed unknown command");
            }
        }
    } else if (m_rm && message.GetSourceModule() == kResultModule) {
        m_rm->HandleMessage(message);
    }
    // Completeness is asked for first, since OpenLists can only find the events and runs the
    // client already has.
    if (m_reading && m_rm && m_rm->GetBridge().IsComplete()) {
        if (!m_opened) {
            m_opened = OpenLists();
        }
        // This is tested in the same pass as the opening, not in an else branch: when the attaches
        // are answered at once, or there is no event or run to open, the set is already empty and
        // no further message may come to bring the check round again.
        if (m_opened && m_awaited.empty()) {
            // Reading ends before the writing starts, so later messages do not write the records a
            // second time.
            m_reading = false;
            WriteAll();
        }
    }
    return nullptr;
}

// Gathers the events and runs into vectors before anything is attached. GetNextEvent and
// GetNextRun take no position, so the client keeps the place of the walk itself, and the callbacks
// that Attach may set off stay outside it.
bool CStoredDataModule::OpenLists() {
    // Each subject answers an observer that joins an open list at once, so the awaited set is
    // filled before the first attach.
    std::vector<Cevent*> events;
    for (Cevent* event = m_rm->GetFirstEvent(); event != nullptr; event = m_rm->GetNextEvent()) {
        events.push_back(event);
    }
    // The competitor database is asked for by its id in case the walk does not list it; the search
    // keeps it from being taken twice when the walk does.
    if (Cevent* database = m_rm->FindEvent(CBaseEvent::kCompetitorDatabaseId);
        database != nullptr && std::find(events.begin(), events.end(), database) == events.end()) {
        events.push_back(database);
    }
    std::vector<CRun*> runs;
    for (CRun* run = m_rm->GetFirstRun(); run != nullptr; run = m_rm->GetNextRun()) {
        runs.push_back(run);
    }
    for (Cevent* event : events) {
        // The set holds bare addresses, and a base class part may lie at another address than the
        // whole object. The cast to the subject type gives the same pointer the callback later
        // passes to erase; without it the entry might never be found and the read would not
        // finish.
        m_awaited.insert(static_cast<CCompetitorsSubject*>(event));
    }
    for (CRun* run : runs) {
        // A run goes in twice, once for each list it holds, and an event once: 3 events and 2 runs
        // make 3 + 2 * 2 = 7 awaited lists.
        m_awaited.insert(static_cast<CCompetitorsSubject*>(run));
        m_awaited.insert(static_cast<CAnnouncementsSubject*>(run));
    }
    for (Cevent* event : events) {
        CCompetitorsObserver::Attach(event);
    }
    for (CRun* run : runs) {
        CCompetitorsObserver::Attach(run);
        CAnnouncementsObserver::Attach(run);
    }
    return true;
}

void CStoredDataModule::OnCompetitorsChanged(int32_t kind, CCompetitorsSubject* subject,
                                             int64_t /*requestNumber*/) {
    // A list the data manager sends on its opening comes as an addition, an empty one too; one
    // open already is reported as reloaded at the attach.
    if (kind == kChangeReloaded || kind == kChangeAdded) {
        // Erasing a subject that is no longer in the set does nothing, so repeated changes to a
        // list do no harm. The writing is not started here but by the check in HandleMessage.
        m_awaited.erase(subject);
    }
}

void CStoredDataModule::OnAnnouncementsChanged(int32_t kind, CAnnouncementsSubject* subject,
                                               int64_t /*requestNumber*/) {
    // Here only a reload marks the list as arrived; an addition leaves it awaited, unlike in
    // OnCompetitorsChanged.
    if (kind == kChangeReloaded) {
        m_awaited.erase(subject);
    }
}

// The backslash is doubled so that a value that really holds a backslash and an n stays apart from
// a line break; Unescape in StoredData.cpp reverses this. Blanks are left alone, since the value
// is the last part of the line and runs to its end.
std::string CStoredDataModule::Escape(const std::string& value) {
    std::string text;
    for (const char c : value) {
        if (c == '\\') {
            text += "\\\\";
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else {
            text += c;
        }
    }
    return text;
}

void CStoredDataModule::Field(const std::string& kind, const std::string& key,
                              const std::string& field, const std::string& value) {
    // A key may hold blanks (setting names do): they are escaped, the line's words being blank
    // separated.
    std::string escapedKey;
    // Escape has to run before the blanks are replaced. The other way round it would double the
    // backslash of "\s", and the reading side would get those two characters back instead of a
    // blank. "Pit Lane" becomes "Pit\sLane".
    for (const char c : Escape(key)) {
        escapedKey += c == ' ' ? std::string("\\s") : std::string(1, c);
    }
    // Kind and field are written as they stand, so a blank in either would shift the words AddLine
    // splits at. The line is a temporary that ends with this call: a sink that keeps it must copy
    // it.
    m_sink(kind + " " + escapedKey + " " + field + " " + Escape(value));
}

// Serves events and runs alike; ownerId is the id of either. Competitor 12 of owner 7 gets the key
// "7/12", which is the form StoredData::Keys relies on to pick out one owner's records.
void CStoredDataModule::WriteCompetitors(uint32_t ownerId) {
    for (CBaseCompetitor* c = m_rm->GetFirstCompetitor(ownerId); c != nullptr;
         c = m_rm->GetNextCompetitor(ownerId)) {
        const std::string key = std::to_string(ownerId) + "/" + std::to_string(c->GetId());
        // Counts records, not lines: the 22 fields below add one to the total.
        ++m_records;
        const auto field = [&](const char* name, const std::string& value) {
            Field("competitor", key, name, value);
        };
        field("number", c->GetNumber());
        field("class", c->GetClass());
        field("first-name", c->GetFirstName());
        field("last-name", c->GetLastName());
        field("registration", c->GetRegistration());
        field("driver-registration", c->GetDriverRegistration());
        field("transponders", Join(c->GetTransponders()));
        field("selected-transponder", Text(int{c->GetSelectedTransponderIndex()}));
        field("drivers", Join(c->GetDriverNames()));
        field("texts", Join(c->GetTexts()));
        field("status", Text(int{c->GetStatus()}));
        field("hidden", Text(int{c->GetHidden()}));
        field("start-position", Text(c->GetStartPosition()));
        field("points", Text(c->GetPoints()));
        field("comment", c->GetComment());
        field("minimum-lap-time", Text(c->GetMinimumLapTime()));
        field("corrections", Text(c->GetHasCorrections()));
        field("correction-total-time", Text(c->GetCorrectionTotalTime()));
        field("correction-best-lap-time", Text(c->GetCorrectionBestLapTime()));
        field("correction-laps", Text(c->GetCorrectionLaps()));
        field("correction-points", Text(c->GetCorrectionPoints()));
        field("correction-position", Text(c->GetCorrectionPosition()));
    }
}

void CStoredDataModule::WriteAll() {
    // Starts from zero so that the total in "read-done" covers this read alone. Records held by an
    // owner count for themselves: a track with two timelines and one section adds 4.
    m_records = 0;
    for (CTrack* track = m_rm->GetFirstTrack(); track != nullptr; track = m_rm->GetNextTrack()) {
        const std::string id = std::to_string(track->GetId());
        ++m_records;
        Field("track", id, "name", track->GetName());
        Field("track", id, "venue", track->GetVenue());
        Field("track", id, "flags", Text(int{track->GetFlags()}));
        Field("track", id, "length", Text(track->GetLength()));
        Field("track", id, "remote-start-length", Text(track->GetRemoteStartLength()));
        Field("track", id, "photocell-separation", Text(track->GetPhotocellSeparation()));
        Field("track", id, "photocell-timeout", Text(track->GetPhotocellTimeout()));
        Field("track", id, "decimals", Text(int{track->GetDecimals()}));
        Field("track", id, "layout-file", track->GetLayoutFile());
        Field("track", id, "picture", track->GetLayoutText());
        Field("track", id, "texts", Join(track->GetTexts()));
        for (size_t i = 0; i < track->GetTimelines().GetCount(); ++i) {
            const CBaseTimeline* line = track->GetTimelines().GetAt(i);
            const std::string key = id + "/" + std::to_string(line->GetId());
            ++m_records;
            Field("timeline", key, "name", line->GetName());
            Field("timeline", key, "short-name", line->GetShortName());
            Field("timeline", key, "flags", Text(int{line->GetFlags()}));
            Field("timeline", key, "order", Text(int{line->GetOrder()}));
            Field("timeline", key, "distance", Text(line->GetDistanceFromSf()));
            Field("timeline", key, "x", Text(line->GetXPos()));
            Field("timeline", key, "y", Text(line->GetYPos()));
        }
        for (size_t i = 0; i < track->GetSections().GetCount(); ++i) {
            const CBaseSection* section = track->GetSections().GetAt(i);
            const std::string key = id + "/" + std::to_string(int{section->GetId()});
            ++m_records;
            Field("section", key, "name", section->GetName());
            Field("section", key, "short-name", section->GetShortName());
            Field("section", key, "flags", Text(int{section->GetFlags()}));
            Field("section", key, "length", Text(section->GetLength()));
            Field("section", key, "entry", Text(section->GetEntryTimelineId()));
            Field("section", key, "exit", Text(section->GetExitTimelineId()));
            Field("section", key, "order", Text(int{section->GetOrder()}));
            Field("section", key, "stop-timeout", Text(section->GetStopTimeout()));
        }
        for (size_t i = 0; i < track->GetTrackRecords().GetCount(); ++i) {
            const CBaseTrackRecord* record = track->GetTrackRecords().GetAt(i);
            const std::string key = id + "/" + std::to_string(record->GetId());
            ++m_records;
            Field("record", key, "class", record->GetClass());
            Field("record", key, "lap-time", Text(record->GetLapTime()));
            Field("record", key, "date", Text(record->GetDate()));
            Field("record", key, "comment", record->GetComment());
            Field("record", key, "flags", Text(int{record->GetFlags()}));
        }
    }
    // The ids are gathered first and the events looked up afterwards, so the walk, whose place the
    // client keeps, is over before WriteCompetitors starts one of its own.
    std::vector<uint32_t> events;
    for (Cevent* event = m_rm->GetFirstEvent(); event != nullptr; event = m_rm->GetNextEvent()) {
        events.push_back(event->GetId());
    }
    // Adds the competitor database under the same condition as OpenLists, so the list that was
    // opened and awaited there is also written here.
    if (m_rm->FindEvent(CBaseEvent::kCompetitorDatabaseId) != nullptr &&
        std::find(events.begin(), events.end(), CBaseEvent::kCompetitorDatabaseId) ==
            events.end()) {
        events.push_back(CBaseEvent::kCompetitorDatabaseId);
    }
    for (const uint32_t eventId : events) {
        const Cevent* event = m_rm->FindEvent(eventId);
        const std::string id = std::to_string(eventId);
        ++m_records;
        Field("event", id, "name", event->GetEventName());
        Field("event", id, "short-name", event->GetShortName());
        Field("event", id, "description", event->GetDescription());
        Field("event", id, "flags", Text(int{event->GetFlags()}));
        Field("event", id, "start-date", Text(event->GetStartDate()));
        Field("event", id, "end-date", Text(event->GetEndDate()));
        Field("event", id, "track", Text(event->GetTrackId()));
        Field("event", id, "parent", Text(event->GetParentId()));
        Field("event", id, "details", Join(event->GetDetailLines()));
        WriteCompetitors(eventId);
    }
    std::vector<uint32_t> runs;
    for (CRun* run = m_rm->GetFirstRun(); run != nullptr; run = m_rm->GetNextRun()) {
        runs.push_back(run->GetId());
    }
    for (const uint32_t runId : runs) {
        CRun* run = m_rm->FindRun(runId);
        const std::string id = std::to_string(runId);
        ++m_records;
        Field("run", id, "event", Text(run->GetEventId()));
        Field("run", id, "name", run->GetRunName());
        Field("run", id, "short-name", run->GetShortName());
        Field("run", id, "flags", Text(run->GetFlags()));
        Field("run", id, "date", Text(run->GetDateTime()));
        Field("run", id, "type", Text(int{run->GetType()}));
        Field("run", id, "finish-method", Text(int{run->GetFinishMethod()}));
        Field("run", id, "race-distance", Text(run->GetRaceDistance()));
        Field("run", id, "race-time", Text(run->GetRaceTime()));
        Field("run", id, "minimum-lap-time", Text(run->GetMinimumLapTime()));
        Field("run", id, "qualification-type", Text(int{run->GetQualificationType()}));
        Field("run", id, "qualification-value", Text(run->GetQualificationValue()));
        Field("run", id, "option", Text(int{run->GetOptionByte()}));
        Field("run", id, "ignored-timelines", Join(run->GetIgnoredTimelines()));
        Field("run", id, "texts", Join(run->GetTextLines()));
        CParameters& extra = run->GetExtraSettings();
        // The walk ends at the first empty key. The "extra." prefix keeps these settings apart
        // from the fixed fields: an extra setting called "name" is stored as "extra.name" and does
        // not replace the run's own name.
        for (std::string key = extra.GetFirstKey(); !key.empty(); key = extra.GetNextKey()) {
            Field("run", id, "extra." + key, extra.GetStringValue(key));
        }
        WriteCompetitors(runId);
        for (CBaseAnnouncement* note = m_rm->GetFirstAnnouncement(runId); note != nullptr;
             note = m_rm->GetNextAnnouncement(runId)) {
            const std::string key = id + "/" + std::to_string(note->GetId());
            ++m_records;
            Field("announcement", key, "time", Text(note->GetTimestamp()));
            Field("announcement", key, "type", Text(int{note->GetType()}));
            Field("announcement", key, "text", note->GetText());
        }
    }
    for (CMerge* merge = m_rm->GetFirstMerge(); merge != nullptr; merge = m_rm->GetNextMerge()) {
        const std::string id = std::to_string(merge->GetId());
        ++m_records;
        Field("merge", id, "name", merge->GetName());
        Field("merge", id, "event", Text(merge->GetEventId()));
        Field("merge", id, "flags", Text(int{merge->GetFlags()}));
        Field("merge", id, "runs", Join(merge->GetRunIds()));
        // The merge definition document: its sources are the runs and merges it takes in.
        Field("merge", id, "definition", merge->GetParameters().GetStringValue("XML"));
    }
    // The four field lists: the names of the competitors' additional fields are list 3's.
    for (uint32_t kind = 0; kind < 4; ++kind) {
        for (size_t i = 0; i < m_rm->GetFieldCount(kind); ++i) {
            const CBaseField* listed = m_rm->GetField(kind, i);
            // An empty place is neither written nor counted, but the index still moves on, so the
            // keys keep the positions in the list: with place 1 of list 3 empty, the keys are
            // "3/0" and "3/2".
            if (listed == nullptr) {
                continue;
            }
            const std::string key = std::to_string(kind) + "/" + std::to_string(i);
            ++m_records;
            Field("field", key, "name", listed->GetFieldName());
            Field("field", key, "caption", listed->GetCaption());
            Field("field", key, "flags", Text(int{listed->GetFlags()}));
        }
    }
    CParameters settings;
    m_rm->GetStore().GetSettings(settings);
    for (std::string key = settings.GetFirstKey(); !key.empty(); key = settings.GetNextKey()) {
        ++m_records;
        // The setting's name is itself the key, and Field escapes the blanks in it.
        Field("setting", key, "value", settings.GetStringValue(key));
    }
    for (CBaseTxTranslation* t = m_rm->GetFirstTxTranslation(); t != nullptr;
         t = m_rm->GetNextTxTranslation()) {
        ++m_records;
        Field("translation", std::to_string(t->GetId()), "text", t->GetText());
    }
    // This must stay the last line: StoredDataReader::Read stops taking records as soon as it sees
    // it.
    m_sink("read-done " + std::to_string(m_records));
}
