/*
 * Keeps a tree of menus in two parallel forms: the ZMenu that is shown, and a list of records with
 * text and picture whose addresses the shown items carry as their data. Appending and inserting
 * end in Add, which makes both sides; TakeOut removes both. Other code can change the shown side
 * alone, so OnInitMenuPopup rebuilds the record list in shown order before a menu is displayed,
 * and AddLines then turns the tree into lines for the menu runner. Handle lookup, the owner-drawn
 * handles, the command pictures and the measuring surface are shared by all menus through Globals.
 */
#include "console/ui/ZelMenu.h"

#include "console/ui/ZelMenuDrawing.h"
#include "console/ui/ZelPng.h"
#include "platform/ui/IMenuRunner.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZResources.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZSysColors.h"

#include <QString>

#include <algorithm>
#include <map>

namespace {

// State shared by all menus. images and imageIds run in parallel: entry i of imageIds is the
// command that picture i belongs to, so whatever adds to one must add to the other.
struct MenuGlobals {
    // Every popup handle added to a CZelMenu.
    std::vector<ZMenu::Handle> ownerDrawn;
    // Not owning. A shown popup item knows only a handle, and this table leads from it to the
    // CZelMenu; the constructor enters each menu and the destructor takes it out.
    std::map<ZMenu::Handle, CZelMenu*> menus;
    ZImageList images{ZelMenuDrawing::kIconWidth, ZelMenuDrawing::kIconHeight};
    std::vector<int32_t> imageIds;
    ZDC* measuringDC = nullptr;
};

// Created at first use. As the CZelMenu constructor calls this, the globals are complete before
// any static menu is, and so they are destroyed after it, when its destructor has finished with
// them.
MenuGlobals& Globals() {
    static MenuGlobals globals;
    return globals;
}

void Forget(std::vector<ZMenu::Handle>& handles, ZMenu::Handle handle) {
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

// A picture resource as pictures of the icon size, the old grey background and the button face
// both transparent.
ZImageList LoadPictureResource(int resourceId) {
    CZelPng png;
    if (!png.LoadResource(resourceId)) {
        return {};
    }
    ZBitmap strip = png.Render(png.GetWidth(), png.GetHeight());
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF has red in its lowest byte, while these pixels have blue there, so the channels are
    // put together anew: red F0, green E8, blue D8 gives 0xFFF0E8D8.
    const uint32_t facePixel = 0xFF000000u | (static_cast<uint32_t>(GetRValue(face)) << 16) |
                               (static_cast<uint32_t>(GetGValue(face)) << 8) | GetBValue(face);
    for (uint32_t& pixel : strip.pixels) {
        // The top byte is left out of the comparison, so the grey matches whatever its alpha is.
        // It becomes the face colour because FromStrip is given just that one colour to treat as
        // transparent.
        if ((pixel & 0xFFFFFFu) == 0xC0C0C0u) {
            pixel = facePixel;
        }
    }
    return ZImageList::FromStrip(strip, ZelMenuDrawing::kIconWidth, ZelMenuDrawing::kIconHeight,
                                 face);
}

// The picture and, when it has them, its variants, as lines carry them.
void AddPictures(std::vector<ZBitmap>& pictures, const ZImageList& list, int index,
                 bool variants) {
    const ZBitmap* picture = list.GetImage(index);
    if (!picture) {
        return;
    }
    pictures.push_back(*picture);
    for (int v = 1; variants && v <= 3; ++v) {
        if (const ZBitmap* variant = list.GetImage(index + v)) {
            pictures.push_back(*variant);
        }
    }
    // A line carries either one picture or the full set of four. If some variants were missing,
    // say two of three found, the three pictures collected are cut back to the plain one.
    if (pictures.size() != 1 && pictures.size() != 4) {
        pictures.resize(1);
    }
}

}  // namespace

CZelMenu::CZelMenu() : m_menu(std::make_unique<ZMenu>()) {
    Globals().menus[GetHandle()] = this;
}

// In a destructor the virtual call runs this class's DestroyMenu, not an override. The handle
// leaves the table last, while m_menu still exists to supply it.
CZelMenu::~CZelMenu() {
    DestroyMenu();
    Globals().menus.erase(GetHandle());
}

void CZelMenu::DestroyMenu() {
    MenuGlobals& globals = Globals();
    Forget(globals.ownerDrawn, GetHandle());
    // Direct popups are enough here: clearing m_subMenus runs each popup's destructor, which calls
    // DestroyMenu for the level below.
    for (const auto& sub : m_subMenus) {
        Forget(globals.ownerDrawn, sub->GetHandle());
    }
    m_subMenus.clear();
    m_items.clear();
    m_menu->Clear();
    m_menuBarLoaded = false;
}

bool CZelMenu::LoadMenu(int resourceId) {
    const std::vector<ZMenuItem> lines = ZResources::Instance().GetMenu(resourceId);
    if (lines.empty()) {
        return false;
    }
    DestroyMenu();
    // A local struct of a member function has that function's access, which Level needs for
    // AddPopup and m_items. Level calls itself for each popup, filling it right after it was added
    // to its parent.
    struct Loader {
        static void Level(CZelMenu& menu, const std::vector<ZMenuItem>& lines) {
            for (const ZMenuItem& line : lines) {
                if (line.separator) {
                    menu.AppendItem(std::string(), MF_SEPARATOR, 0);
                } else if (line.IsPopup()) {
                    CZelMenu* sub = menu.AddPopup(menu.m_items.size(), line.text, MF_POPUP,
                                                  nullptr, -1);
                    Level(*sub, line.items);
                } else {
                    const unsigned state = (line.enabled ? 0u : MF_GRAYED) |
                                           (line.checked ? MF_CHECKED : 0u);
                    menu.AppendItem(line.text, state, line.command);
                }
            }
            // Runs once the level is complete, because the padding depends on the widest label of
            // the whole level.
            menu.AlignAccelerators();
        }
    };
    Loader::Level(*this, lines);
    // The first level is a plain menu bar that the window system draws.
    for (size_t position = 0; position < m_items.size(); ++position) {
        CZelMenuData& record = *m_items[position];
        // Dropping MF_OWNERDRAW here and applying the record again makes the shown item plain.
        // Records and items were built together just above, so one position serves for both.
        record.flags = MF_BYPOSITION | (record.flags & MF_POPUP);
        ApplyItem(position, record);
    }
    // Set only after the build, so that the Add calls above do not run SyncMenuBar; every later
    // Add on this menu does.
    m_menuBarLoaded = true;
    return true;
}

bool CZelMenu::AppendItem(const std::string& text, unsigned flags, uint32_t command,
                          int imageResourceId) {
    auto record = std::make_unique<CZelMenuData>();
    AttachResourcePicture(*record, command, imageResourceId);
    return AppendRecord(text, flags, command, std::move(record));
}

bool CZelMenu::AppendItemWithImageList(const std::string& text, unsigned flags, uint32_t command,
                                       const ZImageList* images, int imageIndex) {
    auto record = std::make_unique<CZelMenuData>();
    AttachOwnList(*record, images, imageIndex);
    return AppendRecord(text, flags, command, std::move(record));
}

CZelMenu* CZelMenu::AppendPopup(const std::string& text) {
    return AddPopup(m_items.size(), text, MF_POPUP, nullptr, -1);
}

CZelMenu* CZelMenu::AppendPopupWithImage(const std::string& text, const ZImageList* images,
                                         int imageIndex) {
    return AddPopup(m_items.size(), text, MF_POPUP, images, imageIndex);
}

bool CZelMenu::InsertItem(uint32_t position, const std::string& text, unsigned flags,
                          uint32_t command, int imageResourceId) {
    auto record = std::make_unique<CZelMenuData>();
    AttachResourcePicture(*record, command, imageResourceId);
    return InsertRecord(position, text, flags, command, std::move(record));
}

bool CZelMenu::InsertItemWithImageList(uint32_t position, const std::string& text, unsigned flags,
                                       uint32_t command, const ZImageList* images,
                                       int imageIndex) {
    auto record = std::make_unique<CZelMenuData>();
    // Unlike AppendItemWithImageList, which gives the record a list of its own, this puts the
    // picture in the global list under the command, replacing the one that other items of the
    // command show.
    if (images && command != 0) {
        record->globalImage = AddToGlobalImageList(*images, imageIndex, command);
    }
    return InsertRecord(position, text, flags, command, std::move(record));
}

bool CZelMenu::AppendRecord(const std::string& text, unsigned flags, uint32_t command,
                            std::unique_ptr<CZelMenuData> record) {
    if (flags & MF_POPUP) {
        return false;  // popups are made by AppendPopup
    }
    // Command 0 always means a separator, whatever the caller's flags say; except for
    // MF_BYPOSITION those flags are dropped.
    if (command == 0) {
        flags = (flags & MF_BYPOSITION) | MF_SEPARATOR;
    }
    return Add(m_items.size(), text, flags | MF_OWNERDRAW, command, std::move(record));
}

bool CZelMenu::InsertRecord(uint32_t position, const std::string& text, unsigned flags,
                            uint32_t command, std::unique_ptr<CZelMenuData> record) {
    if (flags & MF_POPUP) {
        return false;  // popups are made by InsertPopup
    }
    // Without MF_BYPOSITION the position is a command that may sit in a popup, so the item is
    // added to target.menu, which need not be this menu.
    const Target target = Resolve(position, flags);
    if (!target.menu) {
        return false;
    }
    const unsigned itemFlags =
        command == 0 ? MF_SEPARATOR | MF_BYPOSITION | MF_OWNERDRAW : flags | MF_OWNERDRAW;
    return target.menu->Add(target.position, text, itemFlags, command, std::move(record));
}

CZelMenu* CZelMenu::InsertPopup(uint32_t position, const std::string& text, unsigned flags) {
    const Target target = Resolve(position, flags);
    if (!target.menu) {
        return nullptr;
    }
    return target.menu->AddPopup(target.position, text, flags | MF_POPUP, nullptr, -1);
}

// By position the result is held to the item count: in a menu of 5 items, position 9 gives 5, one
// past the last. That suits inserting, but callers that want an existing item must check the
// position themselves. A command that is not found gives a null menu.
CZelMenu::Target CZelMenu::Resolve(uint32_t position, unsigned flags) {
    if (flags & MF_BYPOSITION) {
        const size_t count = m_menu->GetMenuItemCount();
        return {this, position == kAppend ? count : std::min<size_t>(position, count)};
    }
    const auto [menu, index] = FindMenuOfCommand(position);
    return menu ? Target{menu, static_cast<size_t>(index)} : Target{};
}

bool CZelMenu::Add(size_t position, const std::string& text, unsigned flags, uint32_t command,
                   std::unique_ptr<CZelMenuData> record) {
    record->text = text;
    record->flags = flags;
    record->command = command;
    position = std::min(position, m_menu->GetMenuItemCount());
    // Limited separately from the shown position, since other code may have added shown items that
    // have no record yet, leaving fewer records than items.
    const size_t recordIndex = std::min(position, m_items.size());
    // The shown item keeps the record's raw address. Moving the unique_ptr into m_items on the
    // next line does not move the record itself, so the address holds until the record is erased.
    m_menu->InsertMenu(position, flags & ~MF_BYPOSITION, command, text,
                       reinterpret_cast<uintptr_t>(record.get()));
    m_items.insert(m_items.begin() + static_cast<ptrdiff_t>(recordIndex), std::move(record));
    if (m_menuBarLoaded) {
        SyncMenuBar();
    }
    return true;
}

// The popup's handle serves as the command of its item and record; TakeOut, SyncMenuBar and
// FromHandle find the popup by it. The returned pointer stays owned by m_subMenus and is valid
// until the popup is taken out or this menu destroyed.
CZelMenu* CZelMenu::AddPopup(size_t position, const std::string& text, unsigned flags,
                             const ZImageList* images, int imageIndex) {
    auto sub = std::make_unique<CZelMenu>();
    CZelMenu* popup = sub.get();
    Globals().ownerDrawn.push_back(popup->GetHandle());
    m_subMenus.push_back(std::move(sub));
    auto record = std::make_unique<CZelMenuData>();
    AttachOwnList(*record, images, imageIndex);
    Add(position, text, (flags | MF_POPUP | MF_OWNERDRAW) & ~MF_SEPARATOR, popup->GetHandle(),
        std::move(record));
    return popup;
}

void CZelMenu::AttachResourcePicture(CZelMenuData& record, uint32_t command, int imageResourceId) {
    if (command == 0) {
        return;
    }
    // With -1 the item takes whatever picture the command already has. The first match is the
    // plain picture: with ids 40, 40, 40, 40, 52, 52, 52, 52, command 52 gets index 4.
    if (imageResourceId == -1) {
        const auto& ids = Globals().imageIds;
        const auto found = std::find(ids.begin(), ids.end(), static_cast<int32_t>(command));
        record.globalImage = found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
        return;
    }
    // The resource's first picture is the command's; a missing picture leaves the item without.
    const ZImageList pictures = LoadPictureResource(imageResourceId);
    if (pictures.GetImageCount() > 0) {
        record.globalImage = AddToGlobalImageList(pictures, 0, command);
    }
}

void CZelMenu::AttachOwnList(CZelMenuData& record, const ZImageList* images, int imageIndex) {
    const ZBitmap* picture = images ? images->GetImage(imageIndex) : nullptr;
    if (!picture) {
        return;
    }
    // The record gets a list of its own with four pictures: the plain one at 0 and its variants at
    // 1 to 3. The global list is not touched, so other items of the same command keep their
    // picture.
    auto own = std::make_unique<ZImageList>(images->GetWidth(), images->GetHeight());
    own->Add(*picture);
    for (ZBitmap& variant : ZelMenuDrawing::MakeVariants(*picture)) {
        own->Add(std::move(variant));
    }
    record.imageList = std::move(own);
    record.imageOffset = 0;
    // A value other than -1 makes AddLines use the record's own list instead of the global one.
    record.imageResourceId = 0;
}

// A new command takes four entries in a row, the picture and three variants, all under the same
// id. Starting from an empty list, command 40 fills 0 to 3 and returns 0, and command 52 then
// fills 4 to 7 and returns 4. Without a picture at the index nothing changes and the result is -1.
int CZelMenu::AddToGlobalImageList(const ZImageList& images, int index, uint32_t command) {
    const ZBitmap* picture = images.GetImage(index);
    if (!picture) {
        return -1;
    }
    MenuGlobals& globals = Globals();
    auto& ids = globals.imageIds;
    const auto id = static_cast<int32_t>(command);
    std::array<ZBitmap, 3> variants = ZelMenuDrawing::MakeVariants(*picture);
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) {
        const int at = globals.images.Add(*picture);
        ids.push_back(id);
        for (ZBitmap& variant : variants) {
            globals.images.Add(std::move(variant));
            ids.push_back(id);
        }
        return at;
    }
    const int at = static_cast<int>(found - ids.begin());
    // Replacing in place keeps every index as it was, so records that already hold this index in
    // globalImage show the new picture without being updated.
    globals.images.Replace(at, *picture);
    const size_t next = static_cast<size_t>(at) + 1;
    // The variants are overwritten only if the next two entries carry the same id; otherwise the
    // replacement would run into another command's pictures.
    if (next + 1 < ids.size() && ids[next] == id && ids[next + 1] == id) {
        for (int v = 0; v < 3; ++v) {
            globals.images.Replace(at + 1 + v, std::move(variants[static_cast<size_t>(v)]));
        }
    }
    return at;
}

const ZImageList& CZelMenu::GetGlobalImageList() {
    return Globals().images;
}

const std::vector<int32_t>& CZelMenu::GetGlobalImageIds() {
    return Globals().imageIds;
}

void CZelMenu::SetMeasuringDC(ZDC* dc) {
    Globals().measuringDC = dc;
}

ZDC* CZelMenu::GetMeasuringDC() {
    return Globals().measuringDC;
}

bool CZelMenu::SetItemText(uint32_t position, unsigned flags, const std::string& text) {
    const Target target = Resolve(position, flags);
    if (!target.menu || target.position >= target.menu->m_items.size()) {
        return false;
    }
    // Only the record changes, not the shown item. The shown position is used as the record index,
    // which is right only while records and shown items are in step.
    target.menu->m_items[target.position]->text = text;
    return true;
}

bool CZelMenu::GetItemText(uint32_t position, unsigned flags, std::string& text) const {
    // The cast is harmless because Resolve only looks things up and changes neither this menu nor
    // its popups.
    const Target target = const_cast<CZelMenu*>(this)->Resolve(position, flags);
    if (!target.menu || target.position >= target.menu->m_items.size()) {
        return false;
    }
    text = target.menu->m_items[target.position]->text;
    return true;
}

bool CZelMenu::ModifyItemImage(const std::string* text, uint32_t command,
                               const ZImageList& images, int imageIndex) {
    bool found = false;
    // Records for items other code added come from matching first.
    OnInitMenuPopup(this);
    for (size_t position = 0; position < m_menu->GetMenuItemCount(); ++position) {
        const ZMenu::Item& item = *m_menu->GetItem(position);
        if (item.flags & MF_POPUP) {
            if (CZelMenu* sub = FromHandle(item.id)) {
                // The recursive call stands before found, since || would otherwise skip the
                // remaining popups once one item had matched.
                found = sub->ModifyItemImage(text, command, images, imageIndex) || found;
            }
            continue;
        }
        if ((item.flags & MF_SEPARATOR) || item.id != command) {
            continue;
        }
        // Indexing by the shown position is valid because OnInitMenuPopup has just left exactly
        // one record per shown item, in the same order.
        CZelMenuData& record = *m_items[position];
        if (text) {
            record.text = *text;
        }
        record.globalImage = AddToGlobalImageList(images, imageIndex, command);
        // The flags come from the shown item, so a check mark or grey state set there is kept.
        record.flags = (item.flags | MF_OWNERDRAW) & ~MF_BYPOSITION;
        ApplyItem(position, record);
        found = true;
    }
    return found;
}

bool CZelMenu::DeleteItem(uint32_t position, unsigned flags) {
    const Target target = Resolve(position, flags);
    return target.menu && target.menu->TakeOut(target.position, true);
}

bool CZelMenu::RemoveItem(uint32_t position, unsigned flags) {
    const Target target = Resolve(position, flags);
    return target.menu && target.menu->TakeOut(target.position, false);
}

// Takes out the shown item at the position and the first record that matches it by kind and
// command. The record is not looked up by position, as the two lists may be out of step.
bool CZelMenu::TakeOut(size_t position, bool deleting) {
    const ZMenu::Item* item = m_menu->GetItem(position);
    if (!item) {
        return false;
    }
    const auto eraseRecord = [this](auto matches) {
        const auto found = std::find_if(m_items.begin(), m_items.end(),
                                        [&](const auto& record) { return matches(*record); });
        if (found != m_items.end()) {
            m_items.erase(found);
        }
    };
    if (item->flags & MF_SEPARATOR) {
        eraseRecord([deleting](const CZelMenuData& record) {
            return (record.flags & MF_SEPARATOR) && (!deleting || record.text.empty());
        });
    } else if (item->flags & MF_POPUP) {
        const ZMenu::Handle handle = item->id;
        Forget(Globals().ownerDrawn, handle);
        const auto owned = std::find_if(m_subMenus.begin(), m_subMenus.end(),
                                        [handle](const auto& sub) { return sub->GetHandle() == handle; });
        if (owned != m_subMenus.end()) {
            CZelMenu& sub = **owned;
            // Goes from the last item to the first, so that removing one does not shift those
            // still to come. The popup object itself must live until its items are gone and is
            // erased further down.
            for (size_t i = sub.m_menu->GetMenuItemCount(); i > 0; --i) {
                sub.TakeOut(i - 1, deleting);
            }
        }
        eraseRecord([handle](const CZelMenuData& record) { return record.command == handle; });
        if (owned != m_subMenus.end()) {
            m_subMenus.erase(owned);
        }
    } else {
        const uint32_t command = item->id;
        eraseRecord([command](const CZelMenuData& record) {
            return !(record.flags & MF_SEPARATOR) && record.command == command;
        });
    }
    m_menu->RemoveMenu(position);
    return true;
}

// Searches the shown items, not the records, so items that other code added are found too. If a
// command occurs more than once, the first in depth-first order wins. A popup's id is a handle and
// is never compared with the command.
std::pair<CZelMenu*, int> CZelMenu::FindMenuOfCommand(uint32_t command) {
    for (size_t position = 0; position < m_menu->GetMenuItemCount(); ++position) {
        const ZMenu::Item& item = *m_menu->GetItem(position);
        if (item.flags & MF_POPUP) {
            if (CZelMenu* sub = FromHandle(item.id)) {
                const auto found = sub->FindMenuOfCommand(command);
                if (found.first) {
                    return found;
                }
            }
        } else if (!(item.flags & MF_SEPARATOR) && item.id == command) {
            return {this, static_cast<int>(position)};
        }
    }
    return {nullptr, -1};
}

bool CZelMenu::IsOwnerDrawnHandle(ZMenu::Handle handle) {
    const auto& list = Globals().ownerDrawn;
    return std::find(list.begin(), list.end(), handle) != list.end();
}

bool CZelMenu::IsOwnerDrawnMenu(const CZelMenu* menu) {
    return menu && IsOwnerDrawnHandle(menu->GetHandle());
}

CZelMenu* CZelMenu::FromHandle(ZMenu::Handle handle) {
    const auto& menus = Globals().menus;
    const auto found = menus.find(handle);
    return found == menus.end() ? nullptr : found->second;
}

const CZelMenuData* CZelMenu::GetRecord(size_t index) const {
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

// The shown item keeps the address of the record passed in, so it must be one that m_items holds
// or is about to take over, not a temporary.
void CZelMenu::ApplyItem(size_t position, const CZelMenuData& record) {
    m_menu->ModifyMenu(position, record.flags & ~MF_BYPOSITION, record.command, record.text,
                       reinterpret_cast<uintptr_t>(&record));
}

void CZelMenu::SyncMenuBar() {
    // The bar's popups stay plain items with their texts, whatever was added.
    for (size_t position = 0; position < m_menu->GetMenuItemCount(); ++position) {
        const ZMenu::Item& item = *m_menu->GetItem(position);
        if (!(item.flags & MF_POPUP)) {
            continue;
        }
        // Looked up by handle because the position may differ between the two lists. Add has
        // stored its record before calling this, so a newly added popup is found and loses its
        // MF_OWNERDRAW as well.
        const size_t index = FindRecord(item.id);
        if (index < m_items.size()) {
            CZelMenuData& record = *m_items[index];
            record.flags = MF_BYPOSITION | MF_POPUP;
            ApplyItem(position, record);
        }
    }
}

size_t CZelMenu::FindRecord(uint32_t command) const {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!(m_items[i]->flags & MF_SEPARATOR) && m_items[i]->command == command) {
            return i;
        }
    }
    return m_items.size();
}

// The goal is the widest label plus one space, and labels without a tab count too. With characters
// 6 wide, "Close" sets 36: "Open" grows from 24 by two spaces and "Close" from 30 by one. In a
// proportional font a label may pass the goal by less than one space.
void CZelMenu::AlignAccelerators() {
    ZDC* dc = GetMeasuringDC();
    if (!dc) {
        return;
    }
    const ZFontSpec previous = dc->SelectFont(ZelMenuDrawing::MenuFont());
    const int space = dc->GetTextExtent(" ").cx;
    int width = 0;
    for (const auto& record : m_items) {
        const std::string label = record->text.substr(0, record->text.find('\t'));
        width = std::max(width, dc->GetTextExtent(label + " ").cx);
    }
    for (const auto& record : m_items) {
        const size_t tab = record->text.find('\t');
        // The width check also protects the loop below: if spaces had no width, adding them would
        // never reach the goal.
        if (tab == std::string::npos || space <= 0) {
            continue;
        }
        std::string label = record->text.substr(0, tab);
        while (dc->GetTextExtent(label).cx < width) {
            label += ' ';
        }
        record->text = label + record->text.substr(tab);
    }
    dc->SelectFont(previous);
}

// Walks the shown items in order and gives each one its old record, or a new one if none fits.
// Afterwards m_items has one record per shown item at the same index, which ModifyItemImage and
// MenuChar rely on.
void CZelMenu::OnInitMenuPopup(CZelMenu* menu) {
    if (!menu) {
        return;
    }
    auto& records = menu->m_items;
    for (const auto& record : records) {
        record->syncMark = 0;
    }
    // Moves the first fitting record out and leaves a null in its slot, hence the null test. Each
    // record is handed out once, so two items of the same command receive the first and the second
    // of its records in turn.
    const auto takeFirst = [&records](auto matches) -> std::unique_ptr<CZelMenuData> {
        for (auto& record : records) {
            if (record && record->syncMark == 0 && matches(*record)) {
                record->syncMark = 1;
                return std::move(record);
            }
        }
        return nullptr;
    };
    std::vector<std::unique_ptr<CZelMenuData>> collected;
    ZMenu& shown = *menu->m_menu;
    for (size_t position = 0; position < shown.GetMenuItemCount(); ++position) {
        const ZMenu::Item item = *shown.GetItem(position);
        std::unique_ptr<CZelMenuData> record;
        if (item.flags & MF_POPUP) {
            record = takeFirst([&](const CZelMenuData& r) { return r.command == item.id; });
            if (record) {
                if (!item.text.empty()) {
                    record->text = item.text;
                }
            } else {
                record = std::make_unique<CZelMenuData>();
                record->flags = (item.flags & 0xEFu) | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP;
                record->command = item.id;
                record->text = item.text;
                record->syncMark = 1;
                // Only a new record is applied. The item of a matched popup is left alone, so the
                // known popups of a menu bar stay plain.
                menu->ApplyItem(position, *record);
            }
        } else if (item.flags & MF_SEPARATOR) {
            record = takeFirst([](const CZelMenuData& r) {
                return (r.flags & MF_SEPARATOR) && r.command == 0;
            });
            if (!record) {
                record = std::make_unique<CZelMenuData>();
                record->flags = item.flags | MF_SEPARATOR | MF_BYPOSITION | MF_OWNERDRAW;
                record->syncMark = 1;
            }
            menu->ApplyItem(position, *record);
        } else {
            record = takeFirst([&](const CZelMenuData& r) {
                return !(r.flags & MF_SEPARATOR) && r.command == item.id;
            });
            if (!record) {
                record = std::make_unique<CZelMenuData>();
                record->command = item.id;
                record->syncMark = 1;
            }
            // The shown item decides the state, so checks and greying set directly on it reach the
            // record. Its text wins as well, unless it is empty; then the record's text stays.
            record->flags = item.flags | MF_BYPOSITION | MF_OWNERDRAW;
            if (!item.text.empty()) {
                record->text = item.text;
            }
            menu->ApplyItem(position, *record);
        }
        collected.push_back(std::move(record));
    }
    // Records still left in the old list belong to items no longer shown, and this assignment
    // destroys them.
    records = std::move(collected);
}

uint32_t CZelMenu::MenuChar(char32_t character, unsigned flags, CZelMenu* menu) {
    if (!menu || !(flags & MF_POPUP)) {
        return 0;
    }
    // Both sides are lower-cased, so F and f each look for "&f" and find it in "&File".
    const QString pair = (QStringLiteral("&") + QString::fromUcs4(&character, 1)).toLower();
    // Equal counts are taken to mean that records and items are in step; only a difference
    // triggers matching again.
    if (menu->m_menu->GetMenuItemCount() != menu->m_items.size()) {
        OnInitMenuPopup(menu);
    }
    for (size_t position = 0; position < menu->m_items.size(); ++position) {
        const QString text = QString::fromStdString(menu->m_items[position]->text).toLower();
        if (text.contains(pair)) {
            // The high word tells a hit at position 0 from no hit at all: position 0 gives 131072
            // and position 3 gives 131075.
            return (MNC_EXECUTE << 16) | static_cast<uint32_t>(position);
        }
    }
    return 0;
}

void CZelMenu::ResyncTree() {
    OnInitMenuPopup(this);
    for (const auto& sub : m_subMenus) {
        sub->ResyncTree();
    }
}

uint32_t CZelMenu::TrackPopupMenu(QWidget* owner, ZPoint screenPoint) {
    // Must come before GetItems, which reads the records but does not match them again.
    ResyncTree();
    return ZServices::MenuRunner().TrackPopupMenu(owner, GetItems(), screenPoint);
}

std::vector<ZMenuItem> CZelMenu::GetItems() const {
    std::vector<ZMenuItem> lines;
    AddLines(lines);
    return lines;
}

void CZelMenu::AddLines(std::vector<ZMenuItem>& lines) const {
    for (size_t position = 0; position < m_menu->GetMenuItemCount(); ++position) {
        const ZMenu::Item& item = *m_menu->GetItem(position);
        if (item.flags & MF_SEPARATOR) {
            lines.push_back(ZMenuItem::Separator());
            continue;
        }
        // The record the item names, when it is one of ours.
        const CZelMenuData* record = nullptr;
        // The item's data is only compared with the addresses of our own records, never followed
        // as a pointer, since other code may have stored something else there.
        for (const auto& candidate : m_items) {
            if (reinterpret_cast<uintptr_t>(candidate.get()) == item.data) {
                record = candidate.get();
            }
        }
        ZMenuItem line;
        line.text = (item.flags & MF_OWNERDRAW) && record ? record->text : item.text;
        line.enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
        line.checked = (item.flags & MF_CHECKED) != 0;
        if (item.flags & MF_POPUP) {
            line.popup = true;
            line.menuHandle = item.id;
            // A popup whose handle belongs to no CZelMenu still becomes a popup line, but with no
            // lines under it.
            if (const CZelMenu* sub = FromHandle(item.id)) {
                sub->AddLines(line.items);
            }
        } else {
            line.command = item.id;
        }
        // An own list comes before the global one. One made by AttachOwnList has four pictures and
        // offset 0, so its variants go along.
        if (record && record->imageResourceId != -1 && record->imageList) {
            AddPictures(line.pictures, *record->imageList, record->imageOffset,
                        record->imageOffset == 0 && record->imageList->GetImageCount() > 2);
        } else if (record && record->imageResourceId == -1 && record->imageOffset == -1 &&
                   record->globalImage >= 0) {
            const auto& ids = Globals().imageIds;
            const auto at = static_cast<size_t>(record->globalImage);
            // The two entries after the picture must have its id before the variants count as its
            // own: for index 4, ids 5 and 6 are compared with id 4.
            const bool variants =
                at + 2 < ids.size() && ids[at + 1] == ids[at] && ids[at + 2] == ids[at];
            AddPictures(line.pictures, Globals().images, record->globalImage, variants);
        }
        lines.push_back(std::move(line));
    }
}
