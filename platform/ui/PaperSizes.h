#pragma once

class QPageSize;

// The Windows paper numbers the console keeps (1 letter, 5 legal, 7 executive, 8 A3, 9 A4,
// 11 A5) and Qt's page sizes.
namespace PaperSizes {

// A4 for a number that is none of these.
QPageSize ToPageSize(int paper);
// 0 for a page size that is none of these.
int FromPageSize(const QPageSize& size);

}  // namespace PaperSizes
