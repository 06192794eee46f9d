// The local app-feed module's messages as consoles, its own feed client and the server's result
// manager send them: ids of its protocol and others, with fuzzed payloads, between its periodic
// steps. Nothing crashes, every answer goes back to the sender of a subscription, and a sender
// is listed at most once however often it subscribes.
#include "core/comm/FeedMessageIds.h"
#include "core/kernel/Message.h"
#include "feeds/host/AppFeed.h"
#include "feeds/module/DataFeed.h"
#include "tests/fakes/KernelTestEnvironment.h"
#include "tests/fuzz/FuzzTarget.h"

#include <memory>
#include <string>
#include <vector>

using namespace FeedMessageIds;

namespace {

constexpr uint16_t kIds[] = {FEED_Connect,          FEED_Disconnect,         FEED_AppFeedStatus,
                             FEED_AppFeedSettings,  FEED_AppFeedSetSettings, FEED_AppFeedRunFlags,
                             FEED_AppFeedAttachRun, FEED_AppFeedRefresh,     FEED_ScoreboardStatus};
constexpr uint16_t kSenders[] = {0x38, 5, CAppFeed::kModuleId};
constexpr uint32_t kProcesses = 3;

}  // namespace

std::vector<std::string> MakeFuzzSeeds() {
    // id choice, sender choice, process, payload length, payload
    return {
        std::string("\x00\x00\x01\x00", 4),
        std::string("\x00\x02\x01\x10", 4) + std::string("\x05\x00\x00\x00host\x00\x00\x00\x00"
                                                         "\x01\x00\x00\x00\x0A\x00\x00\x02",
                                                         16),
        std::string("\x02\x00\x02\x08", 4) + std::string(8, '\x01'),
        std::string("\x01\x00\x01\x00\x06\x00\x00\x04\x01\x02\x03\x04", 12),
        "",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CKernelTestEnvironment environment;
    // No feeds: the module's own dispatch and its feed client are under test here; the feed's
    // payloads have a target of their own.
    CAppFeed module([](CBaseModule&, CRMComm&) { return std::vector<std::unique_ptr<CDataFeed>>(); });
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
    module.Bind(reinterpret_cast<CModuleContainer*>(&module), CAppFeed::kModuleId,
                std::move(hooks));
    module.OnStart();
    FuzzInput input(data, size);
    size_t subscriptions = 0;
    while (!input.Empty()) {
        const uint16_t id = kIds[input.Byte() % std::size(kIds)];
        const uint16_t sender = kSenders[input.Byte() % std::size(kSenders)];
        const uint32_t process = input.Byte() % kProcesses;
        const std::string payload = input.Bytes(input.Byte());
        CMessage message(id, CAppFeed::kModuleId, 0, 0);
        message.SetSource(sender, process, environment.Package().GetMacAddress());
        message.PutBytes(payload.data(), payload.size());
        message.Rewind();
        const std::unique_ptr<CMessage> reply = module.HandleMessage(message);
        if (reply) {
            FUZZ_CHECK(reply->GetDestinationModule() == sender);
            FUZZ_CHECK(reply->GetDestinationProcess() == process);
        }
        if (id == FEED_Connect && payload.empty() && sender != 5) {
            ++subscriptions;
        }
        FUZZ_CHECK(module.GetClientCount() <= kProcesses * std::size(kSenders));
        FUZZ_CHECK(module.GetClientCount() <= subscriptions);
        module.OnTimer();
    }
    return 0;
}
