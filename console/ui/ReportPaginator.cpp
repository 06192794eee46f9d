/*
 * Fits report tables to pages by treating all of them as one long strip cut at every page height.
 * GetPageSize gives the height to cut at, Paginate changes the tables so that rows respect the
 * cuts, and CountPages and PageOrder turn the resulting sizes into numbered pages. CountPages
 * relies on the table sizes that Paginate updates, so it belongs after it.
 */
#include "console/ui/ReportPaginator.h"

#include "console/ui/ZelReportTable.h"

#include <algorithm>
#include <utility>

namespace {

// A4's 210 by 297 millimetres become 686 by 970 units.
int32_t ReportUnits(int millimetres) {
    // 83 report units to the inch, truncated.
    return static_cast<int32_t>(millimetres * 83 / 25.4);
}

int CeilingDivide(int64_t length, int32_t page) {
    if (page <= 0) {
        return 1;
    }
    // A length of 1000 on pages of 920 gives 1919 / 920 = 2; a length of 0 still gives one page.
    return std::max<int64_t>(1, (length + page - 1) / page);
}

}  // namespace

ZSize ReportPaginator::GetPageSize(int paperSize, bool landscape) {
    std::pair<int, int> millimetres{216, 279};
    switch (paperSize) {
        case kPaperLegal: millimetres = {215, 355}; break;
        case kPaperExecutive: millimetres = {184, 266}; break;
        case kPaperA3: millimetres = {297, 420}; break;
        case kPaperA4: millimetres = {210, 297}; break;
        case kPaperA5: millimetres = {148, 210}; break;
        default: break;
    }
    ZSize size{ReportUnits(millimetres.first), ReportUnits(millimetres.second)};
    if (landscape) {
        std::swap(size.cx, size.cy);
    }
    // Taken off after the exchange, so the footer always costs height: A4 is 686 by 920 upright
    // and 970 by 636 in landscape.
    size.cy -= kFooterHeight;
    return size;
}

void ReportPaginator::Paginate(const std::vector<std::unique_ptr<CZelReportTable>>& tables,
                               int32_t pageHeight) {
    // Runs on across the tables, so a table may begin in the middle of a page and its first rows
    // are measured from there.
    int64_t y = 0;
    for (const auto& table : tables) {
        const int64_t top = y;
        if (pageHeight > 0) {
            for (size_t r = 0; r < table->Rows().size(); ++r) {
                CZelReportRow& row = *table->Rows()[r];
                // Without this cut a taller row would not fit even at a page top, and fillers
                // would be inserted before it forever.
                if (row.GetHeight() > pageHeight) {
                    row.SetHeight(pageHeight);
                }
                int32_t height = row.GetHeight();
                const auto offset = static_cast<int32_t>(y % pageHeight);
                // With pages of 100 and three rows of 40, the third starts at 80 and would end at
                // 120, so a filler of 20 goes in at its index. The next turn meets the same row
                // one index later, now at offset 0. `row` must not be used after the insertion,
                // which may move the rows.
                if (offset + height > pageHeight) {
                    // The filler is counted now; the row itself comes next, at a page top.
                    height = pageHeight - offset;
                    table->InsertRow(r, height);
                }
                y += height;
            }
        } else {
            // Without a usable page height no fillers are inserted, and the tables are just
            // stacked.
            table->UpdateSize();
            y += table->height;
        }
        // Needed after the walk, as cut rows and fillers have changed the table's height.
        table->UpdateSize();
        table->x = 0;
        table->y = static_cast<int32_t>(top);
    }
}

ReportPaginator::Grid ReportPaginator::CountPages(
    const std::vector<std::unique_ptr<CZelReportTable>>& tables, ZSize page) {
    int64_t widest = 0;
    int64_t height = 0;
    for (const auto& table : tables) {
        widest = std::max<int64_t>(widest, table->width);
        height += table->height;
    }
    return {CeilingDivide(widest, page.cx), CeilingDivide(height, page.cy)};
}

std::vector<ReportPaginator::Page> ReportPaginator::PageOrder(const Grid& grid) {
    std::vector<Page> pages;
    int number = 1;
    // A grid 2 across and 3 down numbers the left column 1 to 3 and the right one 4 to 6.
    for (int across = 0; across < grid.across; ++across) {
        for (int down = 0; down < grid.down; ++down) {
            pages.push_back({across, down, number++});
        }
    }
    return pages;
}
