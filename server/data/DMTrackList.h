#pragma once

#include "server/data/DMFieldList.h"
#include "server/data/DMList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CDataManager;
class CDMTrack;

// The data manager's tracks by id, in "Tracks.data": always with the default track "Def@ult
// Track Properties", answering the track messages and the track part of the field messages,
// and writing every track with its timelines, sections and track records for the clients.
// Deleted tracks stay in memory and in the clients' lists until the list is cleared; the file
// leaves them out.
//
// Used only on the data manager's thread.
class CDMTrackList : public CDMList {
public:
    static const FileForm kFileForm;

    explicit CDMTrackList(CDataManager& manager);
    ~CDMTrackList() override;

    // Destroys every track; ids start again at 0; the track field definitions are emptied.
    void Clear() override;
    bool ReadContent(CVxBuffer& block, uint32_t version, std::string& reason) override;
    void WriteContent(CVxBuffer& block) override;
    // The default track is made when no track of its name is held.
    void CompleteLoad(bool read) override;
    // A count of all tracks, then each with its timelines, sections and track records.
    void WriteFullData(CVxBuffer& buffer) override;
    bool WriteFieldList(CVxBuffer& buffer) override;
    // DM_AddTrack (copied to every client, nothing returned), DM_ModifyTrack (returned to the
    // sender, copied to the others) and the sub-record messages (passed to the track).
    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    bool HandleFieldMessage(CMessage& message) override;

    // Puts the track under its id, destroying one held under that id before; the next id
    // moves past it.
    void Insert(std::unique_ptr<CDMTrack> track);
    CDMTrack* CreateDefaultTrack();
    CDMTrack* CreateTrack();
    CDMTrack* Find(uint32_t id) const;
    size_t GetCount() const { return m_tracks.size(); }
    uint32_t GetNextId() const { return m_nextId; }
    CDMFieldList& GetFieldDefinitions() { return m_fields; }
    // The list as text: a head, then "%4u %s" per track.
    std::string Dump() const;

private:
    std::unique_ptr<CMessage> OnAddTrack(CMessage& message);
    std::unique_ptr<CMessage> OnModifyTrack(CMessage& message);
    void ForwardToTrack(CMessage& message);

    CDataManager& m_manager;
    uint32_t m_nextId = 0;
    CDMFieldList m_fields;
    std::map<uint32_t, std::unique_ptr<CDMTrack>> m_tracks;
};
