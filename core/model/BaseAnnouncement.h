#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <string>

// A timestamped text message of a run or a merge: an official's notice or a race-control
// message.
class CBaseAnnouncement : public CVxObject {
public:
    static constexpr uint8_t kOfficial = 0;
    static constexpr uint8_t kRaceControl = 1;
    // Bits of the key mask of Exchange.
    static constexpr int kKeyId = 0x1;
    static constexpr int kKeyTimestamp = 0x2;
    static constexpr int kKeyText = 0x4;

    CBaseAnnouncement() = default;
    ~CBaseAnnouncement() override;
    CBaseAnnouncement(const CBaseAnnouncement&) = default;
    CBaseAnnouncement& operator=(const CBaseAnnouncement&) = default;

    // Keys "id", "timestamp" and "text"; storing writes those whose bit is set in the key mask
    // (-1 writes all), loading reads those present. The type has no key.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // Written: id, timestamp, type, text. Read: timestamp, type and text, the reader of a
    // message having taken the id. A short read leaves the announcement unchanged.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    // Time of day, microseconds since 1970 in local time.
    int64_t GetTimestamp() const { return m_timestamp; }
    void SetTimestamp(int64_t timestamp) { m_timestamp = timestamp; }
    uint8_t GetType() const { return m_type; }
    void SetType(uint8_t type) { m_type = type; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    uint32_t m_id = 0;
    int64_t m_timestamp = 0;
    uint8_t m_type = kOfficial;
    std::string m_text;
};
