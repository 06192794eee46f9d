/*
 * Binds a module to hooks that catch what would otherwise go to a kernel: sent messages, reads and
 * writes of settings, and requests to save them. The hooks store it in members that the accessors
 * return as copies under the same mutex, so a test can look while other threads are still logging.
 * WaitForLog polls LogTexts until a matching line turns up or the time runs out.
 */
#include "tests/feeds/FeedHostModule.h"

#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "tests/support/WaitUntil.h"

#include <utility>

namespace {

constexpr uint16_t kLogItem = 0x3A;

}  // namespace

FeedHostModule::FeedHostModule(uint16_t moduleId) {
    KernelHooks hooks;
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) -> uint32_t {
        std::lock_guard lock(m_mutex);
        // A log line arrives as an ordinary message with this id and is unpacked into category and
        // text; any other message is kept whole.
        if (message->GetId() == kLogItem) {
            message->Rewind();
            CLogItem item;
            item.Serialize(*message, true);
            m_log.emplace_back(item.GetCategory(), item.GetText());
        } else {
            m_sent.push_back(std::move(message));
        }
        return 1;
    };
    hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                    const std::string&) {
        std::lock_guard lock(m_mutex);
        const auto it = m_settings.find(key);
        if (it == m_settings.end()) {
            // A missing key leaves value as the caller passed it; the third argument is not
            // applied.
            return false;
        }
        value = it->second;
        return true;
    };
    hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
        std::lock_guard lock(m_mutex);
        m_settings[key] = value;
        return true;
    };
    hooks.kernelSaveSettings = [this] {
        std::lock_guard lock(m_mutex);
        ++m_fileWrites;
        return true;
    };
    // Every level is logged, so the tests see the informational lines too.
    SetMaxLogPriority(255);
    Bind(reinterpret_cast<CModuleContainer*>(this), moduleId, std::move(hooks));
}

std::unique_ptr<CMessage> FeedHostModule::HandleMessage(CMessage&) {
    return nullptr;
}

void FeedHostModule::NotifyClients(const CMessage&, uint32_t) {}

std::map<std::string, std::string> FeedHostModule::Settings() {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void FeedHostModule::SetSettings(std::map<std::string, std::string> settings) {
    std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
}

int FeedHostModule::SettingsFileWrites() {
    std::lock_guard lock(m_mutex);
    return m_fileWrites;
}

void FeedHostModule::Forget() {
    // Settings and the count of file writes are kept; only the log and the sent messages go.
    std::lock_guard lock(m_mutex);
    m_log.clear();
    m_sent.clear();
}

std::vector<std::string> FeedHostModule::LogTexts(const std::string& category) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto& [lineCategory, text] : m_log) {
        if (lineCategory == category) {
            texts.push_back(text);
        }
    }
    return texts;
}

bool FeedHostModule::WaitForLog(const std::string& category, const std::string& part,
                                std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            // LogTexts locks and unlocks on each poll, so other threads can add lines in between.
            // Holding m_mutex around this call would deadlock, as std::mutex is not recursive.
            for (const std::string& text : LogTexts(category)) {
                if (text.find(part) != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        timeout);
}
