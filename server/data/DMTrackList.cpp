/*
 * Keeps all tracks by id, loads and saves them, and turns the track messages into changes that
 * reach the clients. Adding and modifying a track is done here, while messages about its
 * timelines, sections and track records are passed on to the track, which sends its own answers.
 * New tracks and loaded ones go through one insertion step, which keeps the next free id above
 * every id held. A deleted track is only marked and stays in memory. The track field definitions
 * are held here as well, because each track's field values have to match them.
 */
#include "server/data/DMTrackList.h"

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/Message.h"
#include "server/data/DMTrack.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"

#include <cstdio>
#include <utility>

const CDMList::FileForm CDMTrackList::kFileForm = {
    "Tracks.data", "Tracks", "Error loading track data. ", true, false, nullptr, nullptr,
};

namespace {

std::string DeletedLine(const CDMTrack& track) {
    // Eight hexadecimal digits with leading zeros, so id 26 reads 0x0000001A.
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", track.GetId());
    return "The track '" + track.GetName() + "' [" + id + "] is deleted";
}

}  // namespace

CDMTrackList::CDMTrackList(CDataManager& manager)
    : CDMList(kFileForm), m_manager(manager), m_fields(CDMFieldList::kTracks, manager) {}

CDMTrackList::~CDMTrackList() = default;

void CDMTrackList::Clear() {
    m_tracks.clear();
    m_nextId = 0;
    // The track field definitions live only in memory; they start empty at every load.
    m_fields.Clear();
}

// Takes ownership and enters the track under the id it already has, so the id must be set before
// the call. After id 7 the next new track gets 8; a lower id leaves the counter alone.
void CDMTrackList::Insert(std::unique_ptr<CDMTrack> track) {
    const uint32_t id = track->GetId();
    if (id >= m_nextId) {
        m_nextId = id + 1;
    }
    // Indexing creates an empty slot for a new id, so a filled one means that the id was already
    // held.
    auto& slot = m_tracks[id];
    if (slot) {
        m_manager.WriteLog("datamanager",
                           "Two tracks hold the id " + std::to_string(id) + "; the track '" +
                               slot->GetName() + "' is replaced by '" + track->GetName() + "'.",
                           CDataManager::kLevelError, id);
    }
    // The assignment destroys the former track, so the log line above has to take its name first.
    slot = std::move(track);
}

// The list owns the track; the returned pointer is for filling it in. Insert moves the next id on,
// so calls in a row get different ids.
CDMTrack* CDMTrackList::CreateTrack() {
    auto track = std::make_unique<CDMTrack>(m_manager);
    track->SetId(m_nextId);
    CDMTrack* created = track.get();
    Insert(std::move(track));
    return created;
}

CDMTrack* CDMTrackList::CreateDefaultTrack() {
    CDMTrack* track = CreateTrack();
    track->SetName(CDMTrack::kDefaultTrackName);
    track->SetLayoutFile(CDMTrack::kDefaultSetupFile);
    track->SetLayoutText(CDMTrack::kDefaultPictureFile);
    track->FitFieldValues(m_fields);
    return track;
}

CDMTrack* CDMTrackList::Find(uint32_t id) const {
    return FindRecord(m_tracks, id);
}

bool CDMTrackList::ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) {
    uint32_t count = 0;
    block.GetUInt32(count);
    // A track takes at least one byte, so a count above the bytes left cannot be true. With 20
    // bytes left, a count of 5000 is refused before the loop starts.
    if (block.Failed() || count > block.GetLength() - block.GetPosition()) {
        reason = "File is damaged";
        return false;
    }
    StoredReading reading;
    reading.version = version;
    reading.codePage = static_cast<unsigned>(m_manager.GetCodePage());
    reading.fieldCount = static_cast<int>(m_fields.GetCount());
    // Tracks are collected here first, so a damaged one late in the file leaves m_tracks as it
    // was.
    std::vector<std::unique_ptr<CDMTrack>> read;
    for (uint32_t i = 0; i < count; ++i) {
        auto track = std::make_unique<CDMTrack>(m_manager);
        if (!track->ReadFromFile(block, reading)) {
            reason = reading.refusal;
            return false;
        }
        read.push_back(std::move(track));
    }
    for (auto& track : read) {
        // Logged once per track, and only after the whole block could be read.
        if (version < DataVersion::kUtf8Texts) {
            m_manager.LogConversionToUnicode("Track", version, track->GetId());
        }
        Insert(std::move(track));
    }
    m_manager.WriteLog("datamanager", std::to_string(count) + " tracks loaded",
                       CDataManager::kLevelInfo, 0);
    return true;
}

void CDMTrackList::WriteContent(CVxBuffer& block) {
    // Tracks marked deleted are left out, so they are gone after the next load. The count covers
    // the tracks written and can be lower than the number held.
    const uint32_t count = WriteLiveRecords(
        block, m_tracks, [](const CDMTrack& track) { return track.IsDeleted(); },
        [](CVxBuffer& out, CDMTrack& track) { track.WriteToFile(out); });
    m_manager.WriteLog("datamanager", std::to_string(count) + " tracks saved",
                       CDataManager::kLevelInfo, 0);
}

void CDMTrackList::CompleteLoad(bool /*read*/) {
    bool hasDefault = false;
    // The default track is recognised by its exact name, so renaming it makes the next load create
    // another.
    for (const auto& [id, track] : m_tracks) {
        hasDefault = hasDefault || track->GetName() == CDMTrack::kDefaultTrackName;
    }
    if (!hasDefault) {
        CreateDefaultTrack();
    }
    // Marks the list modified even when no default track had to be created.
    SetModified(true);
}

void CDMTrackList::WriteFullData(CVxBuffer& buffer) {
    // Counts and writes every track held, including those marked deleted; the count must match the
    // loop below.
    buffer.PutUInt32(static_cast<uint32_t>(m_tracks.size()));
    for (const auto& [id, track] : m_tracks) {
        WriteVxObject(buffer, *track);
        track->WriteSubRecords(buffer);
    }
}

bool CDMTrackList::WriteFieldList(CVxBuffer& buffer) {
    m_fields.WriteAll(buffer);
    return true;
}

std::unique_ptr<CMessage> CDMTrackList::HandleMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    // Relies on the track message ids lying in one unbroken range. An id defined between these two
    // would be taken as a track message.
    if (id < DM_AddTrack || id > DM_DeleteTrackRecord) {
        return nullptr;
    }
    SetModified(true);
    if (id == DM_AddTrack) {
        return OnAddTrack(message);
    }
    if (id == DM_ModifyTrack) {
        return OnModifyTrack(message);
    }
    // No reply is returned for these, because the track sends each applied change to all clients,
    // the sender included.
    ForwardToTrack(message);
    return nullptr;
}

std::unique_ptr<CMessage> CDMTrackList::OnAddTrack(CMessage& message) {
    DMRecordId sent;
    // Read to step past the sender's id; the list assigns its own below.
    sent.ReadFrom(message);
    auto track = std::make_unique<CDMTrack>(m_manager);
    ReadVxObject(message, *track);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "track");
        return nullptr;
    }
    track->SetId(m_nextId);
    // Field values and photocell limits are put right before the copy is written, so the clients
    // get what is really stored.
    track->FitFieldValues(m_fields);
    track->CheckPhotocellValues();
    CDMTrack* added = track.get();
    Insert(std::move(track));
    // The sender learns the track's id from the copy that every client gets.
    CMessage copy(DM_AddTrack, message);
    WriteVxObject(copy, *added);
    m_manager.SendToClients(copy);
    return nullptr;
}

std::unique_ptr<CMessage> CDMTrackList::OnModifyTrack(CMessage& message) {
    DMRecordId key;
    if (!key.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "track");
        return nullptr;
    }
    CDMTrack* track = Find(key.id);
    if (track == nullptr) {
        return nullptr;
    }
    // Taken before reading, which may overwrite the mark. Only the step from not deleted to
    // deleted removes the events and writes the log line, so a repeated request does neither
    // again.
    const bool wasDeleted = track->IsDeleted();
    // The track's reader changes nothing of a record cut short.
    ReadVxObject(message, *track);
    if (message.Failed()) {
        m_manager.RefuseMessage(message, "track");
        return nullptr;
    }
    track->FitFieldValues(m_fields);
    track->CheckPhotocellValues();
    if (track->IsDeleted() && !wasDeleted) {
        m_manager.DeleteEventsOfTrack(track->GetId());
        m_manager.WriteLog("trackdelete", DeletedLine(*track), CDataManager::kLevelInfo,
                           track->GetId());
    }
    auto reply = std::make_unique<CMessage>(DM_ModifyTrack, message);
    WriteVxObject(*reply, *track);
    // The others get a copy and the sender gets the same content as the returned reply, so it too
    // sees the corrected values.
    m_manager.BroadcastExceptSender(*reply, message);
    return reply;
}

void CDMTrackList::ForwardToTrack(CMessage& message) {
    DMRecordId key;
    // Reading the key leaves the message at the id of the timeline, section or track record, where
    // the track's handlers go on.
    if (!key.ReadFrom(message)) {
        m_manager.RefuseMessage(message, "track");
        return;
    }
    // A message for a track that is not held is dropped without a log line.
    if (CDMTrack* track = Find(key.id)) {
        track->HandleMessage(message);
    }
}

bool CDMTrackList::HandleFieldMessage(CMessage& message) {
    if (!m_fields.ApplyToRecords(message, m_tracks)) {
        return false;
    }
    // Field values are stored with the tracks, so an applied change of the definitions means the
    // track list must be saved.
    SetModified(true);
    return true;
}

std::string CDMTrackList::Dump() const {
    std::string text = "  ID Name\r\n==============================================\r\n";
    if (m_tracks.empty()) {
        return text + "There are no tracks.\r\n";
    }
    // Tracks marked deleted are listed too, in id order.
    for (const auto& [id, track] : m_tracks) {
        text += track->GetDumpLine() + "\r\n";
    }
    return text;
}
