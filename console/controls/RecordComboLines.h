#pragma once

#include "console/controls/RecordComboLine.h"

#include <vector>

class CUTF8ComboBoxEx;

// Puts a selector's lines into its box: header lines (item data the header value) cannot be
// chosen. Signals of the box are held back: a refill is no choice of the operator's.
class RecordComboLines {
public:
    static void Show(CUTF8ComboBoxEx& box, const std::vector<RecordComboLine>& lines,
                     int64_t headerData, int selected);
};
