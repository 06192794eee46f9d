#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A feed host for the feed tests: it keeps its settings in a map, counts the writes of its
// settings file and keeps its log lines and the other messages it sends. The feeds' transports
// log from threads of their own, so everything it keeps is guarded.
class FeedHostModule : public CBaseModule {
public:
    explicit FeedHostModule(uint16_t moduleId = 32);

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;

    std::map<std::string, std::string> Settings();
    void SetSettings(std::map<std::string, std::string> settings);
    int SettingsFileWrites();
    // Forgets the log lines and messages kept so far.
    void Forget();
    // The texts of the log lines of a category so far.
    std::vector<std::string> LogTexts(const std::string& category);
    // Waits for a log line of the category that contains the part.
    bool WaitForLog(const std::string& category, const std::string& part,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_settings;           // guarded by m_mutex
    int m_fileWrites = 0;                                    // guarded by m_mutex
    std::vector<std::pair<std::string, std::string>> m_log;  // guarded by m_mutex
    std::vector<std::unique_ptr<CMessage>> m_sent;           // guarded by m_mutex
};
