#pragma once

#include "core/comm/BaseDataComm.h"
#include "core/model/ModifyChampionship.h"
#include "core/model/ModifyEvent.h"
#include "core/model/ModifyField.h"
#include "core/model/ModifyMerge.h"
#include "core/model/ModifyRun.h"
#include "core/model/ModifyTrack.h"
#include "core/model/ModifyTxTranslation.h"
#include "core/model/ModifyVector.h"
#include "core/model/PassingList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CBaseModule;
class CDataCallback;
class CMessage;
class CModifyPassing;

// The mirror of one server module's data (the data manager, module 4, or the result manager,
// module 5) inside a process. It greets the server, reads its messages into the record sets and
// tells the subjects' observers and the owner's callback; records open and close their details
// with the server as observers come and go. Windows never edit the mirror: they fill the
// modification records handed out by the factories and commit them, and the store applies a
// change only when the server echoes it back.
//
// A store keeps at most one server: a server module on the own computer takes over from one on
// another computer, never the reverse. While no server is bound nothing is sent: requests and
// commits report failure.
//
// Used on the thread of the owner module; nothing here is locked.
class CData : public CBaseDataComm {
public:
    static constexpr uint16_t kNoModule = 0xFFFF;
    static constexpr uint64_t kNoComputer = 0x7FFFFFFFFFFFFFFF;
    static constexpr uint32_t kNoRecord = 0xFFFFFFFF;
    // The names that make a track or run the defaults the data manager keeps.
    static constexpr const char* kDefaultTrackName = "Def@ult Track Properties";
    static constexpr const char* kDefaultRunName = "Def@ult Run Properties";

    // The makers of the concrete record classes the owner keeps, each bound to the owner module
    // and this store (the record factory CDataComm supplies them).
    struct RecordMakers {
        std::function<std::unique_ptr<CTrack>()> track;
        std::function<std::unique_ptr<Cevent>()> event;
        std::function<std::unique_ptr<CRun>()> run;
        std::function<std::unique_ptr<CMerge>()> merge;
    };

    // Neither is owned; the callback may be null.
    CData(CBaseModule* owner, CDataCallback* callback);
    ~CData() override;

    // Connection.

    // Keeps the server's module id, the greeting's protocol word and flag, and asks the own
    // kernel for the modules it knows (they come back through OnServerConnection).
    void Connect(uint16_t moduleId, uint32_t protocolWord, int32_t greetingFlag);
    // The owner's report of a module that connected or disconnected somewhere.
    void OnServerConnection(uint16_t moduleId, uint32_t process, uint64_t computer,
                            bool connected);
    // The computer this process runs on; taken from the process package unless set.
    void SetOwnComputer(uint64_t computer) {
        m_ownComputer = computer;
        m_ownComputerSet = true;
    }
    uint64_t GetOwnComputer() const;
    bool IsConnected() const { return m_connected; }
    bool HasServer() const { return m_serverComputer != kNoComputer; }
    uint16_t GetServerModule() const { return m_moduleId; }
    uint32_t GetServerProcess() const { return m_serverProcess; }
    uint64_t GetServerComputer() const { return m_serverComputer; }

    // Applies one message of the server that the record factory did not take. Unknown ids are
    // ignored; a short or corrupt message is logged and applies nothing it has not read whole.
    void HandleMessage(CMessage& message);

    // A message addressed to the server; null while no server is bound.
    std::unique_ptr<CMessage> NewMessage(uint16_t id) override;
    // Hands the message to the owner module; false when there is none or nothing to send.
    bool SendMessage(std::unique_ptr<CMessage> message);

    // Readers for the record factory: each reads one record (id, then body) of the message into
    // the new record and keeps it. A record whose id the store holds already is applied to the
    // held one as a modification, except in the bulk forms, where the new one replaces it. The
    // kept or changed record, or null when the message ran short (the new record is dropped).
    CTrack* ReadTrack(std::unique_ptr<CTrack> track, CMessage& message);
    Cevent* ReadEvent(std::unique_ptr<Cevent> event, CMessage& message);
    CRun* ReadRun(std::unique_ptr<CRun> run, CMessage& message);
    CMerge* ReadMerge(std::unique_ptr<CMerge> merge, CMessage& message);
    // A counted list of timelines, sections or track records of the track.
    bool ReadTrackTimelines(CTrack& track, CMessage& message);
    bool ReadTrackSections(CTrack& track, CMessage& message);
    bool ReadTrackRecords(CTrack& track, CMessage& message);
    // The run's ranges: a count and the range bodies, replacing the ranges held.
    bool ApplyRunMessage(CRun& run, CMessage& message);
    bool ReadFieldLists(CMessage& message);
    bool ReadTxTranslations(CMessage& message);
    bool ReadChampionships(CMessage& message);
    bool ReadSettings(CMessage& message);
    // The list messages and the full data set, with the owner's record classes. Each tells the
    // kind's observers once, with kind 0, even when the message broke off (logged): the records
    // read whole before the fault are kept.
    void ReadTrackList(CMessage& message, const RecordMakers& makers);
    void ReadEventList(CMessage& message, const RecordMakers& makers);
    void ReadRunList(CMessage& message, const RecordMakers& makers);
    void ReadMergeList(CMessage& message, const RecordMakers& makers);
    // True when the whole set was read; the callback hears OnDataLoaded only then.
    bool ReadFullDataSet(CMessage& message, const RecordMakers& makers);

    // Writers for a store that serves the full data set itself.
    void WriteFieldLists(CVxBuffer& buffer);

    // Lookups besides the interface.
    CRun* GetDefaultRun() const { return m_defaultRun; }
    CTrack* GetDefaultTrack() const { return m_defaultTrack; }
    size_t GetPassingCount() const { return m_passings->GetCount(); }
    CBasePassing* GetFirstPassing() { return m_passings->GetFirst(); }
    CBasePassing* GetNextPassing() { return m_passings->GetNext(); }
    // One of the store's own passings; null when it holds no passing of the id.
    CBasePassing* FindPassing(uint32_t passingId) const { return m_passings->Lookup(passingId); }

    // Requests; each sends one message and is false when none could be sent (no server bound).
    bool CreateBackup(const std::string& folder);
    bool RestoreBackup(const std::string& folder, int32_t moveFlag, int32_t codePage);
    bool RestoreData(const std::string& folder, int32_t number);
    bool DeleteField(uint32_t kind, uint32_t index);
    bool DeleteTxTranslation(uint32_t id);
    bool DeleteChampionship(uint32_t id);
    bool ImportRunData(uint32_t eventId, const std::string& document);
    bool ExportRunData(uint32_t eventId);
    // Sends nothing (and is true) when the store already holds that text for the key.
    bool SetSetting(const std::string& key, const std::string& value);
    bool SetSettingInt64(const std::string& key, int64_t value);
    bool SetSettingInt(const std::string& key, int32_t value);
    bool SetSettingUInt(const std::string& key, uint32_t value);
    bool SetSettingUInt16(const std::string& key, uint16_t value);
    bool DeleteSetting(const std::string& key);
    // Empties the list of all passings and asks for the range of the passing file.
    bool RequestAllPassings(uint32_t first, uint32_t last);

    // Pending modifications. Each factory returns a record that stays owned by its queue; the
    // caller fills it in and lets go of it at the next commit.
    CModifyTrack* NewTrack(const CBaseTrack* templateTrack = nullptr);
    CModifyTrack* ModifyTrack(const CBaseTrack& track);
    CModifyEvent* NewEvent(const CBaseEvent* templateEvent = nullptr);
    CModifyEvent* ModifyEvent(const CBaseEvent& event);
    CModifyRun* NewRun(const CBaseRun* templateRun = nullptr);
    CModifyRun* ModifyRun(const CBaseRun& run);
    CModifyMerge* NewMerge(const CBaseMerge* templateMerge = nullptr);
    CModifyMerge* ModifyMerge(const CBaseMerge& merge);
    CModifyTxTranslation* NewTxTranslation();
    // Null (nothing queued) when the store holds no such record.
    CModifyTxTranslation* ModifyTxTranslation(uint32_t id);
    CModifyChampionship* NewChampionship();
    CModifyChampionship* ModifyChampionship(uint32_t id);
    CModifyField* NewField(uint32_t kind);
    CModifyField* ModifyField(uint32_t kind, uint32_t index);
    CModifyPassing* NewPassing();
    CModifyPassing* ModifyPassing(const CBasePassing& passing);
    // Sends everything pending, kind by kind (tracks, events, runs, merges, translations,
    // championships, fields, then the list of all passings); within a kind the additions, the
    // modifications, then each held record's own pending children. The request number is
    // (second << 32) | first, except for timelines and passings, which carry 0. With no server
    // bound nothing is sent, nothing is discarded, and the result is false.
    bool CommitChanges(uint32_t first, uint32_t second);
    // Whether anything of the store's own seven kinds waits to be committed.
    bool HasPendingModifications();
    // Drops everything CommitChanges would send, the held records' pending children included,
    // unsent; the records themselves stay.
    void DiscardChanges();
    // The kinds of the store's own pending records.
    enum class PendingKind { kTrack, kEvent, kRun, kMerge, kTxTranslation, kChampionship, kField };
    // Drops the queued additions, modifications and deletions of one record of the kind, unsent:
    // the record of the id (a field by its index), or with kNoRecord every record of the kind (a
    // new record made without a template has no id of its own until the server gives it one).
    // The other records stay queued as they were, and so do the held records' pending children.
    // For a dialog's Cancel inside work that other windows have pending.
    void DiscardPendingModifications(PendingKind kind, uint32_t id);

    // CBaseDataCommInterface: a run that changed its started state, or dropped its passings.
    void SetCurrentRun(CBaseRun* run) override;
    void OnRunPassingsCleared(CBaseRun* run) override;

private:
    void TakeServer(uint32_t process, uint64_t computer);
    // The three steps that follow the loss of the server; askKernel is false when another
    // server takes over at once.
    void Disconnect(bool askKernel);
    void ClearAll();
    void ClearPendingModifications();
    void RequestTopology();
    void ReadGreetingAnswer(CMessage& message);
    void ReadFieldMessage(CMessage& message);
    void ReadPassingMessage(CMessage& message);
    void ReadTxTranslationMessage(CMessage& message);
    void ReadChampionshipMessage(CMessage& message);
    void ReadSettingMessage(CMessage& message);
    void ReadRunDataAnswer(CMessage& message);
    // Hands a detail message to the record of the owner id it starts with.
    void ReadTrackMessage(CMessage& message);
    void ReadEventMessage(CMessage& message);
    void ReadRunMessage(CMessage& message);
    void ReadMergeMessage(CMessage& message);
    void ReadOwnerMessage(CMessage& message);
    // After a run was read or modified: the default and current runs follow it.
    void UpdateRunState(CRun& run, bool tell);
    // Applies a single-record addition whose id the store holds as a modification in place.
    template <typename T>
    void ApplyAgainAsModification(T& held, const CMessage& message, uint16_t modifyId);
    // A counted list whose elements take at least minBytes each: false (logged) for a negative
    // count or one that the bytes left cannot hold.
    bool ReadCount(CMessage& message, uint32_t minBytes, uint32_t& count);
    // Logs a message refused as short or corrupt; false.
    bool Refuse(const CMessage& message, const char* what);
    bool SendRecordId(uint16_t id, uint32_t recordId);
    template <typename TModify, typename TBase>
    static void CopyRecord(TModify& target, const TBase& source);

    CBaseModule* m_owner;
    CDataCallback* m_callback;
    uint16_t m_moduleId = kNoModule;
    uint32_t m_protocolWord = 0;
    int32_t m_greetingFlag = 0;
    uint32_t m_serverProcess = 0;
    uint64_t m_serverComputer = kNoComputer;
    // The computer the pending modifications were made for; kNoComputer before the first server.
    uint64_t m_pendingComputer = kNoComputer;
    uint64_t m_ownComputer = 0;
    bool m_ownComputerSet = false;
    bool m_connected = false;
    std::unique_ptr<CPassingList> m_passings;
    CModifyVector<CBaseTrack, CModifyTrack> m_pendingTracks;
    CModifyVector<CBaseEvent, CModifyEvent> m_pendingEvents;
    CModifyVector<CBaseRun, CModifyRun> m_pendingRuns;
    CModifyVector<CBaseMerge, CModifyMerge> m_pendingMerges;
    CModifyVector<CBaseTxTranslation, CModifyTxTranslation> m_pendingTxTranslations;
    CModifyVector<CBaseField, CModifyField> m_pendingFields;
    CModifyVector<CBaseChampionship, CModifyChampionship> m_pendingChampionships;
};
