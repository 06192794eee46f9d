#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// What the kernel links of one process may hold together, so that no peer on the network, careless
// or hostile, can take the process's memory or threads: the memory of the frames being received
// over all links, the bytes queued to one link, and the number of links. Each limit is a setting
// of the kernel configuration; the defaults lie far beyond what a real site needs.
//
// The receive memory counts a large frame from its first byte until its message is deleted, not
// only until it is handed on: a module may still hold the frames it was given while the links
// receive the next ones, and both are memory of the process. Room a link asks for that only the
// frames still held keep it from is waited for; only room that frames being received would pass
// the limit with is refused. Each link's own memory (its receive buffer, its send stage and what
// its two threads' stacks take) counts against the same total, so that the links and their frames
// together stay within it however many links there are.
//
// Any thread: the links count themselves and their frames from their own threads, the listener
// asks from its thread, messages give their room back on the thread that deletes them. The limits
// are set before the first link exists.
class CLinkLimits {
public:
    static constexpr size_t kDefaultReceiveMemory = size_t{256} * 1024 * 1024;
    static constexpr size_t kDefaultSendQueue = size_t{256} * 1024 * 1024;
    static constexpr size_t kDefaultMaxLinks = 512;
    // What one link holds of its own: a 64 KiB receive buffer, a 64 KiB send stage, and the
    // stacks of its receive and send threads as far as they are used.
    static constexpr size_t kDefaultLinkMemory = size_t{192} * 1024;

    // Keys in the kernel configuration file; the memory limits are in megabytes.
    static constexpr const char* kReceiveMemoryKey = "LinkReceiveMemoryMB";
    static constexpr const char* kSendQueueKey = "LinkSendQueueMB";
    static constexpr const char* kMaxLinksKey = "MaxLinks";

    // The answer to a link asking for room.
    enum class Room {
        kTaken,
        // Not taken: frames handed on and not yet deleted hold the room; WaitForHeldRoom.
        kWait,
        // Not taken: the frames being received would pass the limit with it.
        kRefused,
    };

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
    size_t GetLinkMemory() const { return m_linkMemory; }
    void SetLinkMemory(size_t bytes) { m_linkMemory = bytes; }

    // Takes room for bytes of a frame being received.
    Room TakeReceiveRoom(size_t bytes);
    // Room of a frame being received that is not needed any more (the frame failed).
    void GiveBackReceiveRoom(size_t bytes);
    // The frame being received is whole and handed on: its room stays taken until its message
    // gives it back with GiveBackHeldRoom.
    void HoldReceiveRoom(size_t bytes);
    void GiveBackHeldRoom(size_t bytes);
    // Waits until held room is given back, or at most the time given.
    void WaitForHeldRoom(std::chrono::milliseconds most);
    // Room taken by frames being received and frames held together (the links' own memory not
    // included).
    size_t GetReceiveRoomTaken() const;
    size_t GetHeldRoom() const;
    // Links waiting for held room now.
    size_t GetWaiting() const;

    // A link came into being or went; the links alive.
    void LinkAdded() { m_links.fetch_add(1, std::memory_order_relaxed); }
    void LinkRemoved() {
        m_links.fetch_sub(1, std::memory_order_relaxed);
        m_linksRemoved.fetch_add(1, std::memory_order_relaxed);
    }
    size_t GetLinks() const { return m_links.load(std::memory_order_relaxed); }
    // Links that went since the process started; the kernel gives the memory of links that went
    // back to the system once they stop going.
    uint64_t GetLinksRemoved() const { return m_linksRemoved.load(std::memory_order_relaxed); }
    // Whether one more link fits beside the links alive and `waiting` accepted ones not yet links.
    bool HasRoomForLink(size_t waiting) const { return GetLinks() + waiting < m_maxLinks; }

private:
    size_t m_receiveMemory = kDefaultReceiveMemory;
    size_t m_sendQueue = kDefaultSendQueue;
    size_t m_maxLinks = kDefaultMaxLinks;
    size_t m_linkMemory = kDefaultLinkMemory;
    // The receive memory left to frames beside the links' own.
    size_t FrameMemory() const;
    // Only frames larger than a link's receive buffer are counted: few, so a lock costs nothing.
    mutable std::mutex m_mutex;
    std::condition_variable m_heldGivenBack;
    size_t m_receiving = 0;  // guarded by m_mutex
    size_t m_held = 0;       // guarded by m_mutex
    size_t m_waiting = 0;    // guarded by m_mutex
    std::atomic<size_t> m_links{0};
    std::atomic<uint64_t> m_linksRemoved{0};
};
