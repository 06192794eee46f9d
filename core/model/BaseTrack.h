#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"
#include "core/foundation/VxObject.h"
#include "core/model/BaseSection.h"
#include "core/model/BaseTimeline.h"
#include "core/model/BaseTrackRecord.h"
#include "core/model/SectionsSubject.h"
#include "core/model/TimelinesSubject.h"
#include "core/model/TrackRecordsSubject.h"

#include <cstdint>
#include <string>
#include <vector>

// The circuit on which events run: its name, venue, length and photocell settings, and its
// timelines, sections and track records. The maps own the children; the sorted lists and the
// derived section lists point into them. The track that fills the collections (the console's
// live track, the server's stored one) chooses the children's classes; a copy of a track never
// takes them.
class CBaseTrack : public CVxObject,
                   public CTimelinesSubject,
                   public CSectionsSubject,
                   public CTrackRecordsSubject {
public:
    static constexpr uint8_t kDeleted = 0x01;
    static constexpr uint8_t kMiles = 0x02;
    static constexpr uint32_t kMinPhotocellSeparation = 20;
    static constexpr uint32_t kMinPhotocellTimeout = 400;

    CBaseTrack();
    // Deletes every child.
    ~CBaseTrack() override;

    CBaseTrack(const CBaseTrack&) = delete;
    // Takes every field of the other track, its flags included; the collections and the
    // observers stay this track's own.
    CBaseTrack& operator=(const CBaseTrack& other);

    // Loading never reads the id. Key-mask bits: 0x001 id, 0x002 name, 0x004 venue, 0x008
    // length, 0x010 units, 0x020 remotestartlength, 0x040 photocellseparation, 0x080
    // photocelltimeout, 0x100 decimals.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it, leaves the collections alone and changes
    // nothing when the buffer fails.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // Each writes the number of records and then each record's form, in ascending id order.
    void WriteTimelines(CVxBuffer& buffer);
    void WriteSections(CVxBuffer& buffer);
    void WriteTrackRecords(CVxBuffer& buffer);

    uint32_t GetId() const { return m_fields.id; }
    void SetId(uint32_t id) { m_fields.id = id; }
    uint8_t GetFlags() const { return m_fields.flags; }
    void SetFlags(uint8_t flags) { m_fields.flags = flags; }
    bool IsDeleted() const { return (m_fields.flags & kDeleted) != 0; }
    bool IsMiles() const { return (m_fields.flags & kMiles) != 0; }
    // The track's own name (its object name is "track").
    std::string GetName() const { return m_fields.name; }
    void SetName(const std::string& name) { m_fields.name = name; }
    const std::string& GetVenue() const { return m_fields.venue; }
    void SetVenue(const std::string& venue) { m_fields.venue = venue; }
    double GetLength() const { return m_fields.length; }
    void SetLength(double length) { m_fields.length = length; }
    double GetRemoteStartLength() const { return m_fields.remoteStartLength; }
    void SetRemoteStartLength(double length) { m_fields.remoteStartLength = length; }
    uint32_t GetPhotocellSeparation() const { return m_fields.photocellSeparation; }
    // Raised to 20 when smaller.
    void SetPhotocellSeparation(uint32_t separation);
    uint32_t GetPhotocellTimeout() const { return m_fields.photocellTimeout; }
    // 0 turns the time-out off; any other value is raised to 400 and then to the separation.
    void SetPhotocellTimeout(uint32_t timeout);
    uint8_t GetDecimals() const { return m_fields.decimals; }
    void SetDecimals(uint8_t decimals) { m_fields.decimals = decimals; }
    const std::string& GetLayoutText() const { return m_fields.layoutText; }
    void SetLayoutText(const std::string& text) { m_fields.layoutText = text; }
    const std::string& GetLayoutFile() const { return m_fields.layoutFile; }
    void SetLayoutFile(const std::string& file) { m_fields.layoutFile = file; }
    const std::vector<std::string>& GetTexts() const { return m_fields.texts; }
    // Grows the list with empty texts as far as needed.
    void SetTextAt(size_t index, const std::string& text);
    void SetTexts(const std::vector<std::string>& texts) { m_fields.texts = texts; }

    // Timelines sorted by order, sections sorted by order, track records sorted by lap time.
    CObjectVector<CBaseTimeline>& GetTimelines() { return m_timelines; }
    CObjectVector<CBaseSection>& GetSections() { return m_sections; }
    CObjectVector<CBaseTrackRecord>& GetTrackRecords() { return m_trackRecords; }
    // Sections with the best-lap flag; linked sections off and on the pit lane; in section
    // order. A section's track-section or pit-section index is its position here.
    CObjectVector<CBaseSection>& GetBestLapSections() { return m_bestLapSections; }
    CObjectVector<CBaseSection>& GetTrackSections() { return m_trackSections; }
    CObjectVector<CBaseSection>& GetPitSections() { return m_pitSections; }

protected:
    CObjectMap<uint32_t, CBaseTimeline> m_timelineMap;
    CObjectMap<uint32_t, CBaseSection> m_sectionMap;
    CObjectMap<uint32_t, CBaseTrackRecord> m_trackRecordMap;
    CObjectVector<CBaseTimeline> m_timelines;
    CObjectVector<CBaseSection> m_sections;
    CObjectVector<CBaseSection> m_bestLapSections;
    CObjectVector<CBaseSection> m_trackSections;
    CObjectVector<CBaseSection> m_pitSections;
    CObjectVector<CBaseTrackRecord> m_trackRecords;

private:
    struct Fields {
        uint32_t id = 0;
        uint8_t flags = 0;
        std::string name;
        std::string venue;
        double length = 0;
        double remoteStartLength = 0;
        uint32_t photocellSeparation = kMinPhotocellSeparation;
        uint32_t photocellTimeout = 0;
        uint8_t decimals = 3;
        std::string layoutText;
        std::string layoutFile;
        std::vector<std::string> texts;
    };

    Fields m_fields;
};
