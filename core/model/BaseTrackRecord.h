#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <limits>
#include <string>

// The best lap time ever set on a track by one competitor class, as stored and sent. The id is
// unique within the track; the track looks records up by class.
class CBaseTrackRecord : public CVxObject {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    CBaseTrackRecord() = default;
    ~CBaseTrackRecord() override;

    // Key-mask bits, in key order: id, class, laptime, date, comment.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it and changes nothing when the buffer fails.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    const std::string& GetClass() const { return m_class; }
    void SetClass(const std::string& className) { m_class = className; }
    int64_t GetLapTime() const { return m_lapTime; }
    void SetLapTime(int64_t lapTime) { m_lapTime = lapTime; }
    int64_t GetDate() const { return m_date; }
    void SetDate(int64_t date) { m_date = date; }
    const std::string& GetComment() const { return m_comment; }
    void SetComment(const std::string& comment) { m_comment = comment; }

    // Copies take the record's fields only, never the links of the live records.
    CBaseTrackRecord(const CBaseTrackRecord&) = default;
    CBaseTrackRecord& operator=(const CBaseTrackRecord&) = default;

private:
    uint32_t m_id = 0xFFFFFFFF;
    uint8_t m_flags = 0;
    std::string m_class;
    int64_t m_lapTime = kNoTime;
    int64_t m_date = kNoTime;
    std::string m_comment;
};
