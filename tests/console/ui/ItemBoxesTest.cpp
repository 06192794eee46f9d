// The item list and combo boxes: items in sort order, keys, selection, removal; the connection
// list's by-name line, its name box and what it connects to.
#include "console/ui/UTF8Edit.h"
#include "console/ui/ZelComboBox.h"
#include "console/ui/ZelConnectionListBox.h"
#include "console/ui/ZelConnectionListItem.h"
#include "console/ui/ZelDialog.h"
#include "console/ui/ZelItemList.h"
#include "console/ui/ZelListBox.h"
#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <QApplication>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A line with a key, a sort key and a height; it counts its drawings.
template <typename Base>
class NumberItem : public Base {
public:
    // The key finds a line and the sort key places it. They are separate so that a test can give
    // lines an order their keys do not suggest.
    NumberItem(int key, int64_t sortKey, int height = 20)
        : m_key(key), m_sortKey(sortKey), m_height(height) {}

    void Draw(ZDC& dc, int left, int top, int right, int bottom, bool selected, int,
              bool isLast) override {
        dc.FillSolidRect({left, top, right, bottom}, selected ? 0xD77800 : 0xFFFFFF);
        // The base depends on the template's parameter, so without "this->" the compiler would not
        // look for the method there.
        this->DrawText(dc, left + 4, top + 2, "Line " + std::to_string(m_key));
        lastDrawnAsLast = isLast;
        ++drawn;
    }
    int GetKey() override { return m_key; }
    int64_t GetSortKey() override { return m_sortKey; }
    int GetHeight() override { return m_height; }

    int drawn = 0;
    bool lastDrawnAsLast = false;

private:
    int m_key;
    int64_t m_sortKey;
    int m_height;
};

using ListItem = NumberItem<CZelListBoxItem>;
using ComboItem = NumberItem<CZelComboBoxItem>;

uint32_t Address(const char* dotted) {
    return inet_addr(dotted);
}

// Qt needs its application before the first widget. The tests make their boxes in their own
// bodies, which run after this constructor.
class ItemBoxesTest : public ::testing::Test {
protected:
    ItemBoxesTest() { OffscreenApplication::Get(); }
};

TEST(ZelItemListTest, KeysSortingAndRemoval) {
    ZelItemList<CZelListBoxItem> items;
    // An index or key that is not there gives -1 or null rather than an error, in an empty list as
    // well as past the end of a full one.
    EXPECT_EQ(items.GetKey(0), -1);
    EXPECT_EQ(items.Find(7), nullptr);
    items.Add(std::make_unique<ListItem>(7, 30));
    items.Add(std::make_unique<ListItem>(8, -5));
    // Needs more than 32 bits. Cut to 32 it would be 0 and sort between -5 and 30, not last.
    items.Add(std::make_unique<ListItem>(9, int64_t{1} << 40));
    // Has the same sort key as key 7 and was added later, and it must stay behind it: equal lines
    // keep the order they came in.
    items.Add(std::make_unique<ListItem>(10, 30));
    items.Sort();
    EXPECT_EQ(items.GetKey(0), 8);
    EXPECT_EQ(items.GetKey(1), 7);
    EXPECT_EQ(items.GetKey(2), 10);
    EXPECT_EQ(items.GetKey(3), 9) << "sort keys compare as signed 64-bit values";
    EXPECT_EQ(items.FindIndex(9), 3);
    EXPECT_EQ(items.GetKey(4), -1);
    // The result is the index the item had. The order is 8, 7, 10, 9, so key 7 was at 1.
    EXPECT_EQ(items.Remove(items.Find(7)), 1);
    // Lives on the stack and was never given to the list, so the list must neither find nor delete
    // it. Of the four items three are left.
    ListItem stranger(99, 0);
    EXPECT_EQ(items.Remove(&stranger), -1);
    EXPECT_EQ(items.Size(), 3u);
}

TEST_F(ItemBoxesTest, ListBoxLinesFollowTheirItems) {
    CZelListBox box;
    EXPECT_EQ(box.GetSelectedItemKey(), -1) << "an empty box";
    // Added as 3, 1, 2 with sort keys 300, 100, 200, and no call to sort follows: the box puts
    // each line in its place as it is added.
    box.AddItem(std::make_unique<ListItem>(3, 300, 30));
    box.AddItem(std::make_unique<ListItem>(1, 100, 20));
    box.AddItem(std::make_unique<ListItem>(2, 200, 25));
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.GetItemKey(0), 1);
    EXPECT_EQ(box.GetItemKey(2), 3);
    EXPECT_EQ(box.GetSelectedItemKey(), -1) << "nothing selected";
    box.SelectItem(2);
    EXPECT_EQ(box.GetSelectedItemKey(), 2);
    box.SelectItem(42);
    EXPECT_EQ(box.GetSelectedItemKey(), 2) << "an unknown key changes nothing";
    box.resize(200, 120);
    box.show();
    // Row 1 is the item with key 2, so its height is the 25 given above and not that of the second
    // item added.
    EXPECT_EQ(box.visualItemRect(box.item(1)).height(), 25) << "lines as high as their items";
    // Paints the box at once, so the counts below need no wait for the event loop. The lines take
    // 20 + 25 + 30 = 75 of the 120 pixels, so the last one is in view and drawn too.
    box.grab();
    EXPECT_GT(static_cast<ListItem*>(box.FindItem(1))->drawn, 0);
    EXPECT_TRUE(static_cast<ListItem*>(box.FindItem(3))->lastDrawnAsLast);
    EXPECT_FALSE(static_cast<ListItem*>(box.FindItem(1))->lastDrawnAsLast);

    box.RemoveItem(box.FindItem(1));
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.GetItemKey(0), 2);
    box.DeleteAllItems();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.GetSelectedItemKey(), -1);
}

// A list box is usually its dialog's child and goes in the dialog's QWidget destructor, when the
// dialog's own members are gone: a signal from it then would reach a half-destroyed receiver.
TEST_F(ItemBoxesTest, AListBoxGoingAwayTellsNoOneItsSelectionChanged) {
    auto box = std::make_unique<CZelListBox>();
    box->AddItem(std::make_unique<ListItem>(1, 100));
    box->AddItem(std::make_unique<ListItem>(2, 200));
    box->SelectItem(2);
    // With a line selected there is a selection to lose, so a box that signalled while it clears
    // itself would be caught.
    ASSERT_EQ(box->currentRow(), 1);
    // Outlives the box, so the connections are still in place while the box is destroyed and a
    // signal sent then would be counted.
    QObject receiver;
    int told = 0;
    QObject::connect(box.get(), &QListWidget::currentRowChanged, &receiver, [&](int) { ++told; });
    QObject::connect(box.get(), &QListWidget::itemSelectionChanged, &receiver, [&] { ++told; });
    box.reset();
    EXPECT_EQ(told, 0);
}

TEST_F(ItemBoxesTest, ComboBoxLinesFollowTheirItems) {
    CZelComboBox box;
    EXPECT_EQ(box.GetSelectedItemKey(), -1);
    box.AddItem(std::make_unique<ComboItem>(20, 2));
    box.AddItem(std::make_unique<ComboItem>(10, 1));
    EXPECT_EQ(box.GetItemKey(0), 10);
    box.SelectItem(20);
    EXPECT_EQ(box.GetSelectedItemKey(), 20);
    box.resize(160, 26);
    box.show();
    // The drop-down list is never opened, so a drawing of the item can only come from the closed
    // box's field.
    box.grab();
    EXPECT_GT(static_cast<ComboItem*>(box.FindItem(20))->drawn, 0) << "the field shows the item";
    box.RemoveItem(box.FindItem(10));
    EXPECT_EQ(box.count(), 1);
    // Key 20 was at index 1 behind key 10 and moves up to 0, so the lines on screen and the items
    // stay in step.
    EXPECT_EQ(box.FindItemIndex(20), 0);
}

// Five adds give four lines. The last has the address of "Tower" with another name and port, so
// the address alone decides whether a server is already listed. The by-name line has address 0 and
// with it key 0.
TEST_F(ItemBoxesTest, TheByNameLineStaysFirstAndServersAreListedOnce) {
    CZelConnectionListBox box;
    box.AddConnection(0, "Tower", "Timing server", Address("10.0.0.9"), 51738, 1);
    box.AddConnection(0, "Pit lane", "Timing server", Address("10.0.0.2"), 51738, 2);
    box.AddConnectionEntry(0, "By name", "Type the server's name", 0, 51738, 0);
    box.AddConnection(0, "Finish", "Timing server", Address("10.0.0.5"), 51738, 3);
    box.AddConnection(0, "Tower again", "Timing server", Address("10.0.0.9"), 51000, 4);
    EXPECT_EQ(box.GetItemCount(), 4) << "a second server at a listed address adds nothing";
    EXPECT_EQ(box.GetItemKey(0), 0) << "the by-name line sorts first";
    box.SortItems();
    EXPECT_EQ(box.GetItemKey(0), 0);
    // Keys are plain ints, so the address is turned back to unsigned before it is compared.
    EXPECT_EQ(static_cast<uint32_t>(box.GetItemKey(3)), Address("10.0.0.9"));
}

TEST_F(ItemBoxesTest, TheNameBoxShowsOnlyOnTheByNameLine) {
    CZelConnectionListBox box;
    box.resize(400, 300);
    box.show();
    box.AddConnectionEntry(0, "By name", "Type the server's name", 0, 51738, 0);
    // This port differs from the by-name line's, so the checks below show which line a port was
    // taken from.
    box.AddConnectionEntry(0, "Tower", "Timing server", Address("10.0.0.9"), 51700, 0);
    ASSERT_NE(box.NameEdit(), nullptr);
    EXPECT_EQ(CZelDialog::GetControlId(box.NameEdit()), CZelConnectionListBox::kEditId);
    EXPECT_EQ(box.currentRow(), 0);
    EXPECT_TRUE(box.NameEdit()->isVisible());
    // The box is laid over the by-name line, 70 to the right and 40 below the line's top, so its
    // place follows the row's.
    EXPECT_EQ(box.NameEdit()->x(), 70);
    EXPECT_EQ(box.NameEdit()->y(), box.visualItemRect(box.item(0)).top() + 40);

    box.setCurrentRow(1);
    EXPECT_FALSE(box.NameEdit()->isVisible());
    uint32_t address = 0;
    uint16_t port = 0;
    ASSERT_TRUE(box.GetSelectedConnection(address, port));
    EXPECT_EQ(address, Address("10.0.0.9"));
    EXPECT_EQ(port, 51700);

    box.setCurrentRow(0);
    EXPECT_TRUE(box.NameEdit()->isVisible());
    // On the by-name line the address comes from the typed text and the port from the line itself.
    // Too short a text gives no connection, and neither does a name that cannot be resolved.
    box.NameEdit()->setText("ab");
    EXPECT_FALSE(box.GetSelectedConnection(address, port)) << "too short to look up";
    box.NameEdit()->setText("127.0.0.1");
    ASSERT_TRUE(box.GetSelectedConnection(address, port));
    EXPECT_EQ(address, Address("127.0.0.1"));
    EXPECT_EQ(port, 51738);
    // The ending ".invalid" is reserved and has no hosts, so the lookup fails on any network.
    box.NameEdit()->setText("no-such-host.invalid");
    EXPECT_FALSE(box.GetSelectedConnection(address, port));

    const std::string path = Screenshot::Write(box, "console-ui", "connection-list");
    EXPECT_TRUE(Screenshot::IsNotBlank(path));

    CZelConnectionListBox empty;
    EXPECT_FALSE(empty.GetSelectedConnection(address, port));
    EXPECT_EQ(empty.GetSelectedItemKey(), -1);
}

TEST(ZelConnectionListItemTest, ALineDrawsPictureNamesAddressAndSeparator) {
    CZelConnectionListItem server(0, "Tower", "Timing server", Address("10.0.0.9"), 51738, 0);
    ZRecordingDC dc;
    // The line is drawn from 70 to 140 and not from 0, so a position that ignored the top would
    // show. The fill comes first, since it would cover anything drawn earlier, and the separator
    // takes the last pixel row, 139 to 140.
    server.Draw(dc, 0, 70, 300, 140, false, 0, false);
    const auto& calls = dc.Calls();
    EXPECT_EQ(calls.front(), "FillSolidRect(0,70,300,140,0xFFFFFF)");
    EXPECT_EQ(dc.CallsOf("TextOut("), (std::vector<std::string>{"TextOut(70,75,\"Tower\")",
                                                                "TextOut(70,90,\"Timing server\")",
                                                                "TextOut(250,75,\"10.0.0.9\")"}));
    EXPECT_EQ(calls.back(), "FillSolidRect(0,139,300,140,0xC0C0C0)");

    CZelConnectionListItem byName(0, "By name", "", 0, 51738, 0);
    dc.Clear();
    // Drawn as the selected and the last line. Address 0 marks the by-name line, so only its two
    // texts are written.
    byName.Draw(dc, 0, 0, 300, 70, true, 0, true);
    EXPECT_EQ(dc.CallsOf("TextOut(").size(), 2u) << "no address on the by-name line";
    EXPECT_TRUE(dc.CallsOf("FillSolidRect(0,69").empty()) << "no separator under the last line";
    EXPECT_EQ(server.GetSortKey(), int64_t{Address("10.0.0.9")});
    // Addresses widen to 64 bits without a sign and are 0 or more, so -1 sorts before each of
    // them.
    EXPECT_EQ(byName.GetSortKey(), -1);
}

}  // namespace
