// Rows written by the server's cell writers and read by a client's mirror through the loopback:
// every cell type arrives with its value and text, texts too long for the mirror are cut on a
// character boundary without upsetting the cells after them, and updates of every kind apply.
#include "core/comm/RMComm.h"
#include "core/comm/VxView.h"
#include "core/comm/VxViewCell.h"
#include "core/comm/VxViewRow.h"
#include "core/foundation/Parameters.h"
#include "core/kernel/Message.h"
#include "core/model/BaseCompetitor.h"
#include "core/model/BaseTxTranslation.h"
#include "tests/fakes/FakeDataStore.h"
#include "tests/fakes/ViewLoopback.h"
#include "tests/server/views/TestViews.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Sends rows from a server view through the loopback to a client's mirror and checks what the
// mirror holds afterwards. EveryType sets up one column of each cell type and FillEveryType writes
// the cells in that same order; both end in a text column, which reads wrongly if a cell before it
// was read with the wrong length. The fixture keeps both ends: Subscribe returns the client's
// mirror and stores the server's view in m_view, so it has to be called before a test adds rows.
// The largest 64-bit value below is passed where a cell has no time.
constexpr int64_t kNoTime = 0x7FFFFFFFFFFFFFFF;

// A store whose transponders have the translations a test gives them.
class TranslationStore : public FakeDataStore {
public:
    // The pointer leads into the map, whose entries stay in place when others are added. Null
    // means the transponder has no translation, and its number is then shown: 1234567 stays as
    // digits while 42 becomes "T42".
    CBaseTxTranslation* FindTxTranslation(uint32_t id) override {
        const auto found = m_translations.find(id);
        return found != m_translations.end() ? &found->second : nullptr;
    }
    void Translate(uint32_t code, const std::string& text) {
        CBaseTxTranslation& translation = m_translations[code];
        translation.SetId(code);
        translation.SetText(text);
    }

private:
    std::map<uint32_t, CBaseTxTranslation> m_translations;
};

// One column of every type, then a text column that must still read after them.
void EveryType(TestView& view) {
    // The order of these columns is a contract with the functions that fill the rows. Cells travel
    // without their type, so the mirror reads them by the column types; a cell written out of turn
    // would upset those after it.
    view.AddColumn(CBaseViewRow::kTypeDWord, "lgHeader_A", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeInteger, "lgHeader_B", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeDouble, "lgHeader_C", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeString, "lgHeader_D", 40, 0, true);
    view.AddColumn(CBaseViewRow::kTypeTime, "lgHeader_E", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeRunningTime, "lgHeader_F", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeDiff, "lgHeader_G", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeDate, "lgHeader_H", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeDateTime, "lgHeader_I", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeTransponders, "lgHeader_J", 40, 1, true);
    view.AddColumn(CBaseViewRow::kTypeString, "lgHeader_K", 40, 0, true);
}

class ViewRoundTripTest : public testing::Test {
protected:
    ViewRoundTripTest() {
        CViewGenerator::Registry registry;
        registry["lgView_Results"] = TestViewCreator(EveryType);
        // Built in the body because the registry has to be filled first. The store is a member
        // declared before the loopback, so it is destroyed after it and stays valid for the views.
        m_loopback = std::make_unique<ViewLoopback>(std::move(registry), &m_store);
        m_client = &m_loopback->AddClient();
    }

    CVxView* Subscribe(const CParameters& parameters = CParameters()) {
        CVxView* view = m_client->Subscribe("lgView_Results", parameters, &m_observer);
        // The view exists on the server only after the subscription. Index 0 is right as long as a
        // test holds a single view, and the cast holds because the registry creates TestView
        // objects under its one name.
        m_view = static_cast<TestView*>(m_loopback->Generator().GetView(0));
        return view;
    }

    TranslationStore m_store;
    std::unique_ptr<ViewLoopback> m_loopback;
    ViewLoopback::Client* m_client = nullptr;
    CountingObserver m_observer;
    TestView* m_view = nullptr;
};

// Writes one cell for each column of EveryType, in that order. The values are chosen to show
// losses: 0xFFFFFFFF is displayed as "-", -12 needs its sign, and 2 << 48 would read as 0 if it
// were cut to 32 bits. The running time of 65,000,000 microseconds is 65 seconds, shown as
// "1:05.00". The date cells bring their own text, so "1971" is passed along with the 365 days in
// seconds and not worked out from them.
void FillEveryType(TestRow& cells, CBaseDataCommInterface* data, const CBaseCompetitor& competitor) {
    cells.PutDWordCell(0xFFFFFFFF, 4);
    cells.PutIntegerCell(-12);
    cells.PutDoubleCell(1.5);
    cells.PutStringCell("Ærø Ståle", 12);
    cells.PutTimeCell(83'123'456, 3);
    cells.PutRunningTimeCell(65'000'000, kNoTime, 1, 5, 2);
    cells.PutDiffCell(static_cast<int64_t>(2) << 48);
    cells.PutDateCell(86400 * 365, 0, "1971");
    cells.PutDateTimeCell(0, 0, "epoch");
    cells.PutTranspondersCell(data, competitor);
    cells.PutStringCell("after");
}

TEST_F(ViewRoundTripTest, EveryCellTypeArrivesWithItsValueAndText) {
    CBaseCompetitor competitor;
    competitor.SetTransponderAt(0, 1234567);
    competitor.SetTransponderAt(1, 42);
    m_store.Translate(42, "T42");
    CVxView* view = Subscribe();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetColumnCount(), 11u);

    // The update reaches the mirror within this call, so the row can be looked up straight
    // afterwards. The lambda takes the competitor by reference, which is fine here because it
    // lives to the end of the test.
    m_view->Update(CBaseView::kKindAdded,
                   {m_view->AddTestRow(17, [&](TestRow& cells, CBaseDataCommInterface* data) {
                       FillEveryType(cells, data, competitor);
                   })});

    const CVxViewRow* row = view->FindRow(17);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetCellCount(), 11u);
    EXPECT_EQ(row->GetCell(0)->GetDWord(), 0xFFFFFFFFu);
    EXPECT_EQ(row->GetCell(0)->GetText(), "-");
    EXPECT_EQ(row->GetCell(0)->GetStyle(), 4u);
    EXPECT_EQ(row->GetCell(1)->GetInteger(), -12);
    EXPECT_EQ(row->GetCell(1)->GetText(), "-12");
    EXPECT_DOUBLE_EQ(row->GetCell(2)->GetDouble(), 1.5);
    EXPECT_EQ(row->GetCell(2)->GetText(), "1.500");
    EXPECT_EQ(row->GetCell(3)->GetText(), "Ærø Ståle");
    EXPECT_EQ(row->GetCell(3)->GetStyle(), 12u);
    EXPECT_EQ(row->GetCell(4)->GetInt64(), 83'123'456);
    EXPECT_EQ(row->GetCell(4)->GetStyle(), 3u);
    EXPECT_EQ(row->GetCell(5)->GetInt64(), 65'000'000);  // not running: the base
    EXPECT_EQ(row->GetCell(5)->GetText(), "1:05.00");
    EXPECT_EQ(row->GetCell(5)->GetStyle(), 5u);
    EXPECT_EQ(row->GetCell(6)->GetInt64(), static_cast<int64_t>(2) << 48);
    EXPECT_EQ(row->GetCell(7)->GetDWord(), 86400u * 365);
    EXPECT_EQ(row->GetCell(7)->GetText(), "1971");
    EXPECT_EQ(row->GetCell(8)->GetText(), "epoch");
    ASSERT_NE(row->GetCell(9)->GetTransponders(), nullptr);
    // The numbers arrive as a list beside the text, in slot order and without the slots that were
    // not set.
    EXPECT_EQ(*row->GetCell(9)->GetTransponders(), (std::vector<uint32_t>{1234567, 42}));
    EXPECT_EQ(row->GetCell(9)->GetText(), "1234567, T42");
    EXPECT_EQ(row->GetCell(10)->GetText(), "after");
}

TEST_F(ViewRoundTripTest, ATransponderTextLongerThanTheMirrorHoldsIsCutOnACharacterBoundary) {
    CBaseCompetitor competitor;
    for (uint32_t code = 1; code <= 6; ++code) {
        competitor.SetTransponderAt(code - 1, code);
        // Two-byte characters, so a cut at byte 63 would fall inside one.
        m_store.Translate(code, "ééééé");
    }
    CVxView* view = Subscribe();

    m_view->Update(CBaseView::kKindAdded,
                   {m_view->AddTestRow(1, [&](TestRow& cells, CBaseDataCommInterface* data) {
                       FillEveryType(cells, data, competitor);
                   })});

    const CVxViewRow* row = view->FindRow(1);
    ASSERT_NE(row, nullptr);
    const std::string& text = row->GetCell(9)->GetText();
    // The server wrote 6 × 10 bytes and 5 separators (70 bytes); the mirror keeps 63 at most.
    EXPECT_LE(text.size(), 63u);
    // Five texts with their separators take 60 bytes, so one "é" fills bytes 60 and 61 and the
    // next starts at 62. A cut after 63 bytes would keep half of it; on a character boundary at
    // most 62 remain. The comparison accepts a shorter text too, as long as it is the start of the
    // expected one.
    EXPECT_EQ(text, std::string("ééééé, ééééé, ééééé, ééééé, ééééé, éééé").substr(0, text.size()));
    EXPECT_NE(static_cast<unsigned char>(text.back()) & 0xC0, 0xC0u) << "a lead byte left alone";
    // The limit applies to the text alone: all six numbers are still there, and the cell after it
    // is read from the right place.
    EXPECT_EQ(row->GetCell(9)->GetTransponders()->size(), 6u);
    EXPECT_EQ(row->GetCell(10)->GetText(), "after");
}

TEST_F(ViewRoundTripTest, UpdatesOfEveryKindApplyAndUnknownRemovedRowsAreSkipped) {
    CVxView* view = Subscribe();
    // Returns a function that fills a whole row, with the given text in cells 3 and 10 and plain
    // values elsewhere. All eleven cells must be written, even when a test looks at one, because
    // the mirror reads by column.
    const auto text = [](const char* value) {
        return [value](TestRow& cells, CBaseDataCommInterface*) {
            cells.PutDWordCell(1);
            cells.PutIntegerCell(2);
            cells.PutDoubleCell(0.0);
            cells.PutStringCell(value);
            cells.PutTimeCell(kNoTime);
            cells.PutRunningTimeCell(kNoTime, kNoTime, 0);
            cells.PutDiffCell(0);
            cells.PutDateCell(0, 0, "");
            cells.PutDateTimeCell(0, 0, "");
            cells.PutTranspondersCell(nullptr, CBaseCompetitor());
            cells.PutStringCell(value);
        };
    };
    CBaseViewRow* a = m_view->AddTestRow(1, text("a"));
    CBaseViewRow* b = m_view->AddTestRow(2, text("b"));
    m_view->Update(CBaseView::kKindAdded, {a, b});
    ASSERT_EQ(view->GetRowCount(), 2u);

    // A removal of a row the mirror never had, then one it has: the second still applies.
    TestRow stranger(99, CParameters(), text("z"));
    stranger.FillCells(nullptr);
    m_view->Update(CBaseView::kKindRemoved, {&stranger, b});
    EXPECT_EQ(view->GetRowCount(), 1u);
    EXPECT_EQ(view->FindRow(2), nullptr);

    // The update above told the mirror about the removal but left the server's view as it was.
    // Taking the row out here keeps it from coming back with the full update below, which sends
    // the view's row order.
    m_view->RemoveRow(b);
    TestRow* changed = static_cast<TestRow*>(a);
    changed->SetFill(text("a2"));
    // The row still holds the cells of the old function until it is filled again, so this has to
    // come before the update.
    changed->FillCells(nullptr);
    m_view->Update(CBaseView::kKindModified, {changed});
    EXPECT_EQ(view->FindRow(1)->GetCell(3)->GetText(), "a2");

    // A full update replaces what the mirror has: the row count stays at 1 although row 1 is sent
    // once more.
    m_view->Update(CBaseView::kKindAll, m_view->GetRowOrder());
    EXPECT_EQ(view->GetRowCount(), 1u);
    EXPECT_EQ(m_observer.m_kinds.back(), CVxViewObserver::kAllRows);
}

}  // namespace
