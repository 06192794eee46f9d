#pragma once

#include "core/comm/VxViewList.h"
#include "core/model/RMCommInterface.h"
#include "core/model/RunsObserver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseAnnouncement;
class CBaseChampionship;
class CBaseDataCommInterface;
class CBaseCompetitor;
class CBaseField;
class CBaseModule;
class CBaseRange;
class CBaseTxTranslation;
class CData;
class CMerge;
class CMessage;
class CModifyAnnouncement;
class CModifyChampionship;
class CModifyCompetitor;
class CModifyEvent;
class CModifyField;
class CModifyMerge;
class CModifyMergeRow;
class CModifyPassing;
class CModifyRange;
class CModifyRun;
class CModifySection;
class CModifyTimeline;
class CModifyTrack;
class CModifyTrackRecord;
class CModifyTxTranslation;
class CRMCommObserver;
class CRMData;
class CRMLapView;
class CRMLapViewRow;
class CRun;
class CTrack;
class Cevent;

// The client of the result manager (module 5) and the one door through which a console
// function or a server module reaches the data: it owns a store connected to module 5 (through
// its bridge, CRMData) and offers its records, settings, modification records and commit; it is
// the list of the result manager's table views this process shows; and it keeps one lap view
// per run. Observers hear of the connection, of the data becoming ready (full data set and view
// list) and of the data manager's answers.
//
// Records are named by id; an owner id selects its record by its kind bits: negative an event,
// 0x40000000 a run, 0x20000000 a merge. An owner of a kind that an operation does not serve,
// or one the store does not hold, gives null or 0.
//
// Used on the thread of the owner module, which hands it every message of module 5 and its
// module reports; nothing is locked.
class CRMComm : public CVxViewList, public CRMCommInterface, private CRunsObserver {
public:
    // Transponder number of a manual passing that stands for "no transponder".
    static constexpr uint32_t kManualTransponder = 9991;
    // The "bits" field's marker of such a passing.
    static constexpr uint8_t kManualPassingBit = 0x4;

    // The owner is not owned. Greeting flag 1 for consoles and feeds, 0 for a client that needs
    // no ranges, translations or championships.
    CRMComm(CBaseModule* owner, int32_t greetingFlag);
    ~CRMComm() override;

    // Connection.
    void OnServerConnection(uint16_t moduleId, uint32_t process, uint64_t computer, bool connected);
    bool IsConnected() const;
    // Every message whose source is module 5.
    void HandleMessage(CMessage& message);

    // Observers. AddObserver keeps one entry per observer and tells it OnDataReady at once when
    // a full data set has arrived; a walk under way keeps its place.
    void AddObserver(CRMCommObserver* observer);
    void RemoveObserver(CRMCommObserver* observer);

    // CRMCommInterface.
    CBaseDataCommInterface* GetDataStore() override;
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override;
    int64_t GetSettingInt64(const std::string& key) override;
    bool SetSetting(const std::string& key, const std::string& value) override;
    bool SetSettingDouble(const std::string& key, double value) override;
    bool SetSettingInt64(const std::string& key, int64_t value) override;
    bool SetSettingInt(const std::string& key, int32_t value) override;
    bool SetSettingUInt(const std::string& key, uint32_t value) override;
    bool SetSettingUInt16(const std::string& key, uint16_t value) override;

    // Settings.
    bool GetSetting(const std::string& key, std::string& value);
    bool GetSettingDouble(const std::string& key, double& value);
    bool GetSettingInt(const std::string& key, int32_t& value);
    bool DeleteSetting(const std::string& key);

    // Tracks and their timelines, sections (8-bit ids) and track records.
    CTrack* FindTrack(uint32_t trackId);
    CTrack* GetFirstTrack();
    CTrack* GetNextTrack();
    size_t GetTrackCount();
    CTrack* GetDefaultTrack();
    CModifyTrack* NewTrack();
    CModifyTrack* ModifyTrack(uint32_t trackId);
    CModifyTimeline* NewTimeline(uint32_t trackId);
    CModifyTimeline* ModifyTimeline(uint32_t trackId, uint32_t timelineId);
    void DeleteTimeline(uint32_t trackId, uint32_t timelineId);
    CModifySection* NewSection(uint32_t trackId);
    CModifySection* ModifySection(uint32_t trackId, uint32_t sectionId);
    void DeleteSection(uint32_t trackId, uint32_t sectionId);
    CModifyTrackRecord* NewTrackRecord(uint32_t trackId);
    CModifyTrackRecord* ModifyTrackRecord(uint32_t trackId, uint32_t recordId);
    void DeleteTrackRecord(uint32_t trackId, uint32_t recordId);

    // Events.
    Cevent* FindEvent(uint32_t eventId);
    Cevent* GetFirstEvent();
    Cevent* GetNextEvent();
    size_t GetEventCount();
    Cevent* GetTopEvent(Cevent* event);
    CModifyEvent* NewEvent();
    CModifyEvent* ModifyEvent(uint32_t eventId);

    // Runs and their ranges.
    CRun* FindRun(uint32_t runId);
    CRun* GetFirstRun();
    CRun* GetNextRun();
    size_t GetRunCount();
    CRun* GetCurrentRun();
    CRun* GetDefaultRun();
    CModifyRun* NewRun();
    CModifyRun* ModifyRun(uint32_t runId);
    CModifyRange* NewRange(uint32_t runId);
    CModifyRange* ModifyRange(uint32_t runId, CBaseRange* range);
    void DeleteRange(uint32_t runId, CBaseRange* range);

    // Merges and their rows.
    CMerge* FindMerge(uint32_t mergeId);
    CMerge* GetFirstMerge();
    CMerge* GetNextMerge();
    size_t GetMergeCount();
    CModifyMerge* NewMerge();
    CModifyMerge* ModifyMerge(uint32_t mergeId);
    CModifyMergeRow* NewMergeRow(uint32_t mergeId);
    CModifyMergeRow* ModifyMergeRow(uint32_t mergeId, uint32_t rowId);
    void DeleteMergeRow(uint32_t mergeId, uint32_t rowId);

    // Competitors of an event or run, while its list is open.
    CBaseCompetitor* FindCompetitor(uint32_t ownerId, uint32_t competitorId);
    // The first competitor, in id order, whose registration text is exactly the text.
    CBaseCompetitor* FindCompetitorByText(uint32_t ownerId, const std::string& text);
    // 0 and 0xFFFFFFFF find nothing.
    CBaseCompetitor* FindCompetitorByTransponder(uint32_t ownerId, uint32_t number);
    // Looks up the first of the competitor's transponders whose number (low 29 bits) is not 0,
    // and only that one.
    CBaseCompetitor* FindCompetitorByTransponders(uint32_t ownerId,
                                                  const CBaseCompetitor& competitor);
    size_t GetCompetitorCount(uint32_t ownerId);
    CBaseCompetitor* GetFirstCompetitor(uint32_t ownerId);
    CBaseCompetitor* GetNextCompetitor(uint32_t ownerId);
    CModifyCompetitor* NewCompetitor(uint32_t ownerId);
    CModifyCompetitor* ModifyCompetitor(uint32_t ownerId, uint32_t competitorId);
    void DeleteCompetitor(uint32_t ownerId, uint32_t competitorId);

    // Announcements of a run or merge, while its list is open.
    CBaseAnnouncement* GetAnnouncement(uint32_t ownerId, uint32_t announcementId);
    size_t GetAnnouncementCount(uint32_t ownerId);
    CBaseAnnouncement* GetFirstAnnouncement(uint32_t ownerId);
    CBaseAnnouncement* GetNextAnnouncement(uint32_t ownerId);
    CModifyAnnouncement* NewAnnouncement(uint32_t ownerId);
    CModifyAnnouncement* ModifyAnnouncement(uint32_t ownerId, uint32_t announcementId);
    void DeleteAnnouncement(uint32_t ownerId, uint32_t announcementId);

    // Fields (kind 0 track, 1 event, 2 run, 3 competitor).
    CBaseField* GetField(uint32_t kind, size_t index);
    size_t GetFieldCount(uint32_t kind);
    CModifyField* NewField(uint32_t kind);
    CModifyField* ModifyField(uint32_t kind, uint32_t index);
    bool DeleteField(uint32_t kind, uint32_t index);

    // Transponder translations and championships.
    CBaseTxTranslation* FindTxTranslation(uint32_t id);
    CBaseTxTranslation* FindTxTranslationByKey(const std::string& text);
    CBaseTxTranslation* GetFirstTxTranslation();
    CBaseTxTranslation* GetNextTxTranslation();
    CModifyTxTranslation* NewTxTranslation();
    CModifyTxTranslation* ModifyTxTranslation(uint32_t id);
    bool DeleteTxTranslation(uint32_t id);
    CBaseChampionship* FindChampionship(uint32_t id);
    CBaseChampionship* GetFirstChampionship();
    CBaseChampionship* GetNextChampionship();
    CModifyChampionship* NewChampionship();
    CModifyChampionship* ModifyChampionship(uint32_t id);
    bool DeleteChampionship(uint32_t id);

    // Run data exchange (by event id); the answers reach the observers.
    bool ImportRunData(uint32_t eventId, const std::string& document);
    bool ExportRunData(uint32_t eventId);

    // The number of a competitor class.
    int32_t LookupNameIndex(const std::string& className);

    // Passings of a run.
    void RequestRunPassings(uint32_t runId);
    void ReleaseRunPassings(uint32_t runId);
    CModifyPassing* NewRunPassing(uint32_t runId);
    CModifyPassing* ModifyRunPassing(uint32_t runId, uint32_t passingId);
    // Manual passings for the current run, whichever it is when they are committed.
    CModifyPassing* NewPassing();
    size_t GetPendingPassingCount() const { return m_pendingPassings.size(); }
    // Sends the pending manual passings to the current run as one DM_AddPassings, with
    // (second << 32) | first as request number; a passing of transponder 9991 goes with
    // transponder 0 and bit 2 of its "bits". True when nothing was pending or they were sent;
    // false, with the passings kept, when there is no current run or no server, so that the
    // window can warn.
    bool CommitPassings(uint32_t first, uint32_t second);

    // Lap views. The view of a run, created on first use with the close value; null when the
    // store does not hold the run. A view created earlier keeps its first close value.
    CRMLapView* GetLapView(uint32_t runId, int32_t closeValue);
    CRMLapView* FindLapView(uint32_t runId) const;
    size_t GetLapViewCount() const { return m_lapViews.size(); }
    // Queued in that run's lap view; null when the comm has no view of the run.
    CRMLapViewRow* NewLapViewRow(uint32_t runId);
    CRMLapViewRow* ModifyLapViewRow(uint32_t runId, const CRMLapViewRow& row);

    // The store's commit, then each lap view's, in run id order, with the same two values;
    // false when something could not be sent.
    bool CommitChanges(uint32_t first, uint32_t second);
    // Drops everything queued, in the store (its records' pending children included), in every
    // lap view and among the pending manual passings, unsent, and tells the observers
    // (OnPendingModificationsCleared). For an operator action whose checks fail part-way: a
    // later commit sends nothing of it.
    void DiscardChanges();

    // The names of the views the result manager offers, as its view lists brought them.
    const std::vector<std::string>& GetViewNames() const { return m_viewNames; }

    // Called by the bridge: the store lost its server (views and lap views go), or dropped the
    // passings of a run (its lap view empties).
    void OnConnectionLost();
    void ResetLapView(uint32_t runId);

    CRMData& GetBridge() { return *m_bridge; }
    CData& GetStore();

protected:
    std::unique_ptr<CVxView> CreateView(const std::string& name, int32_t id, bool isPrivate,
                                        const CParameters& parameters, int32_t grouping) override;

private:
    void OnRunsChanged(int32_t kind, CBaseRun* run, int64_t requestNumber) override;
    void ReadViewList(CMessage& message);
    void RouteViewMessage(CMessage& message);
    void RoutePassingMessage(CMessage& message);
    void RouteLapViewMessage(CMessage& message);
    void DropLapViews();
    CTrack* FindTrackOf(uint32_t trackId);

    CBaseModule* m_owner;
    std::unique_ptr<CRMData> m_bridge;
    std::vector<std::string> m_viewNames;
    std::map<uint32_t, std::unique_ptr<CRMLapView>> m_lapViews;
    std::vector<std::unique_ptr<CModifyPassing>> m_pendingPassings;
};
