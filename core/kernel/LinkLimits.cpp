#include "core/kernel/LinkLimits.h"

CLinkLimits::CLinkLimits(size_t receiveMemory, size_t sendQueue, size_t maxLinks)
    : m_receiveMemory(receiveMemory), m_sendQueue(sendQueue), m_maxLinks(maxLinks) {}

bool CLinkLimits::TakeReceiveRoom(size_t bytes) {
    size_t taken = m_receiving.load(std::memory_order_relaxed);
    do {
        if (bytes > m_receiveMemory || taken > m_receiveMemory - bytes) {
            return false;
        }
    } while (!m_receiving.compare_exchange_weak(taken, taken + bytes, std::memory_order_relaxed));
    return true;
}

void CLinkLimits::GiveBackReceiveRoom(size_t bytes) {
    m_receiving.fetch_sub(bytes, std::memory_order_relaxed);
}
