#pragma once

#include "core/foundation/ObjectMap.h"
#include "core/foundation/ObjectVector.h"
#include "core/foundation/Parameters.h"
#include "core/foundation/VxObject.h"
#include "core/model/AnnouncementContainerCallback.h"
#include "core/model/AnnouncementsSubject.h"
#include "core/model/BaseMergeRow.h"
#include "core/model/MergeRowsSubject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnnouncementContainer;
class CBaseEvent;
class CBaseTrack;

// A merge: the results of several runs (and merges) of an event combined into one table. It
// names the event and the runs taken in and carries the merge definition in its parameters
// under "XML". Its rows and announcements are held only while the merge is open; the row and
// announcement subjects tell observers of their changes.
class CBaseMerge : public CVxObject,
                   public CAnnouncementContainerCallback,
                   public CMergeRowsSubject,
                   public CAnnouncementsSubject {
public:
    static constexpr uint8_t kDeleted = 0x01;
    static constexpr uint8_t kCalculate = 0x02;
    static constexpr uint8_t kSetupSaved = 0x04;
    static constexpr uint32_t kNoRunId = 0xFFFFFFFF;

    CBaseMerge();
    // Deletes the rows and the announcement container.
    ~CBaseMerge() override;
    CBaseMerge(const CBaseMerge&) = delete;
    // Takes the id, flags, event id, name, type, value, parameters and run ids; the links, the
    // rows, the announcements and the observers stay this merge's own.
    CBaseMerge& operator=(const CBaseMerge& other);

    // A merge has no key form.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it, replaces the run ids and changes nothing
    // when the buffer fails.
    void Serialize(CVxBuffer& buffer, bool read) override;

    // The first run id (the cursor moves to it), then the next ones; kNoRunId at the end.
    uint32_t GetFirstRunId();
    uint32_t GetNextRunId();
    const std::vector<uint32_t>& GetRunIds() const { return m_runIds; }
    void SetRunIds(const std::vector<uint32_t>& runIds) { m_runIds = runIds; }

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    bool IsDeleted() const { return (m_flags & kDeleted) != 0; }
    uint32_t GetEventId() const { return m_eventId; }
    void SetEventId(uint32_t id) { m_eventId = id; }
    // The merge's own name (its object name stays empty).
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }
    CParameters& GetParameters() { return m_parameters; }

    // The merge's event and the track of its root event, resolved after every read; null
    // when the data store holds none.
    CBaseEvent* GetEvent() const { return m_event; }
    CBaseTrack* GetTrack() const { return m_track; }

    bool IsOpen() const { return m_announcements != nullptr; }
    // The announcements while the merge is open; null otherwise.
    CAnnouncementContainer* GetAnnouncements() const { return m_announcements.get(); }
    CBaseMergeRow* FindRow(uint32_t rowKey) const { return m_rows.Lookup(rowKey); }
    size_t GetRowCount() const { return m_rows.GetCount(); }
    // The rows in the order they arrived.
    CObjectVector<CBaseMergeRow>& GetRowOrder() { return m_rowOrder; }
    // The rows that the message being applied added or modified, or is removing; observers
    // read them during the notification.
    CObjectVector<CBaseMergeRow>& GetChangedRows() { return m_changedRows; }
    CObjectVector<CBaseMergeRow>& GetRemovedRows() { return m_removedRows; }

protected:
    CBaseEvent* m_event = nullptr;
    CBaseTrack* m_track = nullptr;
    std::unique_ptr<CAnnouncementContainer> m_announcements;
    CObjectMap<uint32_t, CBaseMergeRow> m_rows;  // owned
    CObjectVector<CBaseMergeRow> m_rowOrder;
    CObjectVector<CBaseMergeRow> m_changedRows;
    CObjectVector<CBaseMergeRow> m_removedRows;

private:
    uint32_t m_id = 0xFFFFFFFF;
    uint8_t m_flags = 0;
    uint32_t m_eventId = 0xFFFFFFFF;
    std::string m_name;
    uint8_t m_type = 0;
    int32_t m_value = 0;
    CParameters m_parameters;
    std::vector<uint32_t> m_runIds;
    size_t m_runIdCursor = 0;  // index of the run id GetNextRunId returns
};
