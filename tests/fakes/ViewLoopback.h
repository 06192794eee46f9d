#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/Message.h"
#include "server/views/ViewGenerator.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CMessage;
class CParameters;
class CRMComm;
class CVxView;
class CVxViewObserver;

// Real server views without a kernel: the loopback owns a view generator on a stand-in module 5
// and routes, on the test's thread, the generator's messages to the clients' CRMComm (or to a
// module of the test's own, such as a feed host) and the clients' view requests (0x8020-0x8022)
// to the generator. Other messages of the clients (greetings, topology requests) are dropped.
//
// Delivery is queued: a message sent while another is being delivered (a client subscribing from
// an observer call) waits its turn, and every call returns only once the queue is empty, so a
// test reads the mirrors right after subscribing or after a view changed.
//
//     ViewLoopback loopback(registry, &store);
//     ViewLoopback::Client& client = loopback.AddClient();
//     CVxView* view = client.Subscribe("lgView_Results", parameters, &observer);
//     // view holds the columns and rows; change the model, call the view, read again.
//
// Single-threaded; not for use from more than one thread.
class ViewLoopback {
public:
    static constexpr uint16_t kServerModule = 5;
    static constexpr uint32_t kServerProcess = 0x5005;
    static constexpr ComputerId kServerComputer = 0x005005005005ULL;

    // What a delivered message reaches: the module's own handler.
    using Delivery = std::function<void(CMessage&)>;

    // A client process: a module and its comm client of module 5, connected.
    class Client {
    public:
        Client(ViewLoopback& loopback, uint16_t module, uint32_t process, ComputerId computer);
        ~Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        CRMComm& Comm() { return *m_comm; }
        CBaseModule& Module() { return *m_module; }
        // The client's shared mirror of the view with the observer attached (which subscribes);
        // the answer has arrived when it returns.
        CVxView* Subscribe(const std::string& name, const CParameters& parameters,
                           CVxViewObserver* observer);
        uint16_t GetModule() const { return m_moduleId; }
        uint32_t GetProcess() const { return m_process; }
        ComputerId GetComputer() const { return m_computer; }

    private:
        std::unique_ptr<CBaseModule> m_module;
        std::unique_ptr<CRMComm> m_comm;
        uint16_t m_moduleId;
        uint32_t m_process;
        ComputerId m_computer;
    };

    // The data store (not owned, may be null) goes to every view the generator makes.
    explicit ViewLoopback(CViewGenerator::Registry registry,
                          CBaseDataCommInterface* data = nullptr);
    ~ViewLoopback();
    ViewLoopback(const ViewLoopback&) = delete;
    ViewLoopback& operator=(const ViewLoopback&) = delete;

    CViewGenerator& Generator() { return *m_generator; }
    // Module 5, the owner of the views: views send through it.
    CBaseModule& Server();

    // A client at its own address (module 0x20 of a new process unless given).
    Client& AddClient();
    Client& AddClient(uint16_t module, uint32_t process, ComputerId computer);
    // A module of the test's own at the address: what it sends to module 5 reaches the
    // generator; what the generator sends to the address reaches `deliver`.
    void Connect(CBaseModule& module, uint16_t moduleId, uint32_t process, ComputerId computer,
                 Delivery deliver);
    // The address's connection ends, as module 5 hears it: every subscription of it goes.
    void Disconnect(uint16_t module, uint32_t process, ComputerId computer);

    // Hands a request to the generator as if the address had sent it, and delivers what follows.
    void Request(std::unique_ptr<CMessage> request, uint16_t module, uint32_t process,
                 ComputerId computer);
    // Delivers every waiting message. Sends through the loopback's modules call it already.
    void Pump();

    // Copies of every message module 5 sent, in order, log lines aside.
    const std::vector<std::unique_ptr<CMessage>>& GetServerMessages() const {
        return m_serverMessages;
    }
    void ClearServerMessages() { m_serverMessages.clear(); }
    // The log lines module 5 wrote in the category, in order.
    std::vector<std::string> GetLogLines(const std::string& category) const;

private:
    class ServerModule;
    struct Endpoint {
        uint16_t module;
        uint32_t process;
        ComputerId computer;
        Delivery deliver;
    };

    void FromServer(std::unique_ptr<CMessage> message);
    void FromClient(std::unique_ptr<CMessage> message, uint16_t module, uint32_t process,
                    ComputerId computer);
    void Deliver(CMessage& message);

    std::unique_ptr<ServerModule> m_server;
    std::unique_ptr<CViewGenerator> m_generator;
    std::vector<Endpoint> m_endpoints;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::deque<std::unique_ptr<CMessage>> m_queue;
    std::vector<std::unique_ptr<CMessage>> m_serverMessages;
    bool m_pumping = false;
    uint32_t m_nextProcess = 0x100;
};
