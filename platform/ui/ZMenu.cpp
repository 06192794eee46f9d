/*
 * Keeps a menu's items in a vector and every live menu in one registry from handle to object. A
 * menu enters the registry when constructed and leaves it when destroyed, so a handle that a popup
 * item still holds after that looks up as null. New items pass through MakeItem, whichever method
 * stores them.
 */
#include "platform/ui/ZMenu.h"

#include <cstddef>
#include <map>

namespace {

// Handles lie above every command id, so that a popup's handle never reads as a command.
constexpr ZMenu::Handle kFirstHandle = 0x80000001u;

struct Registry {
    ZMenu::Handle next = kFirstHandle;
    std::map<ZMenu::Handle, ZMenu*> menus;
};

Registry& TheRegistry() {
    // Built on first use. The menu constructor's call completes it, so it also outlives menus with
    // static storage.
    static Registry registry;
    return registry;
}

ZMenu::Item MakeItem(unsigned flags, uint32_t id, const std::string& text, uintptr_t data) {
    // The owner paints an owner-drawn item from its data; the menu keeps no text for it.
    return {flags, id, (flags & MF_OWNERDRAW) ? std::string() : text, data};
}

}  // namespace

ZMenu::ZMenu() : m_handle(TheRegistry().next++) {
    TheRegistry().menus[m_handle] = this;
}

ZMenu::~ZMenu() {
    TheRegistry().menus.erase(m_handle);
}

ZMenu* ZMenu::FromHandle(Handle handle) {
    const auto& menus = TheRegistry().menus;
    const auto found = menus.find(handle);
    return found == menus.end() ? nullptr : found->second;
}

void ZMenu::AppendMenu(unsigned flags, uint32_t id, const std::string& text, uintptr_t data) {
    m_items.push_back(MakeItem(flags, id, text, data));
}

void ZMenu::InsertMenu(size_t position, unsigned flags, uint32_t id, const std::string& text,
                       uintptr_t data) {
    const auto at = position < m_items.size() ? m_items.begin() + static_cast<std::ptrdiff_t>(position)
                                              : m_items.end();
    m_items.insert(at, MakeItem(flags, id, text, data));
}

bool ZMenu::ModifyMenu(size_t position, unsigned flags, uint32_t id, const std::string& text,
                       uintptr_t data) {
    if (position >= m_items.size()) {
        return false;
    }
    // The whole item is replaced: a flag such as MF_CHECKED stays only if it is passed again.
    m_items[position] = MakeItem(flags, id, text, data);
    return true;
}

bool ZMenu::RemoveMenu(size_t position) {
    if (position >= m_items.size()) {
        return false;
    }
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

const ZMenu::Item* ZMenu::GetItem(size_t position) const {
    // The pointer goes into the vector, so an insertion, a removal or Clear can leave it dangling.
    return position < m_items.size() ? &m_items[position] : nullptr;
}
