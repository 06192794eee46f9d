/*
 * Keeps two sums under one mutex: bytes of frames still arriving and bytes of frames handed on but
 * not yet deleted. A link takes room first, then gives it back on failure or moves it to the held
 * sum, whose release wakes the waiting links. Each give-back must name the bytes taken, as the
 * sums are unsigned and unchecked.
 */
#include "core/kernel/LinkLimits.h"

CLinkLimits::CLinkLimits(size_t receiveMemory, size_t sendQueue, size_t maxLinks)
    : m_receiveMemory(receiveMemory), m_sendQueue(sendQueue), m_maxLinks(maxLinks) {}

size_t CLinkLimits::FrameMemory() const {
    const size_t links = GetLinks();
    // Dividing first keeps the product from overflowing and the subtraction from wrapping. With
    // the defaults, 1365 links leave 64 KiB for frames and 1366 leave 0.
    if (m_linkMemory != 0 && links > m_receiveMemory / m_linkMemory) {
        return 0;
    }
    return m_receiveMemory - links * m_linkMemory;
}

CLinkLimits::Room CLinkLimits::TakeReceiveRoom(size_t bytes) {
    std::lock_guard lock(m_mutex);
    const size_t frames = FrameMemory();
    if (bytes > frames || m_receiving > frames - bytes) {
        return Room::kRefused;
    }
    // With 100 bytes for frames, 50 arriving and 30 held, a request for 30 waits (80 > 70), while
    // one for 60 was refused above (50 > 40).
    if (m_receiving + m_held > frames - bytes) {
        return Room::kWait;
    }
    m_receiving += bytes;
    return Room::kTaken;
}

void CLinkLimits::GiveBackReceiveRoom(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_receiving -= bytes;
}

void CLinkLimits::HoldReceiveRoom(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_receiving -= bytes;
    m_held += bytes;
}

void CLinkLimits::GiveBackHeldRoom(size_t bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_held -= bytes;
    }
    m_heldGivenBack.notify_all();
}

void CLinkLimits::WaitForHeldRoom(std::chrono::milliseconds most) {
    std::unique_lock lock(m_mutex);
    const size_t held = m_held;
    ++m_waiting;
    // The wait ends early when the held sum falls below its value on entry. No room is taken here,
    // so the caller has to ask again.
    m_heldGivenBack.wait_for(lock, most, [&] { return m_held < held; });
    --m_waiting;
}

size_t CLinkLimits::GetReceiveRoomTaken() const {
    std::lock_guard lock(m_mutex);
    return m_receiving + m_held;
}

size_t CLinkLimits::GetHeldRoom() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

size_t CLinkLimits::GetWaiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}
