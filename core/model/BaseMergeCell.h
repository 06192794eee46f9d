#pragma once

#include "core/foundation/VxObject.h"

#include <cstdint>
#include <limits>
#include <string>

// A merge row's result in one run (or the row's combined result). Its run id is its key within
// the row; unlike other records it reads and writes the run id itself. The values are filled
// by the server's result engine and carried unchanged.
class CBaseMergeCell : public CVxObject {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();

    CBaseMergeCell() = default;
    ~CBaseMergeCell() override;
    CBaseMergeCell(const CBaseMergeCell&) = default;
    CBaseMergeCell& operator=(const CBaseMergeCell&) = default;

    // A cell has no key form.
    void Exchange(CParameters& params, bool load, int keyMask = -1) override;
    // The whole cell, run id included. Reading changes nothing when the buffer fails.
    void Serialize(CVxBuffer& buffer, bool read) override;

    uint32_t GetRunId() const { return m_runId; }
    void SetRunId(uint32_t id) { m_runId = id; }
    uint32_t GetSecondId() const { return m_secondId; }
    void SetSecondId(uint32_t id) { m_secondId = id; }
    int16_t GetRank() const { return m_rank; }
    void SetRank(int16_t rank) { m_rank = rank; }
    int64_t GetTimeA() const { return m_timeA; }
    void SetTimeA(int64_t time) { m_timeA = time; }
    int16_t GetCountA() const { return m_countA; }
    void SetCountA(int16_t count) { m_countA = count; }
    int64_t GetTimeB() const { return m_timeB; }
    void SetTimeB(int64_t time) { m_timeB = time; }
    double GetValueA() const { return m_valueA; }
    void SetValueA(double value) { m_valueA = value; }
    int16_t GetCountB() const { return m_countB; }
    void SetCountB(int16_t count) { m_countB = count; }
    double GetValueB() const { return m_valueB; }
    void SetValueB(double value) { m_valueB = value; }
    int16_t GetCountC() const { return m_countC; }
    void SetCountC(int16_t count) { m_countC = count; }
    int64_t GetTimeC() const { return m_timeC; }
    void SetTimeC(int64_t time) { m_timeC = time; }
    double GetValueD() const { return m_valueD; }
    void SetValueD(double value) { m_valueD = value; }
    double GetValueC() const { return m_valueC; }
    void SetValueC(double value) { m_valueC = value; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

private:
    uint32_t m_runId = 0xFFFFFFFF;
    uint32_t m_secondId = 0xFFFFFFFF;
    int16_t m_rank = -1;
    int64_t m_timeA = kNoTime;
    int16_t m_countA = 0;
    int64_t m_timeB = kNoTime;
    double m_valueA = 0;
    int16_t m_countB = 0;
    double m_valueB = 0;
    int16_t m_countC = 0;
    int64_t m_timeC = kNoTime;
    double m_valueD = 0;
    double m_valueC = 0;
    std::string m_text;
};
