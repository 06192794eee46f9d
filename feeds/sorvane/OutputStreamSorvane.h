#pragma once

#include <cstdint>
#include <string>

#include "feeds/stream/OutputStream.h"

// The scoreboard stream: sends the scoreboard records, each under a key that orders the serial
// line's queue (heartbeats first, then new and changed records, then records sent again), and
// holds back everything but heartbeats while the run is on hold. Besides the common settings it
// keeps which standings and correction records the builders make and how many standings lines
// carry speeds.
//
// Threads: the host module's thread, as every stream.
class COutputStreamSorvane : public COutputStream {
public:
    // Record kinds: the heartbeats pass a hold; new and changed records go before the records
    // sent again during a full resend.
    static constexpr uint32_t kKindHeartbeat = 1;
    static constexpr uint32_t kKindChanged = 2;
    static constexpr uint32_t kKindResend = 3;
    static constexpr uint32_t kSequenceMask = 0x0FFFFFFF;
    static constexpr int32_t kDefaultNumberOfLines = 75;

    // The settings keys are the first name, "/", the second name and "/".
    COutputStreamSorvane(CBaseModule& owner, std::string firstName, std::string secondName,
                         int32_t port);

    void LoadSettings() override;
    void SaveSettings() override;
    bool ReadSettings(CVxBuffer& buffer) override;
    void WriteSettings(CVxBuffer& buffer) override;

    // Queues the record for the serial line under (kind << 28 | sequence) and sends it to every
    // TCP client, then counts it. While on hold, a record of any kind but a heartbeat is dropped
    // without being counted, and so is every record while the stream is switched off; the
    // result tells whether it went out.
    bool SendRecord(uint32_t kind, const std::string& record);
    // The largest position at or below `cut` where a character of a formatted field starts:
    // text cut there loses no part of a character. The ANSI code page has one byte per
    // character.
    virtual size_t CharacterBoundary(const std::string& formatted, size_t cut) const;
    void SetHold(bool hold) { m_hold = hold; }
    bool IsHeld() const { return m_hold; }

    int32_t GetNumberOfLines() const { return m_numberOfLines; }
    bool GetEnableSP() const { return m_enableSP != 0; }
    bool GetEnableSR() const { return m_enableSR != 0; }
    bool GetCorEnable() const { return m_corEnable != 0; }

protected:
    int32_t m_enableSP = 0;
    int32_t m_enableSR = 0;
    int32_t m_corEnable = 0;
    int32_t m_numberOfLines = 0;
    bool m_hold = false;
};
