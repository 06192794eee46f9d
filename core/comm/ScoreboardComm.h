#pragma once

#include "core/comm/FeedComm.h"

// The scoreboard feed's settings: the stream's own and the feed's.
struct ScoreboardSettings : CPayload<ScoreboardSettings> {
    int32_t corEnable = 0;
    int32_t enableSP = 0;
    int32_t enableSR = 0;
    int32_t numberOfLines = 0xffff;
    uint8_t legacyMode = 0;
    uint8_t autoRefreshMode = 0;
    int32_t autoRefreshInterval = -1;
    template <typename F>
    void Fields(F& f) {
        f(corEnable); f(enableSP); f(enableSR); f(numberOfLines); f(legacyMode);
        f(autoRefreshMode); f(autoRefreshInterval);
    }
};

// The console's mirror of the scoreboard feed.
class CScoreboardComm : public CFeedComm {
public:
    static constexpr int32_t kDefaultTcpPort = 50000;

    explicit CScoreboardComm(CDatafeedComm* owner) : CFeedComm(owner, kDefaultTcpPort) {}

    bool ReadExtraSettings(CMessage& message) override;
    bool SendSettings() override;
    bool RequestSettings() override;
    // Restarts the stream's output with its first records.
    bool Refresh();
    // The feed follows the run unless its current run is running.
    bool AttachRun(uint32_t runId);

    ScoreboardSettings& GetScoreboardSettings() { return m_scoreboard; }

private:
    ScoreboardSettings m_scoreboard;
};
