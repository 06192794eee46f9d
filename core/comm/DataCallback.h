#pragma once

#include <cstdint>
#include <string>

class CBaseField;
class CTrack;
class Cevent;
class CMerge;
class CRun;

// What the owner of a data store hears from it. Every operation does nothing unless the owner
// overrides it. Called on the thread that owns the store, from inside the store's message
// handling: an owner must not destroy the store from a callback.
class CDataCallback {
public:
    virtual ~CDataCallback();

    // The server refused the greeting's protocol word (DM_DataReset).
    virtual void OnVersionRefused() {}
    // The server answered the greeting.
    virtual void OnConnected() {}
    // The first step of every disconnect, before the mirror is cleared.
    virtual void OnDisconnected() {}
    // The full data set was read (by the record factory).
    virtual void OnDataLoaded() {}
    // A track about to be read, its id already in it.
    virtual void OnNewTrack(CTrack* /*track*/) {}
    virtual void OnTracksLoaded() {}
    // An event, run or merge about to be read, before its id.
    virtual void OnNewEvent(Cevent* /*event*/) {}
    virtual void OnEventsLoaded() {}
    virtual void OnNewRun(CRun* /*run*/) {}
    virtual void OnRunsLoaded() {}
    // After a run changed that is the current run or has just stopped being it: the run while
    // it is current, else null.
    virtual void OnCurrentRun(CRun* /*run*/) {}
    virtual void OnRunPassingsCleared(CRun* /*run*/) {}
    virtual void OnNewMerge(CMerge* /*merge*/) {}
    virtual void OnMergesLoaded() {}
    virtual void OnFieldAdded(uint32_t /*kind*/, CBaseField* /*field*/) {}
    virtual void OnFieldModified(uint32_t /*kind*/, CBaseField* /*field*/) {}
    // Before the field is destroyed.
    virtual void OnFieldDeleted(uint32_t /*kind*/, CBaseField* /*field*/) {}
    // The status as for the run data answers.
    virtual void OnBackupCreated(int32_t /*status*/) {}
    virtual void OnRestoreResult(int32_t /*value*/) {}
    // The answers to ImportRunData and ExportRunData; the status is the server's trailing
    // status word (0 done, 1 refused, 2 malformed document, 3 failed), 0 when it sent none.
    virtual void OnRunDataImported(uint32_t /*eventId*/, int32_t /*status*/) {}
    virtual void OnRunDataExported(uint32_t /*eventId*/, const std::string& /*document*/,
                                   int32_t /*status*/) {}
    // The store took a server on another computer than the one its pending modifications were
    // made for, and discarded them unsent; their ids would have named other records there.
    virtual void OnPendingModificationsCleared() {}
};
