#pragma once

#include "core/foundation/VxBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMessage;

// A record list of the data manager, as the data folder loads and saves it and as the data
// manager hands it its messages and asks it for its part of the full data set. Every list of
// the data folder derives from it; the frame of the file (version word, atomic write, refused
// files) is the data folder's, the content after the version word the list's own.
//
// Used only on the data manager's thread.
class CDMList {
public:
    // How the list's file is named and treated.
    struct FileForm {
        const char* fileName;         // in the data folder, "Settings.data"
        const char* reportName;       // in file error reports, "Settings"
        const char* loadFailureText;  // the log line's start, "Setting data not loaded. "
        bool clearsReadOnly;          // the read-only attribute is cleared before loading
        bool missingIsEmpty;          // a missing file counts as "Length is zero", not "Not found"
        const char* backupName;       // the file written to the backup folder when the data
                                      // folder cannot be written; null: no fallback
        const char* olderName;        // the file of the same layout that older releases wrote,
                                      // read when the current one is missing; null: none
    };

    explicit CDMList(const FileForm& form) : m_form(form) {}
    virtual ~CDMList();
    CDMList(const CDMList&) = delete;
    CDMList& operator=(const CDMList&) = delete;

    const FileForm& GetFileForm() const { return m_form; }

    // Empties the list (its built-in records come back where it has some).
    virtual void Clear() = 0;
    // Reads the content that follows the version word of a file of that version; the frame has
    // refused newer versions already. False with the reason when the content is refused; the
    // list then holds what it held before.
    virtual bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) = 0;
    // Writes the content in the current layout (the frame writes the version word).
    virtual void WriteContent(CVxBuffer& block) = 0;
    // Called after every load, whether the file was read or not: the list adds what it must
    // always hold. By default it is then marked modified, so that the next save writes it in
    // the current layout; after a refused file the frame clears the mark again.
    virtual void CompleteLoad(bool read);
    // The file of older releases was read in place of the current one (its version word given);
    // the frame then moves it to the backup folder. The list says so in its own words.
    virtual void OlderFileRead(uint32_t /*version*/) {}
    // The records that keep details in the key-value store write those that changed (all of
    // them with all) inside the save's store transaction. When that transaction is rolled back,
    // ForgetStoredObjects marks what the last call wrote as changed again.
    virtual void SaveStoredObjects(bool /*all*/) {}
    virtual void ForgetStoredObjects() {}
    // The list's part of the full data set.
    virtual void WriteFullData(CVxBuffer& buffer) = 0;
    // The list's field definitions in the full data set (the tracks', events' and runs'); false
    // when the list has none, and a zero count goes in their place.
    virtual bool WriteFieldList(CVxBuffer& /*buffer*/) { return false; }
    // A message of the list's ids; the reply to the sender, or null.
    virtual std::unique_ptr<CMessage> HandleMessage(CMessage& message) = 0;
    // A field message (DM_AddField, DM_DeleteField, DM_ModifyField) for the list's own field
    // definitions, positioned at its start; true when the change was applied. Lists without
    // field definitions refuse it.
    virtual bool HandleFieldMessage(CMessage& /*message*/) { return false; }
    // A competitor field definition was added (an empty value for it at the end) or the one at
    // the index removed: every competitor the list holds follows.
    virtual void AddCompetitorFieldValue() {}
    virtual void RemoveCompetitorFieldValue(uint32_t /*index*/) {}
    // A track or an event was deleted: the list marks deleted the records that belong to it and
    // tells every client of each (events of the track; runs and merges of the event).
    virtual void DeleteRecordsOfTrack(uint32_t /*trackId*/) {}
    virtual void DeleteRecordsOfEvent(uint32_t /*eventId*/) {}
    // The event id of each record that belongs to an event and is not deleted (runs, merges,
    // sub-events by their parent), once per record.
    virtual void ListEventIds(std::vector<uint32_t>& /*ids*/) const {}
    // A client went away: it no longer holds details open or follows passings.
    virtual void ReleaseClient(uint16_t /*module*/, uint32_t /*process*/, uint64_t /*computer*/) {}

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    // A file that the last load refused (unreadable, newer, damaged): it is set aside before the
    // list next writes its file, and the list writes only after it changed.
    bool HasRefusedFile() const { return m_refusedFile; }
    void SetRefusedFile(bool refused) { m_refusedFile = refused; }

protected:
    // The count of the records not deleted, then each of them as write(block, record) puts it;
    // deleted records stay in memory for the clients but never reach the file. Gives the count.
    template <class Records, class IsDeleted, class Write>
    static uint32_t WriteLiveRecords(CVxBuffer& block, const Records& records, IsDeleted isDeleted,
                                     Write write) {
        uint32_t count = 0;
        for (const auto& [id, record] : records) {
            count += isDeleted(*record) ? 0 : 1;
        }
        block.PutUInt32(count);
        for (const auto& [id, record] : records) {
            if (!isDeleted(*record)) {
                write(block, *record);
            }
        }
        return count;
    }

    // The record of the id in a map of owned records, or null.
    template <class Records>
    static auto FindRecord(const Records& records, uint32_t id)
        -> decltype(records.begin()->second.get()) {
        const auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }

private:
    const FileForm m_form;
    bool m_modified = false;
    bool m_refusedFile = false;
};
