#pragma once

#include "core/kernel/ComputerId.h"
#include "core/model/BaseRun.h"
#include "core/model/RunPassingsForm.h"
#include "server/data/DMPassing.h"
#include "server/data/DMRecordClients.h"
#include "server/data/DMRunPassings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBaseCompetitor;
class CDMAnnouncementContainer;
class CDMCompetitor;
class CDMCompetitorContainer;
class CDMEvent;
class CDMFieldList;
class CDMPassing;
class CDMRange;
class CDMTrack;
class CDataManager;
class CMessage;
class CVxBuffer;
struct StoredReading;

// A run as the data manager keeps it: the run record of "Runs.data" with its passing ranges,
// and while it is open its competitors and announcements, kept in the key-value store under
// "run<id>". The clients that have the run open hear of changes to its competitors and
// announcements; every client hears of its range changes.
//
// The data manager itself holds the run open while any client follows its passings, so that
// the competitors are at hand; it is never one of the clients the run sends to.
//
// Used only on the data manager's thread.
class CDMRun : public CBaseRun {
public:
    static constexpr const char* kObjectPrefix = "run";
    static constexpr uint32_t kRunKind = 0x40000000;

    // competitorFields: the competitor field definitions, which outlive the run.
    CDMRun(CDataManager& manager, CDMFieldList& competitorFields);
    // Drops competitors, announcements and clients without storing (the run list saved first).
    ~CDMRun() override;

    // A run-level message (ranges, announcements, open, close, competitors, following the
    // passings and leaving them) read from after the run id; the answer to the sender or null.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message);
    // A client went away: it neither has the run open nor follows its passings any more.
    void ReleaseClient(uint16_t module, uint32_t process, ComputerId computer);

    // A passing just stored in the passing file, offered to the active run: true when the run
    // keeps it (some client follows the run's passings, it lies on a timeline of the run's
    // track and it counts under the transponder usage), the passing then carrying the
    // timeline, competitor, driver and calculated bits the run gave it.
    bool OnNewPassing(CDMPassing& passing);
    // A stored passing changed: the run's copy takes the new values, placed as the run places
    // its passings (a manual passing given a transponder gets its holder as competitor), and is
    // given back for the clients; nothing when the run does not hold the passing.
    std::optional<CDMPassing> OnPassingModified(const CDMPassing& passing);
    // Forgets the passings held in memory; the next client to follow them loads them again.
    void ClearPassings();
    // How many passings the run holds; none while nobody follows them.
    size_t GetPassingCount() const { return m_passings.GetCount(); }
    // The held passing of the id, whole; none when the run does not hold it.
    std::optional<CDMPassing> FindPassing(uint32_t id) const;
    size_t GetPassingClientCount() const { return m_passingClients.GetCount(); }

    // The run starts: the next passing (nextPassingId) is the first of its newest range, which
    // is filled when its first id is still open, else appended. Told to every client.
    void OpenRange(uint32_t nextPassingId);
    // The run stops: the open newest range ends at lastPassingId. Nothing without one.
    void CloseRange(uint32_t lastPassingId);
    // Deletes every range; with notify every client first hears of each, the last one first.
    void ClearRanges(bool notify);

    // Writes competitors and announcements to the key-value store when the run is open (and,
    // with onlyIfChanged, changed since the last save); whether they were written.
    bool SaveObject(bool onlyIfChanged);
    void DeleteObject();
    // The store failed to keep the last save (its transaction was rolled back).
    void MarkChanged() { m_changed = true; }
    std::string GetObjectKey() const;

    // The run record of Runs.data, with its ranges.
    bool Read(CVxBuffer& buffer, StoredReading& reading);
    void Write(CVxBuffer& buffer);
    // The event of the run (found by its id) and the track it runs on: that of the event's
    // parent when the event has one, else the event's own. Looked up on every call, so that
    // no pointer outlives a reload of the lists or an event moved to another track.
    CDMEvent* GetRunEvent() const;
    CDMTrack* GetRunTrack() const;
    // DM_ModifyRun with the run to every client.
    void SendModified();
    // The message form of the run followed by its ranges (count and records), as the run list
    // message carries it.
    void WriteWithRanges(CVxBuffer& buffer);
    // Takes every setting of the other run (used for runs made from the default run).
    void CopyFrom(const CDMRun& other);

    // A competitor field was added or removed: an open run's competitors follow it.
    void AddFieldValue(const std::string& text);
    void RemoveFieldValue(uint32_t index);
    // A run field was added or removed: the run's own field values follow it.
    void AddRunFieldValue(const std::string& text);
    void RemoveRunFieldValue(size_t index);
    void AdjustFieldValues(const CDMFieldList& runFields);

    // The server's own competitor changes, told to the clients that have the run open. Null
    // when the run is closed (or, modifying, when it does not hold the competitor).
    CDMCompetitor* AddCompetitor(std::unique_ptr<CDMCompetitor> competitor);
    CBaseCompetitor* ModifyCompetitor(const CBaseCompetitor& changed);
    // The run's competitor holding the transponder number; with mayAdd, one found in the run's
    // event (or an event above it, the topmost excepted) is added to the run first. Null when
    // the run is closed or nobody holds the number.
    CBaseCompetitor* FindOrAddCompetitor(uint32_t transponder, bool mayAdd);

    // "%4u %s": the id and the name.
    std::string GetDescription() const;

    bool IsOpen() const { return m_runCompetitors != nullptr; }
    size_t GetClientCount() const { return m_runClients.GetCount(); }
    // The data manager's own requests hold the competitors and announcements at hand without
    // being a client, so nobody is sent back the changes they make.
    void HoldCompetitors();
    // Ends the hold: the passings held follow the competitors, and with no client left what
    // changed is stored and dropped. False when it changed and could not be stored: it stays
    // in memory for the next save.
    bool ReleaseCompetitors();
    // The stored competitors could not be read whole, so changes to them cannot be stored.
    bool IsStoredRefused() const { return m_storedRefused; }
    bool IsChanged() const;
    CDMCompetitorContainer* GetCompetitorContainer() const { return m_runCompetitors.get(); }
    CDMAnnouncementContainer* GetAnnouncementContainer() const {
        return m_runAnnouncements.get();
    }

private:
    // The run as the placement of passings reads it.
    class Placement;

    std::unique_ptr<CMessage> OnOpen(CMessage& message);
    std::unique_ptr<CMessage> OnGetPassings(CMessage& message);
    bool ClosePassingClient(uint16_t module, uint32_t process, ComputerId computer);
    // The run's stored passings read from the passing file, each also written to the answer,
    // in id order.
    void LoadPassings(CRunPassingsForm::Writer& answer);
    // Takes a copy of the passing into the run's passings: placed on a timeline, its calculated
    // bits and its competitor (added from the event when allowed) and driver set. False when
    // the run refuses it.
    bool AddPassing(CDMPassing& passing, bool mayAdd);
    // The first start/finish (pit: pit lane) timeline of the run's track that the run does not
    // ignore; kNoId when none (or no track).
    uint32_t FirstUsableTimeline(const CDMTrack* track, bool pit) const;
    // After competitor changes: every held passing's competitor and driver anew, the changed
    // ones told to every client.
    void RecomputePassingCompetitors();
    std::unique_ptr<CMessage> OnRangeMessage(CMessage& message);
    // The first opening loads competitors and announcements; the last closing stores what
    // changed and drops them.
    // Makes the competitors and announcements and loads them; whether a stored value was read
    // whole.
    bool Open();
    void CloseIfUnused();
    bool CloseRunClient(uint16_t module, uint32_t process, ComputerId computer);
    bool LoadObject();
    // A range message to every client.
    void TellRange(uint16_t id, uint32_t index, CBaseRange* range, int64_t requestNumber);
    CBaseRange* LastRange();

    CDataManager& m_manager;
    CDMFieldList& m_competitorFields;
    CDMRecordClients m_runClients;
    // The data manager holds the run open for itself while clients follow its passings.
    bool m_selfOpen = false;
    bool m_held = false;
    CDMRecordClients m_passingClients;
    bool m_passingsLoaded = false;
    // A long run holds a million passings, which the passing file holds already: the run keeps
    // only what it gave each.
    CDMRunPassings m_passings;
    std::unique_ptr<CDMCompetitorContainer> m_runCompetitors;       // null while closed
    std::unique_ptr<CDMAnnouncementContainer> m_runAnnouncements;  // null while closed
    bool m_changed = false;
    // The stored object could not be read whole: it is never written over.
    bool m_storedRefused = false;
};
