#pragma once

#include "console/ui/ZelMenuData.h"
#include "platform/ui/ZImageList.h"
#include "platform/ui/ZMenu.h"
#include "platform/ui/ZMenuItem.h"
#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class ZDC;

// The console's menu: the menu bar and every context menu. Each item is owner-drawn from its
// CZelMenuData record (text and picture); the records are kept in item order beside the shown
// menu (GetSystemMenu), which other code may also change: OnInitMenuPopup matches the records to
// it again before the menu opens. Popups are CZelMenu objects owned by their parent. Pictures of
// command ids are shared through one global image list, so that every menu shows the same
// picture for the same command. Texts are UTF-8.
//
// Positions: with MF_BYPOSITION in the flags a position is an index in this menu (kAppend, -1,
// appends); without it the position is a command id, looked up in this menu and its popups.
// User interface thread only.
class CZelMenu {
public:
    static constexpr uint32_t kAppend = 0xFFFFFFFFu;
    // MenuChar's answer: execute the item (in the high word).
    static constexpr uint32_t MNC_EXECUTE = 2;

    CZelMenu();
    virtual ~CZelMenu();
    CZelMenu(const CZelMenu&) = delete;
    CZelMenu& operator=(const CZelMenu&) = delete;

    // Builds the menu from the menu template of the id (ZResources): popups with their items,
    // accelerator texts aligned per popup, the first level a plain menu bar. False, with the
    // menu untouched, when there is no such template.
    virtual bool LoadMenu(int resourceId);
    // Forgets every item and popup (popups are deleted).
    virtual void DestroyMenu();

    bool AppendItem(const std::string& text, unsigned flags, uint32_t command,
                    int imageResourceId = -1);
    bool AppendItemWithImageList(const std::string& text, unsigned flags, uint32_t command,
                                 const ZImageList* images, int imageIndex);
    // The new popup, owned by this menu.
    CZelMenu* AppendPopup(const std::string& text);
    CZelMenu* AppendPopupWithImage(const std::string& text, const ZImageList* images,
                                   int imageIndex);
    // False, nothing inserted, when the position names no item.
    bool InsertItem(uint32_t position, const std::string& text, unsigned flags, uint32_t command,
                    int imageResourceId = -1);
    bool InsertItemWithImageList(uint32_t position, const std::string& text, unsigned flags,
                                 uint32_t command, const ZImageList* images, int imageIndex);
    // A new popup before the position; null when the position names no item.
    CZelMenu* InsertPopup(uint32_t position, const std::string& text, unsigned flags);

    bool SetItemText(uint32_t position, unsigned flags, const std::string& text);
    bool GetItemText(uint32_t position, unsigned flags, std::string& text) const;
    // Every item of the command in the tree takes the picture (and the text when given).
    bool ModifyItemImage(const std::string* text, uint32_t command, const ZImageList& images,
                         int imageIndex);
    // DeleteItem and RemoveItem take the item out; a popup goes with its items. They differ in
    // a separator's record: DeleteItem keeps a separator record that has a text.
    bool DeleteItem(uint32_t position, unsigned flags);
    bool RemoveItem(uint32_t position, unsigned flags);

    // The menu (this one or a popup, depth first) and the position that hold the command;
    // null and -1 when none does.
    std::pair<CZelMenu*, int> FindMenuOfCommand(uint32_t command);

    static bool IsOwnerDrawnHandle(ZMenu::Handle handle);
    static bool IsOwnerDrawnMenu(const CZelMenu* menu);
    // The CZelMenu of a menu handle, or null.
    static CZelMenu* FromHandle(ZMenu::Handle handle);

    // Pads the text before each tab with spaces until every accelerator starts at the same
    // drawn place. Needs the measuring surface (SetMeasuringDC); without one nothing changes.
    void AlignAccelerators();
    // Matches the records to the shown menu's items again, by position.
    static void OnInitMenuPopup(CZelMenu* menu);
    // OnInitMenuPopup for this menu and every popup under it, as before the menu is shown.
    void ResyncTree();
    // The answer to a typed character in an open popup: MNC_EXECUTE << 16 | the position of the
    // first item whose text holds "&" + the character (either case), or 0.
    static uint32_t MenuChar(char32_t character, unsigned flags, CZelMenu* menu);

    // Shows the menu as a popup through the process's menu runner and returns the command
    // chosen, or 0.
    uint32_t TrackPopupMenu(QWidget* owner, ZPoint screenPoint);
    // The menu as lines to show, popups with their handles, pictures with their variants.
    std::vector<ZMenuItem> GetItems() const;

    ZMenu& GetSystemMenu() { return *m_menu; }
    const ZMenu& GetSystemMenu() const { return *m_menu; }
    ZMenu::Handle GetHandle() const { return m_menu->GetHandle(); }
    size_t GetRecordCount() const { return m_items.size(); }
    const CZelMenuData* GetRecord(size_t index) const;
    bool IsMenuBarLoaded() const { return m_menuBarLoaded; }

    // The global image list and the command id of each of its pictures, by index.
    static const ZImageList& GetGlobalImageList();
    static const std::vector<int32_t>& GetGlobalImageIds();
    // Puts the picture under the command id (replacing the command's picture and its variants
    // when it has one) and returns its index.
    static int AddToGlobalImageList(const ZImageList& images, int index, uint32_t command);
    // The surface texts are measured on (the menu font is selected into it); null: none.
    static void SetMeasuringDC(ZDC* dc);
    static ZDC* GetMeasuringDC();

private:
    struct Target {
        CZelMenu* menu = nullptr;
        size_t position = 0;
    };

    // The menu and position the position names (by position here, or by command in the tree).
    Target Resolve(uint32_t position, unsigned flags);
    bool AppendRecord(const std::string& text, unsigned flags, uint32_t command,
                      std::unique_ptr<CZelMenuData> record);
    bool InsertRecord(uint32_t position, const std::string& text, unsigned flags,
                      uint32_t command, std::unique_ptr<CZelMenuData> record);
    bool Add(size_t position, const std::string& text, unsigned flags, uint32_t command,
             std::unique_ptr<CZelMenuData> record);
    CZelMenu* AddPopup(size_t position, const std::string& text, unsigned flags,
                       const ZImageList* images, int imageIndex);
    void AttachResourcePicture(CZelMenuData& record, uint32_t command, int imageResourceId);
    static void AttachOwnList(CZelMenuData& record, const ZImageList* images, int imageIndex);
    bool TakeOut(size_t position, bool deleting);
    void ApplyItem(size_t position, const CZelMenuData& record);
    void SyncMenuBar();
    size_t FindRecord(uint32_t command) const;
    void AddLines(std::vector<ZMenuItem>& lines) const;

    std::unique_ptr<ZMenu> m_menu;
    std::vector<std::unique_ptr<CZelMenuData>> m_items;
    std::vector<std::unique_ptr<CZelMenu>> m_subMenus;
    bool m_menuBarLoaded = false;
};
