// The data-feed module on a kernel of its own, for the test that kills it: it hosts one feed
// over a plain stream, applies the set-settings message that the program sends it with the
// payload below, prints "applied" and waits to be killed.
// Usage: datafeed_settings_child (the data folder is TRAMOX_DATA).
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/comm/FeedMessageIds.h"
#include "core/comm/FeedPayloads.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/KernelServiceSettings.h"
#include "core/kernel/KernelThread.h"
#include "core/kernel/Message.h"
#include "feeds/module/DataFeed.h"
#include "feeds/stream/OutputStream.h"
#include "server/app/DatafeedModule.h"
#include "tests/fakes/CommKernelKit.h"
#include "tests/fakes/TestPackage.h"
#include "tests/server/app/DatafeedSettingsPayload.h"

using namespace FeedMessageIds;

namespace {

// Set by the feed's constructor and polled by main. It is atomic because the kernel may build the
// feed on a thread of its own.
std::atomic<bool> g_feedMade{false};

class SettingsFeed : public CDataFeed {
public:
    SettingsFeed(CBaseModule& host, CRMComm& rmComm) : CDataFeed(host, rmComm) {
        // The stream loads its settings before it is handed over, because the local pointer is
        // empty after the move.
        auto stream = std::make_unique<COutputStream>(host, "DataFeed", "Vandrel", 50003);
        stream->LoadSettings();
        SetStream(std::move(stream));
        // Set last, so main cannot see the flag before the stream is in place.
        g_feedMade = true;
    }

    std::unique_ptr<CMessage> HandleMessage(uint16_t id, CMessage& message) override {
        // The line may appear only after ApplySettings has returned true: the test kills this
        // process as soon as it reads it.
        if (id == FEED_VandrelSetSettings && ApplySettings(message)) {
            std::printf("applied\n");
            // Output to a pipe is held in a buffer, and a kill discards that buffer. Without the
            // flush the test would wait for a line that never arrives.
            std::fflush(stdout);
        }
        return nullptr;
    }
    void OnTimer(int32_t) override {}
    void AttachRun(CRun*, uint32_t) override {}
    void DetachRun() override {}
    void Refresh() override {}
    void SendInitRecords() override {}
};

}  // namespace

int main() {
    CTestPackage package;
    CPackage::SetCurrent(&package);
    package.SetProcessKind(CKernelThread::kServerKind);
    KernelServiceSettings services = KernelServiceSettings::FromEnvironment(package);
    // These overrides must follow FromEnvironment, which would otherwise replace them, and precede
    // the kernel, which is built from them.
    services.connectionPort = 0;
    services.timeServicePort = 0;
    services.discovery.port = 0;
    // Socket addresses are in network byte order, hence htonl. The loopback address keeps
    // discovery traffic on this machine.
    services.discovery.broadcastAddress = htonl(INADDR_LOOPBACK);
    // Declared before the kernel that takes it by reference, so it is also destroyed after it on
    // the early return.
    commkernel::DrainingObserver observer;
    CKernelThread kernel(observer, services);
    observer.SetKernelQueue(&kernel);
    // Modules are added only to a kernel that has reported ready. Exit code 2 tells this failure
    // apart from the death by signal that the test expects.
    if (!observer.WaitFor(NotificationId(KernelNotification::kKernelReady))) {
        return 2;
    }
    kernel.AddModule(GetDatafeedModuleInfo([](CBaseModule& host, CRMComm& rmComm) {
        std::vector<std::unique_ptr<CDataFeed>> feeds;
        feeds.push_back(std::make_unique<SettingsFeed>(host, rmComm));
        return feeds;
    }));
    observer.StartStopModule(CDatafeedModule::kModuleId, true);
    // The wait's result is ignored: the flag alone ends the loop, looked at again about every 20
    // ms. The message below is posted only once there is a feed to receive it.
    while (!g_feedMade) {
        observer.WaitFor(0xFFFF, std::chrono::milliseconds(20));
    }
    auto message =
        std::make_unique<CMessage>(FEED_VandrelSetSettings, CDatafeedModule::kModuleId, 0, 0);
    message->SetSource(CDatafeedModule::kModuleId, 0, 0);
    // The payload has to be written before the post, since the move leaves the pointer empty.
    DatafeedSettingsPayload().WriteTo(*message);
    kernel.PostMessage(std::move(message));
    // Killed here.
    for (;;) {
        // Returning from main would destroy the kernel in an orderly way, and the test is about an
        // end without any cleanup.
        observer.WaitFor(0xFFFF, std::chrono::seconds(60));
    }
}
