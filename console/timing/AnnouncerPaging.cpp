/*
 * Keeps the paging state of an announcer list. The setters supply rows, room and mode. PageSize
 * works out the page from them on every call, and Forward and Back move the start row by it.
 * OnTick and OnKey both turn pages through these two, so timed and manual turns keep the same
 * bounds.
 */
#include "console/timing/AnnouncerPaging.h"

#include <algorithm>
#include <charconv>

unsigned AnnouncerPaging::PeriodMsOf(const std::string& secondsText) {
    int64_t seconds = 0;
    const char* first = secondsText.data();
    const char* last = first + secondsText.size();
    // from_chars skips no blanks itself, so " 12" would otherwise count as no number. Text after
    // the digits is ignored: "12abc" gives 12000 ms.
    while (first != last && *first == ' ') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, seconds);
    if (error == std::errc::result_out_of_range) {
        // On overflow from_chars leaves the value untouched, so the sign picks the limit.
        seconds = first != last && *first == '-' ? kMinSeconds : kMaxSeconds;
    } else if (error != std::errc()) {
        seconds = 0;
    }
    seconds = std::clamp<int64_t>(seconds, kMinSeconds, kMaxSeconds);
    return static_cast<unsigned>(seconds) * 1000u;
}

void AnnouncerPaging::SetViewOpen(bool open) {
    m_viewOpen = open;
    m_position = 0;
    m_offset = 0;
}

void AnnouncerPaging::SetAtTheLine(bool atTheLine) {
    m_atTheLine = atTheLine;
    if (atTheLine) {
        m_position = 0;
        m_offset = 0;
    }
}

void AnnouncerPaging::SetFullScreen(bool fullScreen, uint32_t nowMs) {
    m_fullScreen = fullScreen;
    // Backdated by one period, so any later tick finds more than a period elapsed.
    m_lastTurnMs = nowMs - m_periodMs;
}

int AnnouncerPaging::PageSize() const {
    const int room = m_room - (m_atTheLine ? 2 : 1);
    if (room <= 0) {
        return 0;
    }
    // Room 13 leaves 12 rows, cut to 10; room 5 leaves 4, shown as 4.
    const int fives = room / 5 * 5;
    // A list with room for fewer than five rows still shows what fits.
    return fives > 0 ? fives : room;
}

int AnnouncerPaging::Step() const {
    return m_atTheLine ? 0 : PageSize();
}

int AnnouncerPaging::ItemCount() const {
    const int caption = m_fullScreen ? 1 : 0;
    // With 23 rows, offset 20 and pages of 10, three rows remain; an offset past the rows gives
    // none.
    return caption + std::max(0, std::min(PageSize(), m_rows - m_offset));
}

int AnnouncerPaging::RowOfItem(int item) const {
    if (IsCaptionItem(item)) {
        return -1;
    }
    return item - (m_fullScreen ? 1 : 0) + m_offset;
}

bool AnnouncerPaging::OnTick(uint32_t nowMs) {
    if (m_atTheLine || !m_pagingOn || !m_viewOpen) {
        return false;
    }
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    if (static_cast<uint32_t>(nowMs - m_lastTurnMs) <= m_periodMs) {
        return false;
    }
    Forward();
    m_lastTurnMs = nowMs;
    return true;
}

bool AnnouncerPaging::OnKey(uint32_t key) {
    if (!m_viewOpen) {
        return false;
    }
    switch (key) {
        case kKeyEnter:
            m_pagingOn = !m_pagingOn;
            return true;
        case kKeyRight:
            m_pagingOn = false;
            Forward();
            return true;
        case kKeyLeft:
            m_pagingOn = false;
            Back();
            return true;
        default:
            return false;
    }
}

void AnnouncerPaging::Forward() {
    const int step = Step();
    if (step <= 0) {
        return;
    }
    m_position += step;
    if (m_position >= m_rows) {
        m_position = 0;
    }
    m_offset = std::max(m_position, 0);
}

void AnnouncerPaging::Back() {
    const int step = Step();
    if (step <= 0) {
        return;
    }
    m_position -= step;
    if (m_position < 0) {
        // 23 rows in steps of 10 wrap back to 22 / 10 * 10 = 20.
        m_position = m_rows > 0 ? (m_rows - 1) / step * step : 0;
    }
    m_offset = std::max(m_position, 0);
}
