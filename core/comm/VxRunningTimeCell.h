#pragma once

#include "core/comm/VxViewCell.h"

#include <cstdint>
#include <limits>
#include <string>

// A clock that runs on the client between the server's updates (type code 5): a base time that
// counts up or down from a start time. While it runs, its value and text come from the process
// clock at each call, so a list that repaints on a timer shows the clock moving; frozen, or
// without a base or a start, it shows the server's text.
class CVxRunningTimeCell : public CVxViewCell {
public:
    static constexpr int64_t kNoTime = std::numeric_limits<int64_t>::max();
    static constexpr size_t kTextCapacity = 25;

    // Decimals: the second of the process's default time decimals.
    CVxRunningTimeCell();

    void Serialize(CVxBuffer& buffer, bool read) override;
    int64_t GetInt64() const override;
    const std::string& GetText() const override;
    std::unique_ptr<CVxViewCell> CreateEmpty() const override;

private:
    bool IsRunning() const;

    int64_t m_baseTime = kNoTime;
    int64_t m_startTime = kNoTime;
    uint8_t m_countUp = 1;
    uint8_t m_frozen = 0;
    uint8_t m_decimals;
    // The text of the running clock, made again at each GetText.
    mutable std::string m_runningText;
};
