#pragma once

#include "core/model/BaseTrack.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDataManager;
class CDMFieldList;
class CDMTimeline;
class CMessage;
class CVxBuffer;
struct StoredReading;

// A track as the data manager keeps it: the record model's track with the consoles' changes to
// its timelines, sections and track records applied, new sections and track records numbered
// by the track, the orders of timelines and sections kept as 0, 1, 2 ..., every applied change
// sent to all clients, and its form in the track file.
//
// The start/finish lists hold each lap timeline once: a timeline changed several times is not
// listed several times.
//
// Used only on the data manager's thread.
class CDMTrack : public CBaseTrack {
public:
    static constexpr const char* kDefaultTrackName = "Def@ult Track Properties";
    static constexpr const char* kDefaultSetupFile = "Tracks\\defaultsetup.xml";
    static constexpr const char* kDefaultPictureFile = "Tracks\\defaulttrackpit.jpg";

    explicit CDMTrack(CDataManager& manager);
    ~CDMTrack() override;

    // The track file form of a file of that version (the field values fitted to the reading's
    // field count); its timelines, sections and track records are read, entered under their
    // own ids and put in order, without clamping and without telling anybody. False, with
    // the reason in the reading, when the bytes are damaged or of a layout no reader knows;
    // nothing is entered then.
    bool ReadFromFile(CVxBuffer& buffer, StoredReading& reading);
    void WriteToFile(CVxBuffer& buffer);

    // The timeline, section and track-record messages after the track id; other ids are
    // ignored. A message that ends early is logged and changes nothing.
    void HandleMessage(CMessage& message);

    // The field values follow the track field definitions.
    void AddFieldValue(const std::string& text);
    void RemoveFieldValue(size_t index);
    void FitFieldValues(const CDMFieldList& fields);

    // A time-out outside 400 to 10000 ms becomes 400, then at least the separation; a
    // separation outside 20 to 2000 ms becomes 20. A time-out of 0 stays off.
    void CheckPhotocellValues();

    // The full track list's part after the track: timelines, sections, track records.
    void WriteSubRecords(CVxBuffer& buffer);

    CBaseTimeline* FindTimeline(uint32_t id) const;
    CBaseSection* FindSection(uint8_t id) const;
    CBaseTrackRecord* FindTrackRecord(uint32_t id) const;
    const std::vector<uint32_t>& GetStartFinishTimelines() const { return m_startFinish; }
    const std::vector<uint32_t>& GetPitStartFinishTimelines() const { return m_pitStartFinish; }
    // 256 once the id 255 is given: new sections then take the lowest free id.
    uint16_t GetNextSectionId() const { return m_nextSectionId; }
    uint32_t GetNextTrackRecordId() const { return m_nextTrackRecordId; }
    // "%4u %s": the id and the name.
    std::string GetDumpLine() const;

private:
    // The layout of releases before 3.2.0, whose timelines brought an index of their own.
    bool ReadOldLayout(CVxBuffer& buffer, StoredReading& reading);
    // Reads the sections and track records that follow the timelines, then enters all three;
    // section references found in timelineIds are replaced by the ids they stand for.
    bool ReadSectionsAndRecords(CVxBuffer& buffer, StoredReading& reading,
                                std::vector<std::unique_ptr<CDMTimeline>> timelines,
                                const std::map<uint32_t, uint32_t>& timelineIds);

    void OnAddTimeline(CMessage& message);
    void OnModifyTimeline(CMessage& message);
    void OnDeleteTimeline(CMessage& message);
    void OnAddSection(CMessage& message);
    void OnModifySection(CMessage& message);
    void OnDeleteSection(CMessage& message);
    void OnAddTrackRecord(CMessage& message);
    void OnModifyTrackRecord(CMessage& message);
    void OnDeleteTrackRecord(CMessage& message);

    // Enters the timeline in one start/finish list by its flags, or takes it out of both.
    void UpdateStartFinish(const CBaseTimeline& timeline);
    void RemoveFromStartFinish(uint32_t id);
    // Puts the timelines in order (off the pit lane first, then by order, then by id; the
    // preferred one first among equal orders) and numbers them 0, 1, 2 ...; returns the others
    // whose order changed.
    std::vector<CBaseTimeline*> SortTimelines(const CBaseTimeline* preferred = nullptr);
    void SendRenumbered(const std::vector<CBaseTimeline*>& timelines, const CMessage& request);
    // Puts the sections in order and numbers them; with a request, each whose order changed is
    // sent as modified.
    void SortSections(const CMessage* request);
    // The id a new section takes; false when all 256 are in use.
    bool AllocateSectionId(uint8_t& id) const;
    void EnterTimeline(CBaseTimeline* timeline);
    void EnterSection(CBaseSection* section);
    void EnterTrackRecord(CBaseTrackRecord* record);
    // A message of the track to every client: the track id, then what write adds.
    template <typename Write>
    void Send(uint16_t id, const CMessage& request, Write write);
    void Refuse(const CMessage& message);

    CDataManager& m_manager;
    std::vector<uint32_t> m_startFinish;
    std::vector<uint32_t> m_pitStartFinish;
    uint16_t m_nextSectionId = 0;
    uint32_t m_nextTrackRecordId = 0;
};
