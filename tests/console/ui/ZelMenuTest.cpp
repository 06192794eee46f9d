// The owner-drawn menu's model: adding and inserting by position and by command, popups and
// their removal, lookups, mnemonics, matching the records to a changed menu, loading a menu
// template with aligned accelerator texts, and the shared pictures of commands.
#include "console/ui/ZelMenu.h"
#include "console/ui/ZelMenuDrawing.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZResources.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/TestPng.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// File {Open 100, Save 101, separator, Exit 102}, Help {About 200, More {Tips 300}}.
struct SampleMenu {
    // The bar owns the popups, and the three pointers below only look into it. They dangle once
    // their popup is deleted or the bar is destroyed, so tests that do this save the handles
    // first.
    CZelMenu bar;
    CZelMenu* file = nullptr;
    CZelMenu* help = nullptr;
    CZelMenu* more = nullptr;

    SampleMenu() {
        file = bar.AppendPopup("&File");
        file->AppendItem("&Open", MF_STRING, 100);
        file->AppendItem("&Save", MF_STRING, 101);
        // Command 0 is what makes the separator; the MF_STRING flag does not prevent it.
        file->AppendItem("", MF_STRING, 0);
        file->AppendItem("E&xit", MF_STRING, 102);
        help = bar.AppendPopup("&Help");
        help->AppendItem("&About", MF_STRING, 200);
        more = help->AppendPopup("&More");
        more->AppendItem("&Tips", MF_STRING, 300);
    }
};

// The texts of the menu's records, in order.
std::vector<std::string> Texts(const CZelMenu& menu) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < menu.GetRecordCount(); ++i) {
        texts.push_back(menu.GetRecord(i)->text);
    }
    return texts;
}

// The command ids of the shown menu's items, in order (0 separators, popups their handles).
std::vector<uint32_t> Ids(const CZelMenu& menu) {
    std::vector<uint32_t> ids;
    // Reads the system menu, whereas Texts reads the records. The two are kept side by side, and a
    // test that uses both notices when they drift apart.
    for (size_t i = 0; i < menu.GetSystemMenu().GetMenuItemCount(); ++i) {
        ids.push_back(menu.GetSystemMenu().GetItem(i)->id);
    }
    return ids;
}

ZBitmap Square(uint32_t pixel) {
    return ZBitmap(ZelMenuDrawing::kIconWidth, ZelMenuDrawing::kIconHeight, pixel);
}

// Lends CZelMenu a surface to measure texts on for as long as the object lives. CZelMenu keeps a
// bare pointer to the member, hence no copying. The destructor's body runs before dc is destroyed,
// so the pointer is taken back in time. It is reset to null and not to an earlier surface, so
// these objects must not be nested.
class MeasuringDC {
public:
    MeasuringDC() { CZelMenu::SetMeasuringDC(&dc); }
    ~MeasuringDC() { CZelMenu::SetMeasuringDC(nullptr); }
    MeasuringDC(const MeasuringDC&) = delete;
    MeasuringDC& operator=(const MeasuringDC&) = delete;
    ZRecordingDC dc;
};

}  // namespace

TEST(ZelMenuTest, AppendingCommandZeroMakesASeparatorWhateverTheFlags) {
    CZelMenu menu;
    ASSERT_TRUE(menu.AppendItem("text", MF_CHECKED | MF_GRAYED | MF_BYPOSITION, 0));
    ASSERT_TRUE(menu.AppendItem("Open", MF_CHECKED, 100));
    // Checked and grayed are dropped for a separator, while MF_BYPOSITION is kept as given.
    EXPECT_EQ(menu.GetRecord(0)->flags, MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW);
    EXPECT_EQ(menu.GetRecord(1)->flags, MF_CHECKED | MF_OWNERDRAW);
    // Owner-drawn items keep their text in the record only.
    EXPECT_EQ(menu.GetSystemMenu().GetItem(1)->text, "");
    // The shown item leads to its record by address, so a record must stay where it is while an
    // item refers to it.
    EXPECT_EQ(menu.GetSystemMenu().GetItem(1)->data,
              reinterpret_cast<uintptr_t>(menu.GetRecord(1)));
}

TEST(ZelMenuTest, PopupsAreListedAsOwnerDrawnUntilTheirParentIsDestroyed) {
    CZelMenu menu;
    CZelMenu* popup = menu.AppendPopup("Tools");
    CZelMenu* inner = popup->AppendPopup("More");
    // Handles are saved as plain numbers because the popup objects are gone after DestroyMenu and
    // their pointers must not be used then.
    const ZMenu::Handle popupHandle = popup->GetHandle();
    const ZMenu::Handle innerHandle = inner->GetHandle();
    EXPECT_TRUE(CZelMenu::IsOwnerDrawnHandle(popupHandle));
    EXPECT_TRUE(CZelMenu::IsOwnerDrawnMenu(inner));
    // The outermost menu is not listed; the popups below it are, at each depth.
    EXPECT_FALSE(CZelMenu::IsOwnerDrawnMenu(&menu));
    // A popup has no command id of its own, so its record holds the handle instead.
    EXPECT_EQ(menu.GetRecord(0)->command, popupHandle);
    EXPECT_EQ(menu.GetRecord(0)->flags & (MF_POPUP | MF_OWNERDRAW), MF_POPUP | MF_OWNERDRAW);

    // Destroying the parent has to unlist the inner popup too, or a lookup by its old handle would
    // return a dead object.
    menu.DestroyMenu();
    EXPECT_FALSE(CZelMenu::IsOwnerDrawnHandle(popupHandle));
    EXPECT_FALSE(CZelMenu::IsOwnerDrawnHandle(innerHandle));
    EXPECT_EQ(CZelMenu::FromHandle(popupHandle), nullptr);
    EXPECT_EQ(CZelMenu::FromHandle(innerHandle), nullptr);
    EXPECT_EQ(menu.GetRecordCount(), 0u);
    EXPECT_EQ(menu.GetSystemMenu().GetMenuItemCount(), 0u);
}

// Positions count in the menu called, while a command is searched through its popups and the new
// item goes before it, in the menu that holds it. The bar has two items, so both kAppend and 9 end
// at position 2. Exit is fourth in File, so an item put before it lands at 3, behind the
// separator.
TEST(ZelMenuTest, InsertsByPositionAndByCommand) {
    const struct {
        const char* label;
        uint32_t position;
        unsigned flags;
        uint32_t command;
        bool inserted;
        uint32_t lookedUp;  // the new item's command, found here
        int where;          // 0 bar, 1 File, 2 Help, 3 More
        int at;
    } cases[] = {
        {"first of the bar", 0, MF_BYPOSITION, 500, true, 500, 0, 0},
        {"appended to the bar", CZelMenu::kAppend, MF_BYPOSITION, 501, true, 501, 0, 2},
        {"past the end appends", 9, MF_BYPOSITION, 502, true, 502, 0, 2},
        {"before Save in File", 101, MF_BYCOMMAND, 503, true, 503, 1, 1},
        {"before Exit, after the separator", 102, MF_BYCOMMAND, 504, true, 504, 1, 3},
        {"before Tips in the popup's popup", 300, MF_BYCOMMAND, 505, true, 505, 3, 0},
        {"no menu holds the command", 999, MF_BYCOMMAND, 506, false, 506, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from a new menu, since an earlier insertion would shift the positions of
        // the next.
        SampleMenu sample;
        const CZelMenu* menus[] = {&sample.bar, sample.file, sample.help, sample.more};
        EXPECT_EQ(sample.bar.InsertItem(c.position, "New", c.flags, c.command), c.inserted);
        const auto [menu, position] = sample.bar.FindMenuOfCommand(c.lookedUp);
        // Rows without a target have where at -1, which must not be used as an index.
        EXPECT_EQ(menu, c.where < 0 ? nullptr : menus[c.where]);
        EXPECT_EQ(position, c.at);
        if (menu) {
            // Record and shown item sit at the same place.
            EXPECT_EQ(menu->GetRecord(static_cast<size_t>(position))->command, c.command);
            EXPECT_EQ(menu->GetRecord(static_cast<size_t>(position))->flags,
                      c.flags | MF_OWNERDRAW);
        } else {
            // A command that is not found is no reason to append: File keeps its four items.
            EXPECT_EQ(Ids(*sample.file), (std::vector<uint32_t>{100, 101, 0, 102}));
        }
    }
}

TEST(ZelMenuTest, InsertedSeparatorsArePlacedByPosition) {
    SampleMenu sample;
    // Without MF_BYPOSITION, 200 is a command, so the separator goes into Help before About. Its
    // record still says MF_BYPOSITION, because a separator is put in at the position found for
    // that command, and MF_CHECKED is lost on the way.
    ASSERT_TRUE(sample.bar.InsertItem(200, "", MF_CHECKED, 0));
    EXPECT_EQ(Ids(*sample.help), (std::vector<uint32_t>{0, 200, sample.more->GetHandle()}));
    EXPECT_EQ(sample.help->GetRecord(0)->flags, MF_SEPARATOR | MF_BYPOSITION | MF_OWNERDRAW);
}

TEST(ZelMenuTest, InsertedPopupsGoWhereTheCommandIs) {
    SampleMenu sample;
    // Exit's place is taken by the new popup and Exit moves one down. The pointer returned belongs
    // to File, so the caller may fill it but must not delete it.
    CZelMenu* recent = sample.bar.InsertPopup(102, "Recent", MF_BYCOMMAND);
    ASSERT_NE(recent, nullptr);
    recent->AppendItem("one.evt", MF_STRING, 700);
    // A search from the bar reaches the new popup's items at once, with no further registration.
    EXPECT_EQ(sample.bar.FindMenuOfCommand(700).first, recent);
    EXPECT_EQ(Ids(*sample.file), (std::vector<uint32_t>{100, 101, 0, recent->GetHandle(), 102}));
    EXPECT_TRUE(CZelMenu::IsOwnerDrawnMenu(recent));
    EXPECT_EQ(sample.bar.InsertPopup(999, "Nowhere", MF_BYCOMMAND), nullptr);
}

TEST(ZelMenuTest, DeletingAPopupTakesItsItemsAndPopupsWithIt) {
    SampleMenu sample;
    // Taken before the deletion, after which sample.help and sample.more point to destroyed menus.
    const ZMenu::Handle help = sample.help->GetHandle();
    const ZMenu::Handle more = sample.more->GetHandle();
    ASSERT_TRUE(sample.bar.DeleteItem(1, MF_BYPOSITION));
    EXPECT_EQ(Ids(sample.bar), (std::vector<uint32_t>{sample.file->GetHandle()}));
    EXPECT_EQ(Texts(sample.bar), (std::vector<std::string>{"&File"}));
    EXPECT_EQ(CZelMenu::FromHandle(help), nullptr);
    EXPECT_EQ(CZelMenu::FromHandle(more), nullptr);
    EXPECT_FALSE(CZelMenu::IsOwnerDrawnHandle(help));
    EXPECT_FALSE(CZelMenu::IsOwnerDrawnHandle(more));
    EXPECT_EQ(sample.bar.FindMenuOfCommand(300).first, nullptr);
    // The deletion leaves the neighbouring popup and its items in place.
    EXPECT_EQ(sample.bar.FindMenuOfCommand(102).first, sample.file);
    // One item is left, so position 5 is out of range: the call reports false and changes nothing.
    EXPECT_FALSE(sample.bar.DeleteItem(5, MF_BYPOSITION));
}

TEST(ZelMenuTest, DeletingAndRemovingByCommandReachIntoPopups) {
    SampleMenu sample;
    ASSERT_TRUE(sample.bar.DeleteItem(101, MF_BYCOMMAND));
    ASSERT_TRUE(sample.bar.RemoveItem(300, MF_BYCOMMAND));
    // The first call took the command out, so the search finds no menu for it now.
    EXPECT_FALSE(sample.bar.RemoveItem(300, MF_BYCOMMAND));
    EXPECT_EQ(Texts(*sample.file), (std::vector<std::string>{"&Open", "", "E&xit"}));
    // More has lost its last item but stays as an empty popup, so sample.more is still valid.
    EXPECT_EQ(sample.more->GetRecordCount(), 0u);
    EXPECT_EQ(sample.more->GetSystemMenu().GetMenuItemCount(), 0u);
}

// After DeleteItem the surviving "group" record is at 0 and "Open" at 1, while the menu shows
// "Open" at 0. Until the records are matched again, a position means different things on the two
// sides. RemoveItem drops both at once and needs no matching.
TEST(ZelMenuTest, DeleteKeepsASeparatorRecordWithATextRemoveDoesNot) {
    for (const bool deleting : {true, false}) {
        SCOPED_TRACE(deleting ? "DeleteItem" : "RemoveItem");
        CZelMenu menu;
        menu.AppendItem("group", MF_STRING, 0);
        menu.AppendItem("Open", MF_STRING, 100);
        ASSERT_TRUE(deleting ? menu.DeleteItem(0, MF_BYPOSITION)
                             : menu.RemoveItem(0, MF_BYPOSITION));
        EXPECT_EQ(menu.GetSystemMenu().GetMenuItemCount(), 1u);
        EXPECT_EQ(menu.GetRecordCount(), deleting ? 2u : 1u);
        // Opening the menu drops the record no item shows any more.
        CZelMenu::OnInitMenuPopup(&menu);
        EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Open"}));
    }
}

TEST(ZelMenuTest, FindMenuOfCommandSearchesDepthFirstAndTakesTheFirst) {
    SampleMenu sample;
    // Command 100 now occurs three times: in File at 0, in More at 1 and in the bar itself at 2.
    sample.more->AppendItem("Open too", MF_STRING, 100);
    sample.bar.AppendItem("Open last", MF_STRING, 100);
    // Items are visited in order and a popup is entered as soon as it is met, so File's item wins
    // over the one lying directly in the bar behind the popups.
    EXPECT_EQ(sample.bar.FindMenuOfCommand(100), std::make_pair(sample.file, 0));
    EXPECT_EQ(sample.bar.FindMenuOfCommand(300), std::make_pair(sample.more, 0));
    // The search covers the menu it starts from and what lies below it, never its parents, so Help
    // does not see File's item.
    EXPECT_EQ(sample.help->FindMenuOfCommand(100), std::make_pair(sample.more, 1));
    const std::pair<CZelMenu*, int> none{nullptr, -1};
    // 0 is the id of separators, so it is refused as a command even though File has an item with
    // that id.
    EXPECT_EQ(sample.bar.FindMenuOfCommand(0), none);
    EXPECT_EQ(sample.bar.FindMenuOfCommand(4242), none);
}

TEST(ZelMenuTest, ItemTextsByPositionAndByCommand) {
    SampleMenu sample;
    std::string text;
    // By command, the call on the bar goes two popups deep to find the item.
    EXPECT_TRUE(sample.bar.SetItemText(300, MF_BYCOMMAND, "&Tips and tricks"));
    EXPECT_TRUE(sample.bar.GetItemText(300, MF_BYCOMMAND, text));
    EXPECT_EQ(text, "&Tips and tricks");
    EXPECT_TRUE(sample.file->SetItemText(3, MF_BYPOSITION, "&Quit"));
    EXPECT_TRUE(sample.file->GetItemText(3, MF_BYPOSITION, text));
    EXPECT_EQ(text, "&Quit");
    // File has positions 0 to 3, so 4 is the first one outside.
    EXPECT_FALSE(sample.file->SetItemText(4, MF_BYPOSITION, "none"));
    EXPECT_FALSE(sample.file->GetItemText(4, MF_BYPOSITION, text));
    EXPECT_FALSE(sample.bar.SetItemText(4242, MF_BYCOMMAND, "none"));
}

// An answer has 2 in the high word and the item's position in the low word: Exit, at position 3,
// gives 0x20003. The high word keeps a match at position 0, 0x20000, apart from 0, which means no
// match. Only the letter after the ampersand counts, so the p of "&Open" finds nothing.
TEST(ZelMenuTest, MenuCharFindsTheMnemonicInEitherCase) {
    SampleMenu sample;
    const struct {
        const char* label;
        char32_t character;
        unsigned flags;
        CZelMenu* menu;
        uint32_t answer;
    } cases[] = {
        {"capital of a lower-case mnemonic", U'X', MF_POPUP, sample.file, 0x20003},
        {"lower case", U's', MF_POPUP, sample.file, 0x20001},
        {"the first of the popup", U'o', MF_POPUP, sample.file, 0x20000},
        {"a popup item", U'm', MF_POPUP, sample.help, 0x20001},
        {"no mnemonic of any item", U'q', MF_POPUP, sample.file, 0},
        {"a letter without the ampersand", U'p', MF_POPUP, sample.file, 0},
        {"not a popup", U'x', 0, sample.file, 0},
        {"no menu", U'x', MF_POPUP, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CZelMenu::MenuChar(c.character, c.flags, c.menu), c.answer);
    }
}

TEST(ZelMenuTest, MenuCharMatchesTheMenuAgainWhenItemsWereAddedBehindItsBack) {
    SampleMenu sample;
    // Goes straight to the system menu, so there is no record for Print and the positions of the
    // records are one behind.
    sample.file->GetSystemMenu().InsertMenu(0, MF_STRING, 150, "&Print");
    EXPECT_EQ(CZelMenu::MenuChar(U'P', MF_POPUP, sample.file), 0x20000u);
    // Exit moved from 3 to 4. Counting in the old records would still answer 3 and pick the
    // separator.
    EXPECT_EQ(CZelMenu::MenuChar(U'x', MF_POPUP, sample.file), 0x20004u);
}

TEST(ZelMenuTest, OpeningAPopupMatchesTheRecordsToItsItems) {
    SampleMenu sample;
    ZMenu& shown = sample.file->GetSystemMenu();
    // The shown menu takes just the handle, so the object has to live until the last check on it.
    auto foreignPopup = std::make_unique<ZMenu>();
    // Other code adds a text item, a separator and a popup, renames Save and takes Open out.
    shown.InsertMenu(1, MF_STRING | MF_CHECKED, 150, "&Print");
    shown.AppendMenu(MF_SEPARATOR, 0, "");
    shown.AppendMenu(MF_POPUP, foreignPopup->GetHandle(), "Recent");
    // Order matters: with Print inserted, Save is at 2. After Open is removed, position 2 would be
    // the separator.
    shown.ModifyMenu(2, MF_STRING, 101, "Save &all");
    shown.RemoveMenu(0);

    // The records are brought in line with the items here, when the menu opens, so other code can
    // change the system menu without telling CZelMenu.
    CZelMenu::OnInitMenuPopup(sample.file);

    EXPECT_EQ(Texts(*sample.file),
              (std::vector<std::string>{"&Print", "Save &all", "", "E&xit", "", "Recent"}));
    // Text items come out with MF_BYPOSITION, even Exit, which was appended without it and which
    // no one touched. MF_STRING is 0 and leaves no trace.
    const unsigned owned = MF_BYPOSITION | MF_OWNERDRAW;
    // The menu's own separator keeps its record and flags; the added one gets new ones.
    const std::vector<unsigned> flags = {MF_CHECKED | owned,        owned,
                                         MF_SEPARATOR | MF_OWNERDRAW, owned,
                                         MF_SEPARATOR | owned,      MF_POPUP | owned};
    // Both lists are indexed below, so a wrong count ends the test here.
    ASSERT_EQ(sample.file->GetRecordCount(), flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        SCOPED_TRACE(i);
        const CZelMenuData* record = sample.file->GetRecord(i);
        EXPECT_EQ(record->flags, flags[i]);
        // Every item is owner-drawn again, from its record.
        const ZMenu::Item* item = shown.GetItem(i);
        EXPECT_NE(item->flags & MF_OWNERDRAW, 0u);
        // The data must lead to the record now in use, since drawing an item whose data still
        // named a dropped record would read freed memory.
        EXPECT_EQ(item->data, reinterpret_cast<uintptr_t>(record));
    }
    // The new lines show as the menu shows them.
    const std::vector<ZMenuItem> lines = sample.file->GetItems();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "&Print");
    EXPECT_TRUE(lines[0].checked);
    EXPECT_TRUE(lines[5].IsPopup());
    // A popup made by other code keeps its own handle; matching gives it a record and no new menu.
    EXPECT_EQ(lines[5].menuHandle, foreignPopup->GetHandle());
}

TEST(ZelMenuTest, OpeningAnUnchangedPopupKeepsItsRecords) {
    SampleMenu sample;
    // The address is compared, not the content: with nothing changed, matching must not replace a
    // record that a shown item refers to.
    const CZelMenuData* open = sample.file->GetRecord(0);
    CZelMenu::OnInitMenuPopup(sample.file);
    EXPECT_EQ(sample.file->GetRecord(0), open);
    EXPECT_EQ(Texts(*sample.file), (std::vector<std::string>{"&Open", "&Save", "", "E&xit"}));
    // Null is accepted and ignored.
    CZelMenu::OnInitMenuPopup(nullptr);
}

TEST(ZelMenuTest, LoadMenuBuildsAPlainBarWithOwnerDrawnPopupsAndAlignedAccelerators) {
    // The accelerators are aligned by measured widths, so a surface has to be in place before
    // LoadMenu runs.
    MeasuringDC measuring;
    ZMenuItem file;
    file.text = "&File";
    file.items = {ZMenuItem::Command(100, "&Open\tCtrl+O"), ZMenuItem::Separator(),
                  ZMenuItem::Command(101, "Save &as\tCtrl+S"), ZMenuItem::Command(102, "E&xit")};
    // A disabled template item ends up with MF_GRAYED in its record.
    file.items[3].enabled = false;
    ZMenuItem view;
    view.text = "&View";
    // View has no items that would show it to be a popup, so the flag has to say so.
    view.popup = true;
    ZResources::Instance().RegisterMenu(991, {file, view});

    CZelMenu bar;
    // Loading replaces what the menu held, so this item must be gone afterwards.
    bar.AppendItem("old", MF_STRING, 1);
    ASSERT_TRUE(bar.LoadMenu(991));
    EXPECT_TRUE(bar.IsMenuBarLoaded());
    ASSERT_EQ(bar.GetSystemMenu().GetMenuItemCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const ZMenu::Item& item = *bar.GetSystemMenu().GetItem(i);
        // The bar's own entries are plain: no MF_OWNERDRAW in the item or the record, and the text
        // stays in the system menu, which paints it.
        EXPECT_EQ(item.flags, MF_POPUP);
        EXPECT_EQ(bar.GetRecord(i)->flags, MF_BYPOSITION | MF_POPUP);
    }
    EXPECT_EQ(bar.GetSystemMenu().GetItem(0)->text, "&File");
    // The id of a popup item is its handle, which is the way from a shown item back to its
    // CZelMenu.
    CZelMenu* filePopup = CZelMenu::FromHandle(bar.GetSystemMenu().GetItem(0)->id);
    ASSERT_NE(filePopup, nullptr);
    EXPECT_TRUE(CZelMenu::IsOwnerDrawnMenu(filePopup));
    // "Save &as " is the widest left part (9 characters); "&Open" is padded to it.
    EXPECT_EQ(Texts(*filePopup), (std::vector<std::string>{"&Open    \tCtrl+O", "",
                                                           "Save &as \tCtrl+S", "E&xit"}));
    EXPECT_EQ(filePopup->GetRecord(3)->flags, MF_GRAYED | MF_OWNERDRAW);
    EXPECT_EQ(bar.FindMenuOfCommand(102).first, filePopup);
    EXPECT_EQ(bar.FindMenuOfCommand(1).first, nullptr);

    // No menu is registered under 992. The load fails before anything is cleared, so the bar keeps
    // its two popups.
    EXPECT_FALSE(bar.LoadMenu(992));
    EXPECT_EQ(bar.GetSystemMenu().GetMenuItemCount(), 2u);
    // The resources are shared by the whole process, so a menu left registered would be visible to
    // later tests.
    ZResources::Instance().Clear();
}

TEST(ZelMenuTest, TheLoadedBarKeepsItsPopupsPlainWhenItemsAreInserted) {
    ZMenuItem file;
    file.text = "&File";
    file.items = {ZMenuItem::Command(100, "&Open")};
    ZResources::Instance().RegisterMenu(993, {file});
    CZelMenu bar;
    ASSERT_TRUE(bar.LoadMenu(993));
    // Empties the bar. It still counts as a loaded bar, and what is put in next has to be plain
    // like the popup it replaces.
    ASSERT_TRUE(bar.DeleteItem(0, MF_BYPOSITION));
    CZelMenu* help = bar.InsertPopup(0, "&Help", MF_BYPOSITION);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(bar.InsertItem(CZelMenu::kAppend, "Go", MF_BYPOSITION, 50));
    EXPECT_EQ(bar.GetSystemMenu().GetItem(0)->flags, MF_POPUP);
    EXPECT_EQ(bar.GetSystemMenu().GetItem(0)->text, "&Help");
    EXPECT_EQ(bar.GetRecord(0)->flags, MF_BYPOSITION | MF_POPUP);
    // Items inside the popups stay owner-drawn.
    ASSERT_TRUE(help->InsertItem(CZelMenu::kAppend, "About", MF_BYPOSITION, 57664));
    // Being plain belongs to the bar alone and is not passed on to its popups.
    EXPECT_NE(help->GetSystemMenu().GetItem(0)->flags & MF_OWNERDRAW, 0u);
    ZResources::Instance().Clear();
}

TEST(ZelMenuTest, ItemPicturesComeWithTheirThreeVariants) {
    ZImageList list(16, 16);
    list.Add(Square(0xFF0000FFu));
    list.Add(Square(0xFFFF0000u));
    CZelMenu menu;
    // Picture 1 of the list is copied to the front of a list that belongs to the record, hence
    // offset 0 there. With the three variants behind it, that list has four pictures.
    ASSERT_TRUE(menu.AppendItemWithImageList("Blue", MF_STRING, 880, &list, 1));
    ASSERT_TRUE(menu.AppendItemWithImageList("None", MF_STRING, 881, nullptr, 0));
    // The list has two pictures, so 7 is outside. As with a null list, the item is still added,
    // just without a picture, and its record has -1 and null.
    ASSERT_TRUE(menu.AppendItemWithImageList("Outside", MF_STRING, 882, &list, 7));
    const CZelMenuData& own = *menu.GetRecord(0);
    EXPECT_EQ(own.imageOffset, 0);
    EXPECT_EQ(own.imageResourceId, 0);
    ASSERT_NE(own.imageList, nullptr);
    EXPECT_EQ(own.imageList->GetImageCount(), 4);
    EXPECT_EQ(own.imageList->GetImage(0)->At(0, 0), 0xFFFF0000u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(menu.GetRecord(i)->imageOffset, -1);
        EXPECT_EQ(menu.GetRecord(i)->imageResourceId, -1);
        EXPECT_EQ(menu.GetRecord(i)->imageList, nullptr);
    }
    const std::vector<ZMenuItem> lines = menu.GetItems();
    EXPECT_EQ(lines[0].pictures.size(), 4u);
    EXPECT_TRUE(lines[1].pictures.empty());
}

TEST(ZelMenuTest, TheGlobalImageListKeepsOnePictureAndItsVariantsPerCommand) {
    // The global list is shared by all menus and may already hold pictures from other tests, so
    // the counts below are relative to this.
    const size_t before = CZelMenu::GetGlobalImageIds().size();
    ZImageList list(16, 16);
    list.Add(Square(0xFF00FF00u));
    list.Add(Square(0xFF0000FFu));
    SampleMenu sample;
    sample.more->AppendItem("Open here too", MF_STRING, 100);
    // The item goes before Save, so its record is at position 1 of File.
    ASSERT_TRUE(sample.bar.InsertItemWithImageList(101, "&Print", MF_BYCOMMAND, 8801, &list, 0));
    const int index = sample.file->GetRecord(1)->globalImage;
    // A reference, so the later size checks see the list as it is after each change.
    const auto& ids = CZelMenu::GetGlobalImageIds();
    ASSERT_EQ(ids.size(), before + 4);
    // The index points at the picture itself; its three variants take the next three places under
    // the same command id.
    EXPECT_EQ(index, static_cast<int>(before));
    for (size_t i = before; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], 8801);
    }
    // A later item of the same command shows the same picture.
    ASSERT_TRUE(sample.help->AppendItem("Print again", MF_STRING, 8801));
    // No picture was passed for this item: the command id alone finds the one stored earlier.
    EXPECT_EQ(sample.help->GetRecord(2)->globalImage, index);
    // A new picture for the command replaces the old one and its variants, everywhere.
    const std::string text = "&Open file";
    ASSERT_TRUE(sample.bar.ModifyItemImage(&text, 8801, list, 1));
    // The four places are overwritten, not added to, so the index already held by the records
    // stays right and no record needs a new one.
    EXPECT_EQ(ids.size(), before + 4);
    EXPECT_EQ(CZelMenu::GetGlobalImageList().GetImage(index)->At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(sample.help->GetRecord(2)->text, "&Open file");
    EXPECT_EQ(sample.file->GetRecord(1)->text, "&Open file");
    // A command without a picture gets one through ModifyItemImage, in every popup.
    ASSERT_TRUE(sample.bar.ModifyItemImage(nullptr, 100, list, 0));
    // Command 100 had no picture, so four places are added at the end, one set shared by its items
    // in File and More.
    EXPECT_EQ(ids.size(), before + 8);
    EXPECT_EQ(sample.file->GetRecord(0)->globalImage, sample.more->GetRecord(1)->globalImage);
    // A null text changes the picture and leaves the item's text alone.
    EXPECT_EQ(sample.file->GetRecord(0)->text, "&Open");
    // Without an item for the command the call reports false.
    EXPECT_FALSE(sample.bar.ModifyItemImage(nullptr, 4242, list, 0));
    const std::vector<ZMenuItem> lines = sample.file->GetItems();
    EXPECT_EQ(lines[0].pictures.size(), 4u);
}

TEST(ZelMenuTest, APictureResourceGivesTheItemItsFirstPictureAndAMissingOneNone) {
    TestPng png;
    // Twice the icon width: the strip holds two 16 pixel pictures, and the item takes the left
    // one.
    png.width = 32;
    png.height = 16;
    png.colorType = TestPng::kRgb;
    for (int i = 0; i < 32 * 16; ++i) {
        // The old grey background becomes transparent, like the button face.
        const bool grey = (i % 32) < 8;
        // Columns 0 to 7 are grey at 192, the rest are red at (200, 10, 10).
        png.samples.insert(png.samples.end(), {grey ? 192u : 200u, grey ? 192u : 10u,
                                               grey ? 192u : 10u});
    }
    ZResources::Instance().RegisterPicture(9911, png.Encode());
    CZelMenu menu;
    ASSERT_TRUE(menu.AppendItem("Red", MF_STRING, 8802, 9911));
    // Nothing is registered under 9912. The item is added all the same and its image index stays
    // -1.
    ASSERT_TRUE(menu.AppendItem("Missing", MF_STRING, 8803, 9912));
    const int index = menu.GetRecord(0)->globalImage;
    // The index is used to fetch a bitmap next, so a missing picture has to stop the test first.
    ASSERT_GE(index, 0);
    const ZBitmap& picture = *CZelMenu::GetGlobalImageList().GetImage(index);
    // Column 0 is grey and turns transparent; column 10 keeps its colour, 200 and 10 being 0xC8
    // and 0x0A.
    EXPECT_EQ(picture.At(0, 0), 0u);
    EXPECT_EQ(picture.At(10, 0), 0xFFC80A0Au);
    EXPECT_EQ(menu.GetRecord(1)->globalImage, -1);
    EXPECT_EQ(menu.GetItems()[0].pictures.size(), 4u);
    ZResources::Instance().Clear();
}

TEST(ZelMenuTest, TrackPopupMenuShowsTheLinesThroughTheMenuRunner) {
    FakeServices services;
    // The fake runner answers with this command instead of waiting for a user.
    services.menuRunner.choices.push_back(300);
    SampleMenu sample;
    // Added behind the menu's back, so File shows five items but has four records until it is
    // matched.
    sample.file->GetSystemMenu().AppendMenu(MF_STRING | MF_GRAYED, 103, "Close");
    EXPECT_EQ(sample.bar.TrackPopupMenu(nullptr, {10, 10}), 300u);
    ASSERT_EQ(services.menuRunner.shown.size(), 1u);
    const std::vector<ZMenuItem>& lines = services.menuRunner.shown[0];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "&File");
    EXPECT_EQ(lines[0].menuHandle, sample.file->GetHandle());
    ASSERT_EQ(lines[0].items.size(), 5u);
    EXPECT_TRUE(lines[0].items[2].separator);
    EXPECT_EQ(lines[0].items[4].text, "Close");
    EXPECT_FALSE(lines[0].items[4].enabled);
    // The lines are nested like the popups: Help, then More, then Tips.
    EXPECT_EQ(lines[1].items[1].items[0].command, 300u);
    // Only the bar was tracked, yet File has its fifth record: building the lines matches the
    // popups below as well.
    EXPECT_EQ(sample.file->GetRecordCount(), 5u);
}
