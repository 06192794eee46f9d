#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"
#include "core/model/DMCommObserver.h"
#include "server/data/DataFolder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CClientList;
class CDBLayer;
class CDMComm;
class CDMFieldList;
class CDMEvent;
class CDMList;
class CDMPassingList;
class CDMRun;
class CDMRunDataExchange;
class CDMRunList;
class CDMSettingList;
class CDMTrack;
class CDataFileOperations;
class CVxBuffer;

// Server module 4, the data manager: it owns every record of the system that is not a result.
// Each kind of record belongs to a record list (CDMList) with its own file in the data folder;
// the competitor, announcement and merge-row containers of events, runs and merges live in the
// key-value store "Objects.data". The module greets its clients, sends them the full data set,
// hands every data-manager message to the list that owns it, copies every change to the other
// clients, saves the modified lists every minute inside one store transaction, and keeps its
// own client of the virtual decoder manager (module 3) of this server.
//
// Everything runs on the module's thread: messages, timer ticks, connection notices and the
// reports of its decoder-manager client; nothing here takes a lock. Failures are logged and
// never block the thread with a question.
class CDataManager : public CBaseModule, public CDMCommObserver {
public:
    static constexpr uint16_t kModuleId = 4;
    static constexpr const char* kModuleName = "Data Manager";
    static constexpr int32_t kTimerMs = 5000;
    static constexpr uint32_t kSaveIntervalMs = 60000;
    static constexpr const char* kStoreName = "Objects.data";
    static constexpr const char* kStoreTable = "file";
    // The module's note to itself that the live passings it holds are to be stored now: it
    // comes after every message that was queued when the first of them was taken.
    static constexpr uint16_t kStoreHeldPassings = 0x7F01;
    // The module's note to itself that the competitor changes applied so far are to be stored
    // and then told: it comes after every message that was queued when the first of them was
    // applied, so a burst of changes is stored with one commit.
    static constexpr uint16_t kStoreHeldEchoes = 0x7F02;
    // Level of the failures that need the operator.
    static constexpr uint8_t kLevelError = 10;
    static constexpr uint8_t kLevelInfo = 100;

    // The record lists, in the order they are loaded and saved and in which they write their
    // part of the full data set (the competitor field definitions write the fourth field list).
    enum class ListSlot : size_t {
        CompetitorFields,
        Tracks,
        Events,
        Runs,
        Merges,
        TxTranslations,
        Championships,
        Settings,
        Count,
    };
    static constexpr size_t kListCount = static_cast<size_t>(ListSlot::Count);

    // What a stored object came to.
    enum class StoredObject {
        Read,        // the value is in the buffer, its version word first
        None,        // no value under the key: the holder starts empty
        Unreadable,  // the store could not be read or the value is cut short
        Newer,       // a newer release wrote it
    };

    // The data folder is the process package's data root + "Data/"; the file operations are the
    // system's unless a test passes its own (they outlive the module).
    CDataManager();
    explicit CDataManager(CDataFileOperations& operations);
    ~CDataManager() override;

    // Module slots.
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    // A copy of the message to every client; the caller keeps the message.
    void NotifyClients(const CMessage& message, uint32_t flag) override;
    // Creates and loads the lists, opens the store and starts the timer.
    void OnStart() override;
    void OnModuleInfo(uint16_t moduleId, uint32_t processId, ComputerId computerId,
                      uint32_t active) override;
    // Saves the modified lists once a minute.
    void OnTimer() override;
    // Module 3's passings: stored in the passing file. Live passings that queue up while the
    // module is busy (a sync of the file takes milliseconds) are stored as one group with one
    // sync; each batch still reaches the run and the clients as it came, and only once it is
    // on the disk. Any other module's message, a tick or notice, and every report of module 3
    // that this module acts on (each callback of its client) first stores what is held, so
    // that it meets the passings that came before it stored.
    void OnPassings(const std::vector<CBasePassing>& passings) override;

    // Loading and saving (the data folder's frame for each list).
    void LoadAllLists();
    // Saves every modified list inside one store transaction; true when everything was written
    // and committed. A failed commit is reported and the lists it concerned stay modified.
    bool SaveAllLists();
    // Stores the lists' stored objects that changed (a run's competitors, ...) in one store
    // transaction; true when committed.
    bool CommitStoredObjects() { return CommitLists({}); }
    // After loading: runs, merges and sub-events whose event is missing are kept as they are
    // and logged, and no new event takes the missing event's id. A record goes only with an
    // event that an operator deletes: an event list that failed to load, or a crash between
    // the saves of two lists, never costs the records that belong to it.
    void KeepOrphans();

    // Services for the lists and records.

    // A copy of the message to every client but the request's source.
    void BroadcastExceptSender(const CMessage& message, const CMessage& request);
    void SendToClients(const CMessage& message);
    // While competitor changes wait to be stored, what tells the clients of them (and whatever
    // else goes to clients meanwhile) waits too: nobody hears of a change that a killed server
    // would not have on its disk. The copies, addressed, are sent in order once it is stored.
    bool IsHoldingEchoes() const { return m_holdingEchoes; }
    void HoldEchoes(std::vector<std::unique_ptr<CMessage>> copies);
    // Logs a client message that could not be read whole; nothing of it is applied.
    void RefuseMessage(const CMessage& message, const char* what);
    void RemoveReadOnlyAttribute(const std::string& path);
    // A data file that could not be opened (write false) or written: a log line at level 10
    // saying what happened, never a question.
    void ReportDataFileError(const std::string& path, const std::string& listName, bool write,
                             int error);
    // The key-value store. A key that once failed to read, or holds a newer release's value, is
    // never written over nor deleted while the server runs: its holder's data stays as it is.
    StoredObject LoadStoredObject(const std::string& key, CVxBuffer& buffer);
    bool StoreObject(const std::string& key, const CVxBuffer& buffer);
    bool DeleteStoredObject(const std::string& key);
    // "run40000003": the prefix and the id in upper-case hexadecimal.
    static std::string StoredObjectKey(const char* prefix, uint32_t id);
    // Cascades of a deletion: the lists that hold records of the track (its events) or of the
    // event (its runs and merges) delete them and tell every client.
    void DeleteEventsOfTrack(uint32_t trackId);
    void DeleteRecordsOfEvent(uint32_t eventId);
    // The competitor field definitions that events, runs and merges share; null until the
    // lists are made.
    CDMFieldList* GetCompetitorFields();
    // Sends VDM_SetSportType with the sport type to module 3 through the module's own client.
    bool SendSportType(int32_t sportType);
    // The sport type of the active run's event goes to module 3; nothing without an active run
    // or when the event is unknown.
    void SendActiveEventSport();
    // The same when the event is the active run's event (its sport changed).
    void SendEventSportIfActive(const CDMEvent& event);
    // The number in the event's sport field; 3 when the field is empty.
    static int32_t GetSportType(const CDMEvent& event);
    // VDM_RunState to module 3: 1 when runs may start (none active, or the active one marked
    // started), else 0.
    bool SendRunState(int32_t state);
    // Module 3's master state: the master gets the active run's sport type.
    void OnMasterState(int32_t state) override;

    // Runs and passings.
    CDMRunList* GetRunList();
    // The run that takes every new passing; null when none runs.
    CDMRun* GetActiveRun();
    // Every run with a range holding the passing id.
    void CollectRunsMatching(uint32_t passingId, std::vector<CDMRun*>& runs);
    // Number of passings in the passing file: the id the next one gets.
    uint32_t GetPassingCount();
    // Writes the list's file now (when modified, or always with force) rather than at the next
    // timed save.
    bool SaveListNow(CDMList& list, bool force = false);
    // Writes the track and event lists now when they changed: a run refers to both, and is
    // never on the disk before them.
    bool SaveListsOfRunOwners();
    // The records lists' lookups by id; null when unknown or the list does not exist.
    CDMEvent* FindEvent(uint32_t id);
    CDMTrack* FindTrack(uint32_t id);

    // Backup, check and restore of the data folder (DM_CreateBackup, DM_RestoreData,
    // DM_RestoreBackup). Folders must lie inside the data root. A backup saves every list
    // first and answers its status; a restore checks the folder, saves, stages the new files,
    // keeps the replaced ones in a time-stamped folder under "Backup/", undoes everything on a
    // failure, and then disconnects every client and reloads the lists whatever happened.
    std::unique_ptr<CMessage> OnCreateBackup(CMessage& message);
    std::unique_ptr<CMessage> ValidateBackup(CMessage& message);
    void RestoreBackup(CMessage& message);
    // Every client gets DM_Disconnect and is forgotten; their open records are closed.
    void DisconnectAllClients();
    // The folder under which backup folders may lie: the package's data root.
    std::string GetDataRoot() const;

    // Remembers the code page of older data files' texts and logs it.
    void SetCodePage(int32_t codePage);
    int32_t GetCodePage() const { return m_codePage; }
    // Converts the points schemes ("Points/*.xml" beside the data folder) of a release before
    // UTF-8 texts from the data code page. A file that reads as UTF-8 already, that carries a
    // byte-order mark or declares its encoding, or that holds zero bytes, is left as it is, so
    // a second conversion changes nothing; each file is replaced through a synced temporary
    // file. The number converted.
    int ConvertPointsSchemes();
    // Says that a record of a release before UTF-8 texts ("Track", "Merge" ...) had its texts
    // converted as it was read; its id goes with the line.
    void LogConversionToUnicode(const char* record, uint32_t version, uint32_t id);

    CDMList* GetList(ListSlot slot) { return m_lists[static_cast<size_t>(slot)].get(); }
    // The passing file; null until the module starts.
    CDMPassingList* GetPassingList() { return m_passings.get(); }
    CDMSettingList* GetSettingList();
    CDataFolder& GetDataFolder() { return m_dataFolder; }
    CDMComm* GetDMComm() { return m_dmComm.get(); }
    size_t GetClientCount() const;
    bool IsStoreOpen() const { return m_store != nullptr; }

protected:
    // Creates the record lists into their slots; called by OnStart before they are loaded.
    virtual void CreateLists();
    void SetList(ListSlot slot, std::unique_ptr<CDMList> list);

private:
    static std::string DefaultDataFolder();
    void WarnIfFatFileSystem();
    bool OpenObjectStore();

    std::unique_ptr<CMessage> HandleFromVirtualDecoderManager(CMessage& message);
    // Takes module 3's live passings to be stored with those queued behind them; false when
    // they cannot wait (the note to store them could not be posted): they are stored now.
    bool HoldLivePassings(CMessage& message);
    // Stores the live passings held so far, if any.
    void StoreHeldPassings();
    // Stores the competitor changes whose echoes are held, then sends what was held.
    void ReleaseHeldEchoes();
    // What every message but a competitor change, tick and notice does first: what is held is
    // stored, so that it meets the changes and passings that came before it stored.
    void StoreHeld();
    // Whether the message is this module's own note of that id.
    bool IsOwnNote(const CMessage& message, uint16_t id) const;
    // A competitor change from a client: applied now, told once stored.
    void ApplyCompetitorChange(CMessage& message);
    // The lists' stored objects that changed, and the files of the lists given, in one store
    // transaction; true when everything was written and committed.
    bool CommitLists(const std::vector<CDMList*>& files);
    std::unique_ptr<CMessage> OnHello(CMessage& message);
    std::unique_ptr<CMessage> SendFullData(CMessage& message);
    std::unique_ptr<CMessage> OnGetPassings(CMessage& message);
    // The field messages: applied by the list that owns the field definitions of the kind, then
    // the records those fields describe go to every client again.
    void HandleFieldMessage(CMessage& message);
    // The list's records in their list message (DM_TrackList ...) to every client.
    void SendListMessage(ListSlot slot, uint16_t id);
    // Hands the message to the list of the owner id that heads it (announcements, competitors).
    std::unique_ptr<CMessage> RouteByOwner(CMessage& message, bool competitors);
    std::unique_ptr<CMessage> HandleByList(ListSlot slot, CMessage& message);
    void ReportNotImplemented(const CMessage& message);
    void OnClientDisconnected(uint16_t module, uint32_t process, ComputerId computer);
    // The client's open records are closed in every list.
    void ReleaseFromLists(uint16_t module, uint32_t process, ComputerId computer);
    void WriteFieldLists(CVxBuffer& buffer);

    CDataFolder m_dataFolder;
    std::unique_ptr<CDBLayer> m_store;  // Objects.data; null while closed
    std::unique_ptr<CClientList> m_clients;
    std::unique_ptr<CDMComm> m_dmComm;  // module 3 of this server
    std::array<std::unique_ptr<CDMList>, kListCount> m_lists;
    std::unique_ptr<CDMPassingList> m_passings;
    // Import and export of an event's groups, runs and competitors; null without those lists.
    std::unique_ptr<CDMRunDataExchange> m_runData;
    std::set<std::string> m_refusedObjects;  // stored objects their holders may not touch
    uint32_t m_lastSaveMs = 0;
    // OnPassings holds rather than stores: a live passings message is being read.
    bool m_holdingPassings = false;
    // Live passings are held and not yet stored.
    bool m_passingsHeld = false;
    // The note to store them is on its way through the module's queue.
    bool m_storeNotePosted = false;
    // Competitor changes are applied and not yet stored; the copies that tell of them wait.
    bool m_holdingEchoes = false;
    bool m_echoNotePosted = false;
    std::vector<std::unique_ptr<CMessage>> m_heldEchoes;
    int32_t m_codePage = 0;
};

// The data manager's entry in the server's module table.
ModuleDefinition GetDataManagerModuleInfo();
