#pragma once

#include "core/foundation/VxObject.h"
#include "core/model/CompetitorContainerCallback.h"
#include "core/model/CompetitorsSubject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCompetitorContainer;
class CXmlDocument;

// A meeting or one of its groups, as stored and sent. Events form a tree through their parent
// ids; the top-level event names the track. Runs belong to an event by its id. The event
// publishes its competitor list through the competitors subject it derives from.
class CBaseEvent : public CVxObject,
                   public CCompetitorContainerCallback,
                   public CCompetitorsSubject {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    // The built-in event whose competitors form the competitor database; ordinary events are
    // numbered from kFirstEventId.
    static constexpr uint32_t kCompetitorDatabaseId = 0x80000000;
    static constexpr const char* kCompetitorDatabaseName = "Competitor Database";
    static constexpr uint32_t kFirstEventId = 0x80000001;
    static constexpr uint8_t kFlagDeleted = 0x1;
    // The detail line that holds a number, and the number when it is empty.
    static constexpr size_t kNumberLine = 3;
    static constexpr int32_t kDefaultDetailNumber = 3;

    // Start and end date are the process clock's current time.
    CBaseEvent();
    ~CBaseEvent() override;
    CBaseEvent(const CBaseEvent&) = delete;
    // Copies the fields and the detail lines; the competitor list and observers stay.
    CBaseEvent& operator=(const CBaseEvent& other);

    // Key-mask bits: id 0x1, name 0x2, description 0x4, shortname 0x8, startdate 0x10, enddate
    // 0x20, trackid 0x40, parentid 0x80.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it and replaces the detail lines. A short or
    // corrupt buffer changes nothing.
    void Serialize(CVxBuffer& buffer, bool read) override;
    // The name and description as attributes of the document's current element. An empty
    // description is not written; reading keeps the description when the element has none,
    // while a missing name reads as the empty name.
    virtual void SerializeXml(CXmlDocument& document, bool load);

    uint32_t GetId() const { return m_fields.id; }
    void SetId(uint32_t id) { m_fields.id = id; }
    uint8_t GetFlags() const { return m_fields.flags; }
    void SetFlags(uint8_t flags) { m_fields.flags = flags; }
    bool IsDeleted() const { return (m_fields.flags & kFlagDeleted) != 0; }
    // The event's own name (its object name is "event").
    const std::string& GetEventName() const { return m_fields.name; }
    void SetEventName(const std::string& name) { m_fields.name = name; }
    const std::string& GetShortName() const { return m_fields.shortName; }
    void SetShortName(const std::string& name) { m_fields.shortName = name; }
    const std::string& GetDescription() const { return m_fields.description; }
    void SetDescription(const std::string& text) { m_fields.description = text; }
    // Seconds since 1970.
    uint32_t GetStartDate() const { return m_fields.startDate; }
    void SetStartDate(uint32_t date) { m_fields.startDate = date; }
    uint32_t GetEndDate() const { return m_fields.endDate; }
    void SetEndDate(uint32_t date) { m_fields.endDate = date; }
    uint32_t GetTrackId() const { return m_fields.trackId; }
    void SetTrackId(uint32_t trackId) { m_fields.trackId = trackId; }
    // kNoId for a top-level event.
    uint32_t GetParentId() const { return m_fields.parentId; }
    void SetParentId(uint32_t parentId) { m_fields.parentId = parentId; }
    const std::vector<std::string>& GetDetailLines() const { return m_fields.detailLines; }
    void SetDetailLines(const std::vector<std::string>& lines) { m_fields.detailLines = lines; }
    // The line at the index; the empty text past the end.
    std::string GetDetailLine(size_t index) const;
    // The number of detail line kNumberLine; kDefaultDetailNumber when it is empty or missing.
    int32_t GetDetailNumber() const;

    // The event's competitor list while it is open; null otherwise.
    CCompetitorContainer* GetCompetitors() const { return m_competitors.get(); }

protected:
    std::unique_ptr<CCompetitorContainer> m_competitors;

private:
    void LoadParameters(const CParameters& params);
    void StoreParameters(CParameters& params, uint32_t keyMask) const;

    // The fields of the buffer form, copied whole by the copy assignment.
    struct Fields {
        uint32_t id = kNoId;
        uint8_t flags = 0;
        std::string name;
        std::string shortName;
        std::string description;
        uint32_t startDate = 0;
        uint32_t endDate = 0;
        uint32_t trackId = kNoId;
        uint32_t parentId = kNoId;
        std::vector<std::string> detailLines;
    };

    Fields m_fields;
};
