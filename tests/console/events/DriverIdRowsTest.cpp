// The team's driver rows: only rows 0 to 5 exist, and a typed transponder text reads as the
// translation's code, an empty text as 0, anything else as its parsed code.
#include "console/events/DriverIdRows.h"
#include "tests/console/events/CompetitorStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DriverIdRowsTest, OnlyRowsZeroToFiveHoldAnything) {
    DriverIdRows rows;
    for (int row = -1; row <= 7; ++row) {
        rows.SetTransponder(row, 1000 + static_cast<uint32_t>(row + 1));
        rows.SetDriverName(row, "Driver " + std::to_string(row));
    }
    for (int row = -1; row <= 7; ++row) {
        SCOPED_TRACE(row);
        const bool held = row >= 0 && row <= 5;
        EXPECT_EQ(rows.GetTransponder(row), held ? 1000 + static_cast<uint32_t>(row + 1) : 0u);
        EXPECT_EQ(rows.GetDriverName(row), held ? "Driver " + std::to_string(row) : "");
    }
    rows.Clear();
    EXPECT_EQ(rows.GetTransponder(0), 0u);
    EXPECT_EQ(rows.GetDriverName(5), "");
}

TEST(DriverIdRowsTest, ATypedTextReadsAsTheTranslationsCodeOrItsOwn) {
    CompetitorStore store;
    struct Case {
        const char* typed;
        uint32_t code;
    };
    const Case cases[] = {
        {"", 0},
        {"S7", CompetitorStore::kTranslatedCode},
        {"s7", CompetitorStore::kTranslatedCode},  // short numbers are compared in upper case
        {"1234", 1234},
        {"S8", 0},  // neither a short number nor a code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DriverIdRows::ReadCode(store.Comm(), c.typed), c.code);
    }
    // A row shows its code, never the short number it was typed as.
    EXPECT_EQ(DriverIdRows::CodeText(CompetitorStore::kTranslatedCode), "4242");
    EXPECT_EQ(DriverIdRows::CodeText(0), "");
}

}  // namespace
