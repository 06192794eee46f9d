#pragma once

#include "core/comm/DataManagerMessageIds.h"
#include "core/comm/DataManagerPayloads.h"
#include "core/kernel/LogItem.h"
#include "core/kernel/Message.h"
#include "core/model/BaseEvent.h"
#include "server/data/DataManager.h"
#include "server/data/DataVersion.h"
#include "server/data/StoredForms.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/server/data/FaultyFileOperations.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The data manager module driven as its container would: messages handed to HandleMessage from
// client addresses, what it sends kept from its kernel hook, log items read back. A test
// restarts it on the same data folder to see what it kept.
class DataManagerHarness : public ::testing::Test {
protected:
    static constexpr uint16_t kLogItem = 0x3A;
    static constexpr uint16_t kConsole = 0x38;
    static constexpr uint16_t kResultManager = 5;
    static constexpr uint32_t kProcess = 7;
    static constexpr uint64_t kComputer = 0xA0A0;

    // Little-endian bytes of the values, as the files and messages hold them.
    static std::string U32(uint32_t value) {
        return std::string(reinterpret_cast<const char*>(&value), 4);
    }
    static std::string Text(const std::string& text) {
        return U32(static_cast<uint32_t>(text.size())) + text;
    }
    static std::string Bytes(const CVxBuffer& buffer) {
        return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
    }

    void SetUp() override { Start(); }

    // The module under test; a test's own lists come in through a subclass of the module.
    virtual std::unique_ptr<CDataManager> MakeManager(CDataFileOperations& operations) {
        return std::make_unique<CDataManager>(operations);
    }

    void Start() {
        m_manager = MakeManager(m_operations);
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            m_sent.push_back(std::move(message));
            return 1u;
        };
        // What the module posts to itself waits, as in its queue, until the test hands it back.
        hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
            message->SetSource(CDataManager::kModuleId, 0, 0);
            m_posted.push_back(std::move(message));
        };
        hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                        const std::string& fallback) {
            const auto found = m_settings.find(key);
            value = found != m_settings.end() ? found->second : fallback;
            return found != m_settings.end();
        };
        // Any non-null container marks the module as bound.
        m_manager->Bind(reinterpret_cast<CModuleContainer*>(m_manager.get()),
                        CDataManager::kModuleId, std::move(hooks));
        m_manager->SetMaxLogPriority(255);
        m_manager->OnStart();
    }
    // The module goes away (saving what changed) and a new one starts on the same folder.
    void Restart() {
        m_manager.reset();
        m_sent.clear();
        m_posted.clear();
        Start();
    }
    // The messages the module posted to itself, handed to it in the order posted, as its
    // container would once it comes to them.
    void DeliverPosted() {
        std::vector<std::unique_ptr<CMessage>> posted = std::move(m_posted);
        m_posted.clear();
        for (auto& message : posted) {
            message->Rewind();
            m_manager->HandleMessage(*message);
        }
    }

    std::filesystem::path DataFile(const std::string& name) const {
        return std::filesystem::path(m_environment.Data().Path()) / "Data" / name;
    }
    // Events.data holding the events in their stored form, for the data manager to load when
    // it starts.
    void WriteEventsFile(const std::vector<CBaseEvent*>& events) const {
        CVxBuffer buffer(256);
        buffer.PutUInt32(kDataVersion).PutUInt32(static_cast<uint32_t>(events.size()));
        for (CBaseEvent* event : events) {
            WriteStored(buffer, *event);
        }
        WriteFile(DataFile("Events.data"), Bytes(buffer));
    }

    std::unique_ptr<CMessage> FromClient(uint16_t id, uint16_t module,
                                         const std::function<void(CVxBuffer&)>& write = {},
                                         int64_t tag = 0, uint32_t process = kProcess) {
        auto message = std::make_unique<CMessage>(id, CDataManager::kModuleId, 0, 0);
        message->SetSource(module, process, kComputer);
        message->SetRequestTag(tag);
        if (write) {
            write(*message);
        }
        message->Rewind();
        return message;
    }
    std::unique_ptr<CMessage> Handle(uint16_t id, uint16_t module,
                                     const std::function<void(CVxBuffer&)>& write = {},
                                     int64_t tag = 0, uint32_t process = kProcess) {
        auto message = FromClient(id, module, write, tag, process);
        auto reply = m_manager->HandleMessage(*message);
        if (reply) {
            reply->Rewind();
        }
        DeliverEchoNotes();
        return reply;
    }
    // The note that stores held competitor changes comes once the module's queue is empty, as
    // it is after every message a test hands it.
    void DeliverEchoNotes() {
        for (auto it = m_posted.begin(); it != m_posted.end();) {
            if ((*it)->GetId() != CDataManager::kStoreHeldEchoes) {
                ++it;
                continue;
            }
            std::unique_ptr<CMessage> note = std::move(*it);
            it = m_posted.erase(it);
            note->Rewind();
            m_manager->HandleMessage(*note);
        }
    }
    void Greet(uint16_t module, uint32_t process = kProcess) {
        auto reply = Handle(
            DM_Connected, module,
            [](CVxBuffer& b) { DMGreeting{1, kDataManagerProtocol}.WriteTo(b); }, 0, process);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->GetId(), DM_Connected);
    }

    // The messages sent other than log items.
    std::vector<CMessage*> Sent() {
        std::vector<CMessage*> sent;
        for (auto& message : m_sent) {
            if (message->GetId() != kLogItem) {
                sent.push_back(message.get());
            }
        }
        return sent;
    }
    // Forgets the messages sent so far but the log items.
    void DropSent() {
        std::erase_if(m_sent, [](const auto& message) { return message->GetId() != kLogItem; });
    }
    std::vector<CLogItem> Logs() {
        std::vector<CLogItem> logs;
        for (auto& message : m_sent) {
            if (message->GetId() == kLogItem) {
                message->Rewind();
                CLogItem item;
                item.Serialize(*message, true);
                logs.push_back(item);
            }
        }
        return logs;
    }
    bool Logged(const std::string& fragment, uint8_t level = 0) {
        for (const CLogItem& item : Logs()) {
            if (item.GetText().find(fragment) != std::string::npos &&
                (level == 0 || item.GetPriority() == level)) {
                return true;
            }
        }
        return false;
    }

    CKernelTestEnvironment m_environment;
    FaultyFileOperations m_operations;
    std::map<std::string, std::string> m_settings;  // the module's settings in the kernel
    std::vector<std::unique_ptr<CMessage>> m_sent;
    std::vector<std::unique_ptr<CMessage>> m_posted;  // posted to itself, not yet delivered
    std::unique_ptr<CDataManager> m_manager;
};
