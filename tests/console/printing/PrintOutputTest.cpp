/*
 * Prints two result screens through the print service and examines the outcome twice: as the
 * drawing calls the fake printer recorded for each page, and as the PDF it wrote. The service
 * calls back once for each page, and the callback sets the scale and draws the matching screen.
 * Fonts, language and object kinds have to be set up before the screens are made and drawn.
 */
#include "console/printing/PrintDatablock.h"
#include "console/printing/ResultScreen.h"
#include "platform/ui/IPrinter.h"
#include "platform/ui/ZServices.h"
#include "tests/console/kit/CommandOutput.h"
#include "tests/console/kit/EnglishLanguage.h"
#include "tests/console/kit/FakeServices.h"
#include "tests/console/kit/OffscreenApplication.h"
#include "tests/console/printing/PrintingFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

// The screens of a template printed as pages through the console's print service: on paper
// the bands are not outlined, each page carries its number, and the rectangles are the
// printer's. The service's pages also go into a PDF file, which pdfinfo reads.
TEST(PrintOutputTest, ScreensPrintAsPagesThroughThePrintService) {
    OffscreenApplication::Get();
    TestKinds kinds({CDrawObject::kText});
    EnglishLanguage english;
    FakeServices services;
    TempDir folder;
    const std::string pdf = (folder.Path() / "screens.pdf").string();
    services.printer.pdfPath = pdf;
    FakeDesignerWindow designer;
    FakeWorkspace workspace(2);
    std::vector<std::unique_ptr<CResultScreen>> screens;
    for (int page = 1; page <= 2; ++page) {
        screens.push_back(
            std::make_unique<CResultScreen>(nullptr, nullptr, nullptr, &designer, &workspace));
        screens.back()->SetPageNumber(page);
        // A newly created object is selected, and the designer window is in editing mode by
        // default. The checks for missing handles and outlines below therefore mean something.
        screens.back()->CreateObject(CResultScreen::kTextTool, 150, 40);
    }

    ZPrinterLayout layout;
    layout.printer = "Office";
    std::string error;
    ASSERT_TRUE(ZServices::Printer().Print(
        layout, 2, "Results", 2,
        [&](const ZPrintPage& page) {
            // The scale depends on the printer's resolution, so it is set before each page is
            // drawn. At 300 dots to the inch it would be 300 / 82, about 3.66; the division must
            // not be done in whole numbers.
            designer.printScale =
                page.dotsPerInch / static_cast<double>(CPageFormat::kUnitsPerInch);
            // The page index counts from 0 while the screens were numbered from 1, so index 0
            // prints as "Page 1/2".
            screens.at(page.index)->Draw(page.dc);
        },
        error))
        << error;

    ASSERT_EQ(services.printer.printed.size(), 1u);
    const FakePrinter::Printed& printed = services.printer.printed[0];
    EXPECT_EQ(printed.copies, 2);
    EXPECT_EQ(printed.documentName, "Results");
    ASSERT_EQ(printed.pages.size(), 2u);
    for (size_t index = 0; index < printed.pages.size(); ++index) {
        SCOPED_TRACE(index);
        const std::vector<std::string>& calls = printed.pages[index];
        const std::string number =
            "DrawText(\"Page " + std::to_string(index + 1) + "/2\",577,938,677,958,0x24)";
        EXPECT_EQ(std::count(calls.begin(), calls.end(), number), 1);
        // Neither band outlines nor selection handles on paper.
        for (const std::string& call : calls) {
            // Searching backwards from position 0 can match at the very start alone, which makes
            // this a test for a prefix.
            EXPECT_NE(call.rfind("Rectangle(", 0), 0u) << call;
            EXPECT_NE(call.rfind("FrameRect(", 0), 0u) << call;
        }
    }

    if (!std::filesystem::exists("/usr/bin/pdfinfo")) {
        // The skip comes after the checks on the recorded calls, so those count even where the
        // tool is missing.
        GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps.sh installs it)";
    }
    const std::string info = CommandOutput("timeout 60 pdfinfo '" + pdf + "'");
    // Two pages, not four: the two copies asked for do not repeat the pages in the file.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+2\\n"))) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}
