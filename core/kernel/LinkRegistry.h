#pragma once

#include "core/foundation/Parameters.h"
#include "core/kernel/ComputerId.h"
#include "core/kernel/LinkSettings.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CComputer;
class CLinkDelivery;
class CMessage;
class CSocketPair;
class CZelMessageQueue;
struct LinkNotification;

// The kernel's registry of computers and processes and of the links to them: links that are
// announced, opened, come up, fail, go down or are closed; the server this process follows for
// its log items and its clock; the counts of connected processes of the own product. What it
// must tell or send goes through its host, so it runs without threads or sockets of its own.
//
// Threads: the kernel thread only.
class CLinkRegistry {
public:
    // What the registry needs of its kernel.
    class Host {
    public:
        virtual ~Host() = default;
        // A notification (message to module 0) for the kernel observer.
        virtual void Notify(std::unique_ptr<CMessage> notification) = 0;
        // A copy with the id to every active module of the own process.
        virtual void SendToLocalModules(const CMessage& message, uint16_t id) = 0;
        virtual void WriteLog(const std::string& category, const std::string& text, int level) = 0;
        // A link that starts connecting to the address and port, null when it cannot start.
        virtual std::unique_ptr<CSocketPair> OpenLink(uint32_t address, uint16_t port) = 0;
        // Follows the clock of the server at the address (notification 6).
        virtual void FollowServerClock(uint32_t address) = 0;
        // A process went away: no module waits for its answers any longer.
        virtual void ReleaseQueriesTo(uint32_t processId, ComputerId computerId) = 0;
        // The kernel parameters shared with a server or console of the own product.
        virtual CParameters GetSharedParameters() = 0;
        // A log item no connected server takes: the own logging service's.
        virtual void LogLocally(std::unique_ptr<CMessage> message) = 0;
        // How a new link hands messages straight to the own modules; none leaves them all to
        // the kernel thread.
        virtual std::shared_ptr<CLinkDelivery> NewLinkDelivery() { return nullptr; }
    };

    // The process itself as the kernel describes it to others.
    struct Own {
        LinkSettings link;
        int productNumber = 0;
        int processKind = 0;
    };

    // The process kinds the registry tells apart.
    static constexpr int kServerKind = 0;
    static constexpr int kSecondServerKind = 1;
    static constexpr int kConsoleKind = 3;

    // kernel: the queue of the kernel thread (the links and containers report to it); observer:
    // the kernel observer's queue, which the own modules' containers notify. The counts are the
    // kernel's, read by any thread.
    CLinkRegistry(Host& host, const Own& own, CZelMessageQueue* kernel, CZelMessageQueue* observer,
                  std::atomic<int32_t>& localConnections, std::atomic<int32_t>& remoteConnections);
    ~CLinkRegistry();
    CLinkRegistry(const CLinkRegistry&) = delete;
    CLinkRegistry& operator=(const CLinkRegistry&) = delete;

    CComputer* FindComputer(ComputerId computerId) const;
    CComputer& OwnComputer() const { return *m_ownComputer; }
    // Null once the registry is cleared.
    CComputer* GetOwnComputer() const { return m_ownComputer; }
    const std::map<ComputerId, std::unique_ptr<CComputer>>& GetComputers() const {
        return m_computers;
    }
    // The computer of that id; a new one, without processes, at the address when it is unknown.
    CComputer& FindOrAddComputer(ComputerId computerId, uint32_t address);
    bool IsOwnProcess(ComputerId computerId, uint32_t processId) const;
    const Own& GetOwn() const { return m_own; }

    // The kernel messages of links; each reads its payload and ignores one that is short.
    void OnNewConnection(CMessage& message);    // 0x1001
    void OnOpenConnection(CMessage& message);   // 0x1002
    void OnLinkUp(CMessage& message);           // 0x1003
    void OnLinkDown(CMessage& message);         // 0x1005
    void OnCloseConnection(CMessage& message);  // 0x1006
    void OnCloseAll();                          // 0x1007
    void OnLinkOpened(CMessage& message);       // 0x1009
    void OnLinkFailed(CMessage& message);       // 0x100A
    void OnLinkMark(CMessage& message);         // kLinkMark
    // The 60-s tick of a console: follows the clock of the server it connected to.
    void OnClockTick();

    // A copy to the kernel of every other process.
    void SendToKernels(const CMessage& message);
    // To the server this process connected to, else to the own logging service.
    void ForwardToServer(std::unique_ptr<CMessage> message);

    // Closes every link, then forgets every computer. The kernel's end.
    void Clear();

private:
    // An outgoing link until its handshake is done, with the port it connects to.
    struct PendingLink {
        std::unique_ptr<CSocketPair> link;
        uint16_t port = 0;
    };

    // Notification 3 or 5 to the observer and 0x1003 or 0x1005 to the own modules.
    void TellProcessChange(uint16_t notificationId, uint16_t moduleMessageId,
                           const LinkNotification& link, uint32_t address);
    // A line about a connection of the peer at the address, within the peer's share of lines.
    void WriteConnectionLog(const char* category, const std::string& text, uint32_t address);
    // The link of a registered process with that id, or null.
    CSocketPair* FindLink(uint32_t linkId) const;
    // The outgoing link that the notification names, taken out of the waiting ones.
    std::unique_ptr<PendingLink> TakePendingLink(CMessage& message, LinkNotification& notified);

    Host& m_host;
    const Own m_own;
    CZelMessageQueue* const m_kernel;
    std::atomic<int32_t>& m_localConnections;
    std::atomic<int32_t>& m_remoteConnections;

    std::map<ComputerId, std::unique_ptr<CComputer>> m_computers;
    CComputer* m_ownComputer = nullptr;
    std::map<uint32_t, PendingLink> m_pendingLinks;
    int32_t m_followedTimeServer = -1;
    int32_t m_connectedServerProcess = -1;
    ComputerId m_connectedServerComputer = kUnknownComputerId;
};
