#pragma once

#include <cstdint>
#include <vector>

class CVxBuffer;

// A request to a two-way transponder through its decoder. The server reports its state in the
// status form; the console sends queued requests back in the request form.
class CDM2WayMessage {
public:
    static constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

    CDM2WayMessage() = default;

    // Status form: decoder, target, number, status, payload, parameter, status time. A short
    // read leaves the request unchanged.
    void Read(CVxBuffer& buffer);
    // Request form: decoder, target, number, status, payload, kind, time-out.
    void Write(CVxBuffer& buffer) const;

    uint32_t GetDecoder() const { return m_decoder; }
    void SetDecoder(uint32_t decoder) { m_decoder = decoder; }
    uint32_t GetNumber() const { return m_number; }
    void SetNumber(uint32_t number) { m_number = number; }
    uint32_t GetTarget() const { return m_target; }
    void SetTarget(uint32_t target) { m_target = target; }
    uint16_t GetStatus() const { return m_status; }
    void SetStatus(uint16_t status) { m_status = status; }
    uint8_t GetKind() const { return m_kind; }
    void SetKind(uint8_t kind) { m_kind = kind; }
    const std::vector<uint8_t>& GetPayload() const { return m_payload; }
    void SetPayload(const std::vector<uint8_t>& payload) { m_payload = payload; }
    uint32_t GetParameter() const { return m_parameter; }
    void SetParameter(uint32_t parameter) { m_parameter = parameter; }
    int64_t GetStatusTime() const { return m_statusTime; }
    void SetStatusTime(int64_t time) { m_statusTime = time; }
    int64_t GetTimeout() const { return m_timeout; }
    void SetTimeout(int64_t timeout) { m_timeout = timeout; }

protected:
    // The two-way manager's record carries the same fields in a longer form.
    uint32_t m_decoder = 0;
    uint32_t m_number = 0;
    uint32_t m_target = 0;
    uint16_t m_status = 0;
    uint8_t m_kind = 0;
    std::vector<uint8_t> m_payload;
    uint32_t m_parameter = 0;
    int64_t m_statusTime = kNoTime;
    int64_t m_timeout = 0;
};
