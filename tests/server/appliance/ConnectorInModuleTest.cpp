/*
 * Runs module 3 with the real appliance connector on a simulated appliance, while a hook in place
 * of the kernel collects what the module sends. The fixture catches the connector made by the
 * module's factory, binds the module and greets it from three client processes. The test then
 * follows data both ways: a passing given to the connector has to leave once for each client, and
 * a request given to the module has to come back as a reply addressed to the process that asked.
 */
#include "core/comm/DecoderManagerMessageIds.h"
#include "core/comm/DecoderManagerPayloads.h"
#include "core/kernel/Message.h"
#include "server/app/VirtualDecoderManager.h"
#include "server/appliance/KTXConnector.h"
#include "server/appliance/SDKDecoder.h"
#include "server/appliance/SdkAccessors.h"
#include "server/appliance/SimulatedAppliance.h"
#include "server/appliance/SimulatedSdk.h"
#include "server/appliance/SimulatorScenario.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace DecoderManagerMessageIds;

namespace {

constexpr uint16_t kConsoleModule = 0x38;
constexpr ComputerId kConsoleComputer = 0x1234;
constexpr int64_t kUtc = 1'709'294'400'000'000;

// Module 3 with the real connector on a simulated appliance, greeted by three clients.
class ConnectorInModuleTest : public ::testing::Test {
protected:
    ConnectorInModuleTest() {
        m_appliance = std::make_shared<CSimulatedAppliance>(SimulatorScenario::BuiltIn(), m_clock);
        m_module =
            std::make_unique<CVirtualDecoderManager>([this](CKTXConnectorInterface::Owner& owner) {
                auto connector = std::make_unique<CKTXConnector>(owner, [this](CBaseModule&) {
                    return std::make_unique<CSimulatedSdk>(m_appliance);
                });
                // The module takes ownership of the connector; this raw pointer is kept for the
                // test's direct calls and is valid only while the module lives.
                m_connector = connector.get();
                return connector;
            });
        CBaseModule::KernelHooks hooks;
        hooks.kernelSendMessage = [this](std::unique_ptr<CMessage> message) {
            // Log items are left out so that the message counts in the test depend on client
            // traffic alone.
            if (message->GetId() != 0x3A) {  // log items
                m_sent.push_back(std::move(message));
            }
            return 1u;
        };
        m_module->Bind(reinterpret_cast<CModuleContainer*>(m_module.get()),
                       CVirtualDecoderManager::kModuleId, std::move(hooks));
        // The three clients share module and computer and differ in their process number, 4000 to
        // 4002, so one passing should later produce three messages.
        for (uint32_t process = 4000; process < 4003; ++process) {
            auto greeting = Request(VDM_Connect, process, true);
            VdmConnect connect;
            connect.WriteTo(*greeting);
            EXPECT_TRUE(m_module->HandleMessage(*greeting));
        }
        m_sent.clear();
    }

    static std::unique_ptr<CMessage> Request(uint16_t id, uint32_t process, bool fromLink) {
        auto message = std::make_unique<CMessage>(id, CVirtualDecoderManager::kModuleId, 1, 0);
        message->SetSource(kConsoleModule, process, kConsoleComputer);
        message->SetFromLink(fromLink);
        return message;
    }

    CKernelTestEnvironment m_environment;
    // Declared ahead of the appliance that is built on it, so the clock is destroyed after it.
    CManualClock m_clock{kUtc};
    std::shared_ptr<CSimulatedAppliance> m_appliance;
    CKTXConnector* m_connector = nullptr;
    std::unique_ptr<CVirtualDecoderManager> m_module;
    std::vector<std::unique_ptr<CMessage>> m_sent;
};

}  // namespace

TEST_F(ConnectorInModuleTest, PassingsReachEveryClientAndRequestsReachTheConnector) {
    ASSERT_NE(m_connector, nullptr);
    m_module->OnStart();
    EXPECT_NE(m_connector->GetSdkHandle(), 0U);
    EXPECT_NE(m_connector->GetApplianceHandle(), 0U);

    CSDKDecoder decoder(*m_module);
    // The decoder's id equals the loop id of the passing below; this setting is what ties loop 4
    // to timeline 0x0104.
    decoder.SetId(4);
    decoder.SetTimelineId(0x0104);
    m_connector->SetDecoderSetting(decoder);
    m_sent.clear();
    SdkPassing passing;
    passing.utcTime = kUtc;
    passing.localTime = kUtc;
    passing.passingId = 1;
    passing.loopId = 4;
    passing.transponder = 1234;
    m_connector->OnPassings(sdk::kChangeLive, {passing});
    ASSERT_EQ(m_sent.size(), 3U);
    for (const auto& sent : m_sent) {
        EXPECT_EQ(sent->GetId(), VDM_Passings);
        EXPECT_EQ(sent->GetDestinationModule(), kConsoleModule);
        EXPECT_EQ(sent->GetLength(), 88U);
    }

    // The module's own queue request runs the SDK's processing.
    m_sent.clear();
    // Sent with process 0 and not from the link, as the module's own request; it is handled
    // without a reply.
    auto process = Request(VDM_ProcessSdk, 0, false);
    EXPECT_FALSE(m_module->HandleMessage(*process));

    // A console's request for the I/O settings is answered by the connector.
    auto request = Request(VDM_GetIOEvents, 4000, true);
    const auto reply = m_module->HandleMessage(*request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetId(), VDM_GetIOEvents);
    EXPECT_EQ(reply->GetLength(), 40U);
    EXPECT_EQ(reply->GetDestinationProcess(), 4000U);
}
