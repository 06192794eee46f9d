#pragma once

#include <cstdint>
#include <string>

// How an announcer list shows a long view a page at a time, without widgets: how many rows a
// page holds for the room the list has, the row a page starts at, the page turning by itself
// after the paging period, the keys that stop it and turn pages by hand, and the caption row in
// full screen. The at-the-line view shows the newest crossings and never turns. User interface
// thread.
class AnnouncerPaging {
public:
    static constexpr unsigned kDefaultPeriodMs = 10000;
    static constexpr int kMinSeconds = 1;
    static constexpr int kMaxSeconds = 500;
    static constexpr uint32_t kKeyEnter = 13;
    static constexpr uint32_t kKeyLeft = 37;
    static constexpr uint32_t kKeyRight = 39;

    // The period of the seconds typed: a text that is no number counts as 0, and every value is
    // held within 1 to 500 seconds, so the page never turns at every tick.
    static unsigned PeriodMsOf(const std::string& secondsText);

    // The period counts from the list's creation: the first page stays up a whole period, however
    // long the machine has been running.
    explicit AnnouncerPaging(uint32_t nowMs) : m_lastTurnMs(nowMs) {}

    // A view was opened (or closed): the first page, paging as it was.
    void SetViewOpen(bool open);
    void SetRows(int rows) { m_rows = rows < 0 ? 0 : rows; }
    // The number of items the list shows whole.
    void SetRoom(int items) { m_room = items < 0 ? 0 : items; }
    void SetAtTheLine(bool atTheLine);
    // Full screen adds the caption row; the next tick turns the page.
    void SetFullScreen(bool fullScreen, uint32_t nowMs);
    void SetPeriodMs(unsigned periodMs) { m_periodMs = periodMs; }

    // Data rows a page holds: the room less the caption's row (two at the line) in fives; with
    // room for fewer than five, what there is room for.
    int PageSize() const;
    // Rows a turn moves; 0 at the line or without room.
    int Step() const;
    // The items of the list: the caption row in full screen, then the rows of the page.
    int ItemCount() const;
    // The view row an item shows, -1 for the caption row.
    int RowOfItem(int item) const;
    bool IsCaptionItem(int item) const { return m_fullScreen && item == 0; }
    int GetOffset() const { return m_offset; }
    bool IsPagingOn() const { return m_pagingOn; }
    unsigned GetPeriodMs() const { return m_periodMs; }

    // The refresh tick: turns the page once more than the period has passed since the last
    // turn, while paging is on in a view that pages. True when it turned.
    bool OnTick(uint32_t nowMs);
    // Enter switches paging on or off; Right and Left switch it off and turn one page forward
    // or back. True when the key was one of them and a view is open.
    bool OnKey(uint32_t key);
    // One page on, from the last page back to the first.
    void Forward();
    // One page back, from the first page to the last page that holds rows.
    void Back();

private:
    int m_rows = 0;
    int m_room = 0;
    int m_position = 0;
    int m_offset = 0;
    bool m_viewOpen = false;
    bool m_atTheLine = false;
    bool m_fullScreen = false;
    bool m_pagingOn = true;
    unsigned m_periodMs = kDefaultPeriodMs;
    uint32_t m_lastTurnMs;
};
