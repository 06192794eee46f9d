/*
 * Carries messages between one view generator and its client endpoints through a single queue.
 * What a bound module sends passes through its send hook into FromServer or FromClient, which
 * stamps the source address, queues the message and calls Pump. Pump hands each message to
 * Deliver, which picks the generator or the endpoint with the matching address. A reply of the
 * generator enters again through FromServer and so waits behind whatever is already queued.
 */
#include "tests/fakes/ViewLoopback.h"

#include "core/comm/RMComm.h"
#include "core/comm/ResultManagerMessageIds.h"
#include "core/comm/VxView.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"

#include <utility>

namespace {

// Any non-null container marks a module as bound; the loopback's modules have none.
CModuleContainer* NoContainer(CBaseModule* module) {
    // The result is only a non-null mark made from the module's own address; no container lives
    // there, so it must not be dereferenced.
    return reinterpret_cast<CModuleContainer*>(module);
}

// A module whose messages go where the loopback says and whose log lines are kept.
class LoopbackModule : public CBaseModule {
public:
    struct LogLine {
        std::string category;
        std::string text;
    };

    LoopbackModule(uint16_t moduleId, std::function<void(std::unique_ptr<CMessage>)> send) {
        KernelHooks hooks;
        hooks.kernelSendMessage = [send = std::move(send)](std::unique_ptr<CMessage> message) {
            send(std::move(message));
            return 1u;
        };
        Bind(NoContainer(this), moduleId, std::move(hooks));
    }

    std::unique_ptr<CMessage> HandleMessage(CMessage& /*message*/) override { return nullptr; }
    void NotifyClients(const CMessage& /*message*/, uint32_t /*flag*/) override {}
    void WriteLog(const std::string& category, const std::string& text, uint8_t /*level*/,
                  uint32_t /*context*/) override {
        // Level and context are dropped; category and text are all that GetLogLines needs.
        m_log.push_back({category, text});
    }

    std::vector<LogLine> m_log;
};

}  // namespace

class ViewLoopback::ServerModule : public LoopbackModule {
public:
    using LoopbackModule::LoopbackModule;
};

// ---------------------------------------------------------------------------------------------
// Client

ViewLoopback::Client::Client(ViewLoopback& loopback, uint16_t module, uint32_t process,
                             ComputerId computer)
    : m_moduleId(module), m_process(process), m_computer(computer) {
    // The send function holds a reference to the loopback, so a client must not outlive it.
    m_module = std::make_unique<LoopbackModule>(
        module, [&loopback, module, process, computer](std::unique_ptr<CMessage> message) {
            loopback.FromClient(std::move(message), module, process, computer);
        });
    m_comm = std::make_unique<CRMComm>(m_module.get(), 1);
    // The endpoint has to be registered before OnServerConnection, because answers pumped during
    // that call are delivered through it. It captures this, so the client must stay at one address
    // in memory.
    loopback.m_endpoints.push_back(
        {module, process, computer, [this](CMessage& message) { m_comm->HandleMessage(message); }});
    m_comm->OnServerConnection(kServerModule, kServerProcess, kServerComputer, true);
    loopback.Pump();
}

// Members are destroyed in reverse order, so the CRMComm goes before the module whose pointer it
// was given.
ViewLoopback::Client::~Client() = default;

CVxView* ViewLoopback::Client::Subscribe(const std::string& name, const CParameters& parameters,
                                         CVxViewObserver* observer) {
    CVxView* view = m_comm->GetView(name, false, parameters, 0);
    if (view != nullptr) {
        // The subscription is pumped from inside this call. When Subscribe itself runs within a
        // delivery, Pump is already active and the answer arrives only after that delivery has
        // ended.
        view->AttachObserver(observer);
    }
    return view;
}

// ---------------------------------------------------------------------------------------------
// Loopback

ViewLoopback::ViewLoopback(CViewGenerator::Registry registry, CBaseDataCommInterface* data) {
    m_server = std::make_unique<ServerModule>(
        kServerModule,
        [this](std::unique_ptr<CMessage> message) { FromServer(std::move(message)); });
    // The generator is given a pointer to the server module, so the module is made first and
    // outlives it.
    m_generator = std::make_unique<CViewGenerator>(m_server.get(), data, std::move(registry));
}

ViewLoopback::~ViewLoopback() {
    // Clients leave first; what they send on the way out is no longer delivered.
    m_endpoints.clear();
    // What a departing client sends can still reach the generator, which is therefore destroyed
    // after the clients; an answer finds no endpoint and is dropped.
    m_clients.clear();
    m_generator.reset();
    m_queue.clear();
}

CBaseModule& ViewLoopback::Server() {
    return *m_server;
}

ViewLoopback::Client& ViewLoopback::AddClient() {
    // The counter starts at 0x100, so the first client gets process 0x100 and the next 0x101,
    // which keeps their addresses apart.
    return AddClient(0x20, m_nextProcess++, 0x00C11E47ULL);
}

ViewLoopback::Client& ViewLoopback::AddClient(uint16_t module, uint32_t process,
                                              ComputerId computer) {
    m_clients.push_back(std::make_unique<Client>(*this, module, process, computer));
    return *m_clients.back();
}

void ViewLoopback::Connect(CBaseModule& module, uint16_t moduleId, uint32_t process,
                           ComputerId computer, Delivery deliver) {
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [this, moduleId, process,
                               computer](std::unique_ptr<CMessage> message) {
        FromClient(std::move(message), moduleId, process, computer);
        return 1u;
    };
    // Binding only sets up the routes. Unlike the Client constructor, nothing here tells the
    // module that module 5 is connected.
    module.Bind(NoContainer(&module), moduleId, std::move(hooks));
    m_endpoints.push_back({moduleId, process, computer, std::move(deliver)});
}

void ViewLoopback::Disconnect(uint16_t module, uint32_t process, ComputerId computer) {
    // Only the subscriptions go: the address keeps its entry in m_endpoints, so a later message to
    // it is still delivered.
    m_generator->RemoveSubscriber(module, process, computer, CViewRequests::kAnyHandle);
    Pump();
}

void ViewLoopback::Request(std::unique_ptr<CMessage> request, uint16_t module, uint32_t process,
                           ComputerId computer) {
    FromClient(std::move(request), module, process, computer);
}

std::vector<std::string> ViewLoopback::GetLogLines(const std::string& category) const {
    std::vector<std::string> lines;
    for (const LoopbackModule::LogLine& line : m_server->m_log) {
        if (line.category == category) {
            lines.push_back(line.text);
        }
    }
    return lines;
}

void ViewLoopback::FromServer(std::unique_ptr<CMessage> message) {
    message->SetSource(kServerModule, kServerProcess, kServerComputer);
    // The copy is taken before queueing, because delivery passes the original to its receiver as a
    // mutable message and destroys it afterwards.
    auto copy = std::make_unique<CMessage>(message->GetId(), message->GetDestinationModule(),
                                           message->GetDestinationProcess(),
                                           message->GetDestinationComputer());
    copy->CopyFrom(*message);
    copy->SetSource(kServerModule, kServerProcess, kServerComputer);
    m_serverMessages.push_back(std::move(copy));
    m_queue.push_back(std::move(message));
    Pump();
}

void ViewLoopback::FromClient(std::unique_ptr<CMessage> message, uint16_t module, uint32_t process,
                              ComputerId computer) {
    const uint16_t id = message->GetId();
    if (message->GetDestinationModule() != kServerModule || id < RM_ViewList ||
        id > RM_ViewRelease) {
        return;
    }
    message->SetSource(module, process, computer);
    m_queue.push_back(std::move(message));
    Pump();
}

void ViewLoopback::Pump() {
    // A send made during a delivery returns here at once and leaves its message to the loop
    // already running, so handlers do not nest.
    if (m_pumping) {
        return;
    }
    m_pumping = true;
    while (!m_queue.empty()) {
        // The message leaves the queue before it is delivered, since its handler may append to the
        // queue.
        std::unique_ptr<CMessage> message = std::move(m_queue.front());
        m_queue.pop_front();
        Deliver(*message);
    }
    m_pumping = false;
}

void ViewLoopback::Deliver(CMessage& message) {
    message.Rewind();
    // The source check keeps a message from the server to its own module number out of the
    // generator; it is looked up among the endpoints instead.
    if (message.GetDestinationModule() == kServerModule &&
        message.GetSourceModule() != kServerModule) {
        if (std::unique_ptr<CMessage> reply = m_generator->OnMessage(message)) {
            FromServer(std::move(reply));
        }
        return;
    }
    // All three parts of the address must match. A message for an address without an endpoint is
    // dropped, though FromServer has already kept a copy of it.
    for (const Endpoint& endpoint : m_endpoints) {
        if (endpoint.module == message.GetDestinationModule() &&
            endpoint.process == message.GetDestinationProcess() &&
            endpoint.computer == message.GetDestinationComputer()) {
            endpoint.deliver(message);
            return;
        }
    }
}
