#pragma once

#include <cstdint>

class CBaseView;
class CBaseViewRow;
class CPracticeRow;

// The columns the three practice views take from one table, each view its own choice and order
// of them, and the cells of one transponder's practice row that the list and the top slots
// share.
namespace PracticeColumns {

enum class Of { kPractice, kTop, kInfo };

// The view's columns, in its order, all in the general group.
void Add(CBaseView& view, Of which);

// A practice row's cells for the list (kPractice) or a top slot (kTop); an empty slot's cells
// without a row.
void PutCells(CBaseViewRow& row, const CPracticeRow* practice, Of which);

}  // namespace PracticeColumns
