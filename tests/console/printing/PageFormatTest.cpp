/*
 * Runs the page format against a fake printer, so that no real device decides the result. Each
 * test sets the printer's default layout first, since the format asks for it in its constructor,
 * then reads back paper, orientation, margins and page size. Sizes are held in millimetres and
 * converted to designer units, 82 to the inch, with the fraction dropped. Later changes go through
 * SetOrientationAndPaper or the print dialog, and the fake's list of calls shows what the printer
 * was asked.
 */
#include "console/printing/PageFormat.h"

#include "platform/ui/ZRecordingDC.h"
#include "tests/console/kit/FakeServices.h"

#include <gtest/gtest.h>

namespace {

ZPrinterLayout Layout(int paper, int orientation, double margin = 0) {
    ZPrinterLayout layout;
    layout.printer = "Office";
    layout.paper = paper;
    layout.orientation = orientation;
    layout.leftMargin = layout.topMargin = layout.rightMargin = layout.bottomMargin = margin;
    return layout;
}

}  // namespace

TEST(PageFormatTest, WithoutAPrinterThePageIsA4PortraitWithoutBorders) {
    FakePrinter printer;
    const CPageFormat format(&printer);
    EXPECT_FALSE(format.GetPrinterSettings().has_value());
    EXPECT_EQ(format.GetPaper(), 9);
    EXPECT_EQ(format.GetOrientation(), CPageFormat::kPortrait);
    EXPECT_EQ(format.GetPageSize(), (ZSize{677, 958}));
    EXPECT_EQ(format.GetLeftMargin(), 0.0f);
    EXPECT_EQ(CPageFormat::GetOrigin(), (ZPoint{100, 20}));
    // The default layout is asked for once, in the constructor; the getters above work from what
    // was stored then.
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"GetDefaultLayout"}));

    ZRecordingDC dc;
    format.DrawPaper(dc);
    // The page starts at (100,20), so A4 ends at 100 + 677 = 777 and 20 + 958 = 978. With no
    // margins the grey surround and the white page cover the same rectangle, and the order
    // matters: white must come last.
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"FillSolidRect(100,20,777,978,0xF0F0F0)",
                                                    "FillSolidRect(100,20,777,978,0xFFFFFF)"}));

    // The process's own service is what the plain constructor asks.
    FakeServices services;
    const CPageFormat fromServices;
    EXPECT_EQ(services.printer.calls, (std::vector<std::string>{"GetDefaultLayout"}));
}

TEST(PageFormatTest, ThePaperOfTheDefaultPrinterGivesThePage) {
    struct Case {
        int paper;
        int orientation;
        int32_t width;  // millimetres
        int32_t height;
        ZSize units;
    };
    // The units follow from the millimetres: 210 / 25.4 * 82 = 677.95 gives 677, and 297 gives
    // 958. Landscape swaps the two sides.
    const Case cases[] = {
        {1, 1, 216, 279, {697, 900}},
        {1, 2, 279, 216, {900, 697}},
        {5, 1, 215, 355, {694, 1146}},
        {7, 1, 184, 266, {594, 858}},
        {8, 1, 297, 420, {958, 1355}},
        {8, 2, 420, 297, {1355, 958}},
        {9, 1, 210, 297, {677, 958}},
        {9, 2, 297, 210, {958, 677}},
        {11, 1, 148, 210, {477, 677}},
        {11, 2, 210, 148, {677, 477}},
        // A paper of no known size keeps the size before it (A4 at first).
        {12, 1, 210, 297, {677, 958}},
        {12, 2, 297, 210, {958, 677}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.paper) + "/" + std::to_string(c.orientation));
        FakePrinter printer;
        printer.defaultLayout = Layout(c.paper, c.orientation);
        const CPageFormat format(&printer);
        EXPECT_EQ(format.GetPaper(), c.paper);
        EXPECT_EQ(format.GetOrientation(), c.orientation);
        EXPECT_EQ(format.GetWidth(), c.width);
        EXPECT_EQ(format.GetHeight(), c.height);
        EXPECT_EQ(format.GetPageSize(), c.units);
    }
}

TEST(PageFormatTest, AnUnknownPaperKeepsThePreviousSize) {
    FakePrinter printer;
    printer.defaultLayout = Layout(9, 1);
    CPageFormat format(&printer);
    format.SetOrientationAndPaper(1, 1);
    format.SetOrientationAndPaper(1, 12);
    EXPECT_EQ(format.GetPaper(), 12);
    EXPECT_EQ(format.GetWidth(), 216);
    EXPECT_EQ(format.GetHeight(), 279);
    // The kept size is still turned with the orientation: 216 x 279 from paper 1 becomes 279 x
    // 216, although paper 12 has no size of its own.
    format.SetOrientationAndPaper(2, 12);
    EXPECT_EQ(format.GetWidth(), 279);
    EXPECT_EQ(format.GetHeight(), 216);
    EXPECT_EQ(format.GetPrinterSettings()->paper, 12);
    EXPECT_EQ(format.GetPrinterSettings()->orientation, 2);
}

TEST(PageFormatTest, WithoutAPrinterOnlyTheOrientationIsKept) {
    FakePrinter printer;
    CPageFormat format(&printer);
    // Paper 8 is ignored here, as there are no printer settings to hold it, but the A4 page does
    // turn to 958 x 677.
    format.SetOrientationAndPaper(2, 8);
    EXPECT_EQ(format.GetPaper(), 9);
    EXPECT_EQ(format.GetPageSize(), (ZSize{958, 677}));
}

TEST(PageFormatTest, ThePrinterBordersFrameThePage) {
    FakePrinter printer;
    printer.defaultLayout = Layout(9, 1, 6.35);  // a quarter inch
    const CPageFormat format(&printer);
    EXPECT_FLOAT_EQ(format.GetLeftMargin(), 20.5f);
    ZRecordingDC dc;
    format.DrawPaper(dc);
    // The margin of 20.5 units widens the grey area by 20 whole units on each side: 100 - 20 = 80,
    // 20 - 20 = 0, 777 + 20 = 797 and 978 + 20 = 998.
    EXPECT_EQ(dc.Calls().front(), "FillSolidRect(80,0,797,998,0xF0F0F0)");
}

TEST(PageFormatTest, ThePrintDialogTakesTheChoiceOrChangesNothing) {
    FakePrinter printer;
    printer.defaultLayout = Layout(9, 1);
    CPageFormat format(&printer);

    // Cancel, then a dialog without an answer: nothing changes.
    printer.dialogAnswers.push_back(std::nullopt);
    EXPECT_FALSE(format.ChoosePrinter(nullptr));
    // The queued answer is used up by the first call, so this one meets an empty queue and must
    // count as a cancel too.
    EXPECT_FALSE(format.ChoosePrinter(nullptr));
    EXPECT_EQ(format.GetPrinterSettings(), Layout(9, 1));
    EXPECT_EQ(format.GetPageSize(), (ZSize{677, 958}));

    ZPrinterLayout chosen = Layout(8, 2, 5);
    chosen.printer = "Plotter";
    printer.dialogAnswers.push_back(chosen);
    EXPECT_TRUE(format.ChoosePrinter(nullptr));
    EXPECT_EQ(format.GetPrinterSettings(), chosen);
    EXPECT_EQ(format.GetPaper(), 8);
    EXPECT_EQ(format.GetPageSize(), (ZSize{1355, 958}));
    // All three dialogs open with Office, 9, 1: the two cancelled ones left the layout in force
    // untouched, and the third is recorded before its answer is taken.
    EXPECT_EQ(printer.calls,
              (std::vector<std::string>{"GetDefaultLayout", "ChoosePrinter(Office,9,1)",
                                        "ChoosePrinter(Office,9,1)", "ChoosePrinter(Office,9,1)"}));
}
