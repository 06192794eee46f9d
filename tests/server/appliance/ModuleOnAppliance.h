#pragma once

#include "core/kernel/Message.h"
#include "server/app/VirtualDecoderManager.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/RecordingLogWriter.h"
#include "tests/fakes/WireBytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Module 3 with its real connector on a simulated appliance, bound as a kernel would bind it:
// requests arrive as kernel messages from a greeted console, replies come back addressed to it,
// broadcasts reach the console as the kernel would send them, and the module's messages to
// itself (the SDK's processing) are delivered when the test pumps them. Settings and log lines
// stay in the harness.
class ModuleOnAppliance {
public:
    static constexpr uint16_t kConsoleModule = 0x38;
    static constexpr uint32_t kConsoleProcess = 4000;
    // The process the server's own modules speak from.
    static constexpr uint32_t kOwnModulesProcess = 1;
    // The session the module's connector opens; a test may give its own.
    using SdkFactory =
        std::function<std::unique_ptr<CSimulatedSdk>(std::shared_ptr<CSimulatedAppliance>)>;

    // The appliance of the JSON scenario, its clock the environment's manual clock at noon of
    // 1 March 2024.
    explicit ModuleOnAppliance(const std::string& scenario, SdkFactory sdkFactory = {});
    ~ModuleOnAppliance();

    // Starts the module and greets it from the console, or from another module of the server
    // (the J6 data manager is the one that takes the onboard reports).
    void Start(uint16_t greetingModule = kConsoleModule);
    // A further client's greeting, from the module of the console's process.
    void Greet(uint16_t module);
    // A decoder configured for the key in the module's settings, read at start.
    void Configure(uint32_t index, uint32_t key, uint32_t timeline);
    // Connects with the master claim byte and the allow-changes value and lets the first
    // heartbeat decide the role; what that reported is cleared unless kept.
    void Connect(uint8_t claimMaster, int32_t allowChanges, bool keepReports = false);
    void ConnectAsMaster();

    // A request from the console (over a link, so only console requests are served) or from the
    // server's own modules; the reply, or null. The module's own messages are pumped after it.
    std::unique_ptr<CMessage> Send(uint16_t id, const Bytes& payload = {}, bool fromLink = true);
    // Delivers the messages the module sent itself, and what the SDK has queued.
    void Pump();
    // Time passes: the appliance reports what fell due, the module processes it and its timer
    // ticks.
    void Pass(int64_t us);

    // Broadcasts the console received since the last Clear, by id, payloads only.
    std::vector<Bytes> Received(uint16_t id) const;
    // Every id received, in order.
    std::vector<uint16_t> ReceivedIds() const;
    // The id and payload of every message sent to the process since the last Clear, in order.
    std::vector<std::pair<uint16_t, Bytes>> ReceivedBy(uint32_t process) const;
    void Clear();
    bool Logged(const std::string& text) const;
    size_t CountLogged(const std::string& text) const;
    const RecordingLogWriter::Line* FindLog(const std::string& text) const;

    // The process package of the module with the shared clock open and, as its counter, the
    // manual clock's; made before Start.
    CPackage& UseSharedClock();

    CKernelTestEnvironment environment;
    std::shared_ptr<CSimulatedAppliance> appliance;
    CKTXConnector* connector = nullptr;
    std::map<std::string, std::string> settings;
    // The settings as the module's last save-now left them in its file: what a restart after a
    // kill reads.
    std::map<std::string, std::string> savedSettings;
    std::vector<RecordingLogWriter::Line> lines;

private:
    class Module;
    class ManualCounterPackage;

    std::unique_ptr<ManualCounterPackage> m_package;
    std::unique_ptr<Module> m_module;
    std::deque<std::unique_ptr<CMessage>> m_ownMessages;
    std::vector<std::unique_ptr<CMessage>> m_received;
    uint32_t m_requestNumber = 1;
};

// The decoder configured for the key at the index of module 3's settings, as start-up reads it.
void ConfigureDecoder(std::map<std::string, std::string>& settings, uint32_t index, uint32_t key,
                      uint32_t timeline);

// Tests that make one module on its own appliance at a time: each brings its own process
// environment, so the one before goes first.
class ModuleOnApplianceTest : public ::testing::Test {
protected:
    ModuleOnAppliance& Make(const std::string& scenario,
                            ModuleOnAppliance::SdkFactory sdkFactory = {});

private:
    std::unique_ptr<ModuleOnAppliance> m_made;
};
