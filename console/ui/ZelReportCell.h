#pragma once

#include <string>

struct CZelReportBorder;
struct ZFontSpec;

// One text of a report row. Font and border are the caller's and outlive the report; null means
// the row's (or column's) font and no lines.
struct CZelReportCell {
    std::string text;
    const ZFontSpec* font = nullptr;
    const CZelReportBorder* border = nullptr;
};
