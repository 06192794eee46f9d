// The driver identification dialog offscreen: six rows of transponder and driver name shown from
// its rows (a translated code as its code, never the short number), read back on Close and on
// Escape alike (a typed short number as its translation's code, an empty row as 0 and no name),
// names cut at 40 characters. Writes the screenshot events-driver-id.png.
#include "console/events/DriverIDDialog.h"
#include "console/ui/UTF8Edit.h"
#include "console/ui/UTF8Static.h"
#include "console/ui/ZelStyleTable.h"
#include "platform/ui/ZTypes.h"
#include "tests/console/events/CompetitorStore.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/kit/Screenshot.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>

namespace {

// Runs the dialog through a full round trip: rows are set, shown in the edits, changed by typing,
// and read back from the same dialog object once it has closed. The constructor creates the Qt
// application and makes a style table current before a test builds its dialog. The destructor
// clears that current table again, because it points at a member that dies with the fixture.
// Open() comes after the rows are filled, and the static helpers then reach the controls by id.
class DriverIDDialogTest : public testing::Test {
protected:
    DriverIDDialogTest() {
        OffscreenApplication::Get();
        m_styles.LoadDefaults();
        CZelStyleTable::SetCurrent(&m_styles);
    }
    ~DriverIDDialogTest() override { CZelStyleTable::SetCurrent(nullptr); }

    // The rows must be filled before this call, since the edits are expected to show them as soon
    // as it returns.
    void Open(CDriverIDDialog& dialog) {
        dialog.SetData(&m_store.Comm());
        dialog.show();
        dialog.InitDialog();
    }
    // The row is added to the id of the first edit, so the ids of the six edits have to stay
    // consecutive. Rows count from 0 to 5.
    static CUTF8Edit& Code(CDriverIDDialog& dialog, int row) {
        return *dynamic_cast<CUTF8Edit*>(dialog.GetDlgItem(CDriverIDDialog::kTransponderId + row));
    }
    static CUTF8Edit& Name(CDriverIDDialog& dialog, int row) {
        return *dynamic_cast<CUTF8Edit*>(dialog.GetDlgItem(CDriverIDDialog::kNameId + row));
    }
    static std::string Label(CDriverIDDialog& dialog, int id) {
        return dynamic_cast<CUTF8Static*>(dialog.GetDlgItem(id))->GetWindowTextUtf8();
    }

    EnglishLanguage m_english;
    FakeServices m_services;
    CZelStyleTable m_styles;
    CompetitorStore m_store;
};

TEST_F(DriverIDDialogTest, RowsAreShownAsCodesAndReadBackOnCloseAndEscapeAlike) {
    // Both ways of closing get a new dialog, the same input and the same expectations, so a
    // difference between them fails under its own trace name.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        CDriverIDDialog dialog;
        // Row 0 holds a code that has a translation and row 3 one that is shown as it stands. Rows
        // 1 and 2 stay unset, and row 1 must then appear as an empty text, not as "0".
        dialog.Rows().SetTransponder(0, CompetitorStore::kTranslatedCode);
        dialog.Rows().SetDriverName(0, "Ann Berg");
        dialog.Rows().SetTransponder(3, 1004);
        dialog.Rows().SetDriverName(3, "Dan Eck");
        Open(dialog);
        EXPECT_EQ(dialog.GetWindowTextUtf8(), "Driver ID Editor");
        EXPECT_EQ(Code(dialog, 0).GetWindowTextUtf8(), "4242");
        EXPECT_EQ(Name(dialog, 0).GetWindowTextUtf8(), "Ann Berg");
        EXPECT_EQ(Code(dialog, 1).GetWindowTextUtf8(), "");
        EXPECT_EQ(Code(dialog, 3).GetWindowTextUtf8(), "1004");
        EXPECT_EQ(Label(dialog, CDriverIDDialog::kDriverLabelId), "Driver 1");
        // The offset counts from 0 and the label from 1, so offset 5 reads "Driver 6".
        EXPECT_EQ(Label(dialog, CDriverIDDialog::kDriverLabelId + 5), "Driver 6");
        EXPECT_EQ(Label(dialog, CDriverIDDialog::kTransponderLabelId + 1), "2nd Transponder");
        EXPECT_EQ(Label(dialog, CDriverIDDialog::kTransponderLabelId + 5), "6th Transponder");
        // One picture is enough. It is taken before any typing, so it shows the rows as they were
        // set.
        if (!escape) {
            EXPECT_TRUE(Screenshot::IsNotBlank(Screenshot::Write(dialog, "events", "driver-id")));
        }

        // The lower-case short number must resolve to the same code that row 0 already holds, so
        // two rows may end up with equal transponders.
        QTest::keyClicks(&Code(dialog, 1), "s7");
        QTest::keyClicks(&Code(dialog, 2), "12345678901");  // nine characters at most
        // Five characters more than a name may have; 40 of the 45 are expected back.
        QTest::keyClicks(&Name(dialog, 1), std::string(45, 'x').c_str());
        Code(dialog, 3).SetWindowTextUtf8("");
        Name(dialog, 3).SetWindowTextUtf8("");
        if (escape) {
            // The key goes to an edit inside the dialog, as it would while the operator is typing,
            // and still has to close the dialog with its rows read back.
            QTest::keyClick(&Name(dialog, 1), Qt::Key_Escape);
        } else {
            dynamic_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
        }
        EXPECT_FALSE(dialog.isVisible());
        const DriverIdRows& rows = dialog.Rows();
        // Row 0 was not touched: its code went out as the text "4242" and came back as the same
        // number.
        EXPECT_EQ(rows.GetTransponder(0), CompetitorStore::kTranslatedCode);
        EXPECT_EQ(rows.GetTransponder(1), CompetitorStore::kTranslatedCode);
        // Eleven digits were typed and the last two were dropped, which leaves 123456789.
        EXPECT_EQ(rows.GetTransponder(2), 123456789u);
        EXPECT_EQ(rows.GetDriverName(1), std::string(40, 'x'));
        // Clearing both edits empties a row that held 1004 and "Dan Eck" before, so old values do
        // not survive the read-back.
        EXPECT_EQ(rows.GetTransponder(3), 0u);
        EXPECT_EQ(rows.GetDriverName(3), "");
        EXPECT_EQ(rows.GetDriverName(0), "Ann Berg");
    }
}

}  // namespace
