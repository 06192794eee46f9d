/*
 * Checks that printer settings survive the trip through the byte block a print job carries, and
 * that a block of another form yields no settings.
 */
#include "console/app/PrinterSettings.h"

#include "console/app/PrintJob.h"
#include "console/timing/PrintSchedulerSettings.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PrinterSettingsTest, TheBlockHasItsBytesAndReadsBack) {
    const PrinterSettings settings{1, 2};
    // After the mark and the version come paper 1 and orientation 2, two bytes each with the low
    // byte first.
    EXPECT_EQ(settings.ToBlock(), (std::vector<uint8_t>{'T', 'P', 1, 1, 0, 2, 0}));

    PrintJob job;
    job.deviceSettings = PrinterSettings{11, 1}.ToBlock();
    EXPECT_EQ(PrinterSettings::FromBlock(job.deviceSettings), (PrinterSettings{11, 1}));
}

// Anything but a block of this form is the printer's own settings.
TEST(PrinterSettingsTest, OtherBlocksAreThePrintersOwn) {
    const std::vector<uint8_t> whole = PrinterSettings{9, 2}.ToBlock();
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
    };
    // Beyond the empty and scheduler blocks, each case breaks one thing in an otherwise valid
    // block, so each check is tested by itself.
    const Case cases[] = {
        {"empty", {}},
        {"the print scheduler's",
         std::vector<uint8_t>(CPrintSchedulerSettings::kDeviceSettingsSize, 0)},
        {"cut", {whole.begin(), whole.end() - 1}},
        {"longer",
         [&] {
             auto longer = whole;
             longer.push_back(0);
             return longer;
         }()},
        {"another version", {'T', 'P', 2, 9, 0, 2, 0}},
        {"another mark", {'T', 'Q', 1, 9, 0, 2, 0}},
        {"no paper", {'T', 'P', 1, 0, 0, 2, 0}},
        {"no orientation", {'T', 'P', 1, 9, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PrinterSettings::FromBlock(c.block).has_value());
    }
}
