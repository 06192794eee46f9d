#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <limits>
#include <string>

// The stretch of a track between an entry and an exit timeline, as stored and sent. The track
// sorts its sections by order; the id is unique within the track.
class CBaseSection : public CVxObject {
public:
    static constexpr uint8_t kSendToFeed = 0x01;
    static constexpr uint8_t kShowSpeed = 0x02;
    static constexpr uint8_t kBestLap = 0x04;
    static constexpr uint8_t kPitInOut = 0x08;
    static constexpr uint8_t kShowTimeAndSpeed = 0x10;
    static constexpr uint32_t kNoTimeline = 255;
    static constexpr uint8_t kNoIndex = 255;
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    CBaseSection() = default;
    ~CBaseSection() override;

    // Key-mask bits, in key order: id, name, shortname, length, order, entrytimelineid,
    // exittimelineid, stoptimeout.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it and changes nothing when the buffer fails.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint8_t GetId() const { return m_id; }
    void SetId(uint8_t id) { m_id = id; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    // The section's own description (its object name stays empty).
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetShortName() const { return m_shortName; }
    void SetShortName(const std::string& shortName) { m_shortName = shortName; }
    double GetLength() const { return m_length; }
    void SetLength(double length) { m_length = length; }
    uint32_t GetEntryTimelineId() const { return m_entryTimelineId; }
    void SetEntryTimelineId(uint32_t id) { m_entryTimelineId = id; }
    uint32_t GetExitTimelineId() const { return m_exitTimelineId; }
    void SetExitTimelineId(uint32_t id) { m_exitTimelineId = id; }
    // Microseconds; the setup enters seconds.
    int64_t GetStopTimeout() const { return m_stopTimeout; }
    void SetStopTimeout(int64_t timeout) { m_stopTimeout = timeout; }
    uint8_t GetOrder() const { return m_order; }
    void SetOrder(uint8_t order) { m_order = order; }

    // Positions in the track's derived lists, kept by the track; they travel nowhere.
    uint8_t GetTrackSectionIndex() const { return m_trackSectionIndex; }
    void SetTrackSectionIndex(uint8_t index) { m_trackSectionIndex = index; }
    uint8_t GetPitSectionIndex() const { return m_pitSectionIndex; }
    void SetPitSectionIndex(uint8_t index) { m_pitSectionIndex = index; }
    bool IsPitSection() const { return m_pitSectionIndex != kNoIndex; }

    // Copies take the record's fields only, never the links of the live records.
    CBaseSection(const CBaseSection&) = default;
    CBaseSection& operator=(const CBaseSection&) = default;

private:
    uint8_t m_id = 0;
    uint8_t m_flags = kSendToFeed;
    std::string m_name;
    std::string m_shortName;
    double m_length = 0;
    uint32_t m_entryTimelineId = kNoTimeline;
    uint32_t m_exitTimelineId = kNoTimeline;
    int64_t m_stopTimeout = kNoTime;
    uint8_t m_order = 0;
    uint8_t m_trackSectionIndex = kNoIndex;
    uint8_t m_pitSectionIndex = kNoIndex;
};
