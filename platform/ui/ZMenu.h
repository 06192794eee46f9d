#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Menu item flags, as menu templates and the menu classes pass them.
enum : unsigned {
    MF_STRING = 0x0,
    MF_BYCOMMAND = 0x0,
    MF_GRAYED = 0x1,
    MF_DISABLED = 0x2,
    MF_CHECKED = 0x8,
    MF_POPUP = 0x10,
    MF_END = 0x80,  // last item of its level, in menu templates
    MF_OWNERDRAW = 0x100,
    MF_BYPOSITION = 0x400,
    MF_SEPARATOR = 0x800,
};

// The menu the window system shows: an ordered list of items, each with its flags, a command id
// (or, for a popup, the handle of its sub-menu), a text and the owner's item data. Owner-drawn
// items keep no text of their own; their owner paints them from the item data. Every menu has a
// process-unique handle by which popup items name it. Positions count from 0. User interface
// thread only.
class ZMenu {
public:
    using Handle = uint32_t;

    struct Item {
        unsigned flags = 0;
        uint32_t id = 0;
        std::string text;
        uintptr_t data = 0;
    };

    ZMenu();
    ~ZMenu();
    ZMenu(const ZMenu&) = delete;
    ZMenu& operator=(const ZMenu&) = delete;

    Handle GetHandle() const { return m_handle; }
    // The live menu of the handle, or null.
    static ZMenu* FromHandle(Handle handle);

    void AppendMenu(unsigned flags, uint32_t id, const std::string& text, uintptr_t data = 0);
    // Before the item at the position; a position past the end appends. Always by position.
    void InsertMenu(size_t position, unsigned flags, uint32_t id, const std::string& text,
                    uintptr_t data = 0);
    // Replaces the item at the position; false when there is none.
    bool ModifyMenu(size_t position, unsigned flags, uint32_t id, const std::string& text,
                    uintptr_t data = 0);
    // Takes the item out (a popup's sub-menu lives on); false when there is none.
    bool RemoveMenu(size_t position);
    void Clear() { m_items.clear(); }

    size_t GetMenuItemCount() const { return m_items.size(); }
    // Null when the position is outside the menu.
    const Item* GetItem(size_t position) const;

private:
    Handle m_handle;
    std::vector<Item> m_items;
};
