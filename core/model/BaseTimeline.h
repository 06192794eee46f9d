#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// A timing line at a fixed point of a track, as stored and sent. The track sorts its timelines
// by order; the id is unique within the track.
class CBaseTimeline : public CVxObject {
public:
    static constexpr uint8_t kSendToFeed = 0x01;
    static constexpr uint8_t kLapCounter = 0x02;
    static constexpr uint8_t kPitLane = 0x04;
    static constexpr uint8_t kPitIn = 0x08;
    static constexpr uint8_t kPitOut = 0x10;
    static constexpr uint8_t kFirstAfterPitOut = 0x20;
    static constexpr uint8_t kPitLaneLapCounter = 0x80;

    CBaseTimeline() = default;
    ~CBaseTimeline() override;

    // Key-mask bits, in key order: id, name, shortname, order, distancefromsf, xpos, ypos.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Writes the id first; reading starts after it and changes nothing when the buffer fails.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    // The timeline's own name (its object name stays empty).
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetShortName() const { return m_shortName; }
    void SetShortName(const std::string& shortName) { m_shortName = shortName; }
    uint8_t GetOrder() const { return m_order; }
    void SetOrder(uint8_t order) { m_order = order; }
    double GetDistanceFromSf() const { return m_distanceFromSf; }
    void SetDistanceFromSf(double distance) { m_distanceFromSf = distance; }
    double GetXPos() const { return m_xPos; }
    void SetXPos(double x) { m_xPos = x; }
    double GetYPos() const { return m_yPos; }
    void SetYPos(double y) { m_yPos = y; }

    // A timeline of the pit lane, or a pit-in or pit-out timeline.
    bool TouchesPitLane() const { return HasFlag(kPitLane | kPitIn | kPitOut); }

    // Copies take the record's fields only, never the links of the live records.
    CBaseTimeline(const CBaseTimeline&) = default;
    CBaseTimeline& operator=(const CBaseTimeline&) = default;

private:
    uint32_t m_id = 0;
    uint8_t m_flags = kSendToFeed;
    std::string m_name;
    std::string m_shortName;
    uint8_t m_order = 0;
    double m_distanceFromSf = 0;
    double m_xPos = 0;
    double m_yPos = 0;
};
