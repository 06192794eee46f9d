#pragma once

#include <cstdint>
#include <memory>

class CLinkRegistry;
class CMessage;
class CParameters;

// The kernel's handling of topology and module state: it answers a container's topology request,
// takes a peer's description of itself (0x1011) into the registry and tells the own modules,
// takes another kernel's module state (0x1015), and confirms and spreads the state of the own
// modules (0x1016). What it must tell or send goes through its host and the link registry.
//
// Threads: the kernel thread only.
class CModuleTopology {
public:
    // What the topology handling needs of its kernel.
    class Host {
    public:
        virtual ~Host() = default;
        // A notification (message to module 0) for the kernel observer.
        virtual void Notify(std::unique_ptr<CMessage> notification) = 0;
        // A copy with the id to every active module of the own process.
        virtual void SendToLocalModules(const CMessage& message, uint16_t id) = 0;
        // A message the kernel routes like any other (answers to the own containers).
        virtual void PostToSelf(std::unique_ptr<CMessage> message) = 0;
        // Kernel parameters a peer of the own product shared.
        virtual void TakeParameters(CParameters& received) = 0;
    };

    CModuleTopology(Host& host, CLinkRegistry& links) : m_host(host), m_links(links) {}

    void OnTopologyRequest(CMessage& message);    // 0x0001 from a container
    void OnPeerDescription(CMessage& message);    // 0x1011
    void OnRemoteModuleState(CMessage& message);  // 0x1015
    void OnOwnModuleState(CMessage& message);     // 0x1016

private:
    Host& m_host;
    CLinkRegistry& m_links;
};
