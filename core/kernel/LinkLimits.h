#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// What the kernel links of one process may hold together, so that no peer on the network, careless
// or hostile, can take the process's memory or threads: the memory of the frames being received
// over all links, the bytes queued to one link, and the number of links. Each limit is a setting
// of the kernel configuration; the defaults lie far beyond what a real site needs.
//
// Any thread: the links count themselves and their frames from their own threads, the listener
// asks from its thread. The limits are set before the first link exists.
class CLinkLimits {
public:
    static constexpr size_t kDefaultReceiveMemory = size_t{256} * 1024 * 1024;
    static constexpr size_t kDefaultSendQueue = size_t{256} * 1024 * 1024;
    static constexpr size_t kDefaultMaxLinks = 512;

    // Keys in the kernel configuration file; the memory limits are in megabytes.
    static constexpr const char* kReceiveMemoryKey = "LinkReceiveMemoryMB";
    static constexpr const char* kSendQueueKey = "LinkSendQueueMB";
    static constexpr const char* kMaxLinksKey = "MaxLinks";

    CLinkLimits() = default;
    CLinkLimits(size_t receiveMemory, size_t sendQueue, size_t maxLinks);
    CLinkLimits(const CLinkLimits&) = delete;
    CLinkLimits& operator=(const CLinkLimits&) = delete;

    size_t GetReceiveMemory() const { return m_receiveMemory; }
    size_t GetSendQueue() const { return m_sendQueue; }
    size_t GetMaxLinks() const { return m_maxLinks; }
    void SetReceiveMemory(size_t bytes) { m_receiveMemory = bytes; }
    void SetSendQueue(size_t bytes) { m_sendQueue = bytes; }
    void SetMaxLinks(size_t links) { m_maxLinks = links; }

    // Takes room for bytes of a frame being received; false, and nothing taken, when the frames
    // being received would then hold more than the limit.
    bool TakeReceiveRoom(size_t bytes);
    void GiveBackReceiveRoom(size_t bytes);
    size_t GetReceiveRoomTaken() const { return m_receiving.load(std::memory_order_relaxed); }

    // A link came into being or went; the links alive.
    void LinkAdded() { m_links.fetch_add(1, std::memory_order_relaxed); }
    void LinkRemoved() { m_links.fetch_sub(1, std::memory_order_relaxed); }
    size_t GetLinks() const { return m_links.load(std::memory_order_relaxed); }
    // Whether one more link fits beside the links alive and `waiting` accepted ones not yet links.
    bool HasRoomForLink(size_t waiting) const { return GetLinks() + waiting < m_maxLinks; }

private:
    size_t m_receiveMemory = kDefaultReceiveMemory;
    size_t m_sendQueue = kDefaultSendQueue;
    size_t m_maxLinks = kDefaultMaxLinks;
    std::atomic<size_t> m_receiving{0};
    std::atomic<size_t> m_links{0};
};
