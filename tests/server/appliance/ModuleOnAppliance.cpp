/*
 * Runs the real decoder manager module against a simulated appliance, with the harness standing in
 * for the kernel. Requests go straight into HandleMessage; what the module sends through the
 * kernel gathers in m_received, and what it sends itself waits in m_ownMessages until Pump feeds
 * it back. Pass moves the manual clock and the appliance together before the module's timer ticks.
 * The calls build on each other: Configure fills the settings, Start brings the module up and
 * greets it, and Connect then opens the appliance session.
 */
#include "tests/server/appliance/ModuleOnAppliance.h"

#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "tests/server/appliance/SimulatorTestKit.h"

#include <gtest/gtest.h>

using namespace DecoderManagerMessageIds;

namespace {

constexpr ComputerId kConsoleComputer = 0x1234;
// The kernel hook drops messages with this id, so they never show up among the received messages.
constexpr uint16_t kLogItem = 0x3A;

}  // namespace

// Module 3 whose log lines the harness keeps.
class ModuleOnAppliance::Module : public CVirtualDecoderManager {
public:
    // The lines are held by reference, so the vector must outlive the module, which may log until
    // its destruction ends.
    Module(const ConnectorFactory& factory, std::vector<RecordingLogWriter::Line>& lines)
        : CVirtualDecoderManager(factory), m_lines(lines) {}
    void WriteLog(const std::string& category, const std::string& text, uint8_t level,
                  uint32_t context) override {
        m_lines.push_back({category, text, level, context});
    }

private:
    std::vector<RecordingLogWriter::Line>& m_lines;
};

// A package whose counter is the manual clock's, so that the shared clock reads the test's time.
class ModuleOnAppliance::ManualCounterPackage : public CTestPackage {
public:
    explicit ManualCounterPackage(CManualClock& clock) : m_clock(clock) {}
    int64_t GetCounterTimeUs() override { return m_clock.GetCounterTimeUs(); }

private:
    CManualClock& m_clock;
};

ModuleOnAppliance::ModuleOnAppliance(const std::string& scenario, SdkFactory sdkFactory) {
    // Set first, so that the appliance is built on a clock that already reads the start time.
    environment.Clock().Set(simtest::kStartUtc);
    appliance = simtest::MakeAppliance(scenario, environment.Clock());
    if (!sdkFactory) {
        sdkFactory = [](std::shared_ptr<CSimulatedAppliance> shared) {
            return std::make_unique<CSimulatedSdk>(std::move(shared));
        };
    }
    m_module = std::make_unique<Module>(
        [this, sdkFactory](CKTXConnectorInterface::Owner& owner) {
            // The inner factory reads the appliance member when the session is opened, not when
            // the lambda is made. Both lambdas hold this, so the harness must stay at one address
            // while the module lives.
            auto made = std::make_unique<CKTXConnector>(
                owner, [this, sdkFactory](CBaseModule&) { return sdkFactory(appliance); });
            // Taken before ownership passes to the caller: the pointer does not own the connector
            // and is good only while the connector lives.
            connector = made.get();
            return made;
        },
        lines);
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
        if (message->GetId() != kLogItem) {
            m_received.push_back(std::move(message));
        }
        return 1U;
    };
    // Queued rather than handled at once, so the module is not entered again from inside the call
    // that sent the message.
    hooks.threadSendMessage = [this](std::unique_ptr<CMessage> message) {
        m_ownMessages.push_back(std::move(message));
    };
    // An absent key still fills in the default; the return value alone tells whether the key was
    // there.
    hooks.kernelGetSetting = [this](const std::string& key, std::string& value,
                                    const std::string& defaultValue) {
        const auto it = settings.find(key);
        value = it != settings.end() ? it->second : defaultValue;
        return it != settings.end();
    };
    hooks.kernelSetSetting = [this](const std::string& key, const std::string& value) {
        settings[key] = value;
        return true;
    };
    // Changes reach savedSettings only here, as a copy of the whole map, so a setting changed but
    // not saved is visible as a difference between the two maps.
    hooks.kernelSaveSettings = [this] {
        savedSettings = settings;
        return true;
    };
    m_module->Bind(reinterpret_cast<CModuleContainer*>(m_module.get()),
                   CVirtualDecoderManager::kModuleId, std::move(hooks));
}

ModuleOnAppliance::~ModuleOnAppliance() {
    // Shutting down still reports to the harness.
    m_module.reset();
    // The current package must point back at the environment's before m_package is destroyed with
    // the members, or it would be left dangling.
    if (m_package) {
        CPackage::SetCurrent(&environment.Package());
    }
}

CPackage& ModuleOnAppliance::UseSharedClock() {
    m_package = std::make_unique<ManualCounterPackage>(environment.Clock());
    EXPECT_TRUE(m_package->Init());
    CPackage::SetCurrent(m_package.get());
    return *m_package;
}

// The assertion in Greet ends only Greet, so the client count is checked again here. Clear then
// drops what start-up and the greeting produced, and a test begins with empty records.
void ModuleOnAppliance::Start(uint16_t greetingModule) {
    m_module->OnStart();
    Greet(greetingModule);
    ASSERT_EQ(m_module->GetClientCount(), 1U);
    Clear();
}

void ModuleOnAppliance::Greet(uint16_t module) {
    VdmConnect greeting;
    CMessage request(VDM_Connect, CVirtualDecoderManager::kModuleId, 1, 0);
    request.SetSource(module, kConsoleProcess, kConsoleComputer);
    request.SetFromLink(true);
    greeting.WriteTo(request);
    // Writing left the position at the end; the module has to read from the beginning.
    request.Rewind();
    const auto reply = m_module->HandleMessage(request);
    Pump();
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->GetId(), VDM_Connect);
}

void ModuleOnAppliance::Configure(uint32_t index, uint32_t key, uint32_t timeline) {
    ConfigureDecoder(settings, index, key, timeline);
}

// The heartbeat time is in milliseconds and Pass takes microseconds, hence the factor of 1000. If
// the connection fails, the assertion returns before Clear and the reports and log lines remain
// for the test to look at.
void ModuleOnAppliance::Connect(uint8_t claimMaster, int32_t allowChanges, bool keepReports) {
    Send(VDM_ConnectAppliance, WireBytes()
                                   .Text("j6")
                                   .Text("10.0.0.1")
                                   .Text("tramox")
                                   .Text("quarp")
                                   .U8(claimMaster)
                                   .I32(allowChanges)
                                   .Get());
    // The system setup list starts the heartbeat, which decides the role.
    Pass(CKTXConnector::kHeartbeatMinimumMs * 1000);
    ASSERT_TRUE(connector->IsConnected());
    if (!keepReports) {
        Clear();
    }
}

void ModuleOnAppliance::ConnectAsMaster() {
    Connect(1, 1);
    ASSERT_EQ(connector->GetRole(), CKTXConnector::kRoleMaster);
}

std::unique_ptr<CMessage> ModuleOnAppliance::Send(uint16_t id, const Bytes& payload,
                                                  bool fromLink) {
    CMessage request(id, CVirtualDecoderManager::kModuleId, 1, 0);
    request.SetSource(kConsoleModule, fromLink ? kConsoleProcess : kOwnModulesProcess,
                      kConsoleComputer);
    request.SetFromLink(fromLink);
    // Each request carries a new tag, counted from 1.
    request.SetRequestTag(m_requestNumber++);
    request.PutBytes(payload.data(), payload.size());
    request.Rewind();
    // The reply is taken before pumping, so it is the direct answer to the request; whatever the
    // module does afterwards shows up in the received messages.
    std::unique_ptr<CMessage> reply = m_module->HandleMessage(request);
    Pump();
    return reply;
}

void ModuleOnAppliance::Pump() {
    // Whatever the SDK holds is processed once its queue message arrives; the simulated session
    // posts one whenever something waits.
    for (int round = 0; round < 100 && !m_ownMessages.empty(); ++round) {
        // Taken off the queue before it is handled, since handling it may append further messages.
        // The limit of 100 rounds ends the loop even if every message posts another; the rest
        // stays queued for the next Pump.
        std::unique_ptr<CMessage> message = std::move(m_ownMessages.front());
        m_ownMessages.pop_front();
        message->Rewind();
        m_module->HandleMessage(*message);
    }
}

// The order matters: the appliance runs up to the new time, the module processes those reports,
// and only then does its timer tick, with a second Pump for what the tick posted. There is one
// tick per call however long the time, so a test that needs several ticks must call this several
// times.
void ModuleOnAppliance::Pass(int64_t us) {
    environment.Clock().Advance(us);
    appliance->RunUntil(environment.Clock().GetClockTimeUs());
    Pump();
    m_module->OnTimer();
    Pump();
}

std::vector<std::pair<uint16_t, Bytes>> ModuleOnAppliance::ReceivedBy(uint32_t process) const {
    std::vector<std::pair<uint16_t, Bytes>> found;
    for (const auto& message : m_received) {
        if (message->GetDestinationProcess() == process) {
            found.emplace_back(message->GetId(), Content(*message));
        }
    }
    return found;
}

// Matches on the id alone, whatever process the message was addressed to; ReceivedBy tells the
// destinations apart.
std::vector<Bytes> ModuleOnAppliance::Received(uint16_t id) const {
    std::vector<Bytes> found;
    for (const auto& message : m_received) {
        if (message->GetId() == id) {
            found.push_back(Content(*message));
        }
    }
    return found;
}

std::vector<uint16_t> ModuleOnAppliance::ReceivedIds() const {
    std::vector<uint16_t> ids;
    for (const auto& message : m_received) {
        ids.push_back(message->GetId());
    }
    return ids;
}

// Settings and messages still waiting in m_ownMessages are kept.
void ModuleOnAppliance::Clear() {
    m_received.clear();
    lines.clear();
}

bool ModuleOnAppliance::Logged(const std::string& text) const {
    return FindLog(text) != nullptr;
}

size_t ModuleOnAppliance::CountLogged(const std::string& text) const {
    size_t count = 0;
    for (const auto& line : lines) {
        count += line.text == text ? 1 : 0;
    }
    return count;
}

// Finds the first line whose whole text is equal, not one that contains it. The pointer goes into
// the vector, so the next logged line or a Clear may invalidate it.
const RecordingLogWriter::Line* ModuleOnAppliance::FindLog(const std::string& text) const {
    for (const auto& line : lines) {
        if (line.text == text) {
            return &line;
        }
    }
    return nullptr;
}

void ConfigureDecoder(std::map<std::string, std::string>& settings, uint32_t index, uint32_t key,
                      uint32_t timeline) {
    const std::string prefix = "KTX/Decoders/Decoder" + std::to_string(index);
    // The count follows the index just written, so decoders are configured in rising order from 0:
    // writing index 1 and then index 0 would leave a count of 1.
    settings["KTX/Decoders/Count"] = std::to_string(index + 1);
    settings[prefix + "/DecoderID"] = std::to_string(key);
    settings[prefix + "/TimelineID"] = std::to_string(timeline);
    settings[prefix + "/Photocell1Input"] = "0";
    settings[prefix + "/Photocell2Input"] = "0";
    settings[prefix + "/StartPulseInput"] = "0";
}

ModuleOnAppliance& ModuleOnApplianceTest::Make(const std::string& scenario,
                                               ModuleOnAppliance::SdkFactory sdkFactory) {
    // Assigning alone would construct the new harness before destroying the old one, and their two
    // environments would overlap.
    m_made.reset();
    m_made = std::make_unique<ModuleOnAppliance>(scenario, std::move(sdkFactory));
    return *m_made;
}
