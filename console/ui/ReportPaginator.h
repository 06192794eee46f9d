#pragma once

#include "platform/ui/ZTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CZelReportTable;

// How a report's tables fall onto pages, in report units (1/83 inch): the page size of a paper,
// the filler rows that keep a row from crossing a page bottom, how many pages there are across
// and down, and the order in which they are printed and numbered (down each column of pages,
// then across).
class ReportPaginator {
public:
    // Room kept below each page's content for the page number.
    static constexpr int32_t kFooterHeight = 50;
    // Paper sizes by the printer drivers' numbers; any other is taken as letter.
    enum : int {
        kPaperLetter = 1,
        kPaperLegal = 5,
        kPaperExecutive = 7,
        kPaperA3 = 8,
        kPaperA4 = 9,
        kPaperA5 = 11,
    };

    struct Grid {
        int across = 1;
        int down = 1;
        int Total() const { return across * down; }
    };
    struct Page {
        int across = 0;  // column of pages, from 0
        int down = 0;    // row of pages, from 0
        int number = 1;  // printed number, from 1
    };

    // The content area of one page: the paper (exchanged in landscape) less the footer's room.
    static ZSize GetPageSize(int paperSize, bool landscape);

    // Walks the tables' rows with a running height and inserts before every row that would cross
    // a page bottom an empty row that fills the page. A row taller than a page starts a page of
    // its own and is cut to the page's height, so the walk always ends. Then sets each table's
    // size and its origin below the tables before it.
    static void Paginate(const std::vector<std::unique_ptr<CZelReportTable>>& tables,
                         int32_t pageHeight);

    // Pages across (widest table) and down (all tables), rounded up, at least one each.
    static Grid CountPages(const std::vector<std::unique_ptr<CZelReportTable>>& tables,
                           ZSize page);

    // Every page in printing order.
    static std::vector<Page> PageOrder(const Grid& grid);
};
