#pragma once

#include "core/kernel/BaseModule.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The result manager's module as a replay runs it: no kernel and no thread, only the messages
// its run sends (kept in order until the replay takes them) and the lines it logs.
struct RaceCaseLapEdit;

class CReplayModule : public CBaseModule {
public:
    static constexpr uint16_t kModuleId = 5;

    // The operator's new lap row as a lap view sends it, after the run id, read from the start:
    // what the result table takes for a row edited by hand.
    static std::unique_ptr<CMessage> LapEditMessage(const RaceCaseLapEdit& edit);

    struct LogLine {
        std::string category;
        std::string text;
    };

    CReplayModule();

    std::unique_ptr<CMessage> HandleMessage(CMessage&) override { return nullptr; }
    void NotifyClients(const CMessage&, uint32_t) override {}
    // Every line is kept, whatever its level: the replay shows what the engine said.
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override;

    // The oldest message sent and not yet taken; null when none waits.
    std::unique_ptr<CMessage> TakeSent();
    // The lines logged since the last call.
    std::vector<LogLine> TakeLog();

private:
    std::deque<std::unique_ptr<CMessage>> m_sent;
    std::vector<LogLine> m_log;
};
